/*
 * Keeps the process's extra trust anchors, taken from the environment's PEM file and from calls,
 * and builds OpenSSL X509 stores from them plus the system's defaults. One mutex-guarded state
 * holds the anchors and a cache of built stores, keyed by the DER bytes of every anchor beyond the
 * system's; any change to the anchors empties the cache. The environment file is read lazily, by
 * the first call that needs the anchors after start or after removeExtraAnchors.
 */
#include "platform/net/TrustStore.h"

#include <openssl/err.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/net/OpenSSLSupport.h"

namespace platform {

namespace {

struct StoreState {
    std::mutex mutex;
    bool environmentRead { false };
    std::vector<Certificate> anchors;
    // Built stores by the anchors they hold beyond the system's; rebuilt when the anchors change.
    std::map<std::vector<Data>, std::shared_ptr<X509_STORE>> stores;
};

StoreState& state() {
    static StoreState shared;
    return shared;
}

void readEnvironmentLocked(StoreState& s) {
    if (s.environmentRead) {
        return;
    }
    // The state is marked read before the file is opened, so a file that cannot be read, or that
    // holds no certificate, is logged once and not tried again until removeExtraAnchors.
    s.environmentRead = true;
    const char* file = std::getenv(TrustStore::kExtraAnchorsFileVariable);
    if (file == nullptr || *file == '\0') {
        return;
    }
    const auto bytes = FileManager::defaultManager().contents(file);
    auto certificates = bytes.ok()
                            ? Certificate::allFromPEM(std::string_view(
                                  reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()))
                            : std::vector<Certificate> {};
    if (certificates.empty()) {
        log::linef("Trust store: no certificate could be read from %s (%s)", file,
                   TrustStore::kExtraAnchorsFileVariable);
    }
    s.anchors.insert(s.anchors.end(), certificates.begin(), certificates.end());
}

std::shared_ptr<X509_STORE> buildStore(const std::vector<Certificate>& anchors) {
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), &X509_STORE_free);
    if (!store) {
        return nullptr;
    }
    // The system's anchors; a machine without them simply trusts only the extra anchors.
    if (X509_STORE_set_default_paths(store.get()) != 1) {
        ERR_clear_error();
    }
    // An anchor that does not convert to an X509 object is skipped without any report.
    for (const auto& anchor : anchors) {
        auto certificate = openssl::toX509(anchor);
        if (certificate) {
            X509_STORE_add_cert(store.get(), certificate.get());  // takes its own reference
        }
    }
    ERR_clear_error();  // adding a certificate the store holds already reports an error
    return store;
}

}  // namespace

bool TrustStore::addAnchorCertificate(std::string_view pem) {
    auto certificates = Certificate::allFromPEM(pem);
    if (certificates.empty()) {
        return false;
    }
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The environment's anchors are read first, so they stay ahead of these in the list and in
    // every cache key.
    readEnvironmentLocked(s);
    s.anchors.insert(s.anchors.end(), certificates.begin(), certificates.end());
    s.stores.clear();
    return true;
}

std::vector<Certificate> TrustStore::extraAnchors() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    readEnvironmentLocked(s);
    return s.anchors;
}

void TrustStore::removeExtraAnchors() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.anchors.clear();
    s.stores.clear();
    // The next call that needs the anchors reads the environment file again.
    s.environmentRead = false;
}

std::shared_ptr<X509_STORE> openssl::trustStoreWith(const std::vector<Certificate>& more) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    readEnvironmentLocked(s);
    // The key lists the process's anchors and then `more`, in order; the same certificates in
    // another order build a separate store.
    std::vector<Data> key;
    for (const auto& anchor : s.anchors) {
        key.push_back(anchor.der());
    }
    for (const auto& anchor : more) {
        key.push_back(anchor.der());
    }
    if (auto found = s.stores.find(key); found != s.stores.end()) {
        return found->second;
    }
    std::vector<Certificate> anchors = s.anchors;
    anchors.insert(anchors.end(), more.begin(), more.end());
    auto store = buildStore(anchors);
    // A store that could not be created is returned as null and is not cached, so the next call
    // tries again.
    if (store) {
        // A few sessions with anchors of their own at most; keep the cache from growing without end.
        if (s.stores.size() >= 8) {
            s.stores.clear();
        }
        s.stores.emplace(std::move(key), store);
    }
    return store;
}

}  // namespace platform
