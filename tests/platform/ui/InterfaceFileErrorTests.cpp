/*
 * Feeds malformed interface text to Nib::fromText and Storyboard::fromText and checks the exact
 * error description. Each description starts with the file name handed to the parser and, where a
 * line applies, that line number. Each Case pairs a label, the text and the expected description.
 * expectError accepts either the whole string or, for long messages, a prefix marked by a trailing
 * "...". Each test first calls nib_test::registerClasses so the classes named in the text, such as
 * TestScreen and PickerScreen, are known to the parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Nib.h"
#include "platform/ui/Storyboard.h"
#include "tests/platform/ui/NibTestClasses.h"

using platform::Nib;
using platform::Storyboard;

namespace {

struct Case {
    const char* what;
    const char* text;
    // The whole description, or (ending in "...") its beginning.
    std::string expected;
};

void expectError(const std::optional<platform::InterfaceError>& error, const Case& c) {
    // An ASSERT inside a void helper returns from the helper only, so the calling loop goes on to
    // the next case.
    ASSERT_TRUE(error) << c.what;
    std::string description = error->description();
    if (c.expected.ends_with("...")) {
        // Drops the three dots and compares what is left. For example, "T.ui:1: invalid value
        // 'flexibleWidth|flexibleHight' for autoresizing" must start the description.
        EXPECT_TRUE(description.starts_with(c.expected.substr(0, c.expected.size() - 3)))
            << c.what << ": " << description;
    } else {
        EXPECT_EQ(description, c.expected) << c.what;
    }
}

}  // namespace

TEST(InterfaceFileErrors, EveryMessageNamesTheFileAndTheLine) {
    nib_test::registerClasses();
    const Case cases[] = {
        { "tab indentation", "view\n\tlabel\n", "T.ui:2: tab in indentation (indent with spaces)" },
        { "unterminated string", "view\n  label text=\"abc\n", "T.ui:2: unterminated string" },
        { "text after a quote", "view\n  label text=\"a\"b\n",
          "T.ui:2: expected a blank after the closing quote" },
        { "unknown escape", "view\n  label text=\"a\\q\"\n", "T.ui:2: unknown escape '\\q'" },
        { "word instead of a property", "view frame 0,0,1,1\n", "T.ui:1: expected key=value, got 'frame'" },
        { "property line with no element", "  frame=0,0,1,1\n", "T.ui:1: property line outside an element" },
        { "unknown element", "view\n  lable frame=0,0,1,1\n", "T.ui:2: unknown element 'lable'" },
        { "unknown custom class", "view\n  custom:Nope\n", "T.ui:2: unknown class 'Nope'" },
        { "custom class that is no view", "view\n  custom:TestScreen\n",
          "T.ui:2: class 'TestScreen' is not a view" },
        { "unknown owner class", "# a comment\nowner Nope\nview\n", "T.ui:2: unknown class 'Nope'" },
        { "second owner", "owner TestScreen\nowner TestScreen\nview\n",
          "T.ui:2: a second owner (the first is on line 1)" },
        { "unknown property", "view\n  label txt=\"a\"\n", "T.ui:2: unknown property 'txt' for label" },
        { "property of another class", "view\n  imageView text=\"a\"\n",
          "T.ui:2: unknown property 'text' for imageView" },
        { "bad frame", "view frame=0,0,10\n",
          "T.ui:1: invalid value '0,0,10' for frame (expected x,y,width,height)" },
        { "bad colour on a continuation line", "view\n  label\n    background=#12345\n",
          "T.ui:3: invalid value '#12345' for background (expected #rrggbb, #rrggbbaa or a colour name)" },
        { "bad autoresizing", "view autoresizing=flexibleWidth|flexibleHight\n",
          "T.ui:1: invalid value 'flexibleWidth|flexibleHight' for autoresizing..." },
        { "unknown state", "view\n  button title.pressed=\"x\"\n",
          "T.ui:2: unknown state 'pressed' (expected normal, highlighted, selected, disabled)" },
        { "qualifier on a plain property", "view\n  label text.selected=\"x\"\n",
          "T.ui:2: 'text' takes no qualifier" },
        { "duplicate property", "view frame=0,0,1,1\n  frame=0,0,2,2\n", "T.ui:2: 'frame' is given twice" },
        { "unknown outlet", "owner TestScreen\nview\n  button outlet=playButon\n",
          "T.ui:3: unknown outlet 'playButon' for class TestScreen" },
        { "unknown action", "owner TestScreen\nview\n  button action=plya:\n",
          "T.ui:3: unknown action 'plya:' for class TestScreen" },
        { "outlet of another type", "owner TestScreen\nview\n  label outlet=playButton\n",
          "T.ui:3: outlet 'playButton' of class TestScreen holds a Button, not a label" },
        { "action on a label", "owner TestScreen\nview\n  label action=reset:\n",
          "T.ui:3: a label sends no actions (only controls and bar button items do)" },
        { "action sender of another type",
          "owner TestScreen\nview\n  navigationBar\n    navigationItem\n      barButtonItem action=play:\n",
          "T.ui:5: action 'play:' of class TestScreen takes a Button sender, not a barButtonItem" },
        { "outlet with no owner", "view\n  button outlet=x\n",
          "T.ui:2: outlet 'x' has nothing to connect to..." },
        { "two roots", "view\nview\n", "T.ui:2: a second root element (a nib has one root, on line 1)" },
        { "no root", "# only a comment\n", "T.ui: no root element" },
        { "root that is no view", "barButtonItem\n",
          "T.ui:1: the root must be a view or a cell, not a barButtonItem" },
        { "navigation item outside a bar", "view\n  navigationItem\n",
          "T.ui:2: a navigationItem goes inside a navigationBar" },
        { "bar button item outside an item", "view\n  navigationBar\n    barButtonItem\n",
          "T.ui:3: a barButtonItem goes inside a navigationItem" },
        { "two custom views in a bar button item",
          "view\n  navigationBar\n    navigationItem\n      barButtonItem\n        view\n        view\n",
          "T.ui:6: a barButtonItem holds one view (its custom view), not more" },
        { "scene in a nib", "scene id=A class=PickerScreen\n  view\n",
          "T.ui:1: a nib holds no scenes (a file of scenes is a storyboard)" },
    };
    for (const auto& c : cases) {
        auto nib = Nib::fromText(c.text, "T.ui", nib_test::fixtures());
        // A failed parse converts to false and carries its error in `error`.
        EXPECT_FALSE(nib) << c.what;
        expectError(nib.error, c);
    }
}

TEST(InterfaceFileErrors, StoryboardScenes) {
    nib_test::registerClasses();
    const Case cases[] = {
        { "owner in a storyboard", "owner TestScreen\nscene id=A class=PickerScreen\n  view\n",
          "S.ui:1: a storyboard has no owner: each scene names its view controller's class" },
        { "element at the top level", "view\n",
          "S.ui:1: a storyboard holds scenes ('scene id=... class=...'), not a view" },
        { "scene without a class", "scene id=A\n  view\n", "S.ui:1: a scene needs id=... and class=..." },
        { "unknown scene property", "scene id=A class=PickerScreen title=x\n  view\n",
          "S.ui:1: unknown property 'title' for scene" },
        { "scene class that is no view controller", "scene id=A class=AwakeView\n  view\n",
          "S.ui:1: class 'AwakeView' is not a view controller" },
        { "duplicate identifier",
          "scene id=A class=PickerScreen\n  view\nscene id=A class=PickerScreen\n  view\n",
          "S.ui:3: a second scene 'A' (the first is on line 1)" },
        { "scene without a view", "scene id=A class=PickerScreen\n", "S.ui:1: a scene holds one root view" },
        { "error inside a scene", "scene id=A class=PickerScreen\n  view\n    button action=cancl:\n",
          "S.ui:3: unknown action 'cancl:' for class PickerScreen" },
    };
    for (const auto& c : cases) {
        auto storyboard = Storyboard::fromText(c.text, "S.ui", nib_test::fixtures());
        EXPECT_FALSE(storyboard) << c.what;
        expectError(storyboard.error, c);
    }
}

TEST(InterfaceFileErrors, MissingFilesAndUnknownScenes) {
    nib_test::registerClasses();
    auto nib = Nib::load("Missing", nib_test::fixtures());
    ASSERT_FALSE(nib);
    EXPECT_EQ(nib.error->file, "Missing.ui");
    EXPECT_EQ(nib.error->line, 0);
    EXPECT_TRUE(nib.error->description().starts_with("Missing.ui: no such interface file in "));

    auto storyboard = Storyboard::load("Pages", nib_test::fixtures());
    // Pages must load; if it does not, the description is printed before the test stops.
    ASSERT_TRUE(storyboard) << storyboard.error->description();
    auto missing = storyboard.value->instantiateViewController("Nope");
    ASSERT_FALSE(missing);
    // An unknown scene identifier is an error of the storyboard as a whole, so the description
    // names the file with no line.
    EXPECT_EQ(missing.error->description(), "Pages.ui: no scene with the identifier 'Nope'");
}
