// The print tests run with a GUI application on the offscreen platform:
// pages are painted on QPrinter, captions measured with real fonts.
#include <gtest/gtest.h>

#include <QApplication>

#include "sxsecretstore.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXSecretStore::setKeyringEnabled(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// ThreadSanitizer: Qt is not built with it, so the locks inside Qt's own
// thread pool (which QImage's smooth scaling uses) and glibc's time-zone
// lock are invisible to it, and the memory they hand between threads shows
// as races. Those libraries' allocations are left out; our own code is
// checked in full.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt5Core.so.5\n"
           "called_from_lib:libQt5Gui.so.5\n"
           "race:tzset_internal\n";
}
