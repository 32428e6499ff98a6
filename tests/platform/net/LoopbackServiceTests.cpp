// The tests' peer itself: strict HTTP and multipart reading, the service's replies, the report store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "tools/loopback_service/LoopbackHttpReader.h"
#include "tools/loopback_service/LoopbackMultipartParser.h"
#include "tools/loopback_service/LoopbackReportStore.h"
#include "tools/loopback_service/LoopbackService.h"

namespace {

using namespace lumaro::testing;

// One fixed boundary is shared by the body builder and every parser call, so each body here is
// split on a string the test controls.
const std::string kBoundary = "Boundary_0123456789abcdefghi";

// Gives one form-data section's headers and value without the boundary lines around it; formBody
// adds those.
std::string section(const std::string& name, const std::string& value) {
    return "Content-Disposition: form-data; name=\"" + name + "\"\r\nContent-Type: text/plain\r\n\r\n" +
           value;
}

// A body as the framework's client builds it.
std::string formBody(const std::vector<std::string>& sections) {
    // Each section follows a boundary line, and CRLF plus the next boundary line separates it from
    // the next section. The body ends with the closing boundary, its two trailing dashes and CRLF.
    // For sections A and B with boundary K the body is: --K CRLF A CRLF --K CRLF B CRLF --K--
    // CRLF.
    std::string body = "--" + kBoundary + "\r\n";
    for (std::size_t i = 0; i < sections.size(); ++i) {
        body += sections[i];
        // No separator follows the last section, because the closing boundary appended below
        // already begins with CRLF.
        body += i + 1 < sections.size() ? "\r\n--" + kBoundary + "\r\n" : "";
    }
    return body + "\r\n--" + kBoundary + "--\r\n";
}

TEST(LoopbackMultipartParserTests, ReadsSectionsByteExact) {
    // The explicit length of 24 keeps the embedded zero byte and everything after it. The content
    // also holds a CRLF and a line starting with two dashes, so the parser must split only on the
    // exact boundary.
    const std::string file = std::string("\xff\xd8\x00\r\n--not-a-boundary\r\n", 24);
    // Two Content-Disposition lines naming the same field are accepted: the filename comes from
    // the first line, and all three header lines are kept.
    const std::string fileSection =
        "Content-Disposition: form-data; name=\"image\"; filename=\"image_17.jpg\"\r\n"
        "Content-Disposition: form-data; name=\"image\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        file;
    const auto result = LoopbackMultipartParser::parse(
        formBody({ section("method", "addIssue"), section("", ""), fileSection }), kBoundary);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.parts.size(), 3u);
    EXPECT_EQ(result.parts[0].name, "method");
    EXPECT_EQ(result.parts[0].content, "addIssue");
    EXPECT_EQ(result.parts[0].contentType, "text/plain");
    // A part without a filename is expected to have none at all, not an empty one.
    EXPECT_FALSE(result.parts[0].filename);
    EXPECT_EQ(result.parts[1].name, "");
    EXPECT_EQ(result.parts[1].content, "");
    EXPECT_EQ(result.parts[2].filename, "image_17.jpg");
    EXPECT_EQ(result.parts[2].contentType, "image/jpeg");
    EXPECT_EQ(result.parts[2].content, file);
    EXPECT_EQ(result.parts[2].headers.size(), 3u);
}

