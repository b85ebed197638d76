// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/LoginSeller.h"

#include "common/ActiveSite.h"
#include "common/Gbk.h"
#include "net/PageFetcher.h"
#include "net/VerificationPage.h"

namespace sorvane {
namespace {

// Byte by byte, not by GBK character: a stray lead byte before "&" must not hide the "&".
void AppendFormValue(std::string& out, std::string_view value) {
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "%26";
                break;
            case '=':
                out += "%3D";
                break;
            case '+':
                out += "%2B";
                break;
            case '%':
                out += "%25";
                break;
            default:
                out += c;
                break;
        }
    }
}

}  // namespace

std::string BuildLoginForm(std::string_view name, std::string_view password) {
    std::string form = "TPL_username=";
    AppendFormValue(form, name);
    form += "&TPL_password=";
    AppendFormValue(form, password);
    form +=
        "&_tb_token_=&actionForStable=enable_post_user_action&action=Authenticator&mi_uid="
        "&mcheck=&TPL_redirect_url=&_oooo_=&event_submit_do_login=anything&abtest=&pstrong=2"
        "&from=&yparam=&done=&loginType=3"
        "&tid=WHJ_3_469384584394784593679137491826_7P1R20V65N1P05O5Z7B7T443&support=2C7";
    return form;
}

LoginOutcome ReadLoginAnswer(std::string_view reply) {
    if (gbk::Contains(reply, ActiveSite::Get()->texts.loginOk)) return LoginOutcome::SignedIn;
    // A seller asked to prove being human must not go and change a good password.
    if (IsVerificationPage(reply)) return LoginOutcome::Verification;
    // A refusal shows the login form again, which holds the field the password is posted
    // in; an empty answer says nothing either way and counts as a refusal, as it always has.
    if (reply.find("TPL_password") != std::string_view::npos ||
        reply.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return LoginOutcome::Refused;
    return LoginOutcome::Changed;
}

LoginOutcome SignInSeller(const std::string& name, const std::string& password,
                          const FetchTimeouts& timeouts, const std::atomic<bool>* running,
                          std::string* failure) {
    const std::shared_ptr<const Site> site = ActiveSite::Get();
    std::string reply;
    PageFetcher fetcher(timeouts, running);
    const bool sent =
        fetcher.PostForm(site->Host(SiteHost::Login), "/member/login.jhtml",
                         BuildLoginForm(name, password), reply, site->Tls(SiteHost::Login));
    if (failure != nullptr) *failure = fetcher.PostFailure();
    // The text decides a success whatever else went wrong; a failure is told by its cause,
    // so that a seller whose server is down is not sent to check the account.
    const LoginOutcome answer = ReadLoginAnswer(reply);
    if (answer == LoginOutcome::SignedIn) return answer;
    if (fetcher.Stopped()) return LoginOutcome::Stopped;
    if (fetcher.TooLarge()) return LoginOutcome::TooLarge;
    const std::uint32_t status = fetcher.StatusCode();
    if (status == 0xFFFFFFFFu) return LoginOutcome::Unreachable;
    if (status < 200 || status > 300) return LoginOutcome::ServerError;
    return sent ? answer : LoginOutcome::Unreachable;
}

}  // namespace sorvane
