#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PlistValue.h"

namespace platform {

// An X.509 certificate, held as its DER bytes. A plain value.
class Certificate {
public:
    // The certificate of DER bytes; none when the bytes are not one.
    static std::optional<Certificate> fromDER(Data der);
    // Every certificate of a PEM text, in order (other blocks are skipped).
    static std::vector<Certificate> allFromPEM(std::string_view pem);

    const Data& der() const { return m_der; }
    std::string pem() const;
    // The subject's common name, or the whole subject line when it has none.
    std::string subjectSummary() const;
    // The DER bytes of the SubjectPublicKeyInfo (algorithm and key), what public-key pinning compares.
    Data subjectPublicKeyInfo() const;
    // Base64 of the SHA-256 digest of subjectPublicKeyInfo().
    std::string publicKeySha256Base64() const;

    bool operator==(const Certificate&) const = default;

private:
    explicit Certificate(Data der) : m_der(std::move(der)) {}
    Data m_der;
};

}  // namespace platform
