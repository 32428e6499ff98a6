// The window's start on a thread of its own, with SDL's window-less video driver of the test
// environment: what the main thread gets from it, what a failed or abandoned start leaves, and the
// main thread's locale while the start may change the process's.
#include <gtest/gtest.h>

#include <SDL.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/SdlSubsystems.h"
#include "platform/host/WindowStart.h"
#include "tests/support/SavedVariable.h"

using platform::SdlSubsystems;
using platform::WindowStart;

TEST(WindowStart, HandsTheMainThreadAWindowToDrawInAndPumpEventsFor) {
    auto start = WindowStart::begin("A title", { 390, 844 });
    std::string error;
    SDL_Window* window = start->finish(error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_STREQ(SDL_GetWindowTitle(window), "A title");
    // The screen point for point, shrunk to fit the desktop with its aspect kept.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_Rect usable {};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    EXPECT_LE(width, usable.w);
    EXPECT_LE(height, usable.h);
    EXPECT_NEAR(static_cast<double>(width) / height, 390.0 / 844.0, 0.01);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, width);
    // The main thread's pump delivers what is posted to the queue.
    SDL_Event posted {};
    posted.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&posted), 1);
    bool delivered = false;
    SDL_Event event {};
    while (SDL_PollEvent(&event) != 0) {
        delivered = delivered || event.type == SDL_USEREVENT;
    }
    EXPECT_TRUE(delivered);
    SDL_DestroyWindow(window);
    SdlSubsystems::stop(SDL_INIT_VIDEO);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0U);
}

TEST(WindowStart, AFailedStartSaysWhyAndLeavesNothingStarted) {
    lumaro::testing::SavedVariable driver("SDL_VIDEODRIVER");
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    auto start = WindowStart::begin("A title", { 390, 844 });
    std::string error;
    EXPECT_EQ(start->finish(error), nullptr);
    EXPECT_EQ(error.rfind("no display: the video system could not start (", 0), 0U) << error;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0U);
    EXPECT_EQ(start->finish(error), nullptr) << "the window is handed over once";
}

TEST(WindowStart, AStartNeverFinishedClosesWhatItOpened) {
    WindowStart::begin("A title", { 390, 844 }).reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0U);
    EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
}

// The library sets the process's locale for a moment while it opens the input method; the main
// thread's numbers and text keep the locale it had until the window is handed over.
TEST(WindowStart, TheMainThreadKeepsItsLocaleWhileTheStartRuns) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    auto start = WindowStart::begin("A title", { 390, 844 });
    bool changed = false;
    std::thread([&changed] { changed = std::setlocale(LC_ALL, "C.UTF-8") != nullptr; }).join();
    if (!changed) {
        start.reset();
        GTEST_SKIP() << "this machine has no C.UTF-8 locale";
    }
    EXPECT_EQ(MB_CUR_MAX, 1U) << "the main thread still reads and writes single bytes";
    std::string error;
    SDL_Window* window = start->finish(error);
    EXPECT_GT(MB_CUR_MAX, 1U) << "then the process's locale again";
    std::setlocale(LC_ALL, "C");
    ASSERT_NE(window, nullptr) << error;
    SDL_DestroyWindow(window);
    SdlSubsystems::stop(SDL_INIT_VIDEO);
}
