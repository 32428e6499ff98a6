// The HTTP client's requests as built, before anything is sent: the multipart body byte by byte,
// the boundary choice, the headers, and the other body kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "bugreporter/QuorvelSDK.h"
#include "bugreporter/service/QuorvelMultipartBoundary.h"
#include "bugreporter/service/QuorvelNetworkManager.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"
#include "tools/loopback_service/LoopbackMultipartParser.h"

namespace {

using quorvel::QuorvelMultipartBoundary;
using quorvel::QuorvelNetworkManager;
using quorvel::QuorvelParameterEncoding;
using quorvel::QuorvelParameters;
using quorvel::QuorvelPartList;
using quorvel::QuorvelPartRecord;
using quorvel::QuorvelRequestType;

// Copies the bytes one for one into a std::string, so a body can be compared with an expected
// string and printed on failure; zero bytes and CR/LF pairs are kept.
std::string text(const platform::Data& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Builds a record with content type text/plain, no file name and the value as text content, in the
// brace order the other cases use: name, content type, optional file name, data.
QuorvelPartRecord textPart(std::string name, std::string value) {
    return QuorvelPartRecord { std::move(name), std::string("text/plain"), std::nullopt, std::move(value) };
}

// The fixed boundary.
const std::string& fixedBoundary() {
    // Built once from kFixed and handed out by reference, so every test compares against the same
    // string; equality with it is how the tests tell that a chosen boundary stayed fixed.
    static const std::string boundary(QuorvelMultipartBoundary::kFixed);
    return boundary;
}

TEST(QuorvelMultipartBodyTests, SectionsAreWrittenByteForByte) {
    const std::string& B = fixedBoundary();
    // A zero byte and a CR LF pair inside the content show that bytes are copied raw, neither cut
    // at the zero nor treated as line ends.
    const platform::Data jpeg { 0xFF, 0xD8, 0x00, '\r', '\n', 0xFF, 0xD9 };
    // The expected text for this value comes from writePretty of the same value, so the case does
    // not depend on the order in which "b" and "a" are written.
    const platform::Json::Value dictionary = { { "b", 2 }, { "a", "x" } };
    struct Case {
        const char* what;
        std::optional<QuorvelPartList> parts;
        std::string expected;
    };
    // Each part is written as "--" plus the boundary, CRLF, its header lines, a blank line and its
    // content, and parts are joined by CRLF before the next "--" line; the body ends with "--"
    // plus the boundary plus "--" and CRLF. With no parts the body is just the opening line, a
    // blank line and the closing line. A default record still gets both headers with empty values,
    // and a JSON value that is not a dictionary keeps its headers but writes no content.
    const std::vector<Case> cases = {
        { "two text fields", QuorvelPartList { textPart("appkey", "key-1"), textPart("method", "matchKeys") },
          "--" + B +
              "\r\nContent-Disposition: form-data; name=\"appkey\"\r\nContent-Type: text/plain\r\n\r\nkey-1" +
              "\r\n--" + B +
              "\r\nContent-Disposition: form-data; name=\"method\"\r\nContent-Type: text/plain\r\n\r\n" +
              "matchKeys\r\n--" + B + "--\r\n" },
        { "a file part: the line with the file name first",
          QuorvelPartList { { "image", "image/jpeg", "image_1700000000.jpg", jpeg } },
          "--" + B +
              "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"image_1700000000.jpg\"\r\n" +
              "Content-Disposition: form-data; name=\"image\"\r\nContent-Type: image/jpeg\r\n\r\n" +
              text(jpeg) + "\r\n--" + B + "--\r\n" },
        { "the empty list", QuorvelPartList {}, "--" + B + "\r\n\r\n--" + B + "--\r\n" },
        { "no list at all", std::nullopt, "--" + B + "\r\n\r\n--" + B + "--\r\n" },
        { "no name, no type, no data", QuorvelPartList { QuorvelPartRecord {} },
          "--" + B + "\r\nContent-Disposition: form-data; name=\"\"\r\nContent-Type: \r\n\r\n\r\n--" + B +
              "--\r\n" },
        { "a dictionary as data: pretty-printed JSON",
          QuorvelPartList { { "meta", "application/json", std::nullopt, dictionary } },
          "--" + B +
              "\r\nContent-Disposition: form-data; name=\"meta\"\r\nContent-Type: application/json\r\n\r\n" +
              platform::Json::writePretty(dictionary).value() + "\r\n--" + B + "--\r\n" },
        { "JSON that is not a dictionary: no content",
          QuorvelPartList { { "meta", "text/plain", std::nullopt, platform::Json::Value::array({ 1, 2 }) } },
          "--" + B +
              "\r\nContent-Disposition: form-data; name=\"meta\"\r\nContent-Type: text/plain\r\n\r\n\r\n--" +
              B + "--\r\n" },
    };
    for (const auto& c : cases) {
        // A missing list reaches multipartBody as a null pointer; a present one is passed by the
        // address of the list held in the case.
        const auto body = QuorvelNetworkManager::multipartBody(B, c.parts ? &*c.parts : nullptr);
        EXPECT_EQ(text(body), c.expected) << c.what;
    }
    // A dictionary's pretty form is JSON over several lines.
    EXPECT_NE(platform::Json::writePretty(dictionary).value().find('\n'), std::string::npos);
}

// choose must keep the fixed boundary when it occurs in no field of any part, and otherwise return
// another boundary of the same shape that occurs in none of them.
TEST(QuorvelMultipartBodyTests, TheBoundaryOccursInNoPart) {
    const std::string& B = fixedBoundary();
    // "Quorvel_" and twenty letters or digits.
    const auto hasTheShape = [](const std::string& boundary) {
        // 28 characters: the 8 of "Quorvel_" and 20 after it; rfind with position 0 is a
        // starts-with test.
        return boundary.size() == 28 && boundary.rfind("Quorvel_", 0) == 0 &&
               std::all_of(boundary.begin() + 8, boundary.end(), [](char c) { return std::isalnum(c) != 0; });
    };
    EXPECT_TRUE(hasTheShape(B));

    // A CRLF, a boundary line and a forged header inside the content: written with the fixed
    // boundary, a reader would find a second field named "method" holding "evil".
    const std::string injection =
        "hi\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\nevil";
    // The same bytes as binary data, for the case where the boundary hides in a file's content.
    platform::Data bytes(injection.begin(), injection.end());
    struct Case {
        const char* what;
        QuorvelPartList parts;
        bool keepsFixed;
    };
    // One case for each place a boundary can hide: text content, bytes, name, file name, content
    // type, and a string inside a dictionary.
    const std::vector<Case> cases = {
        { "plain content keeps the fixed boundary", { textPart("description", "a bug") }, true },
        { "in a text", { textPart("description", injection) }, false },
        { "in bytes", { { "image", "image/jpeg", "x.jpg", bytes } }, false },
        { "in a name", { textPart("a" + B, "x") }, false },
        { "in a file name", { { "image", "image/jpeg", B + ".jpg", platform::Data {} } }, false },
        { "in a content type", { { "image", B, std::nullopt, std::string("x") } }, false },
        { "in a dictionary", { { "meta", "x", std::nullopt, platform::Json::Value { { "k", B } } } }, false },
    };
    for (const auto& c : cases) {
        // Each chosen boundary must keep the shape, equal the fixed one exactly when the case says
        // so, and occur in none of the parts.
        const auto chosen = QuorvelMultipartBoundary::choose(c.parts);
        EXPECT_TRUE(hasTheShape(chosen)) << c.what << ": " << chosen;
        EXPECT_EQ(chosen == B, c.keepsFixed) << c.what;
        EXPECT_FALSE(QuorvelMultipartBoundary::occursIn(c.parts, chosen)) << c.what;
    }
    // Fresh boundaries differ from one another.
    EXPECT_NE(QuorvelMultipartBoundary::random(), QuorvelMultipartBoundary::random());

    // The body with the chosen boundary reads back as exactly the one field that was sent.
    const QuorvelPartList parts { textPart("description", injection) };
    // Round trip through a separate parser: the injected lines must stay inside the one field's
    // content rather than open a new part.
    const auto boundary = QuorvelMultipartBoundary::choose(parts);
    const auto body = QuorvelNetworkManager::multipartBody(boundary, &parts);
    const auto parsed = lumaro::testing::LoopbackMultipartParser::parse(text(body), boundary);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.parts.size(), 1u);
    EXPECT_EQ(parsed.parts[0].name, "description");
    EXPECT_EQ(parsed.parts[0].content, injection);
}

// The haystack is filled with 'Q', the boundary's first character, so partial starts lie
// everywhere. The places are both ends, both sides of offset 64 and one in the middle; the last
// two are 971 and 972 for a 28-byte boundary in 1000 bytes, where 972 ends the boundary on the
// haystack's last byte.
TEST(QuorvelMultipartBodyTests, TheSearchFindsTheBoundaryWhereverItLies) {
    const std::string& B = fixedBoundary();
    // A near miss: the first and the last character match, one in the middle does not.
    std::string nearMiss = B;
    // Only a middle character differs, so a check of the first or last bytes alone would wrongly
    // report a match.
    nearMiss[14] = '#';
    const std::size_t size = 1000;
    for (const std::size_t at :
         { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 36 }, std::size_t { 63 }, std::size_t { 64 },
           std::size_t { 500 }, size - B.size() - 1, size - B.size() }) {
        std::string haystack(size, 'Q');
        EXPECT_FALSE(QuorvelMultipartBoundary::contains(haystack, B)) << at;
        // The near miss and then the boundary itself overwrite the same 28 bytes, so each check
        // sees exactly one candidate at the place.
        haystack.replace(at, B.size(), nearMiss);
        EXPECT_FALSE(QuorvelMultipartBoundary::contains(haystack, B)) << at;
        haystack.replace(at, B.size(), B);
        EXPECT_TRUE(QuorvelMultipartBoundary::contains(haystack, B)) << at;
        // Cut one character short of the whole boundary.
        EXPECT_FALSE(
            QuorvelMultipartBoundary::contains(std::string_view(haystack).substr(0, at + B.size() - 1), B))
            << at;
    }
    // A haystack one byte shorter than the needle can never hold it; a haystack equal to the
    // needle does.
    EXPECT_FALSE(QuorvelMultipartBoundary::contains(B.substr(1), B));
    EXPECT_TRUE(QuorvelMultipartBoundary::contains(B, B));
}

