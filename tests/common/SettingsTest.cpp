// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: defaults, the values each key takes, and a file refused as a whole with
// what is wrong named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CodePageConverter.h"
#include "common/Settings.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

TEST(Settings, AMissingFileOrKeyGivesTheDefault) {
    test::TempDir dir;
    Settings settings;
    EXPECT_EQ(settings.HistoryDays(), 180);
    EXPECT_EQ(settings.DemotionThreshold(), 20);
    EXPECT_TRUE(settings.Load(dir.path() + "settings.json")) << settings.Error();
    EXPECT_EQ(settings.HistoryDays(), 180);
    EXPECT_TRUE(settings.Parse(" {} ", "s"));
    EXPECT_EQ(settings.HistoryDays(), 180);
    ASSERT_TRUE(test::WriteFile(dir.path() + "settings.json", R"({"history_days": 30})"));
    EXPECT_TRUE(settings.Load(dir.path() + "settings.json")) << settings.Error();
    EXPECT_EQ(settings.HistoryDays(), 30);
    EXPECT_TRUE(settings.Error().empty());
}

TEST(Settings, AFileWithAnythingWrongIsRefusedWithWhatIsWrongNamed) {
    struct Case {
        const char* text;
        const char* named;  // a piece of the message
    };
    const std::vector<Case> cases = {
        {R"({"history_days": 30, "histroy_days": 30})", "未知的设置项 \"histroy_days\""},
        {R"({"history_days": "30"})", "\"history_days\" 的值无效（应为1 到 36500 之间的整数）"},
        {R"({"history_days": 0})", "\"history_days\" 的值无效"},
        {R"({"history_days": -5})", "\"history_days\" 的值无效"},
        {R"({"history_days": 36501})", "\"history_days\" 的值无效"},
        {R"({"history_days": 18446744073709551615})", "\"history_days\" 的值无效"},
        {R"({"history_days": 1.5})", "\"history_days\" 的值无效"},
        {R"({"history_days": null})", "\"history_days\" 的值无效"},
        {R"({"history_days": 30)", "不是有效的 JSON"},
        {R"({"demotion_threshold": 0})", "\"demotion_threshold\" 的值无效"},
        {R"([{"history_days": 30}])", "不是有效的 JSON"},
        {"", "不是有效的 JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings;
        ASSERT_TRUE(settings.Parse(R"({"history_days": 7})", "s"));
        EXPECT_FALSE(settings.Parse(c.text, "/home/u/.config/sorvane/settings.json"));
        const std::string error = GbkToUtf8(settings.Error());
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_NE(error.find("/home/u/.config/sorvane/settings.json"), std::string::npos) << error;
        EXPECT_EQ(settings.HistoryDays(), 180);  // refused as a whole: nothing half-taken
    }
    // A path that cannot be read as a file says why.
    test::TempDir dir;
    Settings settings;
    EXPECT_FALSE(settings.Load(dir.path()));
    EXPECT_NE(GbkToUtf8(settings.Error()).find("无法读取"), std::string::npos);
}

// A setting made in the window goes into the file beside what the user wrote there; a value
// the key does not take, or a file refused as it stands, leaves the file as it is.
TEST(Settings, StoringOneKeyKeepsTheRestOfTheFile) {
    test::TempDir dir;
    const std::string path = dir.path() + "config/sorvane/settings.json";
    Settings settings;
    ASSERT_TRUE(settings.Load(path)) << settings.Error();
    ASSERT_TRUE(settings.Store("demotion_threshold", 35)) << settings.Error();
    EXPECT_EQ(settings.DemotionThreshold(), 35);
    Settings reread;
    ASSERT_TRUE(reread.Load(path)) << reread.Error();
    EXPECT_EQ(reread.DemotionThreshold(), 35);
    EXPECT_EQ(reread.HistoryDays(), 180);

    ASSERT_TRUE(test::WriteFile(path, R"({"history_days": 30, "demotion_threshold": 35})"));
    ASSERT_TRUE(settings.Store("demotion_threshold", 5)) << settings.Error();
    ASSERT_TRUE(reread.Load(path)) << reread.Error();
    EXPECT_EQ(reread.HistoryDays(), 30);
    EXPECT_EQ(reread.DemotionThreshold(), 5);

    for (const std::int64_t bad : {0, -3, 100001}) {
        EXPECT_FALSE(settings.Store("demotion_threshold", bad)) << bad;
        EXPECT_NE(GbkToUtf8(settings.Error()).find("\"demotion_threshold\" 的值无效"),
                  std::string::npos);
    }
    const std::string broken = R"({"history_days": 30, "histroy_days": 1})";
    ASSERT_TRUE(test::WriteFile(path, broken));
    EXPECT_FALSE(settings.Store("demotion_threshold", 50));
    EXPECT_NE(GbkToUtf8(settings.Error()).find("histroy_days"), std::string::npos);
    EXPECT_EQ(test::ReadFile(path), broken);
}

}  // namespace
}  // namespace sorvane
