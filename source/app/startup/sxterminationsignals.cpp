#include "sxterminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "SXDoc.h"
#include "SXDocMgr.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int gWriteEnd = -1;
bool gQuitBySignal = false;
SXTerminationSignals::UnsavedDocuments gUnsaved;

// Async-signal-safe: a lock-free flag that cancels the running progress
// (its worker sees it at its next step, whatever the GUI thread is doing),
// and one write of one byte; errno left as it was.
extern "C" void onTerminationSignal(int signo) {
    const int saved = errno;
    TessolProgressMgr::noteQuitRequested();
    const unsigned char byte = static_cast<unsigned char>(signo);
    if (gWriteEnd >= 0) (void)!::write(gWriteEnd, &byte, 1);
    errno = saved;
}

QStringList unsavedFromDocumentManager() {
    QStringList names;
    SXDocMgr* docs = SXDocMgr::instance();
    for (int32_t i = 0; i < docs->docCount(); ++i) {
        SXDoc* doc = docs->docAtIndex(i);
        if (!doc || !doc->isModified()) continue;
        const QString path = doc->path().toString();
        names << (path.isEmpty() ? doc->name() : path);
    }
    return names;
}

} // namespace

void SXTerminationSignals::setUnsavedDocuments(UnsavedDocuments provider) {
    gUnsaved = std::move(provider);
}

bool SXTerminationSignals::quitBySignal() {
    return gQuitBySignal;
}

QString SXTerminationSignals::signalName(int signo) {
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signo);
    }
}

VXResult SXTerminationSignals::install() {
    static bool installed = false;
    if (installed) return kVXNoErr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return VX_LOG_EVENT(kVXErrNullObject);
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return VX_LOG_EVENT(kVXErrUnknown);
    gWriteEnd = ends[1];
    new SXTerminationSignals(ends[0], app); // owned by the application
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kSignals)
        if (::sigaction(signo, &action, nullptr) != 0) return VX_LOG_EVENT(kVXErrUnknown);
    installed = true;
    return kVXNoErr;
}

SXTerminationSignals::SXTerminationSignals(int readEnd, QObject* parent)
    : QObject(parent), mReadEnd(readEnd) {
    mNotifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &SXTerminationSignals::onReadable);
}

void SXTerminationSignals::onReadable() {
    unsigned char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(mReadEnd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            const QByteArray name = signalName(bytes[i]).toUtf8();
            if (mQuitting) {
                VXLogWithParams(kVXLogInfo, nullptr, 0, "Received %s while already quitting.",
                                name.constData());
                continue;
            }
            mQuitting = true;
            gQuitBySignal = true;
            VXLogWithParams(kVXLogInfo, nullptr, 0, "Received %s: quitting in order.", name.constData());
            // The user was not asked: nothing is written over a photo.
            const QStringList unsaved = gUnsaved ? gUnsaved() : unsavedFromDocumentManager();
            for (const QString& doc : unsaved)
                VXLogWithParams(kVXLogInfo, nullptr, 0, "Quitting on %s: left unsaved: %s", name.constData(),
                                doc.toUtf8().constData());
            // Work under a modal progress that could be cancelled was
            // cancelled by the signal itself (see onTerminationSignal).
            if (TessolProgressMgr::sharedInstance()->progressRunning() &&
                TessolProgressMgr::sharedInstance()->cancelled())
                VXLogWithParams(kVXLogInfo, nullptr, 0, "Quitting on %s: the running job was cancelled.",
                                name.constData());
            quitWhenIdle();
        }
    }
}

void SXTerminationSignals::quitWhenIdle() {
    // A load, save or shutdown under the modal progress finishes first: a
    // quit now would end its event loop while its worker still runs.
    if (TessolProgressMgr::sharedInstance()->progressRunning()) {
        QTimer::singleShot(50, this, &SXTerminationSignals::quitWhenIdle);
        return;
    }
    QCoreApplication::quit();
}

#include "moc_sxterminationsignals.cpp"
