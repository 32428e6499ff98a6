#include <gtest/gtest.h>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontSetUp.h"
#include "platform/graphics/TextLayout.h"

using platform::Font;
using platform::TextLayout;

// Text laid out while the font set-up may still run measures as text laid out after it (the thread
// sanitizer's pass runs this too: the text waits for the set-up instead of running beside it).
TEST(FontSetUp, TextLaidOutMeanwhileMeasuresTheSame) {
    platform::font_set_up::startInBackground();
    platform::font_set_up::startInBackground();  // the second call starts nothing
    const auto measure = [] { return TextLayout("Lumaro 0123", Font::systemFont(17)).size(); };
    const auto meanwhile = measure();
    platform::font_set_up::waitUntilReady();
    EXPECT_GT(meanwhile.width, 0);
    EXPECT_EQ(measure(), meanwhile);
}
