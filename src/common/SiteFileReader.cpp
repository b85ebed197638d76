// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SiteFileReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "common/SiteFileTexts.h"

namespace sorvane {

namespace {

using Json = nlohmann::json;

// The hosts in enum order. FindHost returns pointers into this array, so those pointers stay valid
// for the whole run.
constexpr SiteHost kHosts[] = {SiteHost::Login, SiteHost::Seller, SiteHost::Item, SiteHost::Search,
                               SiteHost::Browse};

// Collects the parser's own words for a syntax error; every other event is accepted.
class SyntaxErrorSink : public nlohmann::json_sax<Json> {
public:
    // Set only by parse_error, to the exception's message.
    std::string what;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // Returning false stops the SAX parse at the first error, so `what` holds that first
        // error's words.
        what = ex.what();
        return false;
    }
};

// Only lower-case letters are accepted here. HostText lower-cases the text before checking it, so
// upper case in the file still passes.
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// ASCII only: other bytes, including those of multibyte UTF-8, pass unchanged and then fail
// IsHostChar.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Checks one parsed JSON root against the site file's keys, writes into a Site and stops at the
// first refusal. m_path and m_error are references, so a Reader must not outlive the path and
// error it was built with.
class Reader {
public:
    Reader(const std::string& path, SiteFileError& error) : m_path(path), m_error(error) {}

    // Fills the caller's error with file, key and reason and returns false, so each check can end
    // with return Fail(...).
    bool Fail(std::string key, SiteFileReason reason, const std::string& detail = {}) {
        m_error.file = m_path;
        m_error.key = std::move(key);
        m_error.why = TextSiteFileReason(reason, detail);
        return false;
    }

    // Keys come in the object's iteration order, which for nlohmann::json's default map is sorted:
    // ca_file, hosts, texts, tls.
    bool Read(const Json& root, Site& site) {
        if (!root.is_object()) return Fail("", SiteFileReason::NotAnObject);
        for (auto it = root.begin(); it != root.end(); ++it) {
            const std::string& key = it.key();
            bool ok = false;
            if (key == "hosts") {
                ok = Hosts(*it, site);
            } else if (key == "tls") {
                ok = Tls(*it, site);
            } else if (key == "ca_file") {
                ok = CaFile(*it, site);
            } else if (key == "texts") {
                ok = Texts(*it, site);
            } else {
                // Any other key refuses the whole file.
                ok = Fail(key, SiteFileReason::UnknownKey);
            }
            if (!ok) return false;
        }
        // A port that is the scheme's own says nothing: kept out, so that a host compares
        // equal to the one a URL names.
        for (const SiteHost h : kHosts) {
            std::string& host = site.hosts[Site::Index(h)];
            // Done only after every key is read, because whether :443 or :80 is the host's own
            // port depends on tls. For example, "item.market.test:443" with item in tls becomes
            // "item.market.test"; with item not in tls it stays as written.
            const std::string own = site.Tls(h) ? ":443" : ":80";
            if (host.size() > own.size() &&
                host.compare(host.size() - own.size(), own.size(), own) == 0)
                host.resize(host.size() - own.size());
        }
        return true;
    }

private:
    // Only the hosts the file names change; any host it leaves out keeps the built-in value of the
    // fresh Site.
    bool Hosts(const Json& value, Site& site) {
        if (!value.is_object()) return Fail("hosts", SiteFileReason::NotAnObject);
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The key as errors report it, for example hosts.search.
            const std::string key = "hosts." + it.key();
            const SiteHost* host = FindHost(it.key());
            if (host == nullptr) return Fail(key, SiteFileReason::UnknownHost);
            if (!it->is_string()) return Fail(key, SiteFileReason::NotAString);
            std::string text;
            if (!HostText(it->get<std::string>(), text, key)) return false;
            site.hosts[Site::Index(*host)] = std::move(text);
        }
        return true;
    }

