/*
 * Checks that the plain URL parser either refuses a text or reads it exactly as the library's
 * parser does. A large set of texts is built by combining awkward schemes, hosts, ports, paths,
 * queries and fragments. Each text the plain parser reads is compared, component by component,
 * with the library's result, and PrintTo makes any mismatch readable. Further tests pin down forms
 * the plain parser must read itself, dot-segment texts it must leave to the library, and that
 * parsing the plain forms never loads the transfer library into the process.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/LibraryURLParser.h"
#include "platform/net/PlainURLParser.h"
#include "platform/net/URL.h"

namespace platform {

// Shown when two parsers disagree.
void PrintTo(const URLParts& parts, std::ostream* out) {
    // Prints an optional-like value in quotes when it is present and as none when it is empty;
    // being generic, it serves the optional host, port, query and fragment alike, and prints a
    // port as its number in quotes.
    const auto optional = [](const auto& value) {
        std::ostringstream text;
        if (value) {
            text << '"' << *value << '"';
        } else {
            text << "none";
        }
        return text.str();
    };
    *out << "{scheme \"" << parts.scheme << "\", host " << optional(parts.host) << ", port "
         << optional(parts.port) << ", encoded path \"" << parts.percentEncodedPath << "\", path \""
         << parts.path << "\", query " << optional(parts.query) << ", fragment " << optional(parts.fragment)
         << "}";
}

}  // namespace platform

namespace {

using platform::LibraryURLParser;
using platform::PlainURLParser;
using platform::URL;

// Every text that the plain parser reads must give what the library's parser gives. Counts the texts
// that the plain parser read.
int expectBothParsersAgree(const std::vector<std::string>& texts) {
    int readPlainly = 0;
    for (const auto& text : texts) {
        const auto plain = PlainURLParser::parse(text);
        // A refusal is not a failure, since the library takes such texts. Only the texts the plain
        // parser reads are counted and compared.
        if (!plain) {
            continue;
        }
        ++readPlainly;
        SCOPED_TRACE(text);
        const auto library = LibraryURLParser::parse(text);
        if (!library) {
            // A text the plain parser accepts but the library refuses is a failure, yet it is
            // still included in the returned count.
            ADD_FAILURE() << "the library's parser refuses it";
            continue;
        }
        // Compares the two URLParts as whole values; on a mismatch gtest prints both through the
        // PrintTo above.
        EXPECT_EQ(*plain, *library);
    }
    return readPlainly;
}

// The tricky pieces of each component; the texts are their combinations.
constexpr const char* kPrefixes[] = { "http://", "https://", "file://", "HTTP://",  "hTtPs://", "File://",
                                      "http:/",  "http:///", "http:",   "file:/",   "file:",    "ftp://",
                                      "foo://",  "//",       "",        "1http://", "ht tp://" };
// Mixes hosts both parsers should agree on with IPv4 shorthands, octal and hex octets,
// out-of-range numbers, bracketed and unbracketed IPv6, user info and percent escapes.
constexpr const char* kHosts[] = { "",
                                   "example.com",
                                   "a",
                                   "EXAMPLE.com",
                                   "Example.COM",
                                   "127.0.0.1",
                                   "0.0.0.0",
                                   "127.1",
                                   "1.2.3",
                                   "0x7f.0.0.1",
                                   "0177.0.0.1",
                                   "010.0.0.1",
                                   "256.1.1.1",
                                   "1.2.3.4.5",
                                   "1.2.3.4.",
                                   "999.0.0.1",
                                   "1password.com",
                                   "123",
                                   "a..b",
                                   "a.",
                                   ".a",
                                   "-a",
                                   "a-",
                                   "my_host",
                                   "_h",
                                   "[::1]",
                                   "[0:0::1]",
                                   "[::FFFF:127.0.0.1]",
                                   "[fe80::1%25eth0]",
                                   "[::1",
                                   "::1",
                                   "user@host",
                                   "user:pw@host",
                                   "@host",
                                   "localhost",
                                   "xn--bcher-kva.example",
                                   "a%41b",
                                   "h~st",
                                   "h!st",
                                   "h=st",
                                   "a.b-c.d_e.f9" };
constexpr const char* kPorts[] = { "",       ":",      ":0",  ":1",  ":80",  ":443",   ":080", ":65535",
                                   ":65536", ":99999", ":8x", ":-1", ":+80", ":00001", ":1:2" };
constexpr const char* kPaths[] = {
    "",      "/",      "/a",      "/a/b/",    "//",          "/a//b",   "/.",    "/..",    "/a/.",
    "/a/..", "/a/./b", "/a/../b", "/a/%2e/b", "/a/%2E%2e/b", "/.%2e/",  "/...",  "/.a",    "/a.",
    "/a..b", "/%20",   "/a%2fb",  "/a%2Fb",   "/%7e",        "/%41%42", "/%00",  "/%1f",   "/%1F",
    "/%7f",  "/%80",   "/%ff",    "/%",       "/%4",         "/%zz",    "/%%41", "/a:b@c", "/!$&'()*+,;=",
    "/~_-.", "/a\\b",  "/a\"b",   "/<>",      "/{}",         "/|^`",    "/[x]",  "a",      "/a?",
    "/a#",   "/c:/x",  "/C:",     "/c:x",     "/cd:/x",      "/1:/"
};
constexpr const char* kQueries[] = { "",    "?",    "?a=1", "?a=1&b=2", "??",  "?a?b",
                                     "?/x", "?%41", "?%zz", "?%00",     "?[]", "?a=%20b" };
constexpr const char* kFragments[] = { "", "#", "#f", "#a?b", "#/x", "##", "#%41", "#%20", "#%0a", "#a#b" };

// Concatenates the pieces in order; the string_view list accepts both the const char* table
// entries and string literals.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const auto piece : pieces) {
        text += piece;
    }
    return text;
}

TEST(PlainURLParserTests, GivesWhatTheLibraryGivesForEveryTextItReads) {
    // The first loop adds 17 prefixes × 41 hosts × 15 ports = 10455 texts, and the second adds 5 ×
    // 3 × 51 × 12 × 10 = 91800. That makes 102255 in all, so the upper bound below is 51127.
    std::vector<std::string> texts;
    // Every scheme, host and port, with a plain path.
    for (const auto& prefix : kPrefixes) {
        for (const auto& host : kHosts) {
            for (const auto& port : kPorts) {
                // Every text here ends in /p, so hosts and ports are compared with a path present;
                // an empty prefix gives texts such as example.com:80/p.
                texts.push_back(joined({ prefix, host, port, "/p" }));
            }
        }
    }
    // Every path, query and fragment, with the usual schemes and hosts.
    for (const char* prefix : { "http://", "https://", "file://", "HTTP://", "foo://" }) {
        for (const char* authority : { "example.com", "127.0.0.1:8089", "" }) {
            for (const auto& path : kPaths) {
                for (const auto& query : kQueries) {
                    for (const auto& fragment : kFragments) {
                        texts.push_back(joined({ prefix, authority, path, query, fragment }));
                    }
                }
            }
        }
    }
    const int readPlainly = expectBothParsersAgree(texts);
    // Both kinds are well represented: the comparison is not vacuous.
    EXPECT_GT(readPlainly, 1000);
    EXPECT_LT(readPlainly, static_cast<int>(texts.size()) / 2);
}

TEST(PlainURLParserTests, ReadsTheFormsALaunchMakes) {
    const std::vector<std::string> texts = {
        "file:///work/build/Lumaro.app/Card0.png",
        "file:///tmp/my%20videos/clip%20%231.mov",
        "file:///",
        "http://127.0.0.1:9/",
        "https://report.quorvel.example/api/v1.2/webservice.php",
        "http://localhost:8089/a%20b?x=1&y=2#top",
        "https://api.example.com",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // Each of these must be read by the plain parser itself, not merely by URL::parse through
        // the fallback.
        EXPECT_TRUE(PlainURLParser::parse(text));
    }
    // The count equals the list length only if no text was skipped, so agreement with the library
    // is checked for every one.
    EXPECT_EQ(expectBothParsersAgree(texts), static_cast<int>(texts.size()));
}

// Dot segments are removed by the library's parser; the plain parser leaves such texts to it.
TEST(PlainURLParserTests, LeavesToTheLibraryWhatItWouldNormalise) {
    struct Case {
        const char* text;
        const char* libraryPath;  // what the library makes of the path
    };
    const Case cases[] = {
        { "http://h/a/../b", "/b" },
        { "http://h/a/b/..", "/a/" },
        { "http://h/./a", "/a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each dot-segment text must be refused here, so URL::parse falls back to the library.
        EXPECT_FALSE(PlainURLParser::parse(c.text));
        const auto url = URL::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->percentEncodedPath(), c.libraryPath);
        // The absolute string stays equal to the text as given, while the encoded path is the
        // normalised one.
        EXPECT_EQ(url->absoluteString(), c.text);
    }
}

TEST(PlainURLParserTests, ParsingThePlainFormsLeavesTheTransferLibraryUnloaded) {
    // Each test runs in a process of its own, and the test program does not link the library.
    ASSERT_EQ(dlopen(LUMARO_CURL_SONAME, RTLD_LAZY | RTLD_NOLOAD), nullptr);
    // These forms, and fileURL below, must all be handled without the library, so the second
    // no-load check still finds nothing.
    for (const char* text : { "file:///tmp/a.png", "http://127.0.0.1:9/", "https://example.com/x?y#z" }) {
        EXPECT_TRUE(URL::parse(text));
    }
    EXPECT_TRUE(URL::fileURL("/tmp/my videos/clip #1.mov").isFileURL());
    EXPECT_EQ(dlopen(LUMARO_CURL_SONAME, RTLD_LAZY | RTLD_NOLOAD), nullptr);
    // Another form loads it.
    EXPECT_TRUE(URL::parse("HTTP://[::1]/"));
    // With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process, and
    // in that case it raises the reference count, which dlclose below gives back.
    void* loaded = dlopen(LUMARO_CURL_SONAME, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) {
        dlclose(loaded);
    }
}

}  // namespace
