// Whether a server out there answers: a listening port on this machine is
// reachable, a closed one is not (and the change is signalled), and a URL
// without a host never is. The answer never blocks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUrl>

#include <memory>

#include "qt_pump.h"
#include "vx/framework/VXQtServer.h"

namespace {

QCoreApplication& reachabilityApp() {
    static int argc = 1;
    static char name[] = "vx_fw_network_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)instance;
    return *QCoreApplication::instance();
}

TEST(VXQtNetworkReachability, AListeningPortAnswersAndAClosedOneDoesNot) {
    reachabilityApp();
    VXQtNetwork* network = VXQtNetwork::sharedInstance();
    QSignalSpy changes(network, &VXQtNetwork::reachabilityChanged);
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost));
    const QUrl listening(QStringLiteral("http://127.0.0.1:%1/tiles/{z}").arg(open.serverPort()));
    // Unknown yet: taken as reachable while the first try runs.
    EXPECT_TRUE(network->isReachable(listening));
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return changes.count() >= 1; }, 5000));
    EXPECT_TRUE(changes.last().at(1).toBool());
    EXPECT_TRUE(network->isReachable(listening));

    // A port nobody listens on any more.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QUrl gone(QStringLiteral("https://127.0.0.1:%1/").arg(port));
    network->isReachable(gone);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return changes.count() >= 2; }, 5000));
    EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_FALSE(changes.last().at(1).toBool());
    EXPECT_FALSE(network->isReachable(gone));

    for (const char* text : {"", "tiles/{z}/{x}/{y}.png", "file:///tmp/x"})
        EXPECT_FALSE(network->isReachable(QUrl(QString::fromLatin1(text)))) << text;
}

// Asked once before something that needs the server: the first answer is
// waited for, and so is a fresh one once the last is too old, so a server
// that went away since is told as gone (the last answer was "reachable").
TEST(VXQtNetworkReachability, AnAnswerAskedForNowIsAFreshOne) {
    reachabilityApp();
    VXQtNetwork* network = VXQtNetwork::sharedInstance();
    auto server = std::make_unique<QTcpServer>();
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost));
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/api").arg(server->serverPort()));
    EXPECT_TRUE(network->isReachableNow(address));
    server.reset();
    EXPECT_TRUE(network->isReachableNow(address)) << "an answer this new is not asked again";
    QElapsedTimer aged;
    aged.start();
    scalora_test::pumpUntil([&] { return aged.elapsed() > VXQtNetwork::kProbeAgeMs + 200; },
                            int(VXQtNetwork::kProbeAgeMs) + 2000);
    EXPECT_FALSE(network->isReachableNow(address));

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl never(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    EXPECT_FALSE(network->isReachableNow(never)) << "the first try is waited for";
}

} // namespace
