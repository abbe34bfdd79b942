/*
 * Starts the application as a child process and drives it from the tests over its local HTTP link.
 * The constructor prepares the environment and launches the executable, and waitForPong then polls
 * until the link answers. Both kinds of request go through exchangeWithApp, which looks up the
 * published port for every exchange; runScript builds on request, and the apptest helpers build on
 * runScript and the log. The chosen executable and the splash count are shared by the whole
 * process and are read when a host is constructed, so set them before that.
 */
#include "apphost.h"

#include <algorithm>
#include <cstdio>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"

namespace {
// Empty means that no copy is in use and the built executable runs.
QString& executableCopy() {
    static QString copy;
    return copy;
}
} // namespace

QString AppHost::executable() {
    return executableCopy().isEmpty() ? QStringLiteral(SCALORA_APP_PATH) : executableCopy();
}

// Returns the path of the copy, or a null string on failure, in which case the earlier choice of
// executable stays in force. A folder /t/a and a built file /b/app give /t/a/app.
QString AppHost::useCopyUnder(const QString& folder) {
    const QString built = QStringLiteral(SCALORA_APP_PATH);
    const QString copy = folder + QLatin1Char('/') + QFileInfo(built).fileName();
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(copy);
    if (!QFile::copy(built, copy) ||
        !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther))
        return QString();
    executableCopy() = copy;
    return copy;
}

// Only forgets the path; the copied file stays on disk.
void AppHost::useBuiltExecutable() {
    executableCopy().clear();
}

// The product the executable is: its name names the log and the runtime
// folder where it publishes its port.
#ifdef SCALORA_APP_SUITE
#define SCALORA_APP_PRODUCT kVXProductPhotavia
#elif defined(SCALORA_APP_LIGHT_PRODUCT)
#define SCALORA_APP_PRODUCT SCALORA_APP_LIGHT_PRODUCT
#else
#define SCALORA_APP_PRODUCT kVXProductGrowix
#endif

QString AppHost::productName() {
    return QString::fromStdString(VXCFStringToStd(SCALORA_APP_PRODUCT));
}

// For a product named P this is P/P.log under XDG_STATE_HOME. The child inherits that variable
// from the test, so both sides see the same value.
QString AppHost::logPath() {
    return qEnvironmentVariable("XDG_STATE_HOME") + "/" + productName() + "/" + productName() + ".log";
}

// A log that cannot be opened reads as empty, so waitForLog simply keeps polling until the file
// appears.
QString AppHost::logText() {
    QFile f(logPath());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    // The tests' own polling scripts log a line each; a failure's message
    // shows what the application did instead.
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // So does a watcher of the test's temporary folder, telling of those
    // scripts' files every time one is written.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) {
                                   // Lines holding one of these texts are dropped for every
                                   // caller, so waitForLog can never find them. The file names
                                   // must match those used by ask() and quit().
                                   return l.contains(QLatin1String("Running ECMA Script")) ||
                                          l.contains(QLatin1String("/ask.js)")) ||
                                          l.contains(QLatin1String("/quit.js)"));
                               }),
                lines.end());
    return lines.join('\n');
}

namespace {
// A count rather than a flag, so overlapping FullSplash objects work: the full splash is off again
// only when the last one is gone.
int fullSplashes = 0;
} // namespace

FullSplash::FullSplash() {
    ++fullSplashes;
}

FullSplash::~FullSplash() {
    --fullSplashes;
}

bool FullSplash::active() {
    return fullSplashes > 0;
}

