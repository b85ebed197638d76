// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated marketplace holds: sellers and their items, other sellers' items that
// the search mixes in, page sizes, switches and faults. Read from JSON (UTF-8); every text is
// kept as GBK bytes, converted once at load so pages are cheap to build.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/Site.h"

namespace sorvane::sim {

// Whether an item is still offered: only items on sale stand on list pages and in the search.
enum class ItemStatus { OnSale, Delisted, Removed };

struct Item {
    std::string id;
    std::string title;     // GBK: what the seller's list pages give
    std::string newTitle;  // GBK: the title it carries now, when the seller changed it
    ItemStatus status = ItemStatus::OnSale;
    bool shielded = false;      // on sale, but the search never lists it
    bool rawTitleAttr = false;  // list page: title attribute not HTML-escaped
    bool blankListId = false;   // list page: the anchor's item_num_id= has no number
    long long rank = 0;         // search order: lower first, ties keep file order
    int seller = -1;            // index into sellers(), -1 for filler

    // The title its own page and the search show.
    const std::string& CurrentTitle() const { return newTitle.empty() ? title : newTitle; }
};

struct Seller {
    std::string name;      // GBK
    std::string password;  // GBK
    std::size_t firstItem = 0;
    std::size_t itemCount = 0;
    std::vector<std::size_t> onSale;  // indices into items() of those on sale, in file order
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
    bool captcha = false;
    long long captchaEvery = 1;  // every N-th matching request is challenged
    // Requests this fault has matched so far; shared by the threads that serve them.
    std::shared_ptr<std::atomic<long long>> matches = std::make_shared<std::atomic<long long>>(0);
    double dripSeconds = 0;
    long long dripAfterBytes = 0;
};

// How a list page writes its link texts (and, with Numeric, its title attributes).
enum class LinkTextEscape {
    Raw,      // the title's GBK bytes as they are
    Named,    // &amp; &lt; &gt; &quot;
    Numeric,  // &#38; &#60; &#62; &#34;; attributes also every non-ASCII character as &#N;
};

struct Hosts {
    std::string login, seller, item, search, browse;
};

class Catalog {
public:
    // The search shows no more than this many result pages, however many results there are.
    static constexpr std::size_t kSearchPageCap = 100;

    // The built-in demo marketplace.
    static bool Demo(Catalog& out, std::string& error);
    static bool FromFile(const std::string& path, Catalog& out, std::string& error);
    static bool FromJson(const nlohmann::json& json, Catalog& out, std::string& error);

    // Host names without a port, as requests are matched against them.
    const Hosts& hosts() const { return hosts_; }
    // The site the pages speak: hosts with their ports, schemes and texts.
    const Site& site() const { return site_; }
    // "https://item.example.com": how the pages' own links name a host.
    std::string Origin(SiteHost host) const { return site_.Origin(host); }
    // Serves the hosts, schemes and texts of a site file instead of the catalog's hosts.
    void UseSite(const Site& site);
    int listPageSize() const { return listPageSize_; }
    int searchPageSize() const { return searchPageSize_; }
    bool loginRedirect() const { return loginRedirect_; }
    LinkTextEscape linkTextEscape() const { return linkTextEscape_; }
    // Pages past a seller's last list page repeat the last one.
    bool endlessListPages() const { return endlessListPages_; }
    // A removed item's page: a 404, or (false) a 200 page saying that the item does not exist.
    bool removedPage404() const { return removedPage404_; }

    const std::vector<Seller>& sellers() const { return sellers_; }
    const std::vector<Item>& items() const { return items_; }

    // Index of the seller with exactly these GBK bytes, or -1.
    int FindSeller(std::string_view name, std::string_view password) const;
    // Index of the seller named so: `hint` when that seller has the name (two sellers may
    // share one), else the first of that name; -1 when none has it.
    int FindSellerByName(std::string_view name, int hint) const;
    // Marks these items shielded, on top of what the catalog says; false (and nothing
    // changed) when an ID names no item.
    bool Shield(const std::vector<std::string>& ids, std::string& error);
    // The item with this ID (any seller or filler), or nullptr.
    const Item* FindItem(std::string_view id) const;
    // Unshielded items on sale whose current title holds `query` (GBK, character-aligned), in
    // search order.
    std::vector<std::size_t> Search(std::string_view query) const;
    // The first fault for this request, or nullptr. `query` is the raw query string;
    // a fault's query text matches it raw or %XX-decoded.
    const Fault* FindFault(std::string_view host, std::string_view path,
                           std::string_view query) const;

private:
    void BuildSearchOrder();
    void SyncHosts();

    Site site_;
    Hosts hosts_;
    int listPageSize_ = 20;
    int searchPageSize_ = 40;
    bool loginRedirect_ = false;
    LinkTextEscape linkTextEscape_ = LinkTextEscape::Raw;
    bool endlessListPages_ = false;
    bool removedPage404_ = true;
    std::vector<Seller> sellers_;
    std::vector<Item> items_;
    std::vector<std::size_t> searchOrder_;
    std::vector<std::size_t> idIndex_;  // item indices sorted by ID
    std::vector<Fault> faults_;
};

}  // namespace sorvane::sim