// The search looks at 512 bytes at a time from the first 64-byte aligned address, through the pairs of
// bytes three and two before the needle's end; everything else (the places before that address, after
// the last whole 512 bytes, and every near miss) must come out as a plain search says.
TEST(QuorvelMultipartBodyTests, TheSearchAgreesWithAPlainOneAtEveryPlaceAndAlignment) {
    const std::string& B = fixedBoundary();
    // A filler of these near misses repeats every byte but the first, so a search that checks only
    // bytes near the needle's end sees candidates everywhere and must reject each one.
    std::string firstByteWrong = B;
    firstByteWrong.front() = '#';
    // 30 copies of the 28-byte boundary make an 840-byte needle, longer than one 512-byte step of
    // the search.
    std::string longNeedle;
    for (int i = 0; i < 30; ++i) {
        longNeedle += B;
    }
    struct Case {
        const char* what;
        std::string needle;
        std::string filler;  // repeated to fill the haystack
    };
    const std::vector<Case> cases = {
        { "fixed boundary, plain filler", B, "abcdefg" },
        { "fixed boundary, its last three bytes in every group", B, B.substr(B.size() - 3) + "abcdefgh" },
        { "fixed boundary, near misses that differ in the first byte only", B, firstByteWrong + "." },
        { "a random boundary", QuorvelMultipartBoundary::random(), "Q9xabcdefgh" },
        { "three bytes", "Q9x", "Q9Q99xxabcdefgh" },
        { "two bytes", "9x", "Q99abcdefgh" },
        { "longer than 512 bytes", longNeedle, B.substr(B.size() - 3) + "abcdefgh" },
    };
    // 64 spare bytes let the haystack start at offsets 0 to 63 in the buffer, which covers every
    // remainder of its address modulo 64, whatever the buffer's own address.
    const std::size_t size = 1300;
    std::string buffer(size + 64, '\0');
    for (const auto& c : cases) {
        std::vector<std::size_t> places;
        // Steps of 1 within 80 bytes of either end and 13 in between. For the 28-byte boundary in
        // 1300 bytes that is every place from 0 to 79 and from 1193 to 1272, and every thirteenth
        // place in the middle.
        for (std::size_t at = 0; at + c.needle.size() <= size;
             at += (at < 80 || at + c.needle.size() + 80 > size) ? 1 : 13) {
            places.push_back(at);
        }
        for (std::size_t alignment = 0; alignment < 64; ++alignment) {
            // The filler is written from the haystack's own start, so every alignment sees the
            // same content at a different address.
            for (std::size_t i = 0; i < size; ++i) {
                buffer[alignment + i] = c.filler[i % c.filler.size()];
            }
            const std::string_view haystack(buffer.data() + alignment, size);
            // Before any needle is placed, the answer must match std::string_view::find on the
            // filler alone, since some fillers may already hold the needle.
            ASSERT_EQ(QuorvelMultipartBoundary::contains(haystack, c.needle),
                      haystack.find(c.needle) != std::string_view::npos)
                << c.what << ", alignment " << alignment;
            for (const std::size_t at : places) {
                // The overwritten bytes are saved and put back below, so each place starts from
                // the bare filler; a needle left from an earlier place would make later checks
                // pass on the wrong copy.
                const std::string saved(haystack.substr(at, c.needle.size()));
                buffer.replace(alignment + at, c.needle.size(), c.needle);
                ASSERT_TRUE(QuorvelMultipartBoundary::contains(haystack, c.needle))
                    << c.what << ", alignment " << alignment << ", at " << at;
                // One byte short of the whole needle, at either end.
                ASSERT_EQ(
                    QuorvelMultipartBoundary::contains(haystack.substr(0, at + c.needle.size() - 1),
                                                       c.needle),
                    haystack.substr(0, at + c.needle.size() - 1).find(c.needle) != std::string_view::npos)
                    << c.what << ", alignment " << alignment << ", at " << at;
                // The view starting one byte after the needle's first byte loses the placed copy,
                // which tests the needle's start the way the previous check tested its end.
                ASSERT_EQ(QuorvelMultipartBoundary::contains(haystack.substr(at + 1), c.needle),
                          haystack.substr(at + 1).find(c.needle) != std::string_view::npos)
                    << c.what << ", alignment " << alignment << ", at " << at;
                buffer.replace(alignment + at, c.needle.size(), saved);
            }
        }
    }
}

