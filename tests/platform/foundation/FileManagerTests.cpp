/*
 * Tests FileManager::defaultManager() against real files, each test in its own TempDirectory. Each
 * call's result is checked as success or as a FoundationError code (FileExists, FileNotFound,
 * NotADirectory), and its effect is then read back from disk through contents, attributes and
 * contentsOfDirectory. The cases show that copy and move never replace an existing item, that
 * createFile replaces the whole file, and that listings come back sorted, with no leftover
 * temporaries.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "tests/support/TempDirectory.h"

using platform::Data;
using platform::FileManager;
using platform::FoundationError;
using Code = FoundationError::Code;
using lumaro::testing::TempDirectory;
using Names = std::vector<std::string>;

namespace {

// Wraps the bytes of `text` in a Data, for writing and for comparing.
Data bytes(const std::string& text) {
    return Data(text.begin(), text.end());
}

FileManager& files() {
    return FileManager::defaultManager();
}

}  // namespace

TEST(FileManager, CopyRefusesToReplaceAnExistingItem) {
    TempDirectory folder;
    ASSERT_TRUE(files().createFile(folder / "seed.plist", bytes("seed")));
    ASSERT_TRUE(files().createFile(folder / "HighScores.plist", bytes("mine")));
    ASSERT_TRUE(files().createDirectory(folder / "dir", false));

    // A file and a directory as destination are both refused with FileExists.
    for (const char* existing : { "HighScores.plist", "dir" }) {
        auto copied = files().copyItem(folder / "seed.plist", folder / existing);
        ASSERT_FALSE(copied) << existing;
        EXPECT_EQ(copied.error().code, Code::FileExists) << existing;
    }
    EXPECT_EQ(files().contents(folder / "HighScores.plist").value(), bytes("mine"));
    // The listing shows that the refused copies left no temporary or partial item behind.
    EXPECT_EQ(files().contentsOfDirectory(folder.path()).value(),
              Names({ "HighScores.plist", "dir", "seed.plist" }));
}

TEST(FileManager, CopyMakesAnEqualFileWithTheSameMode) {
    TempDirectory folder;
    Data contents(200000);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // Each byte is i * 7 truncated to 8 bits, so neighbouring bytes differ and a shifted or
        // short copy would not compare equal.
        contents[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_TRUE(files().createFile(folder / "from", contents, 0640));
    ASSERT_TRUE(files().copyItem(folder / "from", folder / "to"));

    EXPECT_EQ(files().contents(folder / "to").value(), contents);
    // The 0640 mode given at creation carries over to the copy.
    EXPECT_EQ(files().attributes(folder / "to").value().posixPermissions, 0640u);
    EXPECT_EQ(files().contentsOfDirectory(folder.path()).value(), Names({ "from", "to" }));
}

TEST(FileManager, CopyOfAMissingItemFails) {
    TempDirectory folder;
    auto copied = files().copyItem(folder / "missing", folder / "to");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code, Code::FileNotFound);
    // A failed copy creates no destination.
    EXPECT_FALSE(files().fileExists(folder / "to"));
}

TEST(FileManager, CopiesDirectoriesWithWhatTheyHold) {
    TempDirectory folder;
    ASSERT_TRUE(files().createDirectory(folder / "from" / "inner", true));
    ASSERT_TRUE(files().createFile(folder / "from" / "inner" / "file", bytes("x")));
    // Copying a directory takes its whole subtree: from/inner/file arrives as to/inner/file.
    ASSERT_TRUE(files().copyItem(folder / "from", folder / "to"));
    EXPECT_EQ(files().contents(folder / "to" / "inner" / "file").value(), bytes("x"));
}

TEST(FileManager, MoveRefusesToReplaceAndOtherwiseRenames) {
    TempDirectory folder;
    ASSERT_TRUE(files().createFile(folder / "a", bytes("a")));
    ASSERT_TRUE(files().createFile(folder / "b", bytes("b")));

    auto refused = files().moveItem(folder / "a", folder / "b");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::FileExists);
    // The refused move left the destination's contents as they were.
    EXPECT_EQ(files().contents(folder / "b").value(), bytes("b"));

    ASSERT_TRUE(files().moveItem(folder / "a", folder / "c"));
    EXPECT_FALSE(files().fileExists(folder / "a"));
    EXPECT_EQ(files().contents(folder / "c").value(), bytes("a"));

    // `a` was renamed away above, so moving it again finds nothing.
    EXPECT_EQ(files().moveItem(folder / "a", folder / "d").error().code, Code::FileNotFound);
}

TEST(FileManager, RemoveTakesWholeTreesAndReportsMissingItems) {
    TempDirectory folder;
    ASSERT_TRUE(files().createDirectory(folder / "tree" / "branch", true));
    ASSERT_TRUE(files().createFile(folder / "tree" / "branch" / "leaf", bytes("x")));
    ASSERT_TRUE(files().removeItem(folder / "tree"));
    EXPECT_FALSE(files().fileExists(folder / "tree"));

    // A second removal reports FileNotFound instead of succeeding quietly.
    auto again = files().removeItem(folder / "tree");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, Code::FileNotFound);
}

TEST(FileManager, CreateDirectoryWithAndWithoutIntermediates) {
    TempDirectory folder;
    auto deep = folder / "a" / "b" / "c";
    // Without intermediates, a missing parent (here a and a/b) fails with FileNotFound.
    auto withoutParents = files().createDirectory(deep, false);
    ASSERT_FALSE(withoutParents);
    EXPECT_EQ(withoutParents.error().code, Code::FileNotFound);

    ASSERT_TRUE(files().createDirectory(deep, true, 0700));
    // The 0700 mode applies to every intermediate directory created on the way, not just the last.
    for (const auto& made : { folder / "a", folder / "a" / "b", deep }) {
        auto attributes = files().attributes(made);
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(attributes.value().isDirectory);
        EXPECT_EQ(attributes.value().posixPermissions, 0700u) << made;
    }
    // With intermediates an existing directory counts as success; without them it is FileExists.
    EXPECT_TRUE(files().createDirectory(deep, true)) << "an existing directory is success";
    EXPECT_EQ(files().createDirectory(deep, false).error().code, Code::FileExists);

    ASSERT_TRUE(files().createFile(folder / "file", bytes("x")));
    // A path that runs through a regular file fails with NotADirectory.
    EXPECT_EQ(files().createDirectory(folder / "file" / "sub", true).error().code, Code::NotADirectory);
}

TEST(FileManager, ListsDirectoriesSortedAndRefusesFiles) {
    TempDirectory folder;
    for (const char* name : { "b", "a", ".hidden", "c" }) {
        ASSERT_TRUE(files().createFile(folder / name, {}));
    }
    // The names are sorted in byte order, so the dot-prefixed name comes before the letters;
    // hidden names are listed too.
    EXPECT_EQ(files().contentsOfDirectory(folder.path()).value(), Names({ ".hidden", "a", "b", "c" }));
    EXPECT_EQ(files().contentsOfDirectory(folder / "a").error().code, Code::NotADirectory);
    EXPECT_EQ(files().contentsOfDirectory(folder / "none").error().code, Code::FileNotFound);
}

TEST(FileManager, CreateFileReplacesContentsAndAttributesTellTheSize) {
    TempDirectory folder;
    auto path = folder / "file";
    ASSERT_TRUE(files().createFile(path, bytes("a longer first version")));
    // The second write is shorter, so the size of 5 checked below shows the file was replaced
    // rather than partly overwritten.
    ASSERT_TRUE(files().createFile(path, bytes("short"), 0600));

    EXPECT_EQ(files().contents(path).value(), bytes("short"));
    auto attributes = files().attributes(path);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes.value().size, 5u);
    EXPECT_FALSE(attributes.value().isDirectory);
    EXPECT_EQ(attributes.value().posixPermissions, 0600u);
    // 1.6e9 is only a lower bound, enough to show the date was filled in rather than left at zero.
    EXPECT_GT(attributes.value().modificationDate.secondsSince1970, 1.6e9);

    // Preset to true, so the call has to set it to false for a file.
    bool isDirectory = true;
    EXPECT_TRUE(files().fileExists(path, isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(files().fileExists(folder.path(), isDirectory));
    EXPECT_TRUE(isDirectory);

    EXPECT_EQ(files().contents(folder / "missing").error().code, Code::FileNotFound);
    EXPECT_EQ(files().attributes(folder / "missing").error().code, Code::FileNotFound);
    EXPECT_EQ(files().createFile(folder / "missing" / "file", bytes("x")).error().code, Code::FileNotFound);
}

TEST(FileManager, CreateFileRemovesTheTemporariesOfInterruptedWritesOfItsTarget) {
    TempDirectory folder;
    auto path = folder / "HighScores.plist";
    // What interrupted writes leave, a temporary still held by a writer at work, and files that only
    // look alike.
    const Names stale = { ".HighScores.plist.a1B2c3", ".HighScores.plist.ZZZZZZ" };
    // These are kept. held00 fits the pattern but is locked below, toolong has too many characters
    // and ab-def has a hyphen. The last two name another target or lack the leading dot.
    const Names kept = { ".HighScores.plist.held00", ".HighScores.plist.toolong", ".HighScores.plist.ab-def",
                         ".Other.plist.a1B2c3", "HighScores.plist.a1B2c3" };
    for (const auto& name : stale) {
        ASSERT_TRUE(files().createFile(folder / name, bytes("half")));
    }
    for (const auto& name : kept) {
        ASSERT_TRUE(files().createFile(folder / name, bytes("other")));
    }
    const int held = ::open((folder / ".HighScores.plist.held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // An exclusive flock marks this temporary as in use by a writer, so createFile must leave it
    // alone while the lock is held.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(files().createFile(path, bytes("whole")));
    ::close(held);

    // Afterwards only the kept names and the target remain, sorted to match the sorted listing.
    Names expected = kept;
    expected.emplace_back("HighScores.plist");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files().contentsOfDirectory(folder.path()).value(), expected);
    EXPECT_EQ(files().contents(path).value(), bytes("whole"));
}
