#pragma once
// The "test" route of the local server: runs an ECMAScript test file with Qt
// Script on the GUI thread and answers with the outcome, the time taken and
// the memory used.
//
// Access: a request runs a script only when its "auth" parameter equals the
// access token, which comes from the environment variable
// SCALORA_TEST_TOKEN of the process (read once at start-up and removed from
// the environment so that programs started later do not inherit it), never
// from the settings file. Without a token every request is refused.
//
// While the launch has not finished and a start-up step holds the modal
// progress, an authorised request runs nothing and its "Message" is
// kVXLinkTestStarting: the sender tries again a moment later.

#include <QObject>
#include <QString>

#include "vx/core/VXResult.h"
#include "vx/ipc/VXHttpMessage.h"

class SXFunctionalTestProvider : public QObject {
    Q_OBJECT
public:
    static SXFunctionalTestProvider* instance();
    static constexpr const char* kTokenVariable = "SCALORA_TEST_TOKEN";

    // 0, or 1029 when the request or the response is missing. Failures of
    // the script itself are reported in the response only.
    VXResult handleRequest(VXHttpMessageRef request, VXHttpMessageRef response);

    void setTestMessage(const QString& text) { mTestMessage = text; }
    QString testMessage() const { return mTestMessage; }
    bool accessConfigured() const { return !mAccessToken.isEmpty(); }

private:
    SXFunctionalTestProvider();
    void runScript(const QString& path, QString* message, int* success, QString* testCase,
                   qint64* memoryDeltaKiB);

    QString mTestMessage;
    QString mAccessToken;
};
