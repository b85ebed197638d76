// SPDX-License-Identifier: GPL-3.0-or-later
#include "Catalog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "DemoCatalog.h"
#include "WebText.h"
#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "common/Site.h"

namespace sorvane::sim {

namespace {

using nlohmann::json;

// Reads one JSON object field by field without exceptions: a wrong type is an error that
// names the field, an absent field keeps the default.
class FieldReader {
public:
    // Holds references to both the object and the caller's error string, so both must outlive the
    // reader. Every failure overwrites that string through Fail.
    FieldReader(const json& object, std::string where, std::string& error)
        : object_(object), where_(std::move(where)), error_(error) {}

    // The pattern shared by the readers: an absent key returns true and leaves `out` unchanged,
    // while a present key of the wrong type fails.
    bool Text(const char* key, std::string& out) {
        const json* v = Find(key);
        if (v == nullptr) return true;
        if (!v->is_string()) return Fail(key, "must be a string");
        out = v->get<std::string>();
        return true;
    }
    // UTF-8 in the file, GBK in memory.
    bool Gbk(const char* key, std::string& out, bool* present = nullptr) {
        // `present` tells an absent key apart from one holding empty text. A character that has no
        // GBK form fails the whole read rather than being replaced.
        const json* v = Find(key);
        if (present != nullptr) *present = v != nullptr;
        if (v == nullptr) return true;
        if (!v->is_string()) return Fail(key, "must be a string");
        bool lossy = false;
        out = Utf8ToGbk(v->get<std::string>(), &lossy);
        if (lossy) return Fail(key, "holds text that GBK cannot represent");
        return true;
    }
    bool Flag(const char* key, bool& out) {
        const json* v = Find(key);
        if (v == nullptr) return true;
        if (!v->is_boolean()) return Fail(key, "must be true or false");
        out = v->get<bool>();
        return true;
    }
    // Both bounds are inclusive. Only integer JSON numbers pass, so 3.0 fails even though its
    // value is whole.
    bool Integer(const char* key, long long& out, long long min, long long max) {
        const json* v = Find(key);
        if (v == nullptr) return true;
        if (!v->is_number_integer()) return Fail(key, "must be an integer");
        const long long n = v->get<long long>();
        if (n < min || n > max) {
            return Fail(key, "must lie from " + std::to_string(min) + " to " + std::to_string(max));
        }
        out = n;
        return true;
    }
    // Accepts integers as well as floats. NaN and infinity are refused along with negatives, and
    // the message prints `max` cut to an integer.
    bool Number(const char* key, double& out, double max) {
        const json* v = Find(key);
        if (v == nullptr) return true;
        if (!v->is_number()) return Fail(key, "must be a number");
        const double n = v->get<double>();
        if (!std::isfinite(n) || n < 0 || n > max) {
            return Fail(key, "must lie from 0 to " + std::to_string(static_cast<long long>(max)));
        }
        out = n;
        return true;
    }
    // An item ID: a string, or a non-negative integer written as its decimal digits.
    bool Id(const char* key, std::string& out) {
        // Unlike the other readers, this one also fails on an absent key, since both accepted
        // branches need a value. 12345 becomes "12345", while -5 fails because it is not unsigned.
        const json* v = Find(key);
        if (v != nullptr && v->is_number_unsigned()) {
            out = std::to_string(v->get<unsigned long long>());
        } else if (v != nullptr && v->is_string()) {
            out = v->get<std::string>();
        } else {
            return Fail(key, "must be a non-empty string or a non-negative integer");
        }
        if (out.empty()) return Fail(key, "must not be empty");
        return true;
    }
    // Returns nullptr both when the key is absent and when it is not an array. Only the second
    // case writes the error, so callers test the error string to tell the two apart.
    const json* Array(const char* key) {
        const json* v = Find(key);
        if (v == nullptr) return nullptr;
        if (!v->is_array()) {
            Fail(key, "must be an array");
            return nullptr;
        }
        return v;
    }
    bool Fail(const char* key, const std::string& what) {
        // For example: "catalog.sellers[0].name is missing".
        error_ = where_ + "." + key + " " + what;
        return false;
    }

private:
    const json* Find(const char* key) const {
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    const json& object_;
    std::string where_;
    std::string& error_;
};

std::string Lower(std::string text) {
    // Lowers one byte at a time, in the C library's current locale. The cast to unsigned char
    // keeps GBK lead bytes from reaching tolower as negative values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The seller index is set before any field is read. Fields are read in the order listed, and the
// first bad one stops the read with its error.
bool ReadItem(const json& j, const std::string& where, int seller, Item& item, std::string& error) {
    if (!j.is_object()) {
        error = where + " must be an object";
        return false;
    }
    FieldReader r(j, where, error);
    bool hasTitle = false, hasNewTitle = false;
    std::string status;
    item.seller = seller;
    if (!r.Id("id", item.id) || !r.Gbk("title", item.title, &hasTitle) ||
        !r.Gbk("new_title", item.newTitle, &hasNewTitle) || !r.Text("status", status) ||
        !r.Flag("shielded", item.shielded) || !r.Flag("raw_title_attr", item.rawTitleAttr) ||
        !r.Flag("blank_list_id", item.blankListId) ||
        !r.Integer("rank", item.rank, -1000000000LL, 1000000000LL)) {
        return false;
    }
    // The title must be present but may be empty. A given new_title may not be empty, because
    // CurrentTitle treats an empty newTitle as "no change".
    if (!hasTitle) return r.Fail("title", "is missing");
    if (hasNewTitle && item.newTitle.empty()) return r.Fail("new_title", "must not be empty");
    // An absent or empty status means the item is on sale.
    if (status.empty() || status == "on_sale") {
        item.status = ItemStatus::OnSale;
    } else if (status == "delisted") {
        item.status = ItemStatus::Delisted;
    } else if (status == "removed") {
        item.status = ItemStatus::Removed;
    } else {
        return r.Fail("status", "must be one of on_sale, delisted, removed");
    }
    return true;
}

bool ReadFault(const json& j, const std::string& where, Fault& f, std::string& error) {
    if (!j.is_object()) {
        error = where + " must be an object";
        return false;
    }
    FieldReader r(j, where, error);
    // Status is read into a local set to 0, and the 100–599 range makes any nonzero value one the
    // file gave.
    long long status = 0;
    std::string lineEnds;
    if (!r.Text("host", f.host) || !r.Text("path", f.path) || !r.Gbk("query", f.query) ||
        !r.Integer("status", status, 100, 599) || !r.Gbk("location", f.location, &f.hasLocation) ||
        !r.Flag("redirect_loop", f.redirectLoop) || !r.Gbk("body", f.body, &f.hasBody) ||
        !r.Text("line_ends", lineEnds) || !r.Flag("final_line_break", f.finalLineBreak) ||
        !r.Number("stall_seconds", f.stallSeconds, 3600) ||
        !r.Integer("stall_after_bytes", f.stallAfterBytes, 0, 1LL << 40) ||
        !r.Number("body_megabytes", f.bodyMegabytes, 4096) ||
        !r.Flag("endless_next_page", f.endlessNextPage) ||
        !r.Integer("latency_ms", f.latencyMs, 0, 3600000) || !r.Flag("captcha", f.captcha) ||
        !r.Integer("captcha_every", f.captchaEvery, 1, 1000000000) ||
        !r.Number("drip_seconds", f.dripSeconds, 3600) ||
        !r.Integer("drip_after_bytes", f.dripAfterBytes, 0, 1LL << 40)) {
        return false;
    }
    // Checks the raw JSON, because after the read a default of 1 looks the same as an explicit 1.
    if (j.contains("captcha_every") && !f.captcha) {
        return r.Fail("captcha_every", "needs \"captcha\": true");
    }
    // The verification page is the whole answer: nothing else can say what it is.
    if (f.captcha && (status != 0 || f.hasLocation || f.hasBody || f.redirectLoop)) {
        // Here `status != 0` means a status was given in the file.
        return r.Fail("captcha", "cannot be combined with status, location, body or redirect_loop");
    }
    // Also rejects a fault without any path, since the default path is empty.
    if (f.path.empty() || f.path[0] != '/') return r.Fail("path", "must start with '/'");
    f.status = static_cast<int>(status);
    // Lowered so it compares equal to the lower-cased request host names.
    f.host = Lower(f.host);
    // A loop without a status keeps the page's own status. A given status must be 300–399, so 302
    // passes and 200 fails.
    if (f.redirectLoop && f.status != 0 && (f.status < 300 || f.status > 399)) {
        return r.Fail("status", "of a redirect loop must be a 3xx code");
    }
    if (lineEnds.empty() || lineEnds == "keep") {
        f.lineEnds = LineEnds::Keep;
    } else if (lineEnds == "lf") {
        f.lineEnds = LineEnds::Lf;
    } else if (lineEnds == "crlf") {
        f.lineEnds = LineEnds::CrLf;
    } else if (lineEnds == "stray_cr") {
        f.lineEnds = LineEnds::StrayCr;
    } else {
        return r.Fail("line_ends", "must be one of keep, lf, crlf, stray_cr");
    }
    return true;
}

// A catalog that says "extends": "demo" starts from the demo catalog: its lists are
// appended to the demo's, its other fields replace the demo's.
json Merge(json base, const json& over) {
    // `base` is a copy of the demo. For example, two demo faults plus one fault in the file give
    // three faults. Hosts merge name by name, and any other key replaces the demo's value,
    // including a list when either side is not an array.
    for (auto it = over.begin(); it != over.end(); ++it) {
        if (it.key() == "extends") continue;
        const bool list = it.key() == "sellers" || it.key() == "filler" || it.key() == "faults";
        if (list && it->is_array() && base.contains(it.key()) && base[it.key()].is_array()) {
            for (const auto& e : *it) base[it.key()].push_back(e);
        } else if (it.key() == "hosts" && it->is_object() && base.contains("hosts") &&
                   base["hosts"].is_object()) {
            for (auto h = it->begin(); h != it->end(); ++h) base["hosts"][h.key()] = *h;
        } else {
            base[it.key()] = *it;
        }
    }
    return base;
}

}  // namespace

bool Catalog::Demo(Catalog& out, std::string& error) {
    return FromJson(DemoCatalogJson(), out, error);
}

bool Catalog::FromFile(const std::string& path, Catalog& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // The whole file is read as raw bytes, and JSON parsing handles the UTF-8.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, bad input comes back as a discarded value instead of throwing.
    const json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        error = path + " is not valid JSON";
        return false;
    }
    return FromJson(j, out, error);
}

bool Catalog::FromJson(const json& input, Catalog& out, std::string& error) {
    // Cleared because the Array reads below treat a nullptr result with an empty error as
    // "absent".
    error.clear();
    if (!input.is_object()) {
        error = "the catalog must be a JSON object";
        return false;
    }
    json j = input;
    if (const auto ext = input.find("extends"); ext != input.end()) {
        if (!ext->is_string() || ext->get<std::string>() != "demo") {
            error = "catalog.extends must be \"demo\"";
            return false;
        }
        // Merge drops "extends", so the merged object no longer carries it.
        j = Merge(DemoCatalogJson(), input);
    }

    Catalog c;
    // Derives the default host names from a default Site. The catalog's "hosts" below overrides
    // only the names it gives.
    c.SyncHosts();
    FieldReader r(j, "catalog", error);
    // Page sizes start from the defaults of 20 and 40. They are narrowed to int only after every
    // check passes, and the 100000 cap keeps that narrowing lossless.
    long long listSize = c.listPageSize_, searchSize = c.searchPageSize_;
    if (!r.Integer("list_page_size", listSize, 1, 100000) ||
        !r.Integer("search_page_size", searchSize, 1, 100000) ||
        !r.Flag("login_redirect", c.loginRedirect_) ||
        !r.Flag("endless_list_pages", c.endlessListPages_)) {
        return false;
    }
    if (const auto p = j.find("removed_page"); p != j.end()) {
        // Accepts the choice as either a string or a number, so "404" and 404 mean the same.
        if (*p == "404" || *p == 404) {
            c.removedPage404_ = true;
        } else if (*p == "200" || *p == 200) {
            c.removedPage404_ = false;
        } else {
            return r.Fail("removed_page", "must be \"404\" or \"200\"");
        }
    }
    if (const auto e = j.find("escape_link_text"); e != j.end()) {
        if (e->is_boolean()) {
            // true selects Named, false selects Raw, and "numeric" selects Numeric.
            c.linkTextEscape_ = e->get<bool>() ? LinkTextEscape::Named : LinkTextEscape::Raw;
        } else if (e->is_string() && e->get<std::string>() == "numeric") {
            c.linkTextEscape_ = LinkTextEscape::Numeric;
        } else {
            return r.Fail("escape_link_text", "must be true, false or \"numeric\"");
        }
    }
    c.listPageSize_ = static_cast<int>(listSize);
    c.searchPageSize_ = static_cast<int>(searchSize);

    if (const auto h = j.find("hosts"); h != j.end()) {
        if (!h->is_object()) return r.Fail("hosts", "must be an object");
        FieldReader hr(*h, "catalog.hosts", error);
        if (!hr.Text("login", c.hosts_.login) || !hr.Text("seller", c.hosts_.seller) ||
            !hr.Text("item", c.hosts_.item) || !hr.Text("search", c.hosts_.search) ||
            !hr.Text("browse", c.hosts_.browse)) {
            return false;
        }
    }
    // All five names are lower-cased, whether they came from the defaults or from the file.
    for (std::string* host :
         {&c.hosts_.login, &c.hosts_.seller, &c.hosts_.item, &c.hosts_.search, &c.hosts_.browse}) {
        *host = Lower(*host);
    }
    // The site's host list is replaced with the five port-less names, in this order.
    c.site_.hosts = {c.hosts_.login, c.hosts_.seller, c.hosts_.item, c.hosts_.search,
                     c.hosts_.browse};

    // Filler is held apart so that all sellers' items take the first, contiguous part of items_.
    // BuildSearchOrder relies on that split.
    std::vector<Item> filler;
    if (const json* sellers = r.Array("sellers")) {
        for (std::size_t s = 0; s < sellers->size(); ++s) {
            const std::string where = "catalog.sellers[" + std::to_string(s) + "]";
            const json& sj = (*sellers)[s];
            if (!sj.is_object()) {
                error = where + " must be an object";
                return false;
            }
            FieldReader sr(sj, where, error);
            Seller seller;
            bool hasName = false;
            if (!sr.Gbk("name", seller.name, &hasName) || !sr.Gbk("password", seller.password)) {
                return false;
            }
            if (!hasName || seller.name.empty()) return sr.Fail("name", "is missing");
            // Sellers are read in order, so seller s owns items_[firstItem, firstItem +
            // itemCount).
            seller.firstItem = c.items_.size();
            if (const json* items = sr.Array("items")) {
                for (std::size_t i = 0; i < items->size(); ++i) {
                    Item item;
                    if (!ReadItem((*items)[i], where + ".items[" + std::to_string(i) + "]",
                                  static_cast<int>(s), item, error)) {
                        return false;
                    }
                    // The index is the item's position before the push, that is, where it is about
                    // to land.
                    if (item.status == ItemStatus::OnSale) seller.onSale.push_back(c.items_.size());
                    c.items_.push_back(std::move(item));
                }
            } else if (!error.empty()) {
                // An absent items key gives a seller with no items, and a non-array stops the
                // load.
                return false;
            }
            seller.itemCount = c.items_.size() - seller.firstItem;
            c.sellers_.push_back(std::move(seller));
        }
    } else if (!error.empty()) {
        return false;
    }
    if (const json* items = r.Array("filler")) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            Item item;
            if (!ReadItem((*items)[i], "catalog.filler[" + std::to_string(i) + "]", -1, item,
                          error)) {
                return false;
            }
            filler.push_back(std::move(item));
        }
    } else if (!error.empty()) {
        return false;
    }
    if (const json* faults = r.Array("faults")) {
        for (std::size_t i = 0; i < faults->size(); ++i) {
            Fault f;
            if (!ReadFault((*faults)[i], "catalog.faults[" + std::to_string(i) + "]", f, error)) {
                return false;
            }
            c.faults_.push_back(std::move(f));
        }
    } else if (!error.empty()) {
        return false;
    }

