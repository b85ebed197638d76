// SPDX-License-Identifier: GPL-3.0-or-later
// The site file: what a good file gives, why a bad one is refused, and where it is found.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/CodePageConverter.h"
#include "common/Site.h"
#include "common/SiteFileReader.h"
#include "common/SiteLocator.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::TempDir;
using test::WriteFile;

// Each case is written to the same site.json and read into a fresh default Site, so every key a
// file leaves out must come back with the value a default Site holds; builtIn is that default.
TEST(SiteFile, GoodFilesFillWhatTheyNameAndKeepTheRest) {
    TempDir dir;
    // A single PEM opening line is enough here, since the ca_file case reads this file and must
    // succeed.
    ASSERT_TRUE(WriteFile(dir.path() + "ca.pem", "-----BEGIN CERTIFICATE-----\n"));
    const Site builtIn;
    struct Case {
        const char* json;
        void (*expect)(const Site&);
    };
    // The cases cover an empty object, host rewriting, tls lists, a relative ca_file, GBK texts,
    // and a file that starts with a UTF-8 byte order mark, which must not stop it from parsing.
    const Case cases[] = {
        {"{}", [](const Site& s) { EXPECT_EQ(s.hosts, Site().hosts); }},
        {R"({"hosts": {"search": "S.Shop.Example:8443", "item": "item.shop.example:80"}})",
         [](const Site& s) {
             // Host names are lowered and a non-default port stays, so S.Shop.Example:8443 comes
             // back as s.shop.example:8443.
             EXPECT_EQ(s.Host(SiteHost::Search), "s.shop.example:8443");
             EXPECT_EQ(s.Host(SiteHost::Item), "item.shop.example");  // http's own port
             // Login is not named in the file, so it keeps its built-in host.
             EXPECT_EQ(s.Host(SiteHost::Login), "login.market.test");
             EXPECT_EQ(s.Origin(SiteHost::Search), "http://s.shop.example:8443");
         }},
        {R"({"hosts": {"search": "s.example:443"}, "tls": ["search", "item", "search"]})",
         [](const Site& s) {
             // Search is in tls, so :443 is https's own port and is dropped; naming search twice
             // in tls is accepted.
             EXPECT_EQ(s.Origin(SiteHost::Search), "https://s.example");
             // Item is absent from hosts yet named in tls, so its built-in host is served over
             // https.
             EXPECT_EQ(s.Origin(SiteHost::Item), "https://item.market.test");
             EXPECT_FALSE(s.Tls(SiteHost::Login));
         }},
        {R"({"ca_file": "ca.pem", "tls": []})",
         [](const Site& s) { EXPECT_EQ(s.caFile.substr(s.caFile.size() - 7), "/ca.pem"); }},
        {R"({"texts": {"no_results": "抱歉，没有找到", "list_count": "全部宝贝（{n}）"}})",
         [](const Site& s) {
             // Texts are kept in GBK, so each expected value is the UTF-8 text converted.
             EXPECT_EQ(s.texts.noResults, Utf8ToGbk("抱歉，没有找到"));
             // list_count is split at {n}: everything before it becomes the prefix, everything
             // after it the suffix.
             EXPECT_EQ(s.ListCountPrefix(), Utf8ToGbk("全部宝贝（"));
             EXPECT_EQ(s.ListCountSuffix(), Utf8ToGbk("）"));
             EXPECT_EQ(s.texts.nextPage, Utf8ToGbk("下一页"));
         }},
        {"\xEF\xBB\xBF{\"tls\": [\"login\"]}",
         [](const Site& s) { EXPECT_TRUE(s.Tls(SiteHost::Login)); }},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "site.json";
        ASSERT_TRUE(WriteFile(path, c.json));
        Site site;
        SiteFileError error;
        // On failure Read returns false and fills error, whose Text() is printed so that a refused
        // good file shows why.
        ASSERT_TRUE(SiteFileReader::Read(path, site, error)) << c.json << ": " << error.Text();
        EXPECT_EQ(site.path, path);
        c.expect(site);
    }
    // These three built-in texts are checked directly because no case above names their keys.
    EXPECT_EQ(builtIn.texts.verification, Utf8ToGbk("安全验证"));
    EXPECT_EQ(builtIn.texts.itemDelisted, Utf8ToGbk("此宝贝已下架"));
    EXPECT_EQ(builtIn.texts.itemRemoved, Utf8ToGbk("您查看的宝贝不存在"));
}

