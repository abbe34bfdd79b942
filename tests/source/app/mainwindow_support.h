#pragma once
// The one main window of an in-process test: the application object and a
// headless, initialised, shown window, made on the first call.

#include <gtest/gtest.h>

#include <QCoreApplication>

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

} // namespace mainwindowtest