// The outcome of the start is not reported here; a process that failed to start shows up in
// waitForPong, which then returns false.
AppHost::AppHost(const QStringList& arguments, const QString& workingFolder)
    : mProcess(std::make_unique<QProcess>()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == QLatin1String("xcb")) {
        // A screenshot run on a virtual X server.
        env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // No display, so no OpenGL: the documented headless switch.
        env.insert("SCALORA_HEADLESS", "1");
    }
    env.insert("SCALORA_TEST_TOKEN", testToken());
    // Removed rather than left alone, because the test's own environment, copied above, may
    // already hold a value.
    if (FullSplash::active())
        env.remove("SCALORA_TEST_SPLASH_MS");
    else
        env.insert("SCALORA_TEST_SPLASH_MS", "0");
    mProcess->setProcessEnvironment(env);
    mProcess->setProgram(executable());
    mProcess->setArguments(arguments);
    if (!workingFolder.isEmpty()) mProcess->setWorkingDirectory(workingFolder);
    mProcess->start();
    mProcess->waitForStarted(10000);
}

// Ends a process that a failed test left running. After a normal quit there is nothing to do.
AppHost::~AppHost() {
    if (mProcess->state() != QProcess::NotRunning) {
        mProcess->kill();
        mProcess->waitForFinished(5000);
    }
}

// The time is checked between tries only, so a slow last request can run past timeoutMs.
bool AppHost::waitForPong(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // A process that has ended will not answer any more, so the wait stops early.
        if (mProcess->state() == QProcess::NotRunning) return false;
        int err = -1;
        QMap<QString, QString> answer = request("layers", "ping", {}, &err);
        if (err == 0 && answer.value("Output:") == "Pong") return true;
        QThread::msleep(50);
    }
    return false;
}

namespace {

// One request over a fresh connection to the application (with the
// published token, another one, or none for "-") and its answer read.
int exchangeWithApp(VXHttpMessageRef req, VXHttpMessageRef resp, const std::string& tokenOverride) {
    uint16_t port = 0;
    // Looked up anew each time, so an application started again on another port is found. From
    // here on the first error is kept in err and skips the steps that depend on it.
    int err =
        VXProductGetIPCPort2(VXProductGetProduct(SCALORA_APP_PRODUCT, nullptr), kVXIPCChannelInstance, &port);
    VXSocketRef socket = VXSocketCreate();
    VXStreamRef stream = VXStreamCreateForSocket(socket);
    if (!err) err = VXSocketSetAddressHostName(socket, "127.0.0.1", port);
    // A script may run a whole modal road (a dialog answered through the
    // seam, a merge and its save) before it answers; on a machine running
    // many application tests at once that takes well over a minute.
    if (!err) err = VXSocketSetTimeouts(socket, 180, 60);
    if (!err) err = VXSocketOpen(socket);
    // Three cases: "-" clears the token, another text replaces it, and an empty override leaves it
    // as it is.
    if (!err && tokenOverride == "-")
        VXSocketSetAuthToken(socket, std::string()); // send none
    else if (!err && !tokenOverride.empty())
        VXStreamSetAuthToken(stream, tokenOverride);
    if (!err) err = VXHttpMessageWrite(req, stream);
    if (!err) err = VXHttpMessageRead(resp, stream);
    // Reached on success and on error alike; the stream goes before the socket it was made for.
    VXStreamRelease(stream);
    VXSocketRelease(socket);
    return err;
}

} // namespace

// An empty map can be an empty answer or a failed link; only error tells them apart.
QMap<QString, QString> AppHost::request(const QString& uri, const QString& command,
                                        const QMap<QString, QString>& params, int* error,
                                        const std::string& tokenOverride) {
    QMap<QString, QString> out;
    CFRef<CFStringRef> u(VXCFStringCreateFromStd(uri.toStdString()));
    CFRef<CFStringRef> c(VXCFStringCreateFromStd(command.toStdString()));
    VXHttpMessageRef req = VXHttpMessageCreateRequest(u, command.isEmpty() ? nullptr : c.get());
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    for (auto it = params.begin(); it != params.end(); ++it)
        VXHttpMessageAddParamString(req, it.key().toUtf8().constData(), it.value().toUtf8().constData());
    const int err = exchangeWithApp(req, resp, tokenOverride);
    if (!err) {
        CFDictionaryRef content = VXHttpMessageGetContent(resp);
        CFIndex n = CFDictionaryGetCount(content);
        // CFDictionaryGetKeysAndValues hands out borrowed pointers, so the texts are copied into
        // out before the response is released. The casts take every key and value to be a string.
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(content, keys.data(), values.data());
        for (CFIndex i = 0; i < n; ++i)
            out.insert(QString::fromStdString(
                           VXCFStringToStd(static_cast<CFStringRef>(keys[static_cast<size_t>(i)]))),
                       QString::fromStdString(
                           VXCFStringToStd(static_cast<CFStringRef>(values[static_cast<size_t>(i)]))));
    }
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    if (error) *error = err;
    return out;
}

