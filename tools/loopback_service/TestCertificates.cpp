/*
 * Makes a fresh P-256 key for each certificate with OpenSSL and builds X.509 v3 certificates in
 * memory: one self-signed authority and four server certificates, three signed with the
 * authority's key and one with its own. makeCertificate fills in the serial, a validity window
 * relative to now, the subject, the issuer name and the extensions from a Spec, then signs with
 * SHA-256. The PEM helpers serialize through memory BIOs, and writeIdentity writes the certificate
 * and key files, leaving the key readable by its owner only. Any OpenSSL failure goes through
 * fail, which throws with the queued OpenSSL error text. The authority must be made first, since
 * each signed certificate takes its issuer name and key identifier from it.
 */
#include "tools/loopback_service/TestCertificates.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace lumaro::testing {

namespace {

// These deleters let unique_ptr free the OpenSSL objects on every path, including when fail throws
// halfway through building a certificate.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertificateFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// ERR_get_error takes the earliest entry in this thread's error queue; when the queue is empty the
// text stays "unknown error". Clearing the queue afterwards keeps stale entries from being blamed
// on a later failure.
[[noreturn]] void fail(const std::string& what) {
    char text[256] = "unknown error";
    if (unsigned long code = ERR_get_error(); code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    ERR_clear_error();
    throw std::runtime_error("Test certificates: " + what + ": " + text);
}

// EVP_EC_gen returns a new key on the named curve, or null on failure.
Key makeKey() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) {
        fail("cannot make a key");
    }
    return key;
}

// The context names both the issuer and the subject, so that "hash" can hash the subject's public
// key and "keyid:always" can read the issuer's subject key identifier. The issuer must therefore
// already carry that identifier before the authority key identifier is added.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        fail(std::string("cannot make extension ") + value);
    }
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Validity offsets are in seconds from the moment of signing. With the defaults a certificate runs
// from an hour ago to 30 * 24 * 3600 = 2,592,000 seconds ahead, so it is already valid when made.
struct Spec {
    std::string commonName;
    const char* subjectAltNames { nullptr };  // none for the authority
    bool authority { false };
    long notBeforeSeconds { -3600 };
    long notAfterSeconds { 30L * 24 * 3600 };
};

// A certificate for `key`, signed by `issuerKey` (and named after `issuer`; none: self-signed).
Cert makeCertificate(const Spec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    Cert certificate(X509_new());
    if (!certificate) {
        fail("cannot make a certificate");
    }
    // The version field counts from zero, so 2 means X.509 v3, which is required for the
    // extensions added below.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // BN_bin2bn reads the bytes big-endian, so clearing the top bit of the first byte makes the
    // serial a positive integer; for example, a leading 0xff becomes 0x7f.
    serial[0] &= 0x7f;  // positive
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(serial, sizeof serial, nullptr), &BN_free);
    BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get()));
    // X509_gmtime_adj sets each time to now plus the offset. Negative offsets lie in the past,
    // which is how the expired certificate gets a window from three days ago to one day ago.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), spec.notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), spec.notAfterSeconds);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Lumaro tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0);
    // When there is no issuer, the certificate signs itself, so its issuer name is copied from its
    // own subject. This is why the subject must be filled in first.
    X509* signer = issuer != nullptr ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));

    // For a self-signed certificate the signer is the certificate itself, so the subject key
    // identifier added here is what the next line's "keyid:always" finds.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    // The authority gets CA:TRUE and keyCertSign, so clients may accept it as the signer of the
    // server certificates. Server certificates get CA:FALSE, serverAuth and the subject
    // alternative names that clients match the host against.
    if (spec.authority) {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate.get(), signer, NID_subject_alt_name, spec.subjectAltNames);
    }
    // X509_sign returns the signature's size, which is positive on success.
    if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0) {
        fail("cannot sign " + spec.commonName);
    }
    return certificate;
}

std::string certificatePEM(X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) {
        fail("cannot write a certificate");
    }
    // BIO_get_mem_data points into the BIO's own buffer, which is not null-terminated, so exactly
    // `length` bytes are copied into the string before the BIO is freed.
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &bytes);
    return std::string(bytes, static_cast<std::size_t>(length));
}

std::string keyPEM(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // With no cipher and no password, the key is written unencrypted, so it can be loaded without
    // a passphrase.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        fail("cannot write a key");
    }
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &bytes);
    return std::string(bytes, static_cast<std::size_t>(length));
}

// A file that cannot be opened also leaves the stream failed, so this one check after writing
// covers both opening and writing.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output << text;
    if (!output) {
        throw std::runtime_error("Test certificates: cannot write " + path.string());
    }
}

// The stem names both files; for example, "localhost" gives localhost.pem and localhost-key.pem in
// `folder`.
TestIdentity writeIdentity(const std::filesystem::path& folder,
                           const std::string& stem,
                           X509* certificate,
                           EVP_PKEY* key) {
    TestIdentity identity;
    identity.certificateFile = folder / (stem + ".pem");
    identity.keyFile = folder / (stem + "-key.pem");
    identity.certificatePEM = certificatePEM(certificate);
    writeFile(identity.certificateFile, identity.certificatePEM);
    writeFile(identity.keyFile, keyPEM(key));
    // Permissions are replaced by default, so the key file ends up readable and writable by its
    // owner only.
    std::filesystem::permissions(identity.keyFile,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return identity;
}

// Names both the host name and the address, so a client connecting by either one matches the
// certificate.
constexpr const char* kLocalNames = "DNS:localhost,IP:127.0.0.1";

}  // namespace

// The authority is self-signed and valid for a year. The others differ from the good server
// certificate in one way each: expired dates, a different name (wrong.example), or its own key as
// signer. If any step throws, files written before it stay in `folder`.
TestCertificates TestCertificates::create(const std::filesystem::path& folder) {
    TestCertificates made;
    Key authorityKey = makeKey();
    Cert authority = makeCertificate(Spec { "Lumaro Test Authority", nullptr, true, -3600, 365L * 24 * 3600 },
                                     authorityKey.get(), nullptr, authorityKey.get());
    made.m_authorityFile = folder / "test-authority.pem";
    made.m_authorityPEM = certificatePEM(authority.get());
    writeFile(made.m_authorityFile, made.m_authorityPEM);

    Key serverKey = makeKey();
    Cert server = makeCertificate(Spec { "localhost", kLocalNames }, serverKey.get(), authority.get(),
                                  authorityKey.get());
    made.m_server = writeIdentity(folder, "localhost", server.get(), serverKey.get());

    Key expiredKey = makeKey();
    Cert expired = makeCertificate(Spec { "localhost", kLocalNames, false, -3L * 24 * 3600, -24L * 3600 },
                                   expiredKey.get(), authority.get(), authorityKey.get());
    made.m_expired = writeIdentity(folder, "expired", expired.get(), expiredKey.get());

    Key wrongKey = makeKey();
    Cert wrong = makeCertificate(Spec { "wrong.example", "DNS:wrong.example" }, wrongKey.get(),
                                 authority.get(), authorityKey.get());
    made.m_wrongHost = writeIdentity(folder, "wrong-host", wrong.get(), wrongKey.get());

    Key selfKey = makeKey();
    Cert self = makeCertificate(Spec { "localhost", kLocalNames }, selfKey.get(), nullptr, selfKey.get());
    made.m_selfSigned = writeIdentity(folder, "self-signed", self.get(), selfKey.get());
    return made;
}

}  // namespace lumaro::testing
