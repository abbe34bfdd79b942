#pragma once
// The one main window of an in-process test: the application object and a
// headless, initialised, shown window, made on the first call; and a way to
// run a test that needs a window of its own in a process of its own.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include "sxapplication.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"

namespace mainwindowtest {

// `processName` must outlive the process (the application keeps argv).
inline SXMainWindow* startHeadlessWindow(char* processName) {
    static int argc = 1;
    static char* argv[] = {processName, nullptr};
    SXHostConfig::sharedInstance()->load();
    new SXApplication(argc, argv);
    // No display here: the OpenGL check is switched off the documented way.
    qputenv("SCALORA_HEADLESS", "1");
    auto* win = new SXMainWindow(nullptr);
    EXPECT_EQ(win->init(), kVXNoErr);
    win->show();
    QCoreApplication::processEvents();
    return win;
}

// Runs `body` in a process of its own (this test program started again for
// the one test), for what happens once per process: the window launches and
// closes once, some notes are said once. The child prints its failures; any
// of them fails the test here.
template <typename F> void inAFreshProcess(F body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::fflush(nullptr);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace mainwindowtest
