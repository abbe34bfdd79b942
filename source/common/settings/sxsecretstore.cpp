/*
 * Keeps named secrets in one of two places, the system keyring or a user-only file, and decides at
 * each call which one to use. The public calls ask keyringEnabled first, then run a QtKeychain job
 * through runJob, which turns the asynchronous job into a blocking call. When the keyring is off
 * or a job does not succeed, reading and writing go on to the file helpers. A secret may therefore
 * sit in either place, which is why a successful keyring write deletes the file and remove clears
 * both.
 */
#include "sxsecretstore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSharedPointer>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"

namespace {

std::optional<bool> gKeyringOverride;

// How long a keyring call may take before the file is used instead (a
// keyring that has to be unlocked or started answers slowly, a missing one
// quickly).
constexpr int kKeyringTimeoutMs = 10000;

// Shared between runJob and the finished handler. The error counts only once finished is set;
// after a timeout runJob puts OtherError there itself.
struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QByteArray data;
};

// Runs a keyring job to its end in a local event loop. The job deletes
// itself when it finishes, also after a timeout here.
QSharedPointer<JobOutcome> runJob(QKeychain::Job* job, bool wantData) {
    auto outcome = QSharedPointer<JobOutcome>::create();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, wantData, &loop](QKeychain::Job* j) {
        outcome->finished = true;
        outcome->error = j->error();
        if (wantData && j->error() == QKeychain::NoError)
            outcome->data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
        loop.quit();
    });
    job->setAutoDelete(true);
    // With the fallback off, QtKeychain reports an error instead of keeping the secret in plain
    // settings, and write can then turn to its own file.
    job->setInsecureFallback(false);
    QTimer::singleShot(kKeyringTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finishes inside start has already called quit, which does nothing to a loop not
    // yet running; entering exec then would wait for the timeout.
    if (!outcome->finished) loop.exec();
    if (!outcome->finished) {
        // The job may still finish later; it must not reach this loop then.
        QObject::disconnect(job, &QKeychain::Job::finished, &loop, nullptr);
        outcome->error = QKeychain::OtherError;
    }
    return outcome;
}

} // namespace

SXSecretStore::SXSecretStore(const QString& service, const QString& fallbackFolder, const QString& prefix)
    : mService(service), mFolder(fallbackFolder), mPrefix(prefix) {}

void SXSecretStore::setKeyringEnabled(bool enabled) {
    gKeyringOverride = enabled;
}

bool SXSecretStore::keyringEnabled() {
    if (gKeyringOverride) return *gKeyringOverride;
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") &&
           !qEnvironmentVariableIsSet("SCALORA_NO_KEYRING");
}

QString SXSecretStore::fallbackFilePath(const QString& name) const {
    return mFolder + QLatin1Char('/') + mPrefix + QLatin1Char('.') + name + QStringLiteral(".secret");
}

VXResult SXSecretStore::read(const QString& name, QByteArray* secret) const {
    if (!secret) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    secret->clear();
    if (keyringEnabled()) {
        auto* job = new QKeychain::ReadPasswordJob(mService);
        job->setKey(name);
        const auto outcome = runJob(job, true);
        if (outcome->error == QKeychain::NoError) {
            *secret = outcome->data;
            return kVXNoErr;
        }
        // A missing entry is normal and not logged: the secret may have gone to the file while the
        // keyring was refusing or switched off.
        if (outcome->error != QKeychain::EntryNotFound)
            VXLogWithParams(kVXLogError, "SXSettings", 0,
                            "The keyring could not be read (error %d); using the local file",
                            static_cast<int>(outcome->error));
    }
    return readFile(name, secret);
}

VXResult SXSecretStore::write(const QString& name, const QByteArray& secret) {
    if (secret.isEmpty()) return remove(name);
    if (keyringEnabled()) {
        auto* job = new QKeychain::WritePasswordJob(mService);
        job->setKey(name);
        job->setBinaryData(secret);
        const auto outcome = runJob(job, false);
        if (outcome->error == QKeychain::NoError) {
            // Otherwise an older copy would stay on disk and come back from read whenever the
            // keyring is unavailable.
            QFile::remove(fallbackFilePath(name));
            return kVXNoErr;
        }
        VXLogWithParams(kVXLogError, "SXSettings", 0,
                        "The keyring refused a secret (error %d); keeping it in a user-only file",
                        static_cast<int>(outcome->error));
    }
    return writeFile(name, secret);
}

VXResult SXSecretStore::remove(const QString& name) {
    if (keyringEnabled()) {
        auto* job = new QKeychain::DeletePasswordJob(mService);
        job->setKey(name);
        runJob(job, false);
    }
    const QString path = fallbackFilePath(name);
    if (QFile::exists(path) && !QFile::remove(path)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    return kVXNoErr;
}

VXResult SXSecretStore::readFile(const QString& name, QByteArray* secret) const {
    const QByteArray path = QFile::encodeName(fallbackFilePath(name));
    // O_NOFOLLOW makes open fail when the last path part is a symbolic link. A missing file is no
    // error: read has already cleared the secret, so the caller gets an empty one.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kVXNoErr : VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    struct stat st {};
    // Checked on the open descriptor, not the path, so the file examined is the file read. It must
    // be a regular file of this user with at most 1048576 bytes, which also bounds the allocation
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        st.st_size > 1024 * 1024) {
        ::close(fd);
        VXLogWithParams(kVXLogError, "SXSettings", kVXErrFileOpen,
                        "Ignored a secret file that is not the user's own");
        return kVXErrFileOpen;
    }
    // Octal 077 picks the group and other bits: mode 0644 gives 044 and is reset to 0600, while
    // 0600 gives 0 and is left.
    if ((st.st_mode & 077) != 0) {
        // Someone widened its permissions: close it again for others.
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        VXLogWithParams(kVXLogError, "SXSettings", 0,
                        "A secret file was readable by others; made it user-only");
    }
    QByteArray bytes(static_cast<int>(st.st_size), '\0');
    ssize_t got = 0;
    while (got < st.st_size) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(st.st_size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (got != st.st_size) return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    *secret = bytes;
    return kVXNoErr;
}

// A new file made user-only from the start, filled, flushed and renamed over
// the old one, so the secret is never readable by others, not even briefly.
VXResult SXSecretStore::writeFile(const QString& name, const QByteArray& secret) {
    if (!QDir().mkpath(mFolder)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    const QByteArray target = QFile::encodeName(fallbackFilePath(name));
    std::string made;
    // The temporary lies in the target's own folder because rename replaces a file atomically only
    // within one file system.
    const int fd = VXFileMgr::createTempFile(VXFileMgr::folderOf(target.toStdString()), std::string(), &made);
    if (fd < 0) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    VXFileMgr::releaseTemp(made); // renamed into place or removed below
    const QByteArray temp = QByteArray::fromStdString(made);
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const char* p = secret.constData();
    size_t left = static_cast<size_t>(secret.size());
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The calls stand before ok so that fsync and close also run after a failed write. Flushing
    // before the rename keeps a crash from leaving the final name on unwritten data.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    }
    return kVXNoErr;
}