TEST(LoopbackMultipartParserTests, ReportsWhatIsWrongAndWhere) {
    const std::string good = section("a", "1");
    const std::string open = "--" + kBoundary + "\r\n";
    const std::string close = "\r\n--" + kBoundary + "--\r\n";
    // Each malformed body is paired with a piece of the expected message, so the error must say
    // what is wrong and, where shown, which part and byte offset. Byte 32 is the first byte after
    // the opening boundary line: two dashes, the 28-character boundary and CRLF.
    const std::pair<std::string, std::string> cases[] = {
        { "preamble\r\n" + formBody({ good }), "does not begin with the boundary line" },
        { open + "Content-Disposition: form-data; name=\"a\"\r\n1" + close,
          "part 1 (byte 32): no empty line" },
        { open + "Content-Disposition form-data\r\n\r\n1" + close, "header line without a colon" },
        { open + "Content-Type: text/plain\r\n\r\n1" + close,
          "part 1 (byte 32): no Content-Disposition line" },
        { open + "Content-Disposition: attachment; name=\"a\"\r\n\r\n1" + close, "not form-data" },
        { open +
              "Content-Disposition: form-data; name=\"a\"\r\nContent-Disposition: form-data; "
              "name=\"b\"\r\n\r\n" +
              close,
          "name different fields" },
        { open + "Content-Disposition: form-data; name=\"a\r\n\r\n1" + close, "unterminated quoted value" },
        { open + "Content-Disposition: form-data\r\n\r\n1" + close, "without a name" },
        { open + good + "\r\n--" + kBoundary + "--", "not followed by CRLF and the end of the body" },
        { open + good + close + "epilogue", "not followed by CRLF and the end of the body" },
        { open + good, "part 1 (byte 32): no boundary line follows" },
        { open + good + "\r\n--" + kBoundary + "  \r\n" + good + close, "is not followed by CRLF" },
    };
    // Only a substring is matched, so the wording around it can change without breaking the test.
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const auto result = LoopbackMultipartParser::parse(body, kBoundary);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find(expected), std::string::npos) << result.error;
    }
}

