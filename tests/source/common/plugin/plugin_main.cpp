// The plug-in manager's tests run with a GUI application on the offscreen
// platform: module buttons are widgets.
#include <gtest/gtest.h>

#include <QApplication>

#include "sxplugin.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Signal spies look argument types up by name.
    qRegisterMetaType<SXPlugin*>("SXPlugin*");
    qRegisterMetaType<SXPluginDeactivateInfo>("SXPluginDeactivateInfo");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
