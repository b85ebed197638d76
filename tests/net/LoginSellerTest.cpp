// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "common/CodePageConverter.h"
#include "net/LoginSeller.h"
#include "net/PageFetcher.h"
#include "support/MarketSimProcess.h"
#include "support/RefusingPort.h"

namespace sorvane {
namespace {

using test::MarketSimProcess;
using test::TempDir;

// The fixed tail that BuildLoginForm appends after the two user fields. Every case below expects
// its head followed by exactly this text, so a change to any fixed field must be made here too.
const std::string kFixedFields =
    "&_tb_token_=&actionForStable=enable_post_user_action&action=Authenticator&mi_uid=&mcheck="
    "&TPL_redirect_url=&_oooo_=&event_submit_do_login=anything&abtest=&pstrong=2&from=&yparam="
    "&done=&loginType=3&tid=WHJ_3_469384584394784593679137491826_7P1R20V65N1P05O5Z7B7T443"
    "&support=2C7";

// Per these cases, only "&", "=", "+" and "%" in a field are percent-escaped, and every other byte
// passes as given. For example, "a&b=c" becomes "a%26b%3Dc", and "+1%2" becomes "%2B1%252" because
// the "%" itself turns into "%25".
TEST(LoginFormTest, BodyByteForByte) {
    const std::string gbkName = Utf8ToGbk("张三的店");
    const struct {
        std::string name, password, head;
    } cases[] = {
        {"seller01", "", "TPL_username=seller01&TPL_password="},
        {"seller01", "pw", "TPL_username=seller01&TPL_password=pw"},
        {"a&b=c", "+1%2", "TPL_username=a%26b%3Dc&TPL_password=%2B1%252"},
        // GBK and every other byte go raw, spaces and "#" included.
        {gbkName, "p w#?", "TPL_username=" + gbkName + "&TPL_password=p w#?"},
        // A lead byte does not swallow the "&" after it.
        {"\x81&", "\xB0\xA1", "TPL_username=\x81%26&TPL_password=\xB0\xA1"},
    };
    for (const auto& c : cases) {
        // Streaming c.head names the failing case in the test output.
        EXPECT_EQ(BuildLoginForm(c.name, c.password), c.head + kFixedFields) << c.head;
    }
}

// Each test starts its own simulator with its own catalog. dir_ is declared before sim_, so the
// simulator is destroyed before the directory it was started with.
class LoginSellerTest : public ::testing::Test {
protected:
    // One catalog per test: the sellers below plus whatever faults the test adds.
    void StartSim(nlohmann::json catalog) {
        // This overwrites any "sellers" key the test passed. The second seller's name and password
        // hold every escaped character, so logging in with them succeeds only if the escaping
        // round-trips.
        catalog["sellers"] = nlohmann::json::array({
            {{"name", "seller01"}, {"password", "secret"}},
            {{"name", "张三&=+%店"}, {"password", "密码 &=+%"}},
        });
        sim_ = std::make_unique<MarketSimProcess>(test::CatalogArgs(dir_, catalog.dump()));
        ASSERT_TRUE(sim_->ok());
        sim_->UseAsProxy();
    }

    // A short connect limit, no connect retries and a 5 s idle limit keep a failing case from
    // stalling the run.
    FetchTimeouts Quick() const {
        FetchTimeouts t;
        t.connectMs = 2000;
        t.connectRetries = 0;
        t.receiveIdleMs = 5000;
        return t;
    }

    TempDir dir_;
    std::unique_ptr<MarketSimProcess> sim_;
};

// The answer depends only on how the simulator replies. A wrong password, an empty password and an
// unknown name all give false.
TEST_F(LoginSellerTest, AnswerFollowsTheReplyText) {
    StartSim(nlohmann::json::object());
    const struct {
        std::string name, password;
        bool expected;
    } cases[] = {
        {"seller01", "secret", true},
        {"seller01", "wrong", false},
        {"seller01", "", false},
        {"nobody", "secret", false},
        // Only the escaping lets these reach the server as typed.
        {Utf8ToGbk("张三&=+%店"), Utf8ToGbk("密码 &=+%"), true},
    };
    for (const auto& c : cases) {
        // The names are GBK, so they are converted back to make the failure output readable.
        EXPECT_EQ(LoginSeller(c.name, c.password, Quick()), c.expected) << GbkToUtf8(c.name);
    }
}

// The fault replaces the login reply with a page holding both the failure text and the success
// text. A wrong password still logs in, so the success text decides wherever it appears.
TEST_F(LoginSellerTest, SuccessTextAnywhereCounts) {
    StartSim({{"faults",
               {{{"path", "/member/login.jhtml"},
                 {"body", "<html><b>登录失败</b><ul><li>账号管理</li></ul></html>"}}}}});
    EXPECT_TRUE(LoginSeller("seller01", "wrong", Quick()));
}

// A 500 status gives false even though the body holds the success text, so the status overrides
// the body.
TEST_F(LoginSellerTest, ErrorStatusIsFailureWhateverTheBody) {
    StartSim(
        {{"faults", {{{"path", "/member/login.jhtml"}, {"status", 500}, {"body", "账号管理"}}}}});
    EXPECT_FALSE(LoginSeller("seller01", "secret", Quick()));
}

// With login_redirect the simulator answers the POST with a redirect to a welcome page. The right
// password succeeds there and the wrong one does not, so the followed page decides.
TEST_F(LoginSellerTest, RedirectedWelcomePageCounts) {
    StartSim({{"login_redirect", true}});
    EXPECT_TRUE(LoginSeller("seller01", "secret", Quick()));
    EXPECT_FALSE(LoginSeller("seller01", "wrong", Quick()));
}

// No simulator runs here: http_proxy points at a port that refuses every connection.
TEST(LoginSellerNoServerTest, RefusedConnectionIsFailure) {
    test::RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(refusing.port())).c_str(), 1);
    FetchTimeouts t;
    t.connectMs = 1000;
    t.connectRetries = 0;
    // Sent, but nobody answered: no words of the form's own.
    std::string failure = "untouched";
    // Unreachable is reported, and the failure text is overwritten with an empty string rather
    // than left as "untouched".
    EXPECT_EQ(SignInSeller("seller01", "secret", t, nullptr, &failure), LoginOutcome::Unreachable);
    EXPECT_EQ(failure, "");
    // Clears the proxy so later tests in the same process connect directly.
    unsetenv("http_proxy");
}

}  // namespace
}  // namespace sorvane
