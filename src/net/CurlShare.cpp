// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/CurlShare.h"

namespace sorvane {

CURLSH* CurlShare::Handle() {
    // Never destroyed: detached workers may still be fetching while the process exits, and
    // the share must outlive every easy handle that joined it.
    static CurlShare* const instance = new CurlShare;
    return instance->m_share;
}

CurlShare::CurlShare() {
    // Runs once, before any other libcurl call of the process (every handle asks for the
    // share first), which is what curl_global_init needs to be safe.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    CURLSH* share = curl_share_init();
    if (share == nullptr) return;
    const bool ok =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlShare::Lock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK;
    if (!ok) {
        curl_share_cleanup(share);
        return;
    }
    m_share = share;
}

CurlShare::~CurlShare() {
    if (m_share != nullptr) curl_share_cleanup(m_share);
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<CurlShare*>(self)->m_locks[data].lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<CurlShare*>(self)->m_locks[data].unlock();
}

}  // namespace sorvane
