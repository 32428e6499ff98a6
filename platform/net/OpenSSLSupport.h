#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/net/Certificate.h"

namespace platform::openssl {

// Owners of OpenSSL objects, freed by OpenSSL's own functions.
struct X509Free {
    void operator()(X509* value) const { X509_free(value); }
};
struct X509StackFree {
    void operator()(STACK_OF(X509) * value) const { sk_X509_pop_free(value, X509_free); }
};
struct X509StoreCtxFree {
    void operator()(X509_STORE_CTX* value) const { X509_STORE_CTX_free(value); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, X509StoreCtxFree>;

// The OpenSSL certificate of a certificate value (none if it cannot be read).
X509Ptr toX509(const Certificate& certificate);
// The certificate value of an OpenSSL certificate (none if it cannot be written).
std::optional<Certificate> fromX509(X509* certificate);

// A certificate store holding the system's trust anchors, the platform's extra anchors and `more`,
// shared by every evaluation with the same anchors (defined in TrustStore.cpp).
std::shared_ptr<X509_STORE> trustStoreWith(const std::vector<Certificate>& more);

// The text of OpenSSL's most recent error on this thread (and clears the queue).
std::string lastErrorText();

}  // namespace platform::openssl
