#pragma once
// The one application object the browser test files share.

#include <QApplication>

inline void ensureApp() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "vx_widgets_browser_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}
