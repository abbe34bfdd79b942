#include "sxdefaultpresets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <vector>

#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/archive/VXUnzip.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

std::function<bool()>& sandboxedAnswer() {
    static std::function<bool()> answer;
    return answer;
}

// The product's presets folder: its path runs through the maker's folder.
QString productSupportFolder() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->product()) return QString();
    return QString::fromStdString(VXProductGetSupportPath(config->product(), 1, 3));
}

} // namespace

SXDefaultPresets::SXDefaultPresets() = default;

bool SXDefaultPresets::sandboxed() {
    return sandboxedAnswer() ? sandboxedAnswer()() : VXProcessGetSandboxed();
}

void SXDefaultPresets::setSandboxedAnswer(std::function<bool()> answer) {
    sandboxedAnswer() = std::move(answer);
}

QString SXDefaultPresets::unpackTarget(const QString& supportFolder) {
    const QString marker = QLatin1Char('/') + QLatin1String(kMakerFolder);
    int at = supportFolder.indexOf(marker);
    // The maker's folder must be a whole path component.
    while (at >= 0) {
        const int end = at + marker.size();
        if (end == supportFolder.size() || supportFolder[end] == QLatin1Char('/')) break;
        at = supportFolder.indexOf(marker, at + 1);
    }
    if (at < 0) return QString();
    return at == 0 ? QStringLiteral("/") : supportFolder.left(at);
}

VXResult SXDefaultPresets::installIfChanged() {
    const QString folder = mArchiveFolder.isEmpty() ? QCoreApplication::applicationDirPath() : mArchiveFolder;
    const QFileInfo archive(QDir(folder).filePath(QLatin1String(kArchiveName)));
    if (!archive.exists()) return kVXNoErr;
    mArchivePath = archive.absoluteFilePath();
    const QString stamp = archive.lastModified().toString(Qt::TextDate);
    SXSettings* settings = SXSettings::sharedInstance();
    if (stamp == settings->defaultSettingsDate()) return kVXNoErr;

    mResult = kVXNoErr;
    TessolProgressMgr* progress = mShowProgress ? TessolProgressMgr::sharedInstance() : nullptr;
    if (progress) {
        progress->beginProgress(TessolApplication::dialogParent(), 0);
        progress->setTitle(tr("Install Presets"));
        progress->setCancelButtonVisible(false);
    }
    // No thread to be had: the work runs here and ends the progress, so
    // the progress loop below returns at once.
    VXQtThreads::startOrRunHere(this);
    if (progress) {
        progress->runProgressIndeterminate(tr("Installing Presets"));
        progress->endProgress();
    }
    wait();
    // Recorded only after a good unpack: a failed one is tried again at the
    // next start.
    if (mResult == kVXNoErr) {
        settings->setDefaultSettingsDate(stamp);
        settings->save();
    }
    return mResult;
}

void SXDefaultPresets::run() {
    const QString support = mSupportFolder.isEmpty() ? productSupportFolder() : mSupportFolder;
    const QString target = unpackTarget(support);
    if (target.isEmpty()) {
        // Without the maker's folder there is no place the archive's folders
        // belong: nothing is unpacked.
        mResult = VX_LOG_EVENT(kVXErrNotFound);
    } else {
        mResult = unpack(target);
        if (mResult == kVXNoErr) copySamples();
    }
    if (mShowProgress) TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult SXDefaultPresets::unpack(const QString& target) {
    VXUnzipOwner zip(VXUnzipCreate());
    if (VXResult err = VXUnzipOpen(zip.get(), QFile::encodeName(mArchivePath).toStdString()))
        return VX_LOG_EVENT(err);
    // Every name first: a refused entry refuses the archive before anything
    // is written.
    std::vector<std::string> names;
    for (VXResult at = VXUnzipSetFirstFileCurrent(zip.get()); at == kVXNoErr;
         at = VXUnzipSetNextFileCurrent(zip.get())) {
        const std::string name = VXUnzipGetCurrentFileNameCopy(zip.get());
        if (VXUnzipIsCurrentFileLink(zip.get()) || !VXUnzipIsSafeEntryName(name)) {
            VXLogWithParams(kVXLogError, "SXDefaultPresets", kVXErrUnreadable, "unpack() refused entry %s",
                            name.c_str());
            return kVXErrUnreadable;
        }
        names.push_back(name);
    }
    const QDir root(target);
    for (VXResult at = VXUnzipSetFirstFileCurrent(zip.get()); at == kVXNoErr;
         at = VXUnzipSetNextFileCurrent(zip.get())) {
        const QString name = QString::fromStdString(VXUnzipGetCurrentFileNameCopy(zip.get()));
        const QString path = root.filePath(name);
        if (VXUnzipIsCurrentFileFolder(zip.get())) {
            if (!QDir().mkpath(path)) return VX_LOG_EVENT(kVXErrFileWrite);
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) return VX_LOG_EVENT(kVXErrFileWrite);
        if (VXResult err = VXUnzipExtractCurrentFile(zip.get(), QFile::encodeName(path).toStdString()))
            return err; // logged by the archive layer
    }
    return kVXNoErr;
}

void SXDefaultPresets::copySamples() {
    QString samples = mSamplesFolder;
    if (samples.isEmpty()) {
        const QString support = mSupportFolder.isEmpty() ? productSupportFolder() : mSupportFolder;
        samples = unpackTarget(support) + QLatin1Char('/') + QLatin1String(kMakerFolder) +
                  QStringLiteral("/Tessol Samples");
    }
    const QString pictures = mPicturesFolder.isEmpty()
                                 ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                                 : mPicturesFolder;
    const QDir from(samples);
    if (!from.exists() || pictures.isEmpty()) return;
    // The folder itself is copied into Pictures, as "cp -r -n" would.
    const QDir to(QDir(pictures).filePath(from.dirName()));
    QDirIterator it(samples, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to.path());
    while (it.hasNext()) {
        const QString source = it.next();
        const QString dest = to.filePath(from.relativeFilePath(source));
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dest);
        } else if (!QFileInfo::exists(dest)) {
            QFile::copy(source, dest);
        }
    }
}

#include "moc_sxdefaultpresets.cpp"
