// The high-score file's writer and reader against files in the test's container, and the screen.
#include <fstream>

#include "GameTestSupport.h"
#include "game/HSViewController.h"
#include "game/HighScoreTableViewCell.h"
#include "game/MenuViewController.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace lumaro::testing {
namespace {

// Builds the value the file keeps under each key: a two-element array of date string and turns
// string. The tests compare whole values against it.
platform::PlistValue entry(const std::string& date, const std::string& turns) {
    return platform::PlistValue(platform::PlistArray { date, turns });
}

// The fixture deletes the file but not its folder, so the folder is created first. Otherwise the
// write could fail on a missing directory.
void writeFile(const platform::PlistDictionary& dictionary) {
    std::filesystem::create_directories(HighScoreFile::path().parent_path());
    ASSERT_TRUE(
        platform::PropertyList::writeFile(platform::PlistValue(dictionary), HighScoreFile::path()).ok());
}

// Yields an empty dictionary when the read fails or the root is not a dictionary. The caller's
// comparisons still run and show the mismatch next to the failed EXPECT.
platform::PlistDictionary readFile() {
    auto read = platform::PropertyList::readFile(HighScoreFile::path());
    EXPECT_TRUE(read.ok());
    return read.ok() && read.value().dictionary() ? *read.value().dictionary() : platform::PlistDictionary {};
}

class HighScores : public GameTest {};

// The new key is Score followed by the number of entries before the write. In the gap case that
// number is 2, but Score2 is already taken, so the writer moves on to Score3. The foreign key Best
// still counts toward the 2 in its case.
TEST_F(HighScores, TheWriterTakesTheFirstFreeKeyFromTheNumberOfEntries) {
    struct Case {
        const char* name;
        platform::PlistDictionary before;
        std::string newKey;
    };
    const std::vector<Case> cases {
        { "placeholders only",
          { { "Score0", entry("No Score", "0") }, { "Score1", entry("No Score", "0") } },
          "Score2" },
        { "k entries",
          { { "Score0", entry("d0", "9") },
            { "Score1", entry("d1", "12") },
            { "Score2", entry("d2", "10") } },
          "Score3" },
        { "a gap", { { "Score0", entry("d0", "9") }, { "Score2", entry("d2", "10") } }, "Score3" },
        { "a foreign key", { { "Best", entry("d", "1") }, { "Score1", entry("d1", "2") } }, "Score2" },
        { "empty", {}, "Score0" },
    };
    // Each case overwrites the whole file, so no case sees another's entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.before);
        ASSERT_TRUE(HighScoreFile::append("2026-12-31 23:59:59", "14"));
        auto after = readFile();
        // The size grows by exactly one, and the loop below checks that every earlier entry,
        // placeholders included, is left unchanged.
        EXPECT_EQ(after.size(), c.before.size() + 1);
        for (const auto& [key, value] : c.before) {
            EXPECT_EQ(after[key], value) << "an existing entry was changed: " << key;
        }
        EXPECT_EQ(after[c.newKey], entry("2026-12-31 23:59:59", "14"));
    }
}

// A missing file is created holding a single Score0 entry. A file that cannot be read as a
// dictionary makes both append and read report failure.
TEST_F(HighScores, AMissingFileIsStartedAndACorruptOneIsLeftAlone) {
    std::filesystem::remove(HighScoreFile::path());
    EXPECT_TRUE(HighScoreFile::append("d", "8"));
    EXPECT_EQ(readFile(), (platform::PlistDictionary { { "Score0", entry("d", "8") } }));

    // The last: a binary list whose dictionary key holds a NUL character.
    const std::string nulInKey(
        "bplist00\xd1\x01\x02\x62\x00\xe9\x00\x00\x51\x78\x08\x0b\x10"
        "\0\0\0\0\0\0\x01\x01\0\0\0\0\0\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x12",
        53);
    // Three inputs: text that is no property list, a valid list whose root is an array rather than
    // a dictionary, and the binary list below. The inner block closes the stream, so the bytes are
    // on disk before append opens the file.
    for (const std::string& corrupt :
         { std::string("not a plist"), std::string("<?xml version=\"1.0\"?><plist><array/></plist>"),
           nulInKey }) {
        { std::ofstream(HighScoreFile::path(), std::ios::trunc) << corrupt; }
        EXPECT_FALSE(HighScoreFile::append("d", "8"));
        // The file is read back whole to prove that the failed append did not rewrite it.
        std::ifstream in(HighScoreFile::path());
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, corrupt);
        EXPECT_FALSE(HighScoreFile::read());
    }
}

