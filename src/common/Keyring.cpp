// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Keyring.h"

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/CodePageConverter.h"

namespace sorvane {
namespace {

// The wait in milliseconds for one keyring request, 10 seconds until SetWait changes it. It is
// atomic because SetWait and a Watchdog thread can touch it at the same time.
std::atomic<long long> g_waitMs{10000};

// Built once on first call. Secrets are matched by the two string attributes kind and name, and
// the entry with a null name ends the attribute list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {"io.github.sorvane.Password",
                                        SECRET_SCHEMA_NONE,
                                        {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
    void operator()(GCancellable* c) const { g_object_unref(c); }
};
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};

// Cancels the request in hand once the wait is over: a keyring that asks to be unlocked
// where nobody can answer must not hold the run.
class Watchdog {
public:
    // The thread sleeps on the condition variable for the wait. If the wait runs out with
    // m_finished still false, it cancels the GCancellable that the blocking libsecret call is
    // watching, and that call then returns with an error. The predicate also covers a destructor
    // that set m_finished before the thread began to wait, and spurious wakeups.
    Watchdog() : m_cancel(g_cancellable_new()) {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(g_waitMs.load()),
                                 [this] { return m_finished; }))
                g_cancellable_cancel(m_cancel.get());
        });
    }
    // The flag is set under the lock and the thread is joined here, so the thread has ended before
    // m_cancel is released and never touches a freed cancellable.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    GCancellable* Get() const { return m_cancel.get(); }

private:
    std::unique_ptr<GCancellable, ObjectUnref> m_cancel;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// Attribute values must be UTF-8; names are GBK in the core.
std::string AttributeOf(const std::string& gbk) { return GbkToUtf8(gbk); }

// Takes ownership of `raw` and frees it; every failure maps to Unavailable. A null error, as when
// a store returns false without one, leaves `why` empty.
Keyring::Result Failed(GError* raw, std::string* why) {
    const std::unique_ptr<GError, ErrorFree> error(raw);
    if (why != nullptr) *why = error ? error->message : "";
    return Keyring::Result::Unavailable;
}

}  // namespace

// The Watchdog is built first so it covers the whole blocking call. The secret goes in as raw
// bytes with a GBK content type, while the label's name and the name attribute are converted to
// UTF-8.
Keyring::Result Keyring::Store(const std::string& kind, const std::string& name,
                               const std::string& secret, std::string* why) {
    const Watchdog watchdog;
    const std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(
        secret.data(), static_cast<gssize>(secret.size()), "text/plain; charset=GBK"));
    const std::string label = "Sorvane " + kind + " " + AttributeOf(name);
    GError* error = nullptr;
    // Each AttributeOf temporary lives until the end of this full expression, so its c_str stays
    // valid for the whole call.
    const gboolean stored = secret_password_store_binary_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), watchdog.Get(), &error,
        "kind", kind.c_str(), "name", AttributeOf(name).c_str(), nullptr);
    if (!stored || error != nullptr) return Failed(error, why);
    return Result::Ok;
}

Keyring::Result Keyring::Lookup(const std::string& kind, const std::string& name,
                                std::string& secret, std::string* why) {
    const Watchdog watchdog;
    GError* error = nullptr;
    const std::unique_ptr<SecretValue, ValueUnref> value(
        secret_password_lookup_binary_sync(Schema(), watchdog.Get(), &error, "kind", kind.c_str(),
                                           "name", AttributeOf(name).c_str(), nullptr));
    // An error takes precedence over the result; no error and no value means no item matched.
    if (error != nullptr) return Failed(error, why);
    if (!value) return Result::NotFound;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // The bytes are copied with their length, so a secret holding NUL bytes comes back whole. The
    // copy is made before the value is released.
    secret.assign(bytes, length);
    return Result::Ok;
}

Keyring::Result Keyring::Remove(const std::string& kind, const std::string& name,
                                std::string* why) {
    const Watchdog watchdog;
    GError* error = nullptr;
    // The call's boolean result is not checked: only an error counts, so nothing to remove still
    // gives Ok.
    secret_password_clear_sync(Schema(), watchdog.Get(), &error, "kind", kind.c_str(), "name",
                               AttributeOf(name).c_str(), nullptr);
    if (error != nullptr) return Failed(error, why);
    return Result::Ok;
}

// Each Watchdog reads the value once, when its thread starts, so a change reaches requests begun
// afterwards.
void Keyring::SetWait(std::chrono::milliseconds wait) { g_waitMs = wait.count(); }

}  // namespace sorvane