// Every case must fail with the file's path, the offending key and a reason containing the given
// fragment. The key is empty when the whole file is wrong, dotted for nested keys, and indexed, as
// tls[1], for array elements.
TEST(SiteFile, BadFilesAreRefusedWithKeyAndReason) {
    TempDir dir;
    struct Case {
        const char* json;
        const char* key;
        const char* why;  // a part of the reason
    };
    const Case cases[] = {
        {"{\"hosts\": ", "", "JSON"},
        {"[]", "", "JSON 对象"},
        {R"({"host": {}})", "host", "未知的键"},
        {R"({"texts": {"no_result": "x"}})", "texts.no_result", "未知的文字"},
        {R"({"hosts": {"serch": "s.example"}})", "hosts.serch", "未知的主机"},
        {R"({"hosts": {"search": "https://s.example"}})", "hosts.search", "https://"},
        {R"({"hosts": {"search": "s.example/search"}})", "hosts.search", "路径"},
        {R"({"hosts": {"search": "s.example:0"}})", "hosts.search", "端口"},
        {R"({"hosts": {"search": "s example"}})", "hosts.search", "主机名"},
        {R"({"hosts": {"search": ""}})", "hosts.search", "不能为空"},
        {R"({"hosts": {"search": 5}})", "hosts.search", "字符串"},
        {R"({"hosts": []})", "hosts", "对象"},
        {R"({"tls": ["search", "shop"]})", "tls[1]", "不是主机的名称"},
        {R"({"tls": "search"})", "tls", "数组"},
        {R"({"texts": {"list_count": "共有条记录"}})", "texts.list_count", "{n}"},
        {R"({"texts": {"list_count": "{n}{n}"}})", "texts.list_count", "只能"},
        {R"({"texts": {"list_count": "{n}"}})", "texts.list_count", "文字"},
        {R"({"texts": {"next_page": ""}})", "texts.next_page", "不能为空"},
        {R"({"texts": {"next_page": "😀"}})", "texts.next_page", "GBK"},
        {R"({"ca_file": "missing.pem"})", "ca_file", "missing.pem"},
        {R"({"ca_file": 1})", "ca_file", "PEM"},
    };
    const std::string path = dir.path() + "site.json";
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(path, c.json));
        Site site;
        // This is a sentinel: a refused file must change nothing, so this value must survive even
        // the next_page cases.
        site.texts.nextPage = "kept";
        SiteFileError error;
        EXPECT_FALSE(SiteFileReader::Read(path, site, error)) << c.json;
        EXPECT_EQ(error.file, path) << c.json;
        EXPECT_EQ(error.key, c.key) << c.json;
        // Only a fragment of the reason is matched, so the wording around it may change.
        EXPECT_NE(error.why.find(c.why), std::string::npos) << c.json << ": " << error.why;
        EXPECT_NE(error.Text().find(path), std::string::npos) << error.Text();
        EXPECT_EQ(site.texts.nextPage, "kept") << c.json;  // never half a file
    }
    Site site;
    SiteFileError error;
    // A missing file fails too, and its reason carries the missing-file message.
    EXPECT_FALSE(SiteFileReader::Read(dir.path() + "absent.json", site, error));
    EXPECT_NE(error.why.find("No such file"), std::string::npos) << error.why;
}

// The file the package installs holds exactly the built-in values.
TEST(SiteFile, TheShippedFileHoldsTheBuiltInValues) {
    // SORVANE_SOURCE_DIR is a string literal joined to the rest of the path at compile time.
    Site shipped;
    SiteFileError error;
    ASSERT_TRUE(SiteFileReader::Read(SORVANE_SOURCE_DIR "/resources/site.json", shipped, error))
        << error.Text();
    const Site builtIn;
    EXPECT_EQ(shipped.hosts, builtIn.hosts);
    EXPECT_EQ(shipped.tls, builtIn.tls);
    EXPECT_EQ(shipped.caFile, builtIn.caFile);
    // Gathers the seven listed texts in one fixed order, so a single comparison covers them all
    // and a mismatch prints both lists.
    const auto texts = [](const Site& s) {
        const SiteTexts& t = s.texts;
        return std::vector<std::string>{t.loginOk,      t.listCount,    t.noResults,  t.nextPage,
                                        t.verification, t.itemDelisted, t.itemRemoved};
    };
    EXPECT_EQ(texts(shipped), texts(builtIn));
}

// The order shown is a path named by the caller, then SORVANE_SITE, then sorvane/site.json under
// XDG_CONFIG_HOME, then the program folder for a portable program or the shared resource folder
// for an installed one. An empty result means none was found.
TEST(SiteFile, LookupTakesTheFirstPlaceThatHasOne) {
    TempDir dir;
    const std::string config = dir.path() + "config/";
    const std::string program = dir.path() + "program/";
    const std::string share = dir.path() + "share/sorvane/";
    std::filesystem::create_directories(config + "sorvane");
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(share);
    AppPaths portable;
    portable.dataDir = portable.resourceDir = portable.configDir = program;
    portable.portable = true;
    AppPaths installed;
    installed.dataDir = dir.path() + "data/";
    installed.resourceDir = share;
    installed.configDir = config + "sorvane/";
    installed.portable = false;

    // Pointing XDG_CONFIG_HOME at the temporary folder keeps the user's own configuration out of
    // the test.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // An empty SORVANE_SITE counts as unset, as the empty results below show.
    setenv("SORVANE_SITE", "", 1);
    EXPECT_EQ(SiteLocator::Find("", portable), "");
    EXPECT_EQ(SiteLocator::Find("", installed), "");

    ASSERT_TRUE(WriteFile(share + "site.json", "{}"));
    EXPECT_EQ(SiteLocator::Find("", installed), share + "site.json");
    EXPECT_EQ(SiteLocator::Find("", portable), "");  // a portable program reads no share/
    ASSERT_TRUE(WriteFile(program + "site.json", "{}"));
    EXPECT_EQ(SiteLocator::Find("", portable), program + "site.json");
    EXPECT_EQ(SiteLocator::Find("", installed), share + "site.json");

    // A file in the user's configuration folder wins over both the program and share copies.
    ASSERT_TRUE(WriteFile(config + "sorvane/site.json", "{}"));
    EXPECT_EQ(SiteLocator::Find("", portable), config + "sorvane/site.json");
    EXPECT_EQ(SiteLocator::Find("", installed), config + "sorvane/site.json");

    // Named ones are taken even when they do not exist: a typing error must show.
    setenv("SORVANE_SITE", "/nowhere/env.json", 1);
    EXPECT_EQ(SiteLocator::Find("", installed), "/nowhere/env.json");
    EXPECT_EQ(SiteLocator::Find("/nowhere/cli.json", installed), "/nowhere/cli.json");
    // Both variables are cleared so that later tests in the same process see neither.
    unsetenv("SORVANE_SITE");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace sorvane