// Haystacks of the boundary's own bytes, where pieces of it (and the pairs the search looks for) lie
// everywhere: a seeded generator, so that every run sees the same cases.
TEST(QuorvelMultipartBodyTests, TheSearchAgreesWithAPlainOneOnHaystacksOfTheBoundarysBytes) {
    const std::string& B = fixedBoundary();
    // A fixed seed makes every run draw the same rounds, so a failing round number can be
    // replayed.
    std::mt19937 random(20261214);
    // Returns a value from 0 to limit - 1; limit must not be zero.
    const auto below = [&random](std::size_t limit) { return static_cast<std::size_t>(random() % limit); };
    std::string buffer;
    for (int round = 0; round < 3000; ++round) {
        // Every third round searches for only the boundary's last three bytes, the rest for the
        // whole boundary.
        const std::string_view needle =
            round % 3 == 0 ? std::string_view(B).substr(B.size() - 3) : std::string_view(B);
        const std::size_t alignment = below(64);
        // Sizes run from 0 to 1599, so empty and very short haystacks occur, each at a random
        // alignment.
        const std::size_t size = below(1600);
        buffer.assign(alignment + size, ' ');
        for (std::size_t i = 0; i < size; ++i) {
            // Mostly the boundary's last bytes, sometimes its first, or a piece of the whole.
            const std::size_t pick = below(16);
            // Pick 0 copies a prefix of 1 to 28 bytes of the boundary when a whole boundary still
            // fits, so replace never writes past the haystack's end.
            if (pick == 0 && i + B.size() <= size) {
                const std::size_t length = 1 + below(B.size());
                buffer.replace(alignment + i, length, B.substr(0, length));
                // The loop's own increment then lands on the byte after the copied prefix.
                i += length - 1;
            } else {
                // Picks 1 to 3 write the second to fourth last bytes (pick 2 gives byte 25 of 28),
                // pick 0 where no prefix fits writes the last byte, picks 4 and 5 write the first
                // byte, and picks 6 to 15 write the third last byte.
                buffer[alignment + i] = B[pick < 4 ? B.size() - 1 - pick : (pick < 6 ? 0 : B.size() - 3)];
            }
        }
        const std::string_view haystack(buffer.data() + alignment, size);
        ASSERT_EQ(QuorvelMultipartBoundary::contains(haystack, needle),
                  haystack.find(needle) != std::string_view::npos)
            << "round " << round << ", alignment " << alignment << ", size " << size;
    }
}

