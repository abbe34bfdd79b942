// The preferences tests run with a GUI application on the offscreen
// platform; every message box and chooser is answered by the dialog seam.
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
