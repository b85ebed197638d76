// SPDX-License-Identifier: GPL-3.0-or-later
// A certificate authority made for one test, and a server certificate it signed for some
// host names, so that market-sim can serve https and the product can verify it. Made with
// the openssl command; nothing of it is ever kept beyond the test's folder.
#pragma once

#include <string>
#include <vector>

namespace sorvane::test {

struct TestCertificates {
    std::string caFile;    // the authority's certificate (PEM): the site file's ca_file
    std::string certFile;  // the server's certificate for every host given
    std::string keyFile;   // its key

    // Makes all three in `dir` (with trailing '/'); false when openssl failed.
    bool Make(const std::string& dir, const std::vector<std::string>& hosts);
};

}  // namespace sorvane::test