// multipartForm chooses the boundary and writes the body in one call; its boundary and body must
// match what choose and multipartBody give separately, also when the boundary lies in a large
// content that is read in pieces.
TEST(QuorvelMultipartBodyTests, AFormKeepsTheFixedBoundaryUnlessAPartHoldsIt) {
    const std::string& B = fixedBoundary();
    // A content large enough to go into the body in several pieces, and the boundary put at its
    // start, across the edge of a piece, and at its end.
    const std::size_t piece = std::size_t { 256 } * 1024;  // the size of a piece
    // Three whole pieces and a 100-byte tail, so the content crosses two piece edges and ends
    // partway through a fourth piece.
    const std::size_t size = 3 * piece + 100;
    platform::Data large(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A pattern that depends only on the index, so every run builds the same bytes; the case
        // "a large content without it" relies on these bytes holding no copy of the boundary.
        large[i] = static_cast<std::uint8_t>((i * 7919u) >> 3u);
    }
    // Each case gets its own copy of the large content with the boundary's 28 bytes overwritten at
    // the given offset.
    const auto withBoundaryAt = [&](std::size_t at) {
        platform::Data bytes = large;
        std::copy(B.begin(), B.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return QuorvelPartRecord { "image", "video/mp4", "v.mp4", bytes };
    };
    struct Case {
        std::string what;
        QuorvelPartList parts;
        bool keepsFixed;
    };
    std::vector<Case> cases = {
        { "no parts", {}, true },
        { "a large content without it",
          { textPart("method", "addIssue"), { "image", "video/mp4", "v.mp4", large } },
          true },
        { "in a later text",
          { { "image", "video/mp4", "v.mp4", large }, textPart("description", "x" + B) },
          false },
        { "in a name", { textPart(B, "x") }, false },
        { "in a content type", { { "image", "a/" + B, std::nullopt, std::string("x") } }, false },
        { "in a file name", { { "image", "image/jpeg", B + ".jpg", platform::Data {} } }, false },
        { "in a dictionary", { { "meta", "x", std::nullopt, platform::Json::Value { { "k", B } } } }, false },
    };
    for (const std::size_t at :
         std::vector<std::size_t> { 0, piece - 27, piece - 1, piece, 2 * piece - 13, size - B.size() }) {
        cases.push_back({ "in a large content at " + std::to_string(at), { withBoundaryAt(at) }, false });
    }
    for (const auto& c : cases) {
        const auto form = QuorvelNetworkManager::multipartForm(&c.parts);
        EXPECT_EQ(form.boundary == B, c.keepsFixed) << c.what;
        EXPECT_FALSE(QuorvelMultipartBoundary::occursIn(c.parts, form.boundary)) << c.what;
        // The same bytes as the body written with the boundary chosen beforehand.
        EXPECT_TRUE(form.body == QuorvelNetworkManager::multipartBody(form.boundary, &c.parts)) << c.what;
    }
    // No list at all keeps the fixed boundary.
    EXPECT_EQ(QuorvelNetworkManager::multipartForm(nullptr).boundary, B);
}

class QuorvelRequestBuildingTests : public quorvel_test::QuorvelTestFixture {
protected:
    // The configuration is reset before the client is created and again after each test, so an
    // endpoint set by one test never reaches another.
    void SetUp() override {
        QuorvelTestFixture::SetUp();
        quorvel::QuorvelSDK::resetConfigurationForTesting();
        client = QuorvelNetworkManager::create();
    }
    void TearDown() override {
        quorvel::QuorvelSDK::resetConfigurationForTesting();
        QuorvelTestFixture::TearDown();
    }
    // Takes a configuration snapshot at each call, so a setEndPoint just before build decides the
    // URL and headers of that request.
    std::optional<platform::URLRequest> build(QuorvelRequestType method,
                                              QuorvelParameterEncoding encoding,
                                              const QuorvelParameters& parameters,
                                              std::string_view path = "") {
        return client->makeURLRequest(method, encoding, path, parameters,
                                      quorvel::QuorvelSDK::configurationSnapshot());
    }
    std::shared_ptr<QuorvelNetworkManager> client;
};

TEST_F(QuorvelRequestBuildingTests, ARequestOfTheSystemIsAMultipartPostToTheEndpoint) {
    const std::string& B = fixedBoundary();
    quorvel::QuorvelSDK::setEndPoint("https://reports.example.org/api/v1.2/webservice.php", "Key0123456789a",
                                     {});
    const QuorvelPartList parts { textPart("method", "matchKeys") };
    const auto request = build(QuorvelRequestType::post, QuorvelParameterEncoding::multipartFormData, parts);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().absoluteString(), "https://reports.example.org/api/v1.2/webservice.php");
    EXPECT_EQ(request->httpMethod(), "POST");
    EXPECT_EQ(request->timeoutInterval(), 60);
    EXPECT_EQ(request->cachePolicy(), platform::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_FALSE(request->httpShouldUsePipelining());

    const auto& headers = request->allHTTPHeaderFields();
    // Exactly four headers in this order; API-KEY carries the key given to setEndPoint rather than
    // the client's built-in key.
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers.fields()[0], (platform::HTTPHeaderFields::Field { "Accept", "application/json" }));
    EXPECT_EQ(headers.fields()[1].first, "User-Agent");
    EXPECT_EQ(headers.fields()[1].second, QuorvelNetworkManager::userAgent());
    EXPECT_EQ(headers.fields()[2], (platform::HTTPHeaderFields::Field { "API-KEY", "Key0123456789a" }));
    EXPECT_EQ(headers.fields()[3],
              (platform::HTTPHeaderFields::Field { "Content-Type",
                                                   "multipart/form-data; charset=utf-8; boundary=" + B }));
    // The body equals multipartBody with the fixed boundary, since "method" and "matchKeys" do not
    // contain it.
    EXPECT_EQ(request->httpBody(), QuorvelNetworkManager::multipartBody(B, &parts));

    // The client's own key is the built-in one, whatever the requests send.
    EXPECT_EQ(client->headerkey(), quorvel::QuorvelSDK::defaultConfiguration().headerKey);
    EXPECT_EQ(client->quorvelURL(), quorvel::QuorvelAPI::v1);
    EXPECT_EQ(QuorvelNetworkManager::rsa2048Asn1Header.front(), 0x30);
    EXPECT_EQ(QuorvelNetworkManager::rsa2048Asn1Header.back(), 0x00);
}