QByteArray AppHost::requestJson(const QString& uri, const QByteArray& json, int* error,
                                const std::string& tokenOverride) {
    QByteArray out;
    CFRef<CFStringRef> u(VXCFStringCreateFromStd(uri.toStdString()));
    VXHttpMessageRef req = VXHttpMessageCreateRequest(u, nullptr);
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    CFRef<CFDataRef> body(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(json.constData()), CFIndex(json.size())));
    int err = VXHttpMessageSetContentJson(req, body.get());
    if (!err) err = exchangeWithApp(req, resp, tokenOverride);
    // The raw content belongs to the response, so its bytes are copied before the release below.
    if (!err)
        if (CFDataRef raw = VXHttpMessageGetRawContent(resp))
            out = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(raw)), int(CFDataGetLength(raw)));
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    if (error) *error = err;
    return out;
}

// The script file is overwritten when a name is used again, as each poll does with ask.js.
QMap<QString, QString> AppHost::runScript(const QString& name, const QString& source, const QString& auth) {
    QString path = qEnvironmentVariable("SCALORA_TEST_TMP") + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(source.toUtf8());
    // Closing flushes the text to disk before the application is told to read it.
    f.close();
    QMap<QString, QString> params{{"file", path}};
    // A null auth leaves the parameter out, while an empty but non-null one is still sent.
    if (!auth.isNull()) params.insert("auth", auth);
    // A start-up step holding the progress refuses scripts until the launch
    // has finished: the same script goes again.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int err = 0;
        QMap<QString, QString> answer = request("test", "run", params, &err);
        if (err) fprintf(stderr, "runScript %s: link error %d\n", qPrintable(name), err);
        // Only the "starting" refusal is tried again, for up to 120 seconds, after which it is
        // returned itself. A link error gives an empty answer and so returns at once.
        if (answer.value("Message") != QLatin1String(kVXLinkTestStarting) || waited.elapsed() > 120000)
            return answer;
        QThread::msleep(50);
    }
}

bool AppHost::waitForExit(int timeoutMs, int* exitCode) {
    // waitForFinished returns false for a process that has already ended, so the state is checked
    // first. The exit code is meaningful only when the result is true.
    bool done = mProcess->state() == QProcess::NotRunning || mProcess->waitForFinished(timeoutMs);
    if (exitCode) *exitCode = mProcess->exitCode();
    return done;
}

namespace apptest {

// The expression is pasted into the script as source: ask("1 + 1") runs String(1 + 1) and returns
// "2".
QString ask(const QString& expression) {
    return AppHost::runScript("ask.js", "testlog(String(" + expression + "));\nsuccess = true;\n",
                              AppHost::testToken())
        .value("Test Message");
}

// Compares text, so a boolean is awaited as "true" or "false".
bool waitFor(const QString& expression, const QString& expected, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (ask(expression) == expected) return true;
        QThread::msleep(100);
    }
    return false;
}

// Reads the whole log every round, so text written before the call counts as well.
bool waitForLog(const QString& text, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (AppHost::logText().contains(text)) return true;
        QThread::msleep(50);
    }
    return false;
}

// An application still running after 30 seconds is left to the destructor of its AppHost, which
// kills it.
void quit(AppHost& app) {
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}

} // namespace apptest
