// The document UI tests run with a GUI application on the offscreen
// platform; every dialog is answered through the dialog seam.
#include <gtest/gtest.h>

#include <QApplication>

#include "SXEmitter.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