// The body depends on the encoding and the kind of parameters, and parameters of a kind the
// encoding cannot take give no body. For a form, a space becomes %20, the nested dictionary b
// gives b%5Bc%5D=1 and the array d gives one d%5B%5D entry for each element.
TEST_F(QuorvelRequestBuildingTests, BodyKindsAndParametersOfTheWrongKind) {
    const std::string& B = fixedBoundary();
    const platform::Json::Value form = { { "a", "x y" }, { "b", { { "c", 1 } } }, { "d", { true, 2.5 } } };
    // A text given for a multipart body is treated as no part list, so the body is the empty form.
    const std::string emptyMultipart = "--" + B + "\r\n\r\n--" + B + "--\r\n";
    struct Case {
        const char* what;
        QuorvelRequestType method;
        QuorvelParameterEncoding encoding;
        QuorvelParameters parameters;
        std::optional<std::string> contentType;
        std::optional<std::string> body;
        std::string query;
    };
    // Wrong kinds differ: a form or JSON body of the wrong kind keeps its Content-Type header but
    // gets no body, while a text body of JSON gets neither. A GET carries the parameters as the
    // query, and a DELETE with a text gets neither query nor body.
    const std::vector<Case> cases = {
        { "multipart without part records", QuorvelRequestType::post,
          QuorvelParameterEncoding::multipartFormData, std::string("text"),
          "multipart/form-data; charset=utf-8; boundary=" + B, emptyMultipart, "" },
        { "form body", QuorvelRequestType::post, QuorvelParameterEncoding::formURLEncoded, form,
          "application/x-www-form-urlencoded; charset=utf-8", "a=x%20y&b%5Bc%5D=1&d%5B%5D=1&d%5B%5D=2.5",
          "" },
        { "form body of a text", QuorvelRequestType::put, QuorvelParameterEncoding::formURLEncoded,
          std::string("t"), "application/x-www-form-urlencoded; charset=utf-8", std::nullopt, "" },
        { "JSON body", QuorvelRequestType::post, QuorvelParameterEncoding::json,
          platform::Json::Value { { "k", 1 } }, "application/json; charset=utf-8", R"({"k":1})", "" },
        { "JSON body of bytes", QuorvelRequestType::post, QuorvelParameterEncoding::json,
          platform::Data { 1 }, "application/json; charset=utf-8", std::nullopt, "" },
        { "text body", QuorvelRequestType::post, QuorvelParameterEncoding::plainText, std::string("héllo"),
          std::nullopt, "héllo", "" },
        { "text body of JSON", QuorvelRequestType::post, QuorvelParameterEncoding::plainText, form,
          std::nullopt, std::nullopt, "" },
        { "no body kind", QuorvelRequestType::post, QuorvelParameterEncoding::none, std::string("x"),
          std::nullopt, std::nullopt, "" },
        { "no parameters", QuorvelRequestType::post, QuorvelParameterEncoding::json, std::monostate {},
          std::nullopt, std::nullopt, "" },
        { "GET: a query, no body", QuorvelRequestType::get, QuorvelParameterEncoding::json, form,
          std::nullopt, std::nullopt, "a=x%20y&b%5Bc%5D=1&d%5B%5D=1&d%5B%5D=2.5" },
        { "DELETE with a text: ignored", QuorvelRequestType::delete_, QuorvelParameterEncoding::json,
          std::string("x"), std::nullopt, std::nullopt, "" },
    };
    for (const auto& c : cases) {
        const auto request = build(c.method, c.encoding, c.parameters);
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(request->httpMethod(), quorvel::httpMethodName(c.method)) << c.what;
        EXPECT_EQ(request->value("Content-Type"), c.contentType) << c.what;
        std::optional<std::string> body;
        // An absent body stays nullopt, so the cases tell "no body" apart from an empty one.
        if (request->httpBody()) {
            body = text(*request->httpBody());
        }
        EXPECT_EQ(body, c.body) << c.what;
        EXPECT_EQ(request->url().query().value_or(""), c.query) << c.what;
        // Pipelining is expected on GET requests only.
        EXPECT_EQ(request->httpShouldUsePipelining(), c.method == QuorvelRequestType::get) << c.what;
    }
}