    // Leaves the lower-cased host, with any port, in `out`. `name` and `port` are views into
    // `out`, used only for the checks.
    bool HostText(const std::string& given, std::string& out, const std::string& key) {
        if (given.empty()) return Fail(key, SiteFileReason::Empty);
        // A scheme and a path are refused with their own reasons before any other check, since
        // https is chosen by tls.
        if (given.find("://") != std::string::npos)
            return Fail(key, SiteFileReason::HostWithScheme);
        if (given.find_first_of("/?#") != std::string::npos)
            return Fail(key, SiteFileReason::HostWithPath);
        out.clear();
        for (const char c : given) out += Lower(c);
        std::string_view name = out;
        std::string_view port;
        // The last colon splits off the port, so "a:b:80" gives the name "a:b", which then fails
        // on ':'.
        if (const std::size_t colon = out.rfind(':'); colon != std::string::npos) {
            name = std::string_view(out).substr(0, colon);
            port = std::string_view(out).substr(colon + 1);
            unsigned long n = 0;
            // Allowing at most five digits keeps n from overflowing. "8080" passes, while "0",
            // "65536", "80a" and an empty port after the colon are refused as BadPort.
            bool digits = !port.empty() && port.size() <= 5;
            for (const char c : port) {
                digits = digits && c >= '0' && c <= '9';
                if (digits) n = n * 10 + static_cast<unsigned long>(c - '0');
            }
            if (!digits || n == 0 || n > 65535) return Fail(key, SiteFileReason::BadPort);
        }
        // This also catches ":8080", which has nothing before the colon.
        if (name.empty()) return Fail(key, SiteFileReason::NoHostName);
        for (const char c : name)
            if (!IsHostChar(c)) return Fail(key, SiteFileReason::BadHostName);
        return true;
    }

    // Returns a pointer into the static kHosts, or null for a key that names no host.
    static const SiteHost* FindHost(const std::string& key) {
        for (const SiteHost& h : kHosts)
            if (key == Site::HostKey(h)) return &h;
        return nullptr;
    }

