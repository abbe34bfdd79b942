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
