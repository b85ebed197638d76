#include "profile/EncodingDetection.h"

#include <optional>

#include "common/Gbk.h"

namespace sorvane {

bool IsValidUtf8(const char* bytes, std::size_t length, int* multiByte, bool* truncated) {
    int sequences = 0;
    bool ranOut = false;
    bool valid = true;
    std::size_t pos = 0;
    while (pos < length && bytes[pos] != '\0') {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        std::size_t follow = 0;
        if ((lead & 0x20) == 0) {
            follow = 1;
        } else if ((lead & 0x10) == 0) {
            follow = 2;
        } else if ((lead & 0x08) == 0) {
            follow = 3;
        } else {
            valid = false;
            break;
        }
        if (length - pos - 1 < follow) {
            valid = false;
            ranOut = true;
            break;
        }
        for (std::size_t i = 1; i <= follow && valid; ++i) {
            if (static_cast<unsigned char>(bytes[pos + i]) < 0x80) valid = false;
        }
        if (!valid) break;
        ++sequences;
        pos += follow + 1;
    }
    if (multiByte != nullptr) *multiByte = sequences;
    if (truncated != nullptr) *truncated = ranOut;
    return valid;
}

namespace {

// Node scanning as the document parser does it, reduced to what the declaration search
// needs: node kinds, their bounds and tag names. Characters are stepped as GBK so a trail
// byte never reads as a delimiter.
enum class Node { End, Error, Text, StartTag, EndTag, Instruction, Other };

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameDelimiter(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '<':
        case '>':
        case '=':
        case '\\':
        case '/':
        case '?':
        case '!':
        case '"':
        case '\'':
        case ';':
            return true;
        default:
            return false;
    }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

class DeclarationScanner {
public:
    explicit DeclarationScanner(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

    // Reads the node at m_pos and moves past it.
    Node Next() {
        m_start = m_pos;
        m_name = {};
        if (m_pos >= m_text.size()) return Node::End;
        if (m_text[m_pos] != '<') {
            while (m_pos < m_text.size() && m_text[m_pos] != '<') Step();
            return Node::Text;
        }
        if (m_pos + 1 >= m_text.size()) return Node::Error;
        const auto c = static_cast<unsigned char>(m_text[m_pos + 1]);
        if (c == '/') {
            m_name = NameAt(m_pos + 2);
            return CloseAt(m_pos + 2, ">") ? Node::EndTag : Node::Error;
        }
        if (c == '?') {
            m_name = NameAt(m_pos + 2);
            return CloseAt(m_pos + 2, "?>") ? Node::Instruction : Node::Error;
        }
        if (c == '!') return Markup();
        if (c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || c >= 'a') {
            m_name = NameAt(m_pos + 1);
            return CloseTag() ? Node::StartTag : Node::Error;
        }
        return Node::Error;
    }

    std::size_t start() const { return m_start; }
    std::string_view name() const { return m_name; }

    // Value of the attribute `wanted` in the tag just read (names compared ignoring case).
    // Attributes start after the tag name; `skip` is 1 for elements, 2 for instructions.
    std::optional<std::string_view> Attribute(std::string_view wanted, std::size_t skip) const {
        std::size_t pos = m_start + skip;
        const std::size_t end = m_pos;
        Token(pos, end, false);  // the tag name
        for (;;) {
            const std::string_view name = Token(pos, end, false);
            if (name.empty() || name == "/" || name == ">" || name == "?") return std::nullopt;
            if (name == "=") continue;
            std::size_t after = pos;
            if (Token(after, end, false) != "=") continue;
            pos = after;
            const std::string_view value = Token(pos, end, true);
            if (EqualsNoCase(name, wanted)) return value;
        }
    }

private:
    void Step() { m_pos = gbk::NextChar(m_text, m_pos); }

    std::string_view NameAt(std::size_t pos) const {
        std::size_t end = pos;
        while (end < m_text.size() && !IsNameDelimiter(m_text[end])) {
            end = gbk::NextChar(m_text, end);
        }
        if (end == pos && pos < m_text.size()) end = pos + 1;
        return m_text.substr(pos, end - pos);
    }

    // Moves past the first `close` found from `from`, character by character.
    bool CloseAt(std::size_t from, std::string_view close) {
        m_pos = from;
        while (m_pos < m_text.size()) {
            if (m_text.compare(m_pos, close.size(), close) == 0) {
                m_pos += close.size();
                return true;
            }
            Step();
        }
        return false;
    }

    // An element tag ends at '>' outside a quoted attribute value.
    bool CloseTag() {
        m_pos += 1;
        bool afterEquals = false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (afterEquals && !IsSpace(c)) {
                afterEquals = false;
                if (c == '"' || c == '\'') {
                    const std::size_t close = gbk::FindChar(m_text, c, m_pos + 1);
                    if (close == gbk::npos) return false;
                    m_pos = close + 1;
                    continue;
                }
            }
            if (c == '>') {
                ++m_pos;
                return true;
            }
            if (c == '=') afterEquals = true;
            Step();
        }
        return false;
    }

