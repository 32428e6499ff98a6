#pragma once

#include <filesystem>
#include <string>

namespace lumaro::testing {

// A certificate and its private key, as PEM files.
struct TestIdentity {
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;
    std::string certificatePEM;
};

// Certificates made afresh (OpenSSL, P-256 keys) for tests and the loopback service: a certificate
// authority, and server identities signed by it or not. Written as PEM files into a folder.
class TestCertificates {
public:
    // Makes every certificate in `folder` (which must exist). Throws std::runtime_error on failure.
    static TestCertificates create(const std::filesystem::path& folder);

    // The authority: trust it to trust the good server certificate.
    const std::filesystem::path& authorityFile() const { return m_authorityFile; }
    const std::string& authorityPEM() const { return m_authorityPEM; }

    // For "localhost" and 127.0.0.1, signed by the authority, valid now.
    const TestIdentity& server() const { return m_server; }
    // The same names and signer, but it expired yesterday.
    const TestIdentity& expired() const { return m_expired; }
    // Signed by the authority and valid, but for "wrong.example" only.
    const TestIdentity& wrongHost() const { return m_wrongHost; }
    // For "localhost" and 127.0.0.1, valid, but signed by its own key.
    const TestIdentity& selfSigned() const { return m_selfSigned; }

private:
    std::filesystem::path m_authorityFile;
    std::string m_authorityPEM;
    TestIdentity m_server;
    TestIdentity m_expired;
    TestIdentity m_wrongHost;
    TestIdentity m_selfSigned;
};

}  // namespace lumaro::testing
