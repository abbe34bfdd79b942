/*
 * Moves sidecar metadata into image files as a batch. canEmbed() checks the folders and asks the
 * user, runWithProgress() starts the job and waits, and run() hands the paths one after another to
 * embedFile(). The outcome travels back in mResult, which is read only after the thread has ended.
 * A failure ends the batch, but files already embedded stay embedded.
 */
#include "SXEmbedFromSidecar.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

bool canWriteToLocation(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // The copy is made in the file's folder and renamed over the file.
    return folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable());
}

void showPermissionDenied(QWidget* parent, const QString& path) {
    TessolMessageBox::warning(parent, QObject::tr("Permission Denied"),
                              QObject::tr("You do not have permission to write to the folder \"%1\".")
                                  .arg(QFileInfo(path).absolutePath()),
                              QMessageBox::Ok);
}

} // namespace

SXEmbedFromSidecar::SXEmbedFromSidecar(const QStringList& paths, QObject* parent)
    : QThread(parent), mPaths(paths) {}

bool SXEmbedFromSidecar::canEmbed(bool ask, QWidget* parent) {
    // All paths are checked before the question is asked, and the first one that fails ends the
    // check, so the user sees one message at most.
    for (const QString& path : mPaths) {
        if (!canWriteToLocation(path)) {
            showPermissionDenied(parent, path);
            return false;
        }
    }
    return ask ? confirm(int(mPaths.size()), parent) : true;
}

bool SXEmbedFromSidecar::confirm(int count, QWidget* parent) {
    TessolMessageBox box(
        QMessageBox::Warning, tr("Embed Metadata"),
        tr("You are going to embed metadata for %1 %2. This operation is not undoable. It will "
           "only be performed on PSD, JPG, and TIFF files. All others will continue to use a "
           "sidecar file. Please click OK if you wish to continue.")
            .arg(count)
            .arg(count < 2 ? tr("photo") : tr("photos")),
        QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.exec();
    // Only a click on OK counts; Cancel or closing the box gives false. The text reads "1 photo"
    // for a count of 1 and "3 photos" for 3.
    return box.clickedButton() == ok;
}

VXResult SXEmbedFromSidecar::runWithProgress(QWidget* parent) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent ? parent : TessolApplication::dialogParent(), 0);
    progress->setCancelEnabled(false);
    progress->setTitle(tr("Embed Metadata"));
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(tr("Embed Metadata"));
    progress->endProgress();
    // run() writes mResult without a lock, so the thread must have finished before the value is
    // returned. When the job ran on this thread there is nothing to wait for.
    wait();
    return mResult;
}

void SXEmbedFromSidecar::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const int count = int(mPaths.size());
    progress->beginStage(0, QString(), count);
    VXResult code = kVXNoErr;
    for (int i = 0; i < count; ++i) {
        code = embedFile(mPaths.at(i));
        // A file that cannot take the metadata in place does not stop the others; any other
        // failure does, and the remaining files are left untouched. With three files and a read
        // error on the second, the third is never opened.
        if ((code != kVXNoErr && code != kVXErrNotSupported) || progress->cancelled()) break;
        progress->beginStage(i + 1, QString(), count);
    }
    progress->endProgress();
    mResult = code;
}

VXResult SXEmbedFromSidecar::embedFile(const QString& path) {
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string sidecar = VXMetaDataSidecarPathForImage(file);
    // No sidecar means nothing to do, which counts as success and lets the batch go on.
    if (!QFileInfo::exists(QFile::decodeName(sidecar.c_str()))) return kVXNoErr;
    switch (VXImageFormatGetTypeFromPath(file.c_str())) {
    case kVXImageFormatJPEG:
    case kVXImageFormatTIFF:
    case kVXImageFormatPSD:
    case kVXImageFormatPSB: {
        VXMetaDataOwner metaData;
        // Both steps return early on failure, before the removal below, so the sidecar survives
        // whenever its content did not reach the image.
        if (VXResult err = VXMetaDataReadXMPSidecarForImage(file, metaData.out())) return err;
        if (VXResult err = VXMetaDataWriteXMPIntoFile(file, metaData.get())) return err;
        break;
    }
    case kVXImageFormatDNG: {
        QFile in(QFile::decodeName(sidecar.c_str()));
        if (!in.open(QIODevice::ReadOnly)) return VX_LOG_EVENT(kVXErrFileOpen);
        const QByteArray bytes = in.readAll();
        // The DNG merge takes the sidecar's raw bytes, so they are not parsed into a metadata
        // object first.
        if (VXResult err = VXMetaDataMergeDng(file, std::vector<uint8_t>(bytes.begin(), bytes.end())))
            return err;
        break;
    }
    default:
        // Returns instead of breaking out of the switch: reaching the removal below would delete a
        // sidecar that was never embedded.
        return kVXNoErr;
    }
    // The file holds the metadata now: only then does the sidecar go.
    const int32_t removed = VXMetaDataRemoveXMPSidecarForImage(nullptr, file, 0);
    // ENOENT means the sidecar is already gone, which is the wanted end state. Any other errno is
    // reported as a write error although the image already holds the metadata.
    if (removed != 0 && removed != ENOENT) {
        VXLogWithParams(kVXLogError, "SXEmbedFromSidecar", kVXErrFileWrite,
                        "The sidecar of %s was embedded but could not be removed (errno %d).", file.c_str(),
                        removed);
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}

#include "moc_SXEmbedFromSidecar.cpp"
