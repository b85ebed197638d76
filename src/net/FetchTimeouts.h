// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace sorvane {

// How long one request may wait. The product uses the defaults; tests shorten them.
struct FetchTimeouts {
    long connectMs = 5000;
    int connectRetries = 3;      // further attempts after a refused or timed-out connect
    long retryBackoffMs = 1000;  // pause between connect attempts
    long receiveIdleMs = 60000;  // no byte for this long ends the transfer
    // However the bytes trickle in, one request never takes longer than this: a server that
    // drips its reply a byte at a time would otherwise hold a worker for ever.
    long overallMs = 120000;
};

}  // namespace sorvane
