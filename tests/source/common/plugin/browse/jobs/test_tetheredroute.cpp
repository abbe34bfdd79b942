// The tethered pane's "camera" route as another program on the machine
// sees it: the refusals (content type, JSON, actions, destination, naming,
// members of the wrong type, deep or huge bodies),
// the answers of a pane that is switched off, the log lines, and the file
// name pattern a "naming" array builds, whose text never brings a path
// separator, "..", a control character or a token into a file name. Also
// the Fire button's own key.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "brtetheredshootingpane.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

std::mutex gLogLock;
std::vector<std::string> gLog;
void logSink(std::string_view entry, void*) {
    std::lock_guard<std::mutex> guard(gLogLock);
    gLog.emplace_back(entry);
}
bool logged(const std::string& text) {
    std::lock_guard<std::mutex> guard(gLogLock);
    for (const std::string& line : gLog)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class TetheredRoute : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> guard(gLogLock);
            gLog.clear();
        }
        VXLogSetSink(logSink, nullptr);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            boxes << r.title + QStringLiteral(": ") + r.informativeText;
            return int(QMessageBox::Ok);
        });
        pane = std::make_unique<BRTetheredShootingPane>();
    }
    void TearDown() override {
        pane.reset();
        TessolDialogSeam::setResponder({});
        VXLogSetSink(nullptr, nullptr);
    }
    QJsonObject ask(const QByteArray& body, const QString& type = QStringLiteral("application/json")) {
        return pane->answerCameraRequest(type, body);
    }
    std::unique_ptr<BRTetheredShootingPane> pane;
    QStringList boxes;
};

TEST_F(TetheredRoute, RefusalsAnswerWithTheirMessageAndLeaveThePaneOff) {
    const struct {
        const char* type;
        const char* body;
        const char* message;
        const char* logLine; // "" when nothing is logged
    } cases[] = {
        {"application/json; charset=utf-8", R"({"action":"status"})", "Content type not understood",
         "did not have Content-type set to application/json"},
        {"text/plain", R"({"action":"status"})", "Content type not understood", "did not have Content-type"},
        {"", R"({"action":"status"})", "Content type not understood", "did not have Content-type"},
        {"application/json", "", "Unknown error", ""},
        {"application/json", "{\"action\": ", "Json request could not be parsed", "could not be parsed"},
        {"application/json", "[1,2,3]", "Unknown action", "unknown action: \"\""},
        {"application/json", R"({"action":"Status"})", "Unknown action", "unknown action: \"Status\""},
        {"application/json", R"({"action":5})", "Unknown action", "unknown action: \"\""},
        {"application/json", R"({"action":"start","config":{"destination":"/no/such/folder"}})",
         "Destination does not exist", ""},
        {"application/json", R"({"action":"start","config":{"destination":""}})",
         "Destination does not exist", ""},
        {"application/json", R"({"action":"start","config":{"naming":[{"type":"Date","value":"x"}]}})",
         "Unknown naming type", ""},
        // A bare JSON string is no document to act on.
        {"application/json", "\"start\"", "Json request could not be parsed", "could not be parsed"},
        // Members of the wrong type: a destination that is no text names no
        // folder; a naming element that is no object has no type.
        {"application/json", R"({"action":"start","config":{"destination":17}})",
         "Destination does not exist", ""},
        {"application/json", R"({"action":"start","config":{"naming":[5]}})", "Unknown naming type", ""},
        // An action on several lines is logged on one.
        {"application/json", R"({"action":"fire\nstatus"})", "Unknown action",
         "unknown action: \"fire?status\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.body);
        {
            std::lock_guard<std::mutex> guard(gLogLock);
            gLog.clear();
        }
        const QJsonObject reply = ask(QByteArray(c.body), QString::fromLatin1(c.type));
        EXPECT_EQ(reply.value("success"), QJsonValue(false));
        EXPECT_EQ(reply.value("message").toString(), QString::fromLatin1(c.message));
        if (*c.logLine) EXPECT_TRUE(logged(c.logLine));
        // A refused start leaves the pane as it was: off, no settings.
        EXPECT_FALSE(pane->isOnOffChecked());
        EXPECT_EQ(pane->importParams(), nullptr);
    }
}

// Bodies no peer of ours sends: JSON nested deeper than the parser goes, and
// a huge unknown action, answered as refusals; the action's log line keeps
// only its start.
TEST_F(TetheredRoute, DeepOrHugeBodiesAreRefusedAndLoggedShort) {
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    EXPECT_EQ(ask(deep).value("message").toString(), "Json request could not be parsed");
    const QByteArray huge = "{\"action\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"}";
    EXPECT_EQ(ask(huge).value("message").toString(), "Unknown action");
    std::lock_guard<std::mutex> guard(gLogLock);
    ASSERT_FALSE(gLog.empty());
    const std::string& line = gLog.back();
    EXPECT_NE(line.find("... (4194304 characters)"), std::string::npos) << line.substr(0, 300);
    EXPECT_LT(line.size(), size_t(1000));
    EXPECT_FALSE(pane->isOnOffChecked());
}

