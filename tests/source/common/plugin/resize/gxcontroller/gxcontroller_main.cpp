// The resize controller tests run with a widget application: the message
// boxes and dialogs are real widgets, answered through the dialog seam.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("ScaloraTests"));
    QCoreApplication::setApplicationName(QStringLiteral("resize_controller_tests"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
