// SPDX-License-Identifier: GPL-3.0-or-later
// How a check run ended, as the fronts show it and the history keeps it.
#pragma once

namespace sorvane {

enum class RunOutcome {
    Finished,     // every row was taken
    Stopped,      // stopped before every row had its verdict
    Failed,       // the site refused searches: the run stopped itself
    Interrupted,  // the program ended (a signal, a close) before the run did
};

}  // namespace sorvane
