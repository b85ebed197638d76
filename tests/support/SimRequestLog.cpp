// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SimRequestLog.h"

#include <cstdlib>
#include <sstream>

#include "support/MarketSimProcess.h"

namespace sorvane::test {

std::vector<SimRequest> ReadSimLog(const std::string& path) {
    std::vector<SimRequest> entries;
    // An absent file reads as an empty string and so gives no entries.
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string::npos;
             tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        fields.resize(7);
        entries.push_back({fields[0], fields[1], std::atoi(fields[2].c_str()), fields[3], fields[4],
                           fields[5], fields[6]});
    }
    return entries;
}

}  // namespace sorvane::test