TEST_F(TetheredRoute, StatusStopAndFireAnswerOnAPaneThatIsOff) {
    QJsonObject reply = ask(R"({"action":"status"})");
    EXPECT_EQ(reply, (QJsonObject{{"enabled", false}, {"camera", ""}, {"success", true}}));
    reply = ask(R"({"action":"stop"})");
    EXPECT_EQ(reply, (QJsonObject{{"success", true}}));
    EXPECT_FALSE(pane->isOnOffChecked());
    // Fire without a camera still answers success; with no download folder
    // it says where it cannot write instead of shooting.
    reply = ask(R"({"action":"fire"})");
    EXPECT_EQ(reply, (QJsonObject{{"success", true}}));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.first().startsWith("Path Not Writeable: You do not have permission to write to"))
        << boxes.first().toStdString();
}

// The local server hands each request to the GUI thread and its connection
// thread waits there (a blocking queued call): a box that an action opens
// holds that reply until the user closes it, while another program's
// request is still answered meanwhile.
TEST_F(TetheredRoute, AReplyWaitsForTheBoxItsActionOpensAndOtherRequestsGoOn) {
    // As a connection thread of the server asks.
    auto fromConnection = [this](const QByteArray& body, QJsonObject* reply, std::atomic<bool>* done) {
        QThread* thread = QThread::create([this, body, reply, done] {
            QMetaObject::invokeMethod(
                pane.get(), [this, body, reply] { *reply = ask(body); }, Qt::BlockingQueuedConnection);
            done->store(true);
        });
        thread->start();
        return thread;
    };
    auto waitFor = [](QThread* thread) {
        QElapsedTimer clock;
        clock.start();
        while (!thread->isFinished() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thread->wait(1000);
        return thread->isFinished();
    };
    QJsonObject fireReply, statusReply;
    std::atomic<bool> fireDone{false}, statusDone{false};
    bool heldWhileOpen = false, statusWhileOpen = false;
    QThread* status = nullptr;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        boxes << r.title;
        if (status) return int(QMessageBox::Ok); // the box is asked once here
        // The user reads the box; another program asks for the status.
        status = fromConnection(R"({"action":"status"})", &statusReply, &statusDone);
        statusWhileOpen = waitFor(status) && statusDone.load();
        heldWhileOpen = !fireDone.load();
        return int(QMessageBox::Ok);
    });
    // Fire without a download folder opens "Path Not Writeable".
    QThread* fire = fromConnection(R"({"action":"fire"})", &fireReply, &fireDone);
    ASSERT_TRUE(waitFor(fire));
    EXPECT_TRUE(heldWhileOpen) << "the reply went before the box was closed";
    EXPECT_TRUE(statusWhileOpen) << "another request waited for the box";
    EXPECT_TRUE(fireDone.load());
    EXPECT_EQ(fireReply, (QJsonObject{{"success", true}}));
    EXPECT_EQ(statusReply, (QJsonObject{{"enabled", false}, {"camera", ""}, {"success", true}}));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.first(), "Path Not Writeable");
    delete fire;
    delete status;
}

