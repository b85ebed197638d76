// SPDX-License-Identifier: GPL-3.0-or-later
// notify.json: every key it takes, what it refuses (naming the key), and its owner-only save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/CodePageConverter.h"
#include "notify/NotifySettings.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

TEST(NotifySettingsTest, AWholeFileIsReadAndSavedOwnerOnly) {
    // The file includes an escaped quote in the password, a non-ASCII recipient, and a webhook
    // with no kind, all of which must survive the save and the load.
    const std::string text = R"({
      "mail": {"url": "smtps://smtp.example.com:465", "from": "shop@example.com",
               "to": ["a@example.com", "老板@example.com"], "user": "shop", "password": "p\"w"},
      "webhooks": [{"url": "https://qyapi.example.com/send?key=1", "kind": "wecom"},
                   {"url": "http://127.0.0.1:9/hook"}],
      "desktop": true, "daily_summary": true, "all_causes": false})";
    NotifySettings s;
    std::string error;
    // Parse reports its errors in GBK, so the message is converted before it is printed.
    ASSERT_TRUE(NotifySettingsFile::Parse(text, "notify.json", s, error)) << GbkToUtf8(error);
    EXPECT_EQ(s.mail.url, "smtps://smtp.example.com:465");
    EXPECT_EQ(s.mail.to, (std::vector<std::string>{"a@example.com", "老板@example.com"}));
    EXPECT_EQ(s.mail.password, "p\"w");
    ASSERT_EQ(s.webhooks.size(), 2u);
    EXPECT_EQ(s.webhooks[0].kind, WebhookKind::WeCom);
    EXPECT_EQ(s.webhooks[1].kind, WebhookKind::Generic);  // the kind left out
    EXPECT_TRUE(s.desktop);
    EXPECT_TRUE(s.rules.dailySummary);
    EXPECT_FALSE(s.rules.allCauses);

    test::TempDir dir;
    // The test does not create the directories in this path, so Save has to make them.
    const std::string path = dir.path() + "config/sorvane/notify.json";
    ASSERT_TRUE(NotifySettingsFile::Save(path, s, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for anyone
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    NotifySettings back;
    ASSERT_TRUE(NotifySettingsFile::Load(path, back, error)) << GbkToUtf8(error);
    // The round trip is compared through ToJson output instead of comparing the structs field by
    // field.
    EXPECT_EQ(NotifySettingsFile::ToJson(back), NotifySettingsFile::ToJson(s));

    // No file: nothing set, nothing refused.
    ASSERT_TRUE(NotifySettingsFile::Load(dir.path() + "none.json", back, error));
    // back still holds the loaded mail settings at this point, so a false AnyChannel shows that a
    // missing file resets the settings instead of leaving them as they were.
    EXPECT_FALSE(back.AnyChannel());
}

// Each case pairs a refused text with a fragment its error must contain. Unknown keys, wrong
// types, bad values and missing keys are all refused under the key's full path, including the
// element index for webhooks.
TEST(NotifySettingsTest, AnythingElseIsRefusedByItsKey) {
    const struct {
        const char* text;
        const char* named;  // in the error
    } cases[] = {
        {"[]", "不是有效的 JSON 对象"},
        {"{", "不是有效的 JSON 对象"},
        {R"({"email": {}})", "\"email\""},
        {R"({"desktop": "yes"})", "\"desktop\""},
        {R"({"all_causes": 1})", "\"all_causes\""},
        {R"({"mail": {"url": "http://mail.example.com", "from": "a@b", "to": ["c@d"]}})",
         "\"mail.url\""},
        {R"({"mail": {"url": "smtp://", "from": "a@b", "to": ["c@d"]}})", "\"mail.url\""},
        {R"({"mail": {"url": "smtp://h", "from": "nobody", "to": ["c@d"]}})", "\"mail.from\""},
        {R"({"mail": {"url": "smtp://h", "from": "a@b", "to": []}})", "\"mail.to\""},
        {R"({"mail": {"url": "smtp://h", "from": "a@b", "to": "c@d"}})", "\"mail.to\""},
        {R"({"mail": {"url": "smtp://h", "from": "a@b", "to": ["c@d\r\nBcc: e@f"]}})",
         "\"mail.to\""},
        {R"({"mail": {"url": "smtp://h", "from": "a@b"}})", "缺少设置项 \"mail.to\""},
        {R"({"mail": {"url": "smtp://h", "from": "a@b", "to": ["c@d"], "port": 25}})",
         "\"mail.port\""},
        {R"({"webhooks": {"url": "http://h"}})", "\"webhooks\""},
        {R"({"webhooks": [{"url": "ftp://h"}]})", "\"webhooks[0].url\""},
        {R"({"webhooks": [{"url": "http://h", "kind": "slack"}]})", "\"webhooks[0].kind\""},
        {R"({"webhooks": [{"kind": "feishu"}]})", "缺少设置项 \"webhooks[0].url\""},
        {R"({"webhooks": [{"url": "http://h"}, {"url": "http://h", "secret": "x"}]})",
         "\"webhooks[1].secret\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NotifySettings s;
        // desktop is preset to true, so a false AnyChannel afterwards shows that a refused Parse
        // clears the settings.
        s.desktop = true;
        std::string error;
        EXPECT_FALSE(NotifySettingsFile::Parse(c.text, "/cfg/notify.json", s, error));
        const std::string said = GbkToUtf8(error);
        // Every error names the file it came from.
        EXPECT_NE(said.find("/cfg/notify.json"), std::string::npos) << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_FALSE(s.AnyChannel());  // nothing of a refused file is used
    }
}

}  // namespace
}  // namespace sorvane