    bool Tls(const Json& value, Site& site) {
        if (!value.is_array()) return Fail("tls", SiteFileReason::TlsNotAnArray);
        // A tls array replaces the whole set: hosts it does not list turn to http, and an empty
        // array makes every host http.
        site.tls.fill(false);
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string key = "tls[" + std::to_string(i) + "]";
            const Json& name = value[i];
            // Anything that is not a string naming a host, such as a number, is refused with its
            // index in the key, for example tls[1].
            const SiteHost* host = name.is_string() ? FindHost(name.get<std::string>()) : nullptr;
            if (host == nullptr) return Fail(key, SiteFileReason::TlsNotAHost);
            site.tls[Site::Index(*host)] = true;
        }
        return true;
    }

    bool CaFile(const Json& value, Site& site) {
        // An empty string is refused along with non-strings, so file.front() below always has a
        // character.
        if (!value.is_string() || value.get<std::string>().empty())
            return Fail("ca_file", SiteFileReason::CaFileNotAPath);
        std::string file = value.get<std::string>();
        // A relative path is taken from the site file's folder. For example, /etc/s/site.json with
        // certs/ca.pem gives /etc/s/certs/ca.pem. When m_path has no slash, the path is left as
        // given.
        if (file.front() != '/') {
            const std::size_t slash = m_path.rfind('/');
            if (slash != std::string::npos) file = m_path.substr(0, slash + 1) + file;
        }
        // Only the process's read access is tested here; the contents are not looked at.
        if (::access(file.c_str(), R_OK) != 0)
            return Fail("ca_file", SiteFileReason::CaFileUnreadable,
                        file + "：" + std::strerror(errno));
        site.caFile = std::move(file);
        return true;
    }

    bool Texts(const Json& value, Site& site) {
        if (!value.is_object()) return Fail("texts", SiteFileReason::NotAnObject);
        // Maps each file key to the SiteTexts member it sets through a pointer-to-member, so one
        // loop serves all seven texts.
        struct Entry {
            const char* key;
            std::string SiteTexts::*text;
        };
        static constexpr Entry kEntries[] = {
            {"login_ok", &SiteTexts::loginOk},          {"list_count", &SiteTexts::listCount},
            {"no_results", &SiteTexts::noResults},      {"next_page", &SiteTexts::nextPage},
            {"verification", &SiteTexts::verification}, {"item_delisted", &SiteTexts::itemDelisted},
            {"item_removed", &SiteTexts::itemRemoved},
        };
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string key = "texts." + it.key();
            const Entry* entry = nullptr;
            for (const Entry& e : kEntries)
                if (it.key() == e.key) entry = &e;
            if (entry == nullptr) return Fail(key, SiteFileReason::UnknownText);
            if (!it->is_string()) return Fail(key, SiteFileReason::NotAString);
            // The checks run in order: known key, then string, then not empty, then representable
            // in GBK. The lossy flag refuses a text holding any character GBK lacks.
            const std::string utf8 = it->get<std::string>();
            if (utf8.empty()) return Fail(key, SiteFileReason::Empty);
            bool lossy = false;
            std::string gbk = Utf8ToGbk(utf8, &lossy);
            if (lossy) return Fail(key, SiteFileReason::NotGbk);
            if (entry->text == &SiteTexts::listCount) {
                // {n} is sought in the GBK bytes, the form ListCountPrefix and ListCountSuffix
                // later split. Exactly one {n} is needed, with text besides it: "{n}" alone, three
                // bytes, is refused, while "共有{n}条记录" passes.
                const std::size_t at = gbk::Find(gbk, "{n}");
                if (at == gbk::npos) return Fail(key, SiteFileReason::CountWithoutNumber);
                if (gbk::Find(gbk, "{n}", at + 3) != gbk::npos)
                    return Fail(key, SiteFileReason::CountWithTwoNumbers);
                if (gbk.size() == 3) return Fail(key, SiteFileReason::CountWithoutText);
            }
            // Only the texts the file names change; the rest keep their built-in values.
            site.texts.*(entry->text) = std::move(gbk);
        }
        return true;
    }

    const std::string& m_path;
    SiteFileError& m_error;
};

}  // namespace

std::string SiteFileError::Text() const { return TextSiteFileRefused(file, key, why); }

// Read in binary so the bytes reach the parser unchanged. A failure to open or to read refuses the
// file as Unreadable, with the system's words.
bool SiteFileReader::Read(const std::string& path, Site& site, SiteFileError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // If the failed open leaves errno at zero, ENOENT's text is used so that the message still
        // names a cause.
        const int code = errno;
        error = {path, "",
                 TextSiteFileReason(SiteFileReason::Unreadable,
                                    std::strerror(code != 0 ? code : ENOENT))};
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit counts as a failed read. It is reported with EIO's text, since no errno is at
    // hand.
    if (in.bad()) {
        error = {path, "", TextSiteFileReason(SiteFileReason::Unreadable, std::strerror(EIO))};
        return false;
    }
    return Parse(text, path, site, error);
}

bool SiteFileReader::Parse(std::string_view text, const std::string& path, Site& site,
                           SiteFileError& error) {
    // Parsing without exceptions yields a discarded value on bad syntax. The text is then parsed a
    // second time through the sink, only to get the parser's words for the error.
    const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        SyntaxErrorSink sink;
        Json::sax_parse(text, &sink);
        error = {path, "", TextSiteFileReason(SiteFileReason::NotJson, sink.what)};
        return false;
    }
    // The file is read into a fresh default Site and moved out only on success. A refused file
    // therefore leaves `site` untouched, and keys the file leaves out take the built-in values,
    // not the caller's earlier ones.
    Site read;
    if (!Reader(path, error).Read(root, read)) return false;
    read.path = path;
    site = std::move(read);
    return true;
}

}  // namespace sorvane
