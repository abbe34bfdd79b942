// The map view's tests run Qt WebEngine on a virtual X server
// (tests/isolate-xvfb) with the page staged in the build tree's data
// folder, and without any network: the page's base map is embedded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QtWebEngine>

int main(int argc, char** argv) {
    // The staged "Varnel/Scalora/WebContent" folder is the installation's.
    qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
