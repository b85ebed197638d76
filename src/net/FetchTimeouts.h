#pragma once

namespace sorvane {

// How long one request may wait. The product uses the defaults; tests shorten them.
struct FetchTimeouts {
    long connectMs = 5000;
    int connectRetries = 3;      // further attempts after a refused or timed-out connect
    long retryBackoffMs = 1000;  // pause between connect attempts
    long receiveIdleMs = 60000;  // no byte for this long ends the transfer
};

}  // namespace sorvane
