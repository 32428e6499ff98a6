/*
 * Moves between the DER bytes a Certificate holds and OpenSSL's X509 objects: each accessor parses
 * those bytes afresh through toX509 and reads what it needs, and fromX509 turns a parsed
 * certificate back into DER that fromDER checks again. Failures come back as an empty optional,
 * string or Data, not as errors.
 */
#include "platform/net/Certificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include "platform/net/OpenSSLSupport.h"

namespace platform {

namespace openssl {

X509Ptr toX509(const Certificate& certificate) {
    // d2i_X509 moves the pointer it is given past what it reads, so a copy is passed; bytes that
    // do not parse give a null pointer.
    const unsigned char* bytes = certificate.der().data();
    return X509Ptr(d2i_X509(nullptr, &bytes, static_cast<long>(certificate.der().size())));
}

std::optional<Certificate> fromX509(X509* certificate) {
    unsigned char* bytes = nullptr;
    // With a null buffer i2d_X509 allocates one itself, which is copied into `der` and then
    // released with OPENSSL_free.
    const int length = i2d_X509(certificate, &bytes);
    if (length <= 0) {
        return std::nullopt;
    }
    Data der(bytes, bytes + length);
    OPENSSL_free(bytes);
    return Certificate::fromDER(std::move(der));
}

std::string lastErrorText() {
    // Takes the earliest error queued on this thread and drops the rest, so the next call does not
    // report them.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace openssl

std::optional<Certificate> Certificate::fromDER(Data der) {
    const unsigned char* bytes = der.data();
    const unsigned char* const end = der.data() + der.size();
    // d2i_X509 moves `bytes` past the certificate it reads, so one certificate followed by a stray
    // byte leaves it short of `end`.
    openssl::X509Ptr parsed(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
    // The bytes must be one certificate and nothing else.
    if (!parsed || bytes != end) {
        return std::nullopt;
    }
    return Certificate(std::move(der));
}

std::vector<Certificate> Certificate::allFromPEM(std::string_view pem) {
    std::vector<Certificate> certificates;
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                    &BIO_free);
    if (!input) {
        return certificates;
    }
    while (true) {
        // Reads the next CERTIFICATE block, passing over blocks of other kinds; the end of the
        // text ends the loop, and so does a certificate block that fails to parse.
        openssl::X509Ptr certificate(PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr));
        if (!certificate) {
            break;
        }
        if (auto value = openssl::fromX509(certificate.get())) {
            certificates.push_back(std::move(*value));
        }
    }
    ERR_clear_error();  // the end of the text reads as an error
    return certificates;
}

std::string Certificate::pem() const {
    auto certificate = openssl::toX509(*this);
    std::unique_ptr<BIO, decltype(&BIO_free)> output(BIO_new(BIO_s_mem()), &BIO_free);
    if (!certificate || !output || PEM_write_bio_X509(output.get(), certificate.get()) != 1) {
        return {};
    }
    char* bytes = nullptr;
    // The memory BIO's bytes are not NUL-terminated and belong to the BIO, so they are copied by
    // length before it is freed.
    const long length = BIO_get_mem_data(output.get(), &bytes);
    return std::string(bytes, static_cast<std::size_t>(length));
}

std::string Certificate::subjectSummary() const {
    auto certificate = openssl::toX509(*this);
    if (!certificate) {
        return {};
    }
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    char text[256] = {};
    if (X509_NAME_get_text_by_NID(subject, NID_commonName, text, sizeof text) > 0) {
        return text;
    }
    X509_NAME_oneline(subject, text, sizeof text);
    return text;
}

Data Certificate::subjectPublicKeyInfo() const {
    auto certificate = openssl::toX509(*this);
    if (!certificate) {
        return {};
    }
    unsigned char* bytes = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &bytes);
    if (length <= 0) {
        return {};
    }
    Data info(bytes, bytes + length);
    OPENSSL_free(bytes);
    return info;
}

std::string Certificate::publicKeySha256Base64() const {
    const Data info = subjectPublicKeyInfo();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(info.data(), info.size(), digest);
    // SHA-256's 32 bytes make 4 * ((32 + 2) / 3) = 44 Base64 characters; the one more is for the
    // NUL that EVP_EncodeBlock appends, which `length` leaves out.
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

}  // namespace platform
