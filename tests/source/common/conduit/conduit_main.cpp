// The conduit tests run with a GUI application on the offscreen platform:
// the module plug-in manager's buttons are widgets.
#include <gtest/gtest.h>

#include <QApplication>

#include "sxplugin.h"
#include "vx/framework/VXQtServer.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<SXPlugin*>("SXPlugin*");
    qRegisterMetaType<SXPluginDeactivateInfo>("SXPluginDeactivateInfo");
    qRegisterMetaType<VXQtServerMsg>("VXQtServerMsg");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
