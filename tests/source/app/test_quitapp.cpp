// The real application, headless: a quit while an image editor's plug-in
// is linked with its document open is refused with the processing text,
// and the window goes on answering the local server afterwards.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include "CRunInfo.h"
#include "ProxyProtocol.h"
#include "ProxyTestClient.h"

namespace {

QString quitAsk(const QString& script) {
    return AppHost::runScript("quit.js", script + "\nsuccess = true;\n", AppHost::testToken())
        .value("Test Message");
}

bool waitForQuitValue(const QString& expression, const QString& expected, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (quitAsk("testlog(String(" + expression + "));") == expected) return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

TEST(ScaloraQuit, ALinkedEditorWithItsDocumentOpenRefusesTheQuitAndTheWindowStillAnswers) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong());
    ProxyTestClient::Options options;
    options.width = 64;
    options.height = 48;
    ProxyTestClient client(options);
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.waitUntilReady(80), 0);
    // A run that names no module: the document opens and the session stays.
    CRunInfo* run = new CRunInfo;
    run->mProductType = 3;
    run->mHostID = ProxyProtocol::kHostPhotoshop;
    EXPECT_EQ(client.runPlugin(run), 0);
    run->Release();
    ASSERT_TRUE(waitForQuitValue("SXMainWindow.files.documentCount()", "1"));

    const QString answer = quitAsk("var f = SXMainWindow.files;\n"
                                   "f.answerDialogs(['OK']);\n"
                                   "var closed = SXMainWindow.close();\n"
                                   "testlog(closed + '|' + f.takeShownDialogs().join(',') + '|' + "
                                   "f.documentCount());");
    EXPECT_EQ(answer, "false|Scalora|1");
    // Still answering: the closing flag was cleared by the refusal.
    EXPECT_EQ(quitAsk("testlog('still here');"), "still here");
    EXPECT_FALSE(client.finished());
    app.process().kill();
    app.waitForExit(10000);
}
