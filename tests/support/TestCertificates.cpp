// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestCertificates.h"

#include <cstdlib>

#include "support/MarketSimProcess.h"

namespace sorvane::test {

bool TestCertificates::Make(const std::string& dir, const std::vector<std::string>& hosts) {
    caFile = dir + "test-ca.pem";
    certFile = dir + "server.pem";
    keyFile = dir + "server.key";
    std::string names = "subjectAltName=";
    // With hosts {"a", "b"} this builds "subjectAltName=DNS:a,DNS:b". An empty list leaves only
    // "subjectAltName=".
    for (std::size_t i = 0; i < hosts.size(); ++i) names += (i ? ",DNS:" : "DNS:") + hosts[i];
    if (!WriteFile(dir + "server.ext", names + "\n")) return false;
    const std::string quiet = " >/dev/null 2>&1";
    const std::string commands[] = {
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Sorvane test CA' -keyout '" +
            dir + "test-ca.key' -out '" + caFile + "'",
        "openssl req -newkey rsa:2048 -nodes -subj '/CN=market-sim' -keyout '" + keyFile +
            "' -out '" + dir + "server.csr'",
        "openssl x509 -req -days 2 -in '" + dir + "server.csr' -CA '" + caFile + "' -CAkey '" +
            dir + "test-ca.key' -CAcreateserial -extfile '" + dir + "server.ext' -out '" +
            certFile + "'",
    };
    // The commands run in order, and the first nonzero exit status stops the run, because each
    // step reads files that an earlier one wrote. The three paths are assigned before any command
    // runs, so they hold their values even when Make returns false.
    for (const std::string& command : commands)
        if (std::system((command + quiet).c_str()) != 0) return false;
    return true;
}

}  // namespace sorvane::test