// The client keeps the last endpoint it parsed: each request still follows the endpoint of its own
// snapshot, a bad one in between included.
TEST_F(QuorvelRequestBuildingTests, PathsResolveAgainstTheEndpointAndABadEndpointGivesNoRequest) {
    // Relative paths resolve against the endpoint: "x?y=1" replaces the last segment
    // "webservice.php", and the parameters are added after the path's own query, which gives
    // .../api/v1.2/x?y=1&a=1.
    quorvel::QuorvelSDK::setEndPoint("https://reports.example.org/api/v1.2/webservice.php", "k", {});
    const auto request = build(QuorvelRequestType::get, QuorvelParameterEncoding::none,
                               platform::Json::Value { { "a", 1 } }, "x?y=1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().absoluteString(), "https://reports.example.org/api/v1.2/x?y=1&a=1");

    // An endpoint that cannot be parsed as a URL gives no request at all.
    quorvel::QuorvelSDK::setEndPoint("not a url", "k", {});
    EXPECT_FALSE(
        build(QuorvelRequestType::post, QuorvelParameterEncoding::multipartFormData, QuorvelPartList {}));

    quorvel::QuorvelSDK::setEndPoint("https://other.example.org/v2/hook", "k", {});
    // With an empty path the URL is the new endpoint itself, not the earlier one and not the
    // failed text.
    const auto moved = build(QuorvelRequestType::post, QuorvelParameterEncoding::none, {});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->url().absoluteString(), "https://other.example.org/v2/hook");
}

}  // namespace