// Values other than a two-string array are dropped: one element (Score3), plain text (Score4), or
// an integer as turns (Score5). The placeholder Score0 is kept. Order is numeric, so Score2 comes
// before Score10, although as strings Score10 sorts first.
TEST_F(HighScores, TheReaderSkipsMalformedValuesAndOrdersByKeyNumber) {
    writeFile({ { "Score10", entry("d10", "10") },
                { "Score2", entry("d2", "2") },
                { "Score0", entry("No Score", "0") },
                { "Score3", platform::PlistValue(platform::PlistArray { "only one" }) },
                { "Score4", platform::PlistValue("text") },
                { "Score5", platform::PlistValue(platform::PlistArray { "d5", 5 }) } });
    auto entries = HighScoreFile::read();
    ASSERT_TRUE(entries);
    std::vector<std::string> keys;
    for (const auto& e : *entries) {
        keys.push_back(e.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string> { "Score0", "Score2", "Score10" }));
}

// Keys without a plain non-negative number after Score (Score, Score-1, Score007x) go with the
// other names. They sort by bytes: '-' sorts before '0', so Score-1 comes before Score007x.
TEST_F(HighScores, TheReaderPutsOtherKeysAfterTheNumberedOnesByName) {
    platform::PlistDictionary dictionary;
    for (const char* key :
         { "Score10", "Zed", "Score2", "Score", "Score-1", "Score1", "Score01", "Apple", "Score007x" }) {
        dictionary[key] = entry(key, "1");
    }
    writeFile(dictionary);
    auto entries = HighScoreFile::read();
    ASSERT_TRUE(entries);
    std::vector<std::string> keys;
    for (const auto& e : *entries) {
        keys.push_back(e.key);
        // Each value's date was set to its own key, so this shows every entry kept the value
        // stored under it.
        EXPECT_EQ(e.date, e.key);
    }
    // Two keys of one number keep the file's order.
    EXPECT_EQ(keys, (std::vector<std::string> { "Score01", "Score1", "Score2", "Score10", "Apple", "Score",
                                                "Score-1", "Score007x", "Zed" }));
}

TEST_F(HighScores, TheDateUsesTheCalendarYearAndThe24HourClock) {
    // Monday 2029-12-31 23:05:00 UTC falls in the first week of 2030 and in the evening: a week-based
    // year or a 12-hour clock would show here.
    const platform::Date lastEvening { 1893452700 };
    // With the zone fixed to UTC, the result does not depend on the machine's time zone.
    EXPECT_EQ(HighScoreFile::dateString(lastEvening, "UTC"), "2029-12-31 23:05:00");
    // The current time changes, so only the fixed 19-character yyyy-MM-dd HH:mm:ss shape is
    // checked.
    EXPECT_EQ(HighScoreFile::dateStringForNow().size(), 19U);
}

// Pops back to the menu so it is on top. It then triggers the menu's action with a throwaway
// button and waits a second for the push to finish. It returns null if the top controller is not
// the score screen.
std::shared_ptr<HSViewController> openScreen(platform::NavigationController& navigation) {
    auto menu = std::dynamic_pointer_cast<MenuViewController>(navigation.viewControllers().front());
    navigation.popToRootViewControllerAnimated(false);
    auto button = platform::Button::create();
    menu->hsScreen(*button);
    GameTest::settle(1);
    return std::dynamic_pointer_cast<HSViewController>(navigation.topViewController());
}

TEST_F(HighScores, TheScreenListsResultsOrShowsTheNoScoreLabel) {
    // The seed holds placeholders only.
    auto screen = openScreen(*navigation());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->noScoreLabel.lock()->isHidden());
    EXPECT_TRUE(screen->scoreTableView.lock()->isHidden());
    // Each opening of the screen adds one review request: 1 here, 2 after the second opening.
    EXPECT_EQ(platform::StoreReviewController::requestCount(), 1U);

    ASSERT_TRUE(HighScoreFile::append("2026-01-02 13:14:15", "11"));
    ASSERT_TRUE(HighScoreFile::append("2026-01-03 09:00:00", "9"));
    screen = openScreen(*navigation());
    auto table = screen->scoreTableView.lock();
    EXPECT_TRUE(screen->noScoreLabel.lock()->isHidden());
    EXPECT_FALSE(table->isHidden());
    // The placeholders are not listed; only the two appended results are. Row 1 holds the second
    // append.
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<HighScoreTableViewCell>(table->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->scorerName.lock()->text(), "2026-01-03 09:00:00");
    EXPECT_EQ(cell->scroerScore.lock()->text(), "9");
    EXPECT_FALSE(table->isScrollEnabled()) << "two rows fit";
    EXPECT_EQ(platform::StoreReviewController::requestCount(), 2U);
}

}  // namespace
}  // namespace lumaro::testing
