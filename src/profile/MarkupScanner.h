// Lexical layer of MarkupDoc: characters, name tokens, one node at a time, and the
// attributes of a tag. Every function reads a NUL-terminated GBK text (a std::string's data)
// and treats the first NUL as the end of the text. Scanning steps over double-byte
// characters, so a trail byte is never taken for a delimiter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

// Kinds of node. Only elements enter the index; the rest stay untouched in the text.
enum MarkupNodeKind : int {
    kNodeEndTag = 0,
    kNodeElement = 1,
    kNodeText = 2,
    kNodeWhitespace = 4,
    kNodeCData = 8,
    kNodeProcessingInstruction = 16,  // also the XML declaration
    kNodeComment = 32,
    kNodeDocType = 64,
    kNodeError = -1,
    kNodeEndOfText = -2,
};

struct MarkupNode {
    int kind = kNodeEndOfText;
    int32_t start = 0;
    int32_t length = 0;
    // Name token of a tag (element, end tag, processing instruction); empty otherwise.
    int32_t nameStart = 0;
    int32_t nameLength = 0;
    bool emptyElement = false;  // element written as one `<name .../>` tag
};

// Where an attribute lies in a tag.
struct MarkupAttribute {
    int32_t nameStart = 0;
    int32_t nameEnd = 0;
    bool hasValue = false;
    int32_t valueStart = 0;  // the value without its quotes
    int32_t valueEnd = 0;
    int32_t tokenStart = 0;  // the value token, quotes included (what an edit replaces)
    int32_t tokenEnd = 0;
    // When the attribute is missing: the end of the tag's last name or value token, where a
    // new attribute goes.
    int32_t lastTokenEnd = 0;
};

class MarkupScanner {
public:
    static constexpr uint32_t kIgnoreCase = 0x8;  // the document flag that folds ASCII case

    // Length of the character at `pos`: 2 for a GBK lead byte followed by a non-NUL byte.
    static int32_t CharLength(const char* text, int32_t pos);
    static bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // True for the bytes that may start an element's name after '<'.
    static bool IsElementStart(char c);

    // End of the name token starting at `pos`: at least one character (a delimiter alone is
    // a token of its own); `pos` itself at the end of the text.
    static int32_t NameTokenEnd(const char* text, int32_t pos);
    // True when the token equals the wanted name: `name` starts with the token's bytes and
    // ends there or continues with one of " =/[]".
    static bool TokenEquals(const char* text, int32_t tokenStart, int32_t tokenEnd,
                            std::string_view name, uint32_t docFlags);
    // Whole-name equality (end tag against start tag).
    static bool NamesEqual(std::string_view a, std::string_view b, uint32_t docFlags);
    // True when `name` is one whole name token that can start a tag.
    static bool IsValidTagName(std::string_view name);
    // True when `name` is one whole name token (an attribute name).
    static bool IsValidAttributeName(std::string_view name);

    // Reads the node at `offset`. Syntax errors are appended to `report` (may be null) and
    // give kNodeError with the node running to the next '>' (or the end of the text).
    static int ScanNode(const char* text, int32_t offset, MarkupNode& node, std::string* report);
    static int ScanNode(const std::string& text, int32_t offset, MarkupNode& node,
                        std::string* report) {
        return ScanNode(text.c_str(), offset, node, report);
    }

    // Finds attribute `name` among the tokens of the tag in [from, end), where `from` is the
    // first byte of the tag's name. Only the first attribute of a name counts.
    static bool FindAttribute(const char* text, int32_t from, int32_t end, std::string_view name,
                              uint32_t docFlags, MarkupAttribute& out);
};

}  // namespace sorvane
