// The secure-connection libraries' functions that the platform calls, each loading its library on first use.
//
// Only requests use them (the transfer library's secure connections, the platform's own checks of a
// server's certificates), and requests run on a session's thread: loading them at start would cost the
// launch's thread time for nothing. The definitions below are hidden, like the media libraries' entry
// points (platform/media/LibavEntryPoints.cpp): they bind the platform's own calls only, and a program
// that links the libraries itself keeps calling them directly (the platform then finds the copies
// already loaded, the same copies the transfer library uses).

// The C library's headers that the libraries' headers include, declared first with their usual visibility.
#include <sys/time.h>
#include <sys/types.h>

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Each library by the exact name (with its version) that the build's headers describe.
platform::DelayedLibrary& cryptoLibrary() {
    // A function-local static is constructed on the first call of cryptoLibrary(), and C++ makes
    // that construction happen once even when several threads call at the same time. Entry points
    // used from any session's thread, or from another file's static initialisers, therefore find
    // the object built. The two adjacent literals are joined at compile time, so the name is fixed
    // by the OpenSSL headers the platform was built against. A rebuild against other headers
    // changes the name sought without any change here.
    static platform::DelayedLibrary library("libcrypto.so." LUMARO_EXPANDED_TEXT(OPENSSL_SHLIB_VERSION));
    // A reference, not a copy: every LUMARO_CRYPTO_FUNCTION entry reaches this one object, so
    // whatever state it keeps for the library is shared by all of them.
    return library;
}

// Kept apart from cryptoLibrary() so that only the entries declared with LUMARO_SSL_FUNCTION reach
// libssl. The certificate, digest, stack and error functions never go through it, so code that
// calls only those does not cause the second library to be loaded.
platform::DelayedLibrary& sslLibrary() {
    // The same version text as the crypto library: both names come from the one
    // OPENSSL_SHLIB_VERSION, so the pair names files from a single release of the headers. The
    // same once-only construction holds for this static.
    static platform::DelayedLibrary library("libssl.so." LUMARO_EXPANDED_TEXT(OPENSSL_SHLIB_VERSION));
    // Every LUMARO_SSL_FUNCTION entry shares this object, as the crypto entries share theirs.
    return library;
}

}  // namespace

// An entry point of one of the libraries above.
#define LUMARO_CRYPTO_FUNCTION(...) LUMARO_DELAYED_FUNCTION(cryptoLibrary(), __VA_ARGS__)
// Both macros pass the call expression of their library's accessor, not an object, on to
// LUMARO_DELAYED_FUNCTION, along with the entry's return type, name, parameter list with names and
// argument list. The last two must match in order, as in SSL_CTX_set_ex_data, whose (context,
// index, data) forwards each parameter to the same position. Which macro an entry uses decides
// which library is searched for its name. Each SSL_ function is listed under this one and every
// other under the crypto one, so a new entry must go under the macro of the library that exports
// it.
#define LUMARO_SSL_FUNCTION(...) LUMARO_DELAYED_FUNCTION(sslLibrary(), __VA_ARGS__)

// One entry a function, as in a table.
// clang-format off
LUMARO_CRYPTO_FUNCTION(unsigned long, OpenSSL_version_num, (void), ())
LUMARO_CRYPTO_FUNCTION(void, OPENSSL_thread_stop, (void), ())
LUMARO_CRYPTO_FUNCTION(void, CRYPTO_free, (void* pointer, const char* file, int line), (pointer, file, line))
LUMARO_CRYPTO_FUNCTION(int, CRYPTO_get_ex_new_index,
                       (int classIndex, long argl, void* argp, CRYPTO_EX_new* newFunction,
                        CRYPTO_EX_dup* dupFunction, CRYPTO_EX_free* freeFunction),
                       (classIndex, argl, argp, newFunction, dupFunction, freeFunction))
