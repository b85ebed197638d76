// SPDX-License-Identifier: GPL-3.0-or-later
// What the program says when the site no longer looks as the site file says (GBK).
#pragma once

#include <string>

#include "common/Site.h"

namespace sorvane {

// Which kind of page fit none of the file's shapes.
enum class SitePage { Login, List, Search };

// The site's pages may have changed: names the page, the site file in use and how to check
// the file against the site.
std::string TextSitePagesChanged(SitePage page, const Site& site);

}  // namespace sorvane
