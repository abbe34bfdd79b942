/*
 * Hands photo files on, either by copying them into a chosen folder or by opening them in the
 * desktop's programs, with a shared manager that finds these services by name. A caller looks a
 * service up with serviceNamed and calls share, which reports through finished once, before it
 * returns. Saving asks uniqueFileName for each target and passes the paths already written. Text
 * given to reportFailure is shown on the application's thread, whichever thread it comes from.
 */
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFShareManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

class SaveToFolderService : public KMFShareService {
public:
    // Doubles as the lookup key of serviceNamed, so it stays untranslated while the dialog titles
    // go through tr.
    QString name() const override { return QStringLiteral("Save to Folder"); }
    void share(const QStringList& files, QWidget* parent, std::function<void(bool)> finished) override {
        if (files.isEmpty()) {
            finished(false);
            return;
        }
        const QString folder =
            TessolDialogSeam::getExistingDirectory(parent, QObject::tr("Save to Folder"), QString());
        if (folder.isEmpty()) {
            finished(false);
            return;
        }
        QStringList written;
        QStringList failed;
        for (const QString& file : files) {
            const QString target =
                KMFShareManager::uniqueFileName(folder, QFileInfo(file).fileName(), written);
            // QFile::copy refuses an existing target rather than overwriting it, so a file that
            // appears there after the name was picked makes this one land in failed.
            if (QFile::copy(file, target)) {
                written << target;
            } else {
                failed << QFileInfo(file).fileName();
                VXLogWithParams(kVXLogError, nullptr, kVXErrFileWrite, "Save to Folder failed - %s",
                                target.toUtf8().constData());
            }
        }
        if (!failed.isEmpty())
            TessolMessageBox::warning(parent, QObject::tr("Save to Folder"),
                                      QObject::tr("These photos could not be saved in \"%1\":\n%2")
                                          .arg(QDir::toNativeSeparators(folder), failed.join('\n')));
        // One failed file makes the whole share false, though the copies already made stay in the
        // folder.
        finished(failed.isEmpty());
    }
};

class OpenService : public KMFShareService {
public:
    QString name() const override { return QStringLiteral("Open"); }
    // The program opens the files after the share has ended.
    bool keepsFiles() const override { return true; }
    void share(const QStringList& files, QWidget*, std::function<void(bool)> finished) override {
        // Starts false for an empty list, so sharing nothing counts as a failure.
        bool all = !files.isEmpty();
        for (const QString& file : files)
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
                all = false;
                VXLogWithParams(kVXLogError, nullptr, kVXErrFileOpen, "No program opens %s",
                                file.toUtf8().constData());
            }
        finished(all);
    }
};

} // namespace

KMFShareManager::KMFShareManager() {
    mServices << new SaveToFolderService() << new OpenService();
}

KMFShareManager* KMFShareManager::sharedInstance() {
    // Created at the first call and not deleted, so the service pointers it hands out stay valid.
    static KMFShareManager* shared = new KMFShareManager();
    return shared;
}

KMFShareService* KMFShareManager::serviceNamed(const QString& name) const {
    for (KMFShareService* s : mServices)
        if (s->name() == name) return s;
    return nullptr;
}

void KMFShareManager::reportFailure(const QString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Widgets may only be used on the application's thread. From another one the call is queued
    // there with a copy of the text, and returns before the box is shown.
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, text] { reportFailure(text); }, Qt::QueuedConnection);
        return;
    }
    TessolMessageBox::warning(TessolApplication::dialogParent(), QObject::tr("Share"), text);
}

QString KMFShareManager::uniqueFileName(const QString& folder, const QString& fileName,
                                        const QStringList& taken) {
    const QFileInfo info(fileName);
    // Only the last extension is split off: "a.tar.gz" gives the suffix "gz" and the base "a.tar",
    // and the number of dots is restored when they are joined below.
    const QString suffix = info.suffix();
    const QString base = VXQtPathUtils::uniqueBaseName(folder, info.completeBaseName(), {suffix}, taken);
    return QDir(folder).filePath(suffix.isEmpty() ? base : base + '.' + suffix);
}