LUMARO_CRYPTO_FUNCTION(void, ERR_clear_error, (void), ())
LUMARO_CRYPTO_FUNCTION(unsigned long, ERR_get_error, (void), ())
LUMARO_CRYPTO_FUNCTION(void, ERR_error_string_n, (unsigned long error, char* buffer, size_t length),
                       (error, buffer, length))

LUMARO_CRYPTO_FUNCTION(BIO*, BIO_new, (const BIO_METHOD* type), (type))
LUMARO_CRYPTO_FUNCTION(BIO*, BIO_new_mem_buf, (const void* buffer, int length), (buffer, length))
LUMARO_CRYPTO_FUNCTION(const BIO_METHOD*, BIO_s_mem, (void), ())
LUMARO_CRYPTO_FUNCTION(long, BIO_ctrl, (BIO* bio, int command, long larg, void* parg), (bio, command, larg, parg))
LUMARO_CRYPTO_FUNCTION(int, BIO_free, (BIO* bio), (bio))

LUMARO_CRYPTO_FUNCTION(int, EVP_EncodeBlock, (unsigned char* to, const unsigned char* from, int length),
                       (to, from, length))
LUMARO_CRYPTO_FUNCTION(unsigned char*, SHA256, (const unsigned char* data, size_t length, unsigned char* digest),
                       (data, length, digest))

LUMARO_CRYPTO_FUNCTION(OPENSSL_STACK*, OPENSSL_sk_new_null, (void), ())
LUMARO_CRYPTO_FUNCTION(int, OPENSSL_sk_num, (const OPENSSL_STACK* stack), (stack))
LUMARO_CRYPTO_FUNCTION(void*, OPENSSL_sk_value, (const OPENSSL_STACK* stack, int index), (stack, index))
LUMARO_CRYPTO_FUNCTION(int, OPENSSL_sk_push, (OPENSSL_STACK* stack, const void* data), (stack, data))
LUMARO_CRYPTO_FUNCTION(void, OPENSSL_sk_pop_free, (OPENSSL_STACK* stack, OPENSSL_sk_freefunc free),
                       (stack, free))

LUMARO_CRYPTO_FUNCTION(X509*, PEM_read_bio_X509, (BIO* bio, X509** into, pem_password_cb* password, void* user),
                       (bio, into, password, user))
LUMARO_CRYPTO_FUNCTION(int, PEM_write_bio_X509, (BIO* bio, const X509* certificate), (bio, certificate))
LUMARO_CRYPTO_FUNCTION(X509*, d2i_X509, (X509** into, const unsigned char** in, long length), (into, in, length))
LUMARO_CRYPTO_FUNCTION(int, i2d_X509, (const X509* certificate, unsigned char** out), (certificate, out))
LUMARO_CRYPTO_FUNCTION(int, i2d_X509_PUBKEY, (const X509_PUBKEY* key, unsigned char** out), (key, out))
LUMARO_CRYPTO_FUNCTION(void, X509_free, (X509* certificate), (certificate))
LUMARO_CRYPTO_FUNCTION(int, X509_cmp, (const X509* a, const X509* b), (a, b))
LUMARO_CRYPTO_FUNCTION(X509_PUBKEY*, X509_get_X509_PUBKEY, (const X509* certificate), (certificate))
LUMARO_CRYPTO_FUNCTION(X509_NAME*, X509_get_subject_name, (const X509* certificate), (certificate))
LUMARO_CRYPTO_FUNCTION(int, X509_NAME_get_text_by_NID, (const X509_NAME* name, int nid, char* buffer, int length),
                       (name, nid, buffer, length))
LUMARO_CRYPTO_FUNCTION(char*, X509_NAME_oneline, (const X509_NAME* name, char* buffer, int size),
                       (name, buffer, size))
LUMARO_CRYPTO_FUNCTION(int, X509_verify_cert, (X509_STORE_CTX* context), (context))
LUMARO_CRYPTO_FUNCTION(const char*, X509_verify_cert_error_string, (long error), (error))

