// The CUPS tests start a private scheduler (tests/source/common/print/
// private-cupsd) before anything asks the print system, point the client
// library at its socket, and stop it when they end. Without one the tests
// skip with the reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

#include "cups_fixture.h"
#include "sxsecretstore.h"

namespace printtest {
QString gCupsRoot;
QString gCupsSkipReason;
} // namespace printtest

namespace {
void stopCups() {
    if (printtest::gCupsRoot.isEmpty()) return;
    QProcess::execute(QStringLiteral(SCALORA_PRIVATE_CUPSD), {QStringLiteral("stop"), printtest::gCupsRoot});
    printtest::gCupsRoot.clear();
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    bool listing = false; // test discovery lists the tests and runs none
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    if (!listing) {
        QCoreApplication probe(argc, argv);
        QProcess start;
        start.start(
            QStringLiteral(SCALORA_PRIVATE_CUPSD),
            {QStringLiteral("start"), root.path(), QString::number(QCoreApplication::applicationPid())});
        if (!start.waitForFinished(30000) || start.exitStatus() != QProcess::NormalExit ||
            start.exitCode() != 0) {
            printtest::gCupsSkipReason = QString::fromUtf8(start.readAllStandardError()).trimmed();
            if (printtest::gCupsSkipReason.isEmpty())
                printtest::gCupsSkipReason = QStringLiteral("the private cupsd did not start");
            QProcess::execute(QStringLiteral(SCALORA_PRIVATE_CUPSD), {QStringLiteral("stop"), root.path()});
        } else {
            printtest::gCupsRoot = root.path();
            qputenv("CUPS_SERVER", QString::fromUtf8(start.readAllStandardOutput()).trimmed().toUtf8());
        }
    }
    std::atexit(stopCups);
    int result = 0;
    {
        QApplication app(argc, argv);
        SXSecretStore::setKeyringEnabled(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    stopCups();
    return result;
}
