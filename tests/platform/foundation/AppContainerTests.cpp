/*
 * Tests where AppContainer puts its root and its standard folders. root() is taken from the value
 * given to setRoot, then LUMARO_CONTAINER, then XDG_DATA_HOME, then HOME. The folder accessors
 * create their folders, and any missing parents, with owner-only permissions on first use. The
 * fixture restores the root in TearDown and holds a SavedVariable for each of the three
 * environment variables it changes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/SavedVariable.h"
#include "tests/support/TempDirectory.h"

using platform::AppContainer;
using platform::FileManager;
using Path = AppContainer::Path;

namespace {

using lumaro::testing::SavedVariable;

// A null value removes the variable, so a case can tell an unset variable from one set to an empty
// string.
void setVariable(const char* name, const char* value) {
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

// Keeps the test process's container and environment as they were.
class AppContainerTest : public ::testing::Test {
protected:
    void TearDown() override { AppContainer::setRoot(m_root); }

    Path m_root { AppContainer::root() };
    SavedVariable m_container { "LUMARO_CONTAINER" };
    SavedVariable m_dataHome { "XDG_DATA_HOME" };
    SavedVariable m_home { "HOME" };
};

}  // namespace

TEST_F(AppContainerTest, RootComesFromTheSettingThenTheEnvironmentThenTheDataHome) {
    struct Case {
        const char* setting;
        const char* container;
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    // An empty setting or an empty LUMARO_CONTAINER falls through to the next source. A relative
    // XDG_DATA_HOME is ignored in favour of HOME/.local/share.
    const Case cases[] = {
        { "/given", "/env", "/xdg", "/home/u", "/given" },
        { "", "/env", "/xdg", "/home/u", "/env" },
        { "", "", "/xdg", "/home/u", "/xdg/Lumaro/container" },
        { "", nullptr, "/xdg", "/home/u", "/xdg/Lumaro/container" },
        { "", nullptr, nullptr, "/home/u", "/home/u/.local/share/Lumaro/container" },
        { "", nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/Lumaro/container" },
    };
    for (const auto& c : cases) {
        AppContainer::setRoot(c.setting);
        setVariable("LUMARO_CONTAINER", c.container);
        setVariable("XDG_DATA_HOME", c.dataHome);
        setVariable("HOME", c.home);
        EXPECT_EQ(AppContainer::root(), Path(c.expected)) << c.expected;
    }
}

TEST_F(AppContainerTest, FoldersAreCreatedOnUsePrivateToTheUser) {
    lumaro::testing::TempDirectory folder;
    Path root = folder / "new" / "container";
    AppContainer::setRoot(root);
    // setRoot only records the path; nothing is created until a folder is asked for.
    EXPECT_FALSE(FileManager::defaultManager().fileExists(root));

    struct Case {
        // A plain function pointer, so each accessor used here is a static member taking no
        // arguments.
        Path (*accessor)();
        Path relative;
    };
    const Case cases[] = {
        { &AppContainer::documents, "Documents" },
        { &AppContainer::library, "Library" },
        { &AppContainer::preferences, Path("Library") / "Preferences" },
        { &AppContainer::caches, Path("Library") / "Caches" },
        { &AppContainer::tmp, "tmp" },
    };
    for (const auto& c : cases) {
        Path path = c.accessor();
        EXPECT_EQ(path, root / c.relative);
        auto attributes = FileManager::defaultManager().attributes(path);
        ASSERT_TRUE(attributes) << path;
        EXPECT_TRUE(attributes.value().isDirectory);
        EXPECT_EQ(attributes.value().posixPermissions, 0700u) << path;
    }
    // The root, created on the way to the first folder, is also made private to the user.
    EXPECT_EQ(FileManager::defaultManager().attributes(root).value().posixPermissions, 0700u);
}
