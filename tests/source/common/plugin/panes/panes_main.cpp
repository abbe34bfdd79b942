// The pane tests run with a widget application on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("ScaloraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("panes_tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