TEST(LoopbackMultipartParserTests, TakesTheBoundaryFromTheContentType) {
    std::string error;
    EXPECT_EQ(
        LoopbackMultipartParser::boundary("multipart/form-data; charset=utf-8; boundary=" + kBoundary, error),
        kBoundary);
    // The media type and parameter are matched without regard to case, and a quoted boundary keeps
    // its space but loses its quotes.
    EXPECT_EQ(LoopbackMultipartParser::boundary("Multipart/Form-Data; boundary=\"a b\"", error), "a b");
    // A different type, no boundary parameter, an empty one and an unterminated quote each give no
    // boundary and a non-empty error.
    for (const char* bad : { "application/json", "multipart/form-data", "multipart/form-data; boundary=",
                             "multipart/form-data; boundary=\"unterminated" }) {
        EXPECT_FALSE(LoopbackMultipartParser::boundary(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(LoopbackHttpReaderTests, ReadsStrictly) {
    struct Case {
        std::string bytes;
        LoopbackHttpReader::Outcome outcome;
        int status;
    };
    using Outcome = LoopbackHttpReader::Outcome;
    // A leading empty line before the request line is skipped, and no bytes at all gives Closed
    // with status 0. Malformed requests carry the status the reader picks: 400 for bare LF line
    // ends, a missing Host, a doubled space, a folded header, a space before the colon, and a
    // duplicate, negative or short Content-Length. HTTP/2.0 gives 505, chunked encoding gives 501,
    // and a 70000-byte header gives 431.
    const Case cases[] = {
        { "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc", Outcome::Request, 0 },
        { "\r\nGET / HTTP/1.0\r\n\r\n", Outcome::Request, 0 },
        { "", Outcome::Closed, 0 },
        { "GET / HTTP/1.1\nHost: h\n\n", Outcome::Malformed, 400 },
        { "GET / HTTP/1.1\r\n\r\n", Outcome::Malformed, 400 },
        { "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", Outcome::Malformed, 400 },
        { "GET / HTTP/2.0\r\nHost: h\r\n\r\n", Outcome::Malformed, 505 },
        { "GET / HTTP/1.1\r\nHost: h\r\n folded\r\n\r\n", Outcome::Malformed, 400 },
        { "GET / HTTP/1.1\r\nHost : h\r\n\r\n", Outcome::Malformed, 400 },
        { "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", Outcome::Malformed, 501 },
        { "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\na", Outcome::Malformed,
          400 },
        { "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", Outcome::Malformed, 400 },
        { "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nab", Outcome::Malformed, 400 },
        { "GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", Outcome::Malformed,
          431 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 80));
        std::string input = c.bytes;
        // The reader pulls bytes through the first callback, which hands out up to size bytes from
        // input and returns 0 once it is empty, as a socket does at end of stream; the second
        // callback returns true for whatever it is given.
        LoopbackHttpReader reader(
            [&input](char* buffer, std::size_t size) -> long {
                const std::size_t count = std::min(size, input.size());
                input.copy(buffer, count);
                input.erase(0, count);
                return static_cast<long>(count);
            },
            [](std::string_view) { return true; });
        const auto result = reader.next();
        EXPECT_EQ(result.outcome, c.outcome) << result.request.protocolError;
        EXPECT_EQ(result.status, c.status);
        // A protocolError message is expected exactly when the outcome is Malformed.
        EXPECT_EQ(result.request.protocolError.empty(), c.outcome != Outcome::Malformed);
    }
}

// Builds a request as if it had already been parsed: a POST to the service's endpoint with the
// given API-KEY header and each field as a plain text form part. The fields keep their order, so a
// duplicate field stays duplicated.
LoopbackRequest serviceRequest(const std::string& apiKey,
                               const std::vector<std::pair<std::string, std::string>>& fields) {
    LoopbackRequest request;
    request.method = "POST";
    request.path = LoopbackReportingService::kEndpointPath;
    request.headers = { { "API-KEY", apiKey } };
    request.parts.emplace();
    for (const auto& [name, value] : fields) {
        request.parts->push_back(FormPart { name, std::nullopt, "text/plain", {}, value });
    }
    return request;
}

// The key and application id given to the constructor are the ones the requests must carry to
// succeed; each call goes straight through handle, with no socket.
TEST(LoopbackReportingServiceTests, AnswersTheFiveOperations) {
    LoopbackReportingService service("key-1234567890", "app-7");
    const auto json = [](const LoopbackReply& reply) { return nlohmann::json::parse(reply.body); };

    // A wrong key is refused with 401 and a JSON error, whatever the method.
    auto reply = service.handle(serviceRequest("wrong", { { "method", "matchKeys" } }));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(json(reply), nlohmann::json({ { "success", false }, { "msg", "Invalid API key" } }));

    // matchKeys answers with the application id the service was constructed with.
    reply =
        service.handle(serviceRequest("key-1234567890", { { "appkey", "A" }, { "method", "matchKeys" } }));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    EXPECT_EQ(json(reply)["response_data"],
              nlohmann::json({ { "application_id", "app-7" }, { "quorvel_type", "1" } }));

    reply = service.handle(
        serviceRequest("key-1234567890", { { "method", "startSession" }, { "applicationsid", "app-7" } }));
    const std::string session = json(reply)["response_data"]["session_id"];
    EXPECT_FALSE(session.empty());
    reply = service.handle(
        serviceRequest("key-1234567890", { { "method", "endSession" }, { "sessionid", session } }));
    EXPECT_EQ(json(reply)["success"], true);
    // Ending the same session twice fails the second time, so the service tracks which sessions
    // are still open.
    reply = service.handle(
        serviceRequest("key-1234567890", { { "method", "endSession" }, { "sessionid", session } }));
    EXPECT_EQ(json(reply)["success"], false);

    reply = service.handle(serviceRequest(
        "key-1234567890", { { "method", "event" }, { "applicationsid", "app-7" }, { "name", "n" } }));
    EXPECT_EQ(json(reply)["msg"], "Event added");
    reply = service.handle(
        serviceRequest("key-1234567890", { { "method", "addIssue" }, { "applicationsid", "app-7" } }));
    EXPECT_EQ(json(reply)["success"], true);
    // addIssue without applicationsid is refused as an unknown application.
    reply = service.handle(serviceRequest("key-1234567890", { { "method", "addIssue" } }));
    EXPECT_EQ(json(reply)["msg"], "Unknown application");

    // An unknown method and a method field given twice both give 400; a path other than the
    // endpoint gives 404.
    EXPECT_EQ(service.handle(serviceRequest("key-1234567890", { { "method", "nope" } })).status, 400);
    EXPECT_EQ(
        service.handle(serviceRequest("key-1234567890", { { "method", "event" }, { "method", "event" } }))
            .status,
        400);
    auto other = serviceRequest("key-1234567890", { { "method", "event" } });
    other.path = "/other";
    EXPECT_EQ(service.handle(other).status, 404);
    // A request whose body failed multipart parsing carries no parts but does carry the parser's
    // message; the reply is 400 and passes that message, with its part and byte, back to the
    // client.
    auto notForm = serviceRequest("key-1234567890", {});
    notForm.parts.reset();
    notForm.multipartError = "part 1 (byte 40): no Content-Disposition line";
    reply = service.handle(notForm);
    EXPECT_EQ(reply.status, 400);
    EXPECT_NE(json(reply)["msg"].get<std::string>().find("part 1 (byte 40)"), std::string::npos);
}

TEST(LoopbackServiceTests, MalformedRequestsAreRecordedAndRefused) {
    // Starts a real service on a loopback port and sends it a request with no Host header, which
    // the reader refuses.
    auto peer = LoopbackService::start({});
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(peer->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string bad = "POST /api HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    ASSERT_EQ(::send(socket, bad.data(), bad.size(), 0), static_cast<ssize_t>(bad.size()));
    std::string answer;
    char buffer[1024];
    ssize_t count = 0;
    // Reads until the peer closes, so the test only finishes if the service closes the connection
    // after replying, as its Connection: close header says.
    while ((count = ::recv(socket, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(socket);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    // The refused request is still recorded, together with the reason it was refused.
    ASSERT_EQ(peer->requestCount(), 1u);
    EXPECT_EQ(peer->requests()[0].protocolError, "no Host header");
}

TEST(LoopbackReportStoreTests, KeepsReportsWithTheirFilesInsideTheFolder) {
    TempDirectory folder;
    LoopbackReportStore store(folder.path() / "store");
    auto request =
        serviceRequest("secret-key-value", { { "method", "addIssue" }, { "description", "It broke" } });
    // The sequence number names the report folder, zero-padded to six digits: 7 becomes 000007.
    request.sequence = 7;
    request.target = request.path;
    request.version = "HTTP/1.1";
    // A file name that climbs out of the folder is expected to be saved under its last component,
    // escape.mov, inside the report folder.
    request.parts->push_back(FormPart { "image", "../../escape.mov", "video/quicktime", {}, "MOVIE" });
    const auto saved = store.save(request, LoopbackReply::json(200, "{}"));
    EXPECT_EQ(saved, folder.path() / "store" / "reports" / "000007");
    std::ifstream movie(saved / "escape.mov");
    std::stringstream content;
    content << movie.rdbuf();
    EXPECT_EQ(content.str(), "MOVIE");
    std::ifstream fieldsFile(saved / "fields.json");
    const auto fields = nlohmann::json::parse(fieldsFile);
    EXPECT_EQ(fields["description"], "It broke");
    std::ifstream requestFile(folder.path() / "store" / "requests" / "000007-addIssue.http");
    std::stringstream kept;
    kept << requestFile.rdbuf();
    // The stored request keeps the API-KEY header line but not the key's value.
    EXPECT_NE(kept.str().find("API-KEY: "), std::string::npos);
    EXPECT_EQ(kept.str().find("secret-key-value"), std::string::npos) << kept.str();

    // Everything kept is the user's alone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        const auto mode = std::filesystem::status(entry.path()).permissions();
        EXPECT_EQ(mode, entry.is_directory()
                            ? std::filesystem::perms::owner_all
                            : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << entry.path();
    }
    // A name that is only .. falls back to the given default. Otherwise only the part after the
    // last slash or backslash is kept, with spaces turned into underscores, so the second name
    // gives d_e.jpg.
    EXPECT_EQ(LoopbackReportStore::safeFileName("..", "fallback"), "fallback");
    EXPECT_EQ(LoopbackReportStore::safeFileName("a b/c\\d e.jpg", "x"), "d_e.jpg");
}

}  // namespace
