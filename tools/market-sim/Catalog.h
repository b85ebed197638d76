// What the simulated marketplace holds: sellers and their items, other sellers' items that
// the search mixes in, page sizes, switches and faults. Read from JSON (UTF-8); every text is
// kept as GBK bytes, converted once at load so pages are cheap to build.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::sim {

struct Item {
    std::string id;
    std::string title;          // GBK
    bool shielded = false;      // on sale, but the search never lists it
    bool rawTitleAttr = false;  // list page: title attribute not HTML-escaped
    long long rank = 0;         // search order: lower first, ties keep file order
    int seller = -1;            // index into sellers(), -1 for filler
};

struct Seller {
    std::string name;      // GBK
    std::string password;  // GBK
    std::size_t firstItem = 0;
    std::size_t itemCount = 0;
};

enum class LineEnds { Keep, Lf, CrLf, StrayCr };

// A deviation from the normal answer, chosen by host, path and query.
struct Fault {
    std::string host;   // lower case; empty matches every host
    std::string path;   // exact path, without the query
    std::string query;  // GBK; empty matches every query
    int status = 0;     // 0 keeps the page's own status
    bool hasLocation = false;
    std::string location;
    bool redirectLoop = false;
    bool hasBody = false;
    std::string body;  // GBK
    LineEnds lineEnds = LineEnds::Keep;
    bool finalLineBreak = true;
    double stallSeconds = 0;
    long long stallAfterBytes = -1;  // -1: half the body
    double bodyMegabytes = 0;
    bool endlessNextPage = false;
    long long latencyMs = 0;
};

struct Hosts {
    std::string login, seller, item, search, browse;
};

class Catalog {
public:
    // The built-in demo marketplace.
    static bool Demo(Catalog& out, std::string& error);
    static bool FromFile(const std::string& path, Catalog& out, std::string& error);
    static bool FromJson(const nlohmann::json& json, Catalog& out, std::string& error);

    const Hosts& hosts() const { return hosts_; }
    int listPageSize() const { return listPageSize_; }
    int searchPageSize() const { return searchPageSize_; }
    bool loginRedirect() const { return loginRedirect_; }
    bool escapeLinkText() const { return escapeLinkText_; }

    const std::vector<Seller>& sellers() const { return sellers_; }
    const std::vector<Item>& items() const { return items_; }

    // Index of the seller with exactly these GBK bytes, or -1.
    int FindSeller(std::string_view name, std::string_view password) const;
    // The item with this ID (any seller or filler), or nullptr.
    const Item* FindItem(std::string_view id) const;
    // Unshielded items whose title holds `query` (GBK, character-aligned), in search order.
    std::vector<std::size_t> Search(std::string_view query) const;
    // The first fault for this request, or nullptr. `query` is the raw query string;
    // a fault's query text matches it raw or %XX-decoded.
    const Fault* FindFault(std::string_view host, std::string_view path,
                           std::string_view query) const;

private:
    Hosts hosts_;
    int listPageSize_ = 20;
    int searchPageSize_ = 40;
    bool loginRedirect_ = false;
    bool escapeLinkText_ = false;
    std::vector<Seller> sellers_;
    std::vector<Item> items_;
    std::vector<std::size_t> searchOrder_;
    std::vector<std::size_t> idIndex_;  // item indices sorted by ID
    std::vector<Fault> faults_;
};

}  // namespace sorvane::sim