    // Filler lands after every seller's items. For example, sellers holding 3 and 2 items put the
    // filler from index 5 on.
    for (auto& f : filler) c.items_.push_back(std::move(f));
    c.BuildSearchOrder();

    // Sorts item indices by ID, so any duplicates sit next to each other. A single pass over
    // neighbours then finds the first ID used twice, across sellers and filler alike.
    c.idIndex_.resize(c.items_.size());
    for (std::size_t i = 0; i < c.items_.size(); ++i) c.idIndex_[i] = i;
    std::sort(c.idIndex_.begin(), c.idIndex_.end(),
              [&](std::size_t a, std::size_t b) { return c.items_[a].id < c.items_[b].id; });
    for (std::size_t i = 1; i < c.idIndex_.size(); ++i) {
        if (c.items_[c.idIndex_[i]].id == c.items_[c.idIndex_[i - 1]].id) {
            error = "item ID " + c.items_[c.idIndex_[i]].id + " is used twice";
            return false;
        }
    }
    // `out` is assigned only on success, so a failed load leaves the caller's catalog as it was.
    out = std::move(c);
    return true;
}

void Catalog::UseSite(const Site& site) {
    site_ = site;
    SyncHosts();
}

// Strips the port from each host. For example, "item.example.com:8443" becomes "item.example.com".
// A name starting with '[' is kept whole, and a name with no colon survives because rfind returns
// npos.
void Catalog::SyncHosts() {
    auto name = [this](SiteHost h) {
        const std::string& host = site_.Host(h);
        if (host.empty() || host.front() == '[') return host;
        return host.substr(0, host.rfind(':'));
    };
    hosts_ = {name(SiteHost::Login), name(SiteHost::Seller), name(SiteHost::Item),
              name(SiteHost::Search), name(SiteHost::Browse)};
}

