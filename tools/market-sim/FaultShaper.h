// Turns the normal answer into the faulty one that the catalog asks for.
#pragma once

#include "Catalog.h"
#include "Reply.h"

namespace sorvane::sim {

class FaultShaper {
public:
    // Whether the fault keeps the page's own content, so the page must be built first
    // (a login behind a 500, for one, must not open a session).
    static bool KeepsPage(const Fault& fault);
    static void Apply(const Fault& fault, const SimRequest& request, Reply& reply);

private:
    static std::string RewriteLineEnds(const std::string& body, LineEnds ends);
};

}  // namespace sorvane::sim
