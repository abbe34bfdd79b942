#pragma once
// Starts the real Scalora executable headless (the test's own HOME and XDG
// folders, the offscreen platform) and talks to it over its local server.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class AppHost {
public:
    static QString executable();
    // A copy of the executable under `folder` that any local user may run,
    // for an application started as the unprivileged user, who may not pass
    // through the folders of the build (a clone under /root); AppHosts made
    // while a copy is in use start it. Empty when it could not be made.
    static QString useCopyUnder(const QString& folder);
    static void useBuiltExecutable();
    // "Scalora", or the suite's product name for a program built with
    // SCALORA_APP_SUITE.
    static QString productName();
    static QString logPath();
    static QString logText();
    // The access token the harness hands the application for the test route.
    static QString testToken() { return QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"); }

    // workingFolder: the folder the program starts in (the test's own when empty).
    // The splash is shortened through the test route unless a FullSplash lives.
    explicit AppHost(const QStringList& arguments = {}, const QString& workingFolder = QString());
    ~AppHost(); // kills the process when it still runs

    QProcess& process() { return *mProcess; }
    bool waitForPong(int timeoutMs = 60000);
    // Sends one request over a fresh connection (with the published token)
    // and returns the content of the answer; error gets the link's result.
    static QMap<QString, QString> request(const QString& uri, const QString& command,
                                          const QMap<QString, QString>& params = {}, int* error = nullptr,
                                          const std::string& tokenOverride = std::string());
    // Sends a JSON body on a route (with the published token, or none for
    // tokenOverride "-") and returns the answer's raw body; error gets the
    // link's result (403 from a refusing server reads as 1002 or similar).
    static QByteArray requestJson(const QString& uri, const QByteArray& json, int* error = nullptr,
                                  const std::string& tokenOverride = std::string());
    // Runs a script through the test route.
    static QMap<QString, QString> runScript(const QString& name, const QString& source, const QString& auth);
    bool waitForExit(int timeoutMs, int* exitCode = nullptr);

private:
    std::unique_ptr<QProcess> mProcess;
};

// While one lives, the applications started show their splash for its full
// time (more than 2000 ms), for the tests of the start-up itself; otherwise
// the harness asks the test route for none, since every test would only
// wait through it.
class FullSplash {
public:
    FullSplash();
    ~FullSplash();
    FullSplash(const FullSplash&) = delete;
    FullSplash& operator=(const FullSplash&) = delete;
    static bool active();
};

// What tests ask of the running application through the test route.
namespace apptest {
// The text a script expression gives.
QString ask(const QString& expression);
// Asks until the expression gives `expected` or the time is up.
bool waitFor(const QString& expression, const QString& expected, int timeoutMs = 20000);
// Waits until the application's log holds the text or the time is up.
bool waitForLog(const QString& text, int timeoutMs = 20000);
// Asks the application to quit and waits for it to end.
void quit(AppHost& app);
} // namespace apptest
