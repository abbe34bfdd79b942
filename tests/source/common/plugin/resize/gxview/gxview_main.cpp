// The resize view tests run with a widget application (offscreen unless the
// platform is given, as for the screenshot under Xvfb).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("ScaloraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("gx_view_tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