void Catalog::BuildSearchOrder() {
    // Filler first, then each seller's items, then by rank (stable).
    std::size_t sellerItems = 0;
    // Relies on seller items filling the front of items_ and filler the rest.
    for (const Seller& s : sellers_) sellerItems += s.itemCount;
    searchOrder_.clear();
    const auto searchable = [this](std::size_t i) {
        return !items_[i].shielded && items_[i].status == ItemStatus::OnSale;
    };
    for (std::size_t i = sellerItems; i < items_.size(); ++i) {
        if (searchable(i)) searchOrder_.push_back(i);
    }
    for (std::size_t i = 0; i < sellerItems; ++i) {
        if (searchable(i)) searchOrder_.push_back(i);
    }
    // Because the sort is stable, ties keep the order built above. With filler F at rank 0 and
    // seller items A at rank -1 and B at rank 0, the result is A, F, B.
    std::stable_sort(searchOrder_.begin(), searchOrder_.end(),
                     [&](std::size_t a, std::size_t b) { return items_[a].rank < items_[b].rank; });
}

// Every ID is looked up before any item is marked, so an unknown ID leaves all items unchanged.
// Repeated IDs are harmless, and the search order is rebuilt so the search stops listing the newly
// shielded items.
bool Catalog::Shield(const std::vector<std::string>& ids, std::string& error) {
    std::vector<std::size_t> found;
    for (const std::string& id : ids) {
        const Item* item = FindItem(id);
        if (item == nullptr) {
            error = "no item has the ID " + id;
            return false;
        }
        // Turns the pointer into an index through its distance from the start of items_.
        found.push_back(static_cast<std::size_t>(item - items_.data()));
    }
    for (const std::size_t i : found) items_[i].shielded = true;
    BuildSearchOrder();
    return true;
}

