/*
 * Tests the value types under the session: parsing and resolving URL texts, building file URLs,
 * header fields that ignore case, deriving MIME type and charset from a response's Content-Type,
 * status texts, and the codes and texts of URL errors. Each test walks a table of inputs with
 * their expected results; SCOPED_TRACE or a streamed value names the failing row.
 */
#include <gtest/gtest.h>

#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URL.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace {

using platform::HTTPHeaderFields;
using platform::HTTPURLResponse;
using platform::URL;

// A parsed URL returns its exact text, while its parts are normalised. The scheme is lowercased
// ("HTTPS" gives "https"), IPv6 brackets leave the host, and "%20" in the path decodes to a space.
// port() is empty when no port is written, and portOrDefault() then gives 443 for https.
TEST(URLTests, ParsesComponentsAndKeepsTheText) {
    struct Case {
        const char* text;
        const char* scheme;
        std::optional<std::string> host;
        std::optional<int> port;
        int portOrDefault;
        const char* path;
        std::optional<std::string> query;
    };
    const Case cases[] = {
        { "https://api.example.com/api/v1.2/webservice.php", "https", "api.example.com", std::nullopt, 443,
          "/api/v1.2/webservice.php", std::nullopt },
        { "http://127.0.0.1:8089/a%20b?x=1&y=2", "http", "127.0.0.1", 8089, 8089, "/a b", "x=1&y=2" },
        { "HTTPS://[::1]:8443/", "https", "::1", 8443, 8443, "/", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->portOrDefault(), c.portOrDefault);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_TRUE(url->isHTTP());
    }
}

// Rejected: empty or relative text, a space in the host, a port above 65535, a control byte in the
// path, and raw non-ASCII bytes in the host.
TEST(URLTests, RefusesTextsThatAreNotAbsoluteURLs) {
    for (const char* text : { "", "webservice.php", "/api/v1.2", "https://exa mple.com/",
                              "http://host:99999/", "https://host/\x01", "https://h\xc3\xa9.com/" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::parse(text));
    }
}

// A bare name replaces the last path segment, ".." climbs one segment, "/" restarts at the root,
// and "?y=2" keeps the path but replaces the query. A reference with its own scheme ignores the
// base.
TEST(URLTests, ResolvesReferencesAgainstABase) {
    const auto base = URL::parse("https://api.example.com/api/v1.2/webservice.php?x=1");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        { "other.php", "https://api.example.com/api/v1.2/other.php" },
        { "../v1.3/webservice.php", "https://api.example.com/api/v1.3/webservice.php" },
        { "/root", "https://api.example.com/root" },
        { "?y=2", "https://api.example.com/api/v1.2/webservice.php?y=2" },
        { "http://other.example/", "http://other.example/" },
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        auto resolved = URL::parse(reference, *base);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->absoluteString(), expected);
    }
}

// A space in the path becomes %20 and '#' becomes %23, while path() gives back the decoded form.
TEST(URLTests, FileURLsEncodeThePath) {
    const URL url = URL::fileURL("/tmp/my videos/clip #1.mov");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/my%20videos/clip%20%231.mov");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_FALSE(url.isHTTP());
    EXPECT_EQ(url.path(), "/tmp/my videos/clip #1.mov");
}

// setValue replaces a field under any spelling, but the first spelling is kept. addValue joins
// values with ", ". Setting nullopt removes the field. A new request defaults to GET and a 60 s
// time-out.
TEST(HTTPHeaderFieldsTests, LooksUpNamesWithoutCaseAndJoinsAddedValues) {
    platform::URLRequest request(*URL::parse("http://127.0.0.1/"));
    request.setValue("application/json", "Accept");
    request.setValue("text/html", "ACCEPT");
    request.addValue("gzip", "accept-encoding");
    request.addValue("br", "Accept-Encoding");
    EXPECT_EQ(request.value("accept"), "text/html");
    EXPECT_EQ(request.value("Accept-Encoding"), "gzip, br");
    ASSERT_EQ(request.allHTTPHeaderFields().size(), 2u);
    EXPECT_EQ(request.allHTTPHeaderFields().fields()[0].first, "Accept");  // first spelling kept
    request.setValue(std::nullopt, "accept");
    EXPECT_FALSE(request.value("Accept"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60);
}

// The MIME type is lowercased and loses its parameters. The charset is lowercased and unquoted,
// even when the parameter name is written "Charset". With no Content-Type, all three are empty.
TEST(HTTPURLResponseTests, MimeTypeAndCharsetComeFromContentType) {
    struct Case {
        std::optional<std::string> contentType;
        std::optional<std::string> mimeType;
        std::optional<std::string> charset;
    };
    const Case cases[] = {
        { "application/json; charset=utf-8", "application/json", "utf-8" },
        { "Text/HTML;Charset=\"ISO-8859-1\"", "text/html", "iso-8859-1" },
        { "image/jpeg", "image/jpeg", std::nullopt },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        HTTPHeaderFields fields;
        fields.set("content-type", c.contentType);
        auto response = HTTPURLResponse::create(*URL::parse("http://127.0.0.1/"), 200, fields);
        EXPECT_EQ(response->mimeType(), c.mimeType);
        EXPECT_EQ(response->textEncodingName(), c.charset);
        EXPECT_EQ(response->value("Content-Type"), c.contentType);
    }
}

// Codes without their own text fall back to their class: 418 gives "client error" and 599 "server
// error".
TEST(HTTPURLResponseTests, StatusTextsFollowThePlatform) {
    const std::pair<int, const char*> cases[] = {
        { 200, "no error" },
        { 401, "unauthorized" },
        { 404, "not found" },
        { 500, "internal server error" },
        { 503, "service unavailable" },
        { 418, "client error" },
        { 599, "server error" },
    };
    for (const auto& [status, text] : cases) {
        EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(status), text) << status;
    }
}

// make() sets the domain, code and text. For an untrusted certificate it puts the host between
// curly quotes and keeps the failing URL.
TEST(URLErrorTests, CodesAndTextsAreThePlatformsOwn) {
    const auto untrusted = platform::URLError::make(platform::URLError::ServerCertificateUntrusted,
                                                    "https://127.0.0.1:1/", "127.0.0.1");
    EXPECT_EQ(untrusted.domain, "NSURLErrorDomain");
    EXPECT_EQ(untrusted.code, -1202);
    EXPECT_EQ(
        untrusted.localizedDescription,
        "The certificate for this server is invalid. You might be connecting to a server that is pretending "
        "to be \u201C127.0.0.1\u201D which could put your confidential information at risk.");
    EXPECT_EQ(untrusted.failingURLString, "https://127.0.0.1:1/");
    EXPECT_EQ(platform::URLError::make(platform::URLError::TimedOut).localizedDescription,
              "The request timed out.");
    EXPECT_EQ(platform::URLError::make(platform::URLError::Cancelled).code, -999);
}

}  // namespace