LUMARO_CRYPTO_FUNCTION(X509_STORE*, X509_STORE_new, (void), ())
LUMARO_CRYPTO_FUNCTION(void, X509_STORE_free, (X509_STORE* store), (store))
LUMARO_CRYPTO_FUNCTION(int, X509_STORE_add_cert, (X509_STORE* store, X509* certificate), (store, certificate))
LUMARO_CRYPTO_FUNCTION(int, X509_STORE_set_default_paths, (X509_STORE* store), (store))
LUMARO_CRYPTO_FUNCTION(X509_STORE_CTX*, X509_STORE_CTX_new, (void), ())
LUMARO_CRYPTO_FUNCTION(void, X509_STORE_CTX_free, (X509_STORE_CTX* context), (context))
LUMARO_CRYPTO_FUNCTION(int, X509_STORE_CTX_init,
                       (X509_STORE_CTX* context, X509_STORE* store, X509* target, STACK_OF(X509)* untrusted),
                       (context, store, target, untrusted))
LUMARO_CRYPTO_FUNCTION(X509*, X509_STORE_CTX_get0_cert, (const X509_STORE_CTX* context), (context))
LUMARO_CRYPTO_FUNCTION(STACK_OF(X509)*, X509_STORE_CTX_get0_chain, (const X509_STORE_CTX* context), (context))
LUMARO_CRYPTO_FUNCTION(STACK_OF(X509)*, X509_STORE_CTX_get0_untrusted, (const X509_STORE_CTX* context),
                       (context))
LUMARO_CRYPTO_FUNCTION(X509_VERIFY_PARAM*, X509_STORE_CTX_get0_param, (const X509_STORE_CTX* context), (context))
LUMARO_CRYPTO_FUNCTION(int, X509_STORE_CTX_get_error, (const X509_STORE_CTX* context), (context))
LUMARO_CRYPTO_FUNCTION(void, X509_STORE_CTX_set_error, (X509_STORE_CTX* context, int error), (context, error))

LUMARO_CRYPTO_FUNCTION(int, X509_VERIFY_PARAM_set1_host, (X509_VERIFY_PARAM* param, const char* name, size_t length),
                       (param, name, length))
LUMARO_CRYPTO_FUNCTION(int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM* param, const char* address),
                       (param, address))
LUMARO_CRYPTO_FUNCTION(int, X509_VERIFY_PARAM_set_flags, (X509_VERIFY_PARAM* param, unsigned long flags),
                       (param, flags))
LUMARO_CRYPTO_FUNCTION(void, X509_VERIFY_PARAM_set_hostflags, (X509_VERIFY_PARAM* param, unsigned int flags),
                       (param, flags))
LUMARO_CRYPTO_FUNCTION(int, X509_VERIFY_PARAM_set_purpose, (X509_VERIFY_PARAM* param, int purpose),
                       (param, purpose))

LUMARO_SSL_FUNCTION(SSL_CTX*, SSL_get_SSL_CTX, (const SSL* ssl), (ssl))
LUMARO_SSL_FUNCTION(long, SSL_get_verify_result, (const SSL* ssl), (ssl))
LUMARO_SSL_FUNCTION(uint64_t, SSL_CTX_set_options, (SSL_CTX* context, uint64_t options), (context, options))
LUMARO_SSL_FUNCTION(void, SSL_CTX_set_verify, (SSL_CTX* context, int mode, SSL_verify_cb callback),
                    (context, mode, callback))
LUMARO_SSL_FUNCTION(void, SSL_CTX_set_cert_verify_callback,
                    (SSL_CTX* context, int (*callback)(X509_STORE_CTX*, void*), void* argument),
                    (context, callback, argument))
LUMARO_SSL_FUNCTION(void*, SSL_CTX_get_ex_data, (const SSL_CTX* context, int index), (context, index))
LUMARO_SSL_FUNCTION(int, SSL_CTX_set_ex_data, (SSL_CTX* context, int index, void* data), (context, index, data))
// clang-format on

#pragma GCC visibility pop
