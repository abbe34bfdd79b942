// The settings tests run with a GUI application on the offscreen platform
// (dialog geometry needs widgets) and without the system keyring, so secrets
// take the user-only file path; the keyring test turns it on for itself.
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
