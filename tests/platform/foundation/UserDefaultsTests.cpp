/*
 * Tests the preferences store: how its typed getters convert stored values, how its object getters
 * refuse other types, and how it persists to a property-list file inside the app container.
 * Further tests cover background writes, file permissions, setting aside a corrupt file,
 * concurrent writers, writing at process exit, and naming the file by identifier. The fixture
 * points the container root at a fresh temporary directory and drops the shared store before and
 * after each test, so each test's UserDefaults::standard() loads from its own directory.
 * reloaded() drops and re-creates the store so that the test reads back what reached the disk, and
 * persisted() reads the file without going through the store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempDirectory.h"

using lumaro::testing::TempDirectory;
using platform::AppContainer;
using platform::Data;
using platform::Date;
using platform::FileManager;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::PropertyList;
using platform::UserDefaults;

namespace {

// Polls `done` until it answers true or a generous real-time limit passes (for the background writer).
bool waitFor(const std::function<bool()>& done) {
    // The deadline uses the steady clock, so a wall-clock change cannot cut the wait short.
    // Returning false instead of looping forever turns a writer that never writes into a failed
    // assertion rather than a hung test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // A short sleep between polls keeps the loop from spinning while the writer works. A check
        // that already passes returns at once, with no sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads the file straight from disk, bypassing the store. It gives nullopt when the file is
// missing or cannot be parsed, so a caller can test presence and contents in one comparison.
std::optional<PlistValue> persisted(const std::filesystem::path& file) {
    auto read = PropertyList::readFile(file);
    return read ? std::optional<PlistValue>(read.value()) : std::nullopt;
}

// Each test gets its own container and a store loaded from it.
class UserDefaultsTest : public ::testing::Test {
protected:
    // The root must be set before the reset, so that the next standard() resolves its file path
    // inside this test's container.
    void SetUp() override {
        AppContainer::setRoot(m_container.path());
        UserDefaults::resetStandardForTesting();
    }
    // Resets the store, the identifier and the root, so the next test's store is built neither
    // from this test's container nor from a custom identifier.
    void TearDown() override {
        UserDefaults::resetStandardForTesting();
        UserDefaults::setIdentifier("lumaro.defaults");
        AppContainer::setRoot(m_previousRoot);
    }

    // Drops the shared instance and asks for a new one. The new pointer differs from the old one,
    // so anything it holds was loaded from the file.
    std::shared_ptr<UserDefaults> reloaded() {
        UserDefaults::resetStandardForTesting();
        return UserDefaults::standard();
    }

    // The expected path under the default identifier, which is the one TearDown restores.
    std::filesystem::path preferencesFile() const {
        return m_container / "Library" / "Preferences" / "lumaro.defaults.plist";
    }

    // Initialised when the fixture is constructed, before SetUp changes the root, so it holds the
    // root that was in effect before the test.
    std::filesystem::path m_previousRoot { AppContainer::root() };
    TempDirectory m_container;
};

// One value of each property-list kind: a boolean, a negative integer, a real, a string with a
// non-ASCII character and one outside the basic plane, data holding bytes 0 and 255, a date with a
// fractional second, a nested array and a nested dictionary. Each call builds a fresh copy.
PlistDictionary everyType() {
    return {
        { "QVKZ_LogEnabled", true },
        { "count", -42 },
        { "ratio", 0.1 },
        { "QVKZ_SessionId", "s\u00e9ssion \U0001F600" },
        { "QVKZ_VALIDAPPKEY", Data { '{', '}', 0, 255 } },
        { "when", Date { 1700000000.125 } },
        { "list", PlistArray { 1, "two", PlistArray { false } } },
        { "QVKZ_CRASHFLAG", PlistDictionary { { "method", "addIssue" }, { "applicationsid", 17 } } },
    };
}

}  // namespace

// Each row stores "key" (or removes it, for "absent") and reads it through all three typed
// getters. For example, -2.75 reads as integer -2, truncated toward zero, and " 12abc" reads as
// 12, with the leading space skipped and the trailing text ignored. "YES" reads as true but as
// integer 0, and data and arrays read as false and 0.
TEST_F(UserDefaultsTest, TypedAccessorsCoerceBetweenNumbersBooleansAndTexts) {
    struct Case {
        const char* name;
        std::optional<PlistValue> value;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
    };
    const Case cases[] = {
        { "absent", std::nullopt, false, 0, 0 },
        { "true", PlistValue(true), true, 1, 1 },
        { "false", PlistValue(false), false, 0, 0 },
        { "integer 0", PlistValue(0), false, 0, 0 },
        { "integer 1", PlistValue(1), true, 1, 1 },
        { "integer 7", PlistValue(7), true, 7, 7 },
        { "real", PlistValue(-2.75), true, -2, -2.75 },
        { "real 0", PlistValue(0.0), false, 0, 0 },
        { "YES", PlistValue("YES"), true, 0, 0 },
        { "yes", PlistValue("yes"), true, 0, 0 },
        { "true text", PlistValue("true"), true, 0, 0 },
        { "TRUE text", PlistValue("TRUE"), true, 0, 0 },
        { "1 text", PlistValue("1"), true, 1, 1 },
        { "0 text", PlistValue("0"), false, 0, 0 },
        { "NO", PlistValue("NO"), false, 0, 0 },
        { "number with text", PlistValue(" 12abc"), true, 12, 12 },
        { "real text", PlistValue("2.5"), true, 2, 2.5 },
        { "data", PlistValue(Data { 1 }), false, 0, 0 },
        { "array", PlistValue(PlistArray { 1 }), false, 0, 0 },
    };
    auto defaults = UserDefaults::standard();
    // Every row reuses the same key, so each row overwrites the one before it.
    for (const auto& c : cases) {
        if (c.value) {
            defaults->set("key", *c.value);
        } else {
            defaults->removeObject("key");
        }
        EXPECT_EQ(defaults->boolForKey("key"), c.asBool) << c.name;
        EXPECT_EQ(defaults->integerForKey("key"), c.asInteger) << c.name;
        EXPECT_DOUBLE_EQ(defaults->doubleForKey("key"), c.asDouble) << c.name;
    }
}

// Object getters give nullopt for a stored value of another type instead of converting it. So an
// integer is not a string, a string is not data, and a dictionary is not an array.
TEST_F(UserDefaultsTest, ObjectAccessorsAnswerOnlyTheirOwnType) {
    auto defaults = UserDefaults::standard();
    for (const auto& [key, value] : everyType()) {
        defaults->set(key, value);
    }
    EXPECT_EQ(defaults->stringForKey("QVKZ_SessionId"), "s\u00e9ssion \U0001F600");
    EXPECT_EQ(defaults->stringForKey("count"), std::nullopt);
    EXPECT_EQ(defaults->stringForKey("never written"), std::nullopt);
    EXPECT_EQ(defaults->dataForKey("QVKZ_VALIDAPPKEY"), (Data { '{', '}', 0, 255 }));
    EXPECT_EQ(defaults->dataForKey("QVKZ_SessionId"), std::nullopt);
    EXPECT_EQ(defaults->arrayForKey("list"), *everyType().at("list").array());
    EXPECT_EQ(defaults->arrayForKey("QVKZ_CRASHFLAG"), std::nullopt);
    EXPECT_EQ(defaults->dictionaryForKey("QVKZ_CRASHFLAG"), *everyType().at("QVKZ_CRASHFLAG").dictionary());
    EXPECT_EQ(defaults->dictionaryForKey("list"), std::nullopt);
    EXPECT_EQ(defaults->object("when"), PlistValue(Date { 1700000000.125 }));
    EXPECT_EQ(defaults->object("never written"), std::nullopt);

    // The typed setters must round-trip through the matching getters.
    defaults->setBool("b", true);
    defaults->setInteger("i", 3);
    defaults->setDouble("d", 0.5);
    defaults->setString("s", "text");
    defaults->setData("data", Data { 9 });
    EXPECT_TRUE(defaults->boolForKey("b"));
    EXPECT_EQ(defaults->integerForKey("i"), 3);
    EXPECT_EQ(defaults->doubleForKey("d"), 0.5);
    EXPECT_EQ(defaults->stringForKey("s"), "text");
    EXPECT_EQ(defaults->dataForKey("data"), Data { 9 });
}

TEST_F(UserDefaultsTest, EveryTypePersistsAcrossAReload) {
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->filePath(), preferencesFile());
    for (const auto& [key, value] : everyType()) {
        defaults->set(key, value);
    }
    defaults->set("removed", "soon");
    defaults->removeObject("removed");
    EXPECT_TRUE(defaults->synchronize());
    // The file must equal everyType() exactly, so the key that was set and then removed must leave
    // no trace on disk.
    EXPECT_EQ(persisted(preferencesFile()), PlistValue(everyType()));

    auto again = reloaded();
    // Different pointers prove that the values below came from a new instance, not from the old
    // one's memory.
    EXPECT_NE(again, defaults);
    auto loaded = again->dictionaryRepresentation();
    ASSERT_EQ(loaded.size(), everyType().size());
    // The date is compared within a microsecond, allowing for rounding in the file round trip.
    // Every other entry must match exactly once the date is erased from both sides.
    EXPECT_NEAR(loaded.at("when").date()->secondsSince1970, 1700000000.125, 1e-6);
    loaded.erase("when");
    auto expected = everyType();
    expected.erase("when");
    EXPECT_EQ(loaded, expected);
}

// There is no synchronize here: the test polls until the background writer acts. The second wait
// shows that a removal is written too, leaving an empty dictionary in the file.
TEST_F(UserDefaultsTest, ChangesReachTheFileWithoutSynchronize) {
    auto defaults = UserDefaults::standard();
    defaults->setString("QVKZ_SessionId", "first");
    ASSERT_TRUE(waitFor([&] {
        auto file = persisted(preferencesFile());
        return file && file->dictionary()->count("QVKZ_SessionId") == 1;
    }));
    defaults->removeObject("QVKZ_SessionId");
    ASSERT_TRUE(waitFor([&] {
        auto file = persisted(preferencesFile());
        return file && file->dictionary()->empty();
    }));
}

TEST_F(UserDefaultsTest, TheFileIsPrivateToTheUser) {
    auto defaults = UserDefaults::standard();
    defaults->setBool("QVKZ_AppInstall", true);
    ASSERT_TRUE(defaults->synchronize());
    auto& files = FileManager::defaultManager();
    // The file must be 0600 and its directory 0700. A directory listing with only the file shows
    // that writing leaves no temporary file beside it.
    EXPECT_EQ(files.attributes(preferencesFile()).value().posixPermissions, 0600u);
    EXPECT_EQ(files.attributes(preferencesFile().parent_path()).value().posixPermissions, 0700u);
    EXPECT_EQ(files.contentsOfDirectory(preferencesFile().parent_path()).value(),
              std::vector<std::string>({ "lumaro.defaults.plist" }));
}

// Each case puts bad bytes at the preferences path and reloads the store. The store must load
// empty, log the name of the kept copy, vacate the path and keep the bytes unchanged. The kept
// copies stay in the directory across cases, so their names count up: .corrupt, then -2, then -3.
TEST_F(UserDefaultsTest, AnUnreadableFileLoadsEmptyAndIsKeptAside) {
    auto defaults = UserDefaults::standard();
    for (const auto& [key, value] : everyType()) {
        defaults->set(key, value);
    }
    ASSERT_TRUE(defaults->synchronize());
    Data whole = FileManager::defaultManager().contents(preferencesFile()).value();
    // The first half of a valid file: a truncated property list.
    Data half(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));

    struct Case {
        const char* name;
        Data contents;
        const char* keptAs;
    };
    const Case cases[] = {
        { "cut in half", half, "lumaro.defaults.plist.corrupt" },
        { "empty", {}, "lumaro.defaults.plist.corrupt-2" },
        { "not a dictionary", PropertyList::write(PlistArray { 1 }).value(),
          "lumaro.defaults.plist.corrupt-3" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FileManager::defaultManager().createFile(preferencesFile(), c.contents, 0600));
        // Collects the log output written during the reload, so the test can find the kept copy's
        // name in it.
        platform::OutputCapture capture;
        auto loaded = reloaded();
        EXPECT_TRUE(loaded->dictionaryRepresentation().empty()) << c.name;
        EXPECT_NE(capture.logMessages().find(c.keptAs), std::string::npos) << capture.logMessages();
        EXPECT_FALSE(FileManager::defaultManager().fileExists(preferencesFile())) << c.name;
        auto kept = preferencesFile().parent_path() / c.keptAs;
        EXPECT_EQ(FileManager::defaultManager().contents(kept).value(), c.contents) << c.name;

        // The store works on: a new change makes a new, readable file.
        loaded->setBool("after", true);
        ASSERT_TRUE(loaded->synchronize()) << c.name;
        // After a file is set aside, the next synchronize writes a fresh file that a further
        // reload can read.
        EXPECT_TRUE(reloaded()->boolForKey("after")) << c.name;
    }
}

// 8 threads each write 200 unique keys plus one "last" key of their own, for 8 × 201 = 1608 keys
// in all. Reads and synchronize calls (at i = 0, 50, 100, 150) are interleaved with the writes.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto defaults = UserDefaults::standard();
    constexpr int kThreads = 8;
    constexpr int kWrites = 200;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // Capturing the shared pointer by value keeps the store alive in every thread.
        threads.emplace_back([defaults, t] {
            for (int i = 0; i < kWrites; ++i) {
                defaults->setInteger("thread" + std::to_string(t) + "." + std::to_string(i), i);
                defaults->setInteger("last" + std::to_string(t), i);
                // A read of a key that is never set, with its result ignored, to mix reads in
                // among the writes.
                defaults->boolForKey("shared");
                if (i % 50 == 0) {
                    defaults->synchronize();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(defaults->synchronize());

    auto loaded = reloaded()->dictionaryRepresentation();
    EXPECT_EQ(loaded.size(), static_cast<std::size_t>(kThreads * (kWrites + 1)));
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes its own "last" key in order, so the final value must be kWrites - 1,
        // which is 199.
        EXPECT_EQ(loaded.at("last" + std::to_string(t)), PlistValue(kWrites - 1));
        EXPECT_EQ(loaded.at("thread" + std::to_string(t) + ".7"), PlistValue(7));
    }
}

TEST_F(UserDefaultsTest, PendingChangesAreWrittenAtProcessExit) {
    // The child (forked, so it shares this test's container) sets a value and exits at once,
    // before the background writer's delay is over.
    std::string style = GTEST_FLAG_GET(death_test_style);
    // With the "fast" style the child is forked without a re-exec, so it keeps the container root
    // set in SetUp. The old style is restored afterwards for later tests.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            UserDefaults::standard()->setString("QVKZ_LASTOPENEDVIEWCONTROLLER", "MenuViewController");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    // The parent has no store of its own here, so a file holding the value proves that the child
    // wrote it before exiting.
    auto file = persisted(preferencesFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->dictionary()->at("QVKZ_LASTOPENEDVIEWCONTROLLER"), PlistValue("MenuViewController"));
}

TEST_F(UserDefaultsTest, IdentifierNamesTheFile) {
    UserDefaults::setIdentifier("com.example.custom");
    // Each of these is refused, so the file keeps the name given by the first call: empty, a
    // parent-directory path, a slash, and a leading dot.
    for (const char* refused : { "", "../escape", "a/b", ".hidden" }) {
        UserDefaults::setIdentifier(refused);
    }
    auto defaults = reloaded();
    EXPECT_EQ(defaults->filePath(), m_container / "Library" / "Preferences" / "com.example.custom.plist");
    defaults->setInteger("n", 1);
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_TRUE(FileManager::defaultManager().fileExists(defaults->filePath()));
}
