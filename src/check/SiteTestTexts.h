// SPDX-License-Identifier: GPL-3.0-or-later
// What `sorvane-check --site-test` says of each shape it looked for (UTF-8: the console's
// own lines). Every miss names the shape in Chinese and by its key in the site file.
#pragma once

#include <string>

namespace sorvane {

// `value` is the file's text for the key (UTF-8); `cause`, when not empty, what got in the way.
std::string TextLoginOkMissing(const std::string& value, const std::string& cause);
std::string TextListCountMissing(const std::string& value, const std::string& cause);
std::string TextResultLinkMissing(const std::string& title, const std::string& link,
                                  const std::string& cause);
std::string TextNoResultsMissing(const std::string& value, const std::string& cause);
std::string TextNextPageMissing(const std::string& value);
std::string TextItemPageMissing(const std::string& url, const std::string& id);
// No item to search for: the account has none stored and list page 1 showed none.
std::string TextNoItemToTest(const std::string& shape);

// What got in the way of a page.
std::string TextPageNotReached(const std::string& url);
std::string TextLoginUnreachable();
std::string TextLoginServerError();
std::string TextVerificationAsked();
std::string TextNotSignedIn();
// The search was answered from another host or scheme than the file's (`url`, GBK bytes).
std::string TextAnsweredElsewhere(const std::string& url);

}  // namespace sorvane