    // Comments, CDATA sections and document type declarations.
    Node Markup() {
        const std::size_t at = m_pos + 2;
        if (at >= m_text.size()) return Node::Error;
        const char c = m_text[at];
        if (c == '-') {
            if (at + 1 >= m_text.size() || m_text[at + 1] != '-') return Node::Error;
            return CloseAt(at + 2, "-->") ? Node::Other : Node::Error;
        }
        if (c == '[') {
            if (at + 1 >= m_text.size() || m_text[at + 1] != 'C') return Node::Error;
            return CloseAt(at + 1, "]]>") ? Node::Other : Node::Error;
        }
        if (c != 'D') return Node::Error;
        bool inSubset = false;
        m_pos = at;
        while (m_pos < m_text.size()) {
            const char d = m_text[m_pos];
            if (inSubset && d == '<' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '!') {
                if (m_pos + 2 >= m_text.size()) return Node::Error;
                const char k = m_text[m_pos + 2];
                if (k != 'E' && k != 'A' && k != 'N') return Node::Error;
            }
            if (d == '[') inSubset = true;
            if (d == ']') inSubset = false;
            if (d == '>' && !inSubset) {
                ++m_pos;
                return Node::Other;
            }
            Step();
        }
        return Node::Error;
    }

    // One attribute token: a quoted value (without its quotes), a single delimiter, or a run
    // up to whitespace or a delimiter (for a value only whitespace or '>' end it).
    std::string_view Token(std::size_t& pos, std::size_t end, bool value) const {
        while (pos < end && IsSpace(m_text[pos])) ++pos;
        if (pos >= end) return {};
        const char c = m_text[pos];
        if (c == '"' || c == '\'') {
            std::size_t close = gbk::FindChar(m_text.substr(0, end), c, pos + 1);
            if (close == gbk::npos) close = end;
            const std::string_view result = m_text.substr(pos + 1, close - pos - 1);
            pos = close < end ? close + 1 : end;
            return result;
        }
        auto stops = [value](char ch) {
            if (IsSpace(ch) || ch == '>') return true;
            return !value && (ch == '=' || ch == '/' || ch == '?');
        };
        if (stops(c)) return m_text.substr(pos++, 1);
        const std::size_t from = pos;
        while (pos < end && !stops(m_text[pos])) pos = gbk::NextChar(m_text, pos);
        if (pos > end) pos = end;
        return m_text.substr(from, pos - from);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_start = 0;
    std::string_view m_name;
};

// The token after "charset" "=" in a Content-Type value such as "text/html; charset=gbk".
std::string CharsetOf(std::string_view content) {
    std::string_view previous[2];
    std::size_t pos = 0;
    while (pos < content.size()) {
        if (IsSpace(content[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < content.size() && !IsNameDelimiter(content[end])) {
            end = gbk::NextChar(content, end);
        }
        if (end == pos) end = pos + 1;
        if (end > content.size()) end = content.size();
        const std::string_view token = content.substr(pos, end - pos);
        if (previous[1] == "=" && EqualsNoCase(previous[0], "charset")) return std::string(token);
        previous[0] = previous[1];
        previous[1] = token;
        pos = end;
    }
    return {};
}

}  // namespace

std::string GetDeclaredEncoding(std::string_view text) {
    DeclarationScanner scanner(text);
    bool inHtml = false;
    for (;;) {
        const Node node = scanner.Next();
        switch (node) {
            case Node::End:
            case Node::Error:
                return {};
            case Node::Instruction:
                if (scanner.start() == 0 && EqualsNoCase(scanner.name(), "xml")) {
                    return std::string(scanner.Attribute("encoding", 2).value_or(""));
                }
                break;
            case Node::StartTag:
                if (!inHtml) {
                    if (!EqualsNoCase(scanner.name(), "html")) return {};
                    inHtml = true;
                } else if (EqualsNoCase(scanner.name(), "meta")) {
                    const auto equiv = scanner.Attribute("http-equiv", 1);
                    const auto content = scanner.Attribute("content", 1);
                    if (equiv && content && EqualsNoCase(*equiv, "Content-Type")) {
                        return CharsetOf(*content);
                    }
                }
                break;
            case Node::EndTag:
                if (EqualsNoCase(scanner.name(), "head")) return {};
                break;
            case Node::Text:
            case Node::Other:
                break;
        }
    }
}

}  // namespace sorvane