int Catalog::FindSellerByName(std::string_view name, int hint) const {
    // A valid hint is checked first, so two sellers sharing a name each resolve to themselves when
    // the caller knows which one it means.
    if (hint >= 0 && static_cast<std::size_t>(hint) < sellers_.size() &&
        sellers_[static_cast<std::size_t>(hint)].name == name) {
        return hint;
    }
    for (std::size_t i = 0; i < sellers_.size(); ++i) {
        if (sellers_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int Catalog::FindSeller(std::string_view name, std::string_view password) const {
    for (std::size_t i = 0; i < sellers_.size(); ++i) {
        // Both name and password must match byte for byte. The first seller that matches wins.
        if (sellers_[i].name == name && sellers_[i].password == password) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const Item* Catalog::FindItem(std::string_view id) const {
    // A binary search over idIndex_, which must stay sorted by the same comparison FromJson used.
    const auto it =
        std::lower_bound(idIndex_.begin(), idIndex_.end(), id,
                         [&](std::size_t i, std::string_view key) { return items_[i].id < key; });
    if (it == idIndex_.end() || items_[*it].id != id) return nullptr;
    return &items_[*it];
}

std::vector<std::size_t> Catalog::Search(std::string_view query) const {
    std::vector<std::size_t> hits;
    // Hits come out in search order, and shielded or unlisted items never appear because
    // searchOrder_ leaves them out. Matching uses the current title, so a renamed item is found
    // only under its new name.
    for (const std::size_t i : searchOrder_) {
        // A plain byte search rejects most titles cheaply; only a hit needs the
        // character-aligned check.
        const std::string& title = items_[i].CurrentTitle();
        if (title.find(query) != std::string::npos && gbk::Contains(title, query)) {
            hits.push_back(i);
        }
    }
    return hits;
}

const Fault* Catalog::FindFault(std::string_view host, std::string_view path,
                                std::string_view query) const {
    if (faults_.empty()) return nullptr;
    // Decoded once per call rather than once per fault. With '+' read as a space, the query
    // "red+shoe" matches a fault query of "red shoe", and %XX-encoded GBK matches GBK text.
    const std::string decoded = PercentDecode(query, /*plusIsSpace=*/true);
    // Faults are tried in catalog order and the first match wins. With extends, the demo's faults
    // come before the file's own.
    for (const Fault& f : faults_) {
        // An empty fault host matches any host. A non-empty one must equal the request host
        // exactly.
        if (!f.host.empty() && f.host != host) continue;
        if (f.path != path) continue;
        if (!f.query.empty() && query.find(f.query) == std::string_view::npos &&
            decoded.find(f.query) == std::string::npos) {
            continue;
        }
        return &f;
    }
    return nullptr;
}

}  // namespace sorvane::sim