TEST_F(TetheredRoute, ANextBeforeAFailingNamingElementStillSetsTheShotCounter) {
    const QJsonObject reply = ask(
        R"({"action":"start","config":{"naming":[{"type":"Serial","value":"nn","next":12},{"type":"Nope"}]}})");
    EXPECT_EQ(reply.value("message").toString(), "Unknown naming type");
    EXPECT_EQ(pane->shotCounter(), 12);
    EXPECT_FALSE(pane->isOnOffChecked());
}

using TetheredPane = TetheredRoute;

// Ctrl+S presses Fire while the pane shows in the active window and holds a
// camera (here it has no download folder, so the shot is refused with the
// box that says so); without a camera, or folded, the key does nothing.
TEST_F(TetheredPane, CtrlSPressesFireOnlyWhileACameraIsConnected) {
    pane->setExpanded(true);
    pane->show();
    QApplication::setActiveWindow(pane.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    QTest::keyClick(pane.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(150);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    pane->handleCameraConnected(QStringLiteral("cam-1"));
    ASSERT_TRUE(pane->isCameraConnected());
    QTest::keyClick(pane.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(150);
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.first().startsWith("Path Not Writeable")) << boxes.first().toStdString();
    pane->setExpanded(false);
    QTest::keyClick(pane.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(150);
    EXPECT_EQ(boxes.size(), 1) << "a folded pane's button is hidden";
}

TEST(TetheredNaming, PatternsFromNamingArrays) {
    const struct {
        const char* naming;
        const char* pattern;
        int32_t next; // -1: left as it was
    } cases[] = {
        {R"([{"type":"CurrentName"},{"type":"Text","value":" - "},{"type":"Serial","value":"abc","next":7}])",
         "{filename}-{seq_nnn}", 7},
        {R"([{"type":"Serial","value":"x"}])", "{seq_n}", -1},
        {R"([{"type":"Serial","value":"xx"}])", "{seq_nn}", -1},
        {R"([{"type":"Serial","value":"1234"}])", "{seq_nnnn}", -1},
        {R"([{"type":"Serial","value":""}])", "{seq_nnnnn}", -1},
        {R"([{"type":"Serial","value":"123456"}])", "{seq_nnnnn}", -1},
        {R"([{"type":"Serial","value":"n","next":-3}])", "{seq_n}", -1},
        {R"([{"type":"Serial","value":"n","next":2.5}])", "{seq_n}", -1},
        {R"([{"type":"Serial","value":"n","next":"9"}])", "{seq_n}", -1},
        {R"([{"type":"Serial","value":"n","next":0}])", "{seq_n}", 0},
        {R"([{"type":"Text","value":"Shoot"},{"type":"Text","value":"_"},{"type":"CurrentName"}])",
         "Shoot_{filename}", -1},
        {R"([{"type":"Text","value":"   "}])", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.naming);
        QString pattern, message;
        int32_t next = -1;
        ASSERT_TRUE(BRTetheredShootingPane::namingPattern(QJsonDocument::fromJson(c.naming).array(), &pattern,
                                                          &next, &message));
        EXPECT_EQ(pattern, QString::fromLatin1(c.pattern));
        EXPECT_EQ(next, c.next);
    }
}

TEST(TetheredNaming, TextNeverBringsSeparatorsDotsControlsOrTokensIntoNames) {
    const QString hostile[] = {
        QStringLiteral("../../etc/passwd"),
        QStringLiteral("a/b"),
        QStringLiteral("..\\.."),
        QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
        QStringLiteral("bell\x07tab\tend"),
        QStringLiteral("{filename}"),
        QStringLiteral(".."),
        QStringLiteral("...."),
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        QString pattern, message;
        int32_t next = -1;
        ASSERT_TRUE(BRTetheredShootingPane::namingPattern(
            QJsonArray{QJsonObject{{"type", "Text"}, {"value", text}}}, &pattern, &next, &message));
        EXPECT_FALSE(pattern.contains('/'));
        EXPECT_FALSE(pattern.contains(QLatin1String("..")));
        EXPECT_FALSE(pattern.contains('{'));
        for (QChar ch : pattern)
            EXPECT_GE(ch.unicode(), 0x20) << int(ch.unicode());
    }
}

} // namespace
