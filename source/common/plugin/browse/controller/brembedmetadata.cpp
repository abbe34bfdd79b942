#include "brembedmetadata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "vx/framework/VXQtThreads.h"
#include "sxfileopservice.h"
#include "sxutils.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtErrorText.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kEmbedSource = "plugin/brembedmetadata";

// Every failure is logged once, where it is found, with this file's name.
VXResult embedLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kEmbedSource, line);
    return err;
}

QString trEmbed(const char* text) {
    return QCoreApplication::translate("BREmbedMetaData", text);
}

BREmbedMetaData::ErrorReporter& errorReporter() {
    static BREmbedMetaData::ErrorReporter reporter;
    return reporter;
}

QWidget* activeMainWindow() {
    if (QWidget* window = TessolMainWindow::activeWindow()) return window;
    return TessolApplication::dialogParent();
}

// The "Photo Error" box: the file-system text of the code, "Close" and
// "Show Log".
void showPhotoError(const QString& title, VXResult code) {
    if (errorReporter()) {
        errorReporter()(title, code);
        return;
    }
    TessolMessageBox box(QMessageBox::Warning, trEmbed("Photo Error"),
                         VXQtErrorText::getFileSystemErrorText(code), QMessageBox::NoButton,
                         activeMainWindow());
    box.setInformativeText(title);
    box.addButton(trEmbed("Close"), QMessageBox::AcceptRole);
    QPushButton* showLog = box.addButton(trEmbed("Show Log"), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == showLog) SXUtils::showLogFile();
}

std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A new metadata block holding the record's XMP packet.
VXResult makeBlock(const VXExploreMetadataProperties& record, VXMetaDataOwner* block) {
    if (VXResult err = VXMetaDataCreate(block->out())) return err;
    VXMetaDataSetRawXMP(block->get(), VXExploreMetadataCreateXMPPacket(record));
    return kVXNoErr;
}

// The photo's sidecar goes once the file holds what it held. A sidecar that
// is not there is no failure.
VXResult removeSidecar(const std::string& file) {
    const int32_t removed = VXMetaDataRemoveXMPSidecarForImage(nullptr, file, 0);
    if (removed == 0 || removed == ENOENT) return kVXNoErr;
    VXLogWithParams(kVXLogError, kEmbedSource, kVXErrFileWrite,
                    "The metadata of %s was embedded but its sidecar could not be removed (errno %d).",
                    file.c_str(), removed);
    return kVXErrFileWrite;
}

// Turns every full-size layer and the composite upright for an EXIF
// orientation, so that the document can be saved with orientation 1 and
// still show as before. 1025 for a document whose layers do not all cover
// it (their places would have to turn as well).
VXResult turnUpright(VXDocRef doc, int32_t orientation, int32_t* width, int32_t* height) {
    const VXRect bounds = VXDocGetBounds(doc);
    for (VXLayerRef layer : VXDocGetLayers(doc)) {
        const VXRect b = VXLayerGetBounds(layer);
        if (b.x != bounds.x || b.y != bounds.y || b.width != bounds.width || b.height != bounds.height ||
            VXLayerGetLayerMask(layer))
            return kVXErrNotSupported;
    }
    VXRect turned = bounds;
    for (VXLayerRef layer : VXDocGetLayers(doc)) {
        VXImageRef image = VXLayerGetImage(layer);
        if (!image) continue;
        VXImageOwner upright;
        if (VXResult err = VXImageFormatOrientImage(image, orientation, upright.out())) return err;
        turned = VXImageGetBounds(upright.get());
        if (VXResult err = VXLayerSetImage(layer, upright.get())) return err;
        if (VXResult err = VXLayerSetBounds(layer, turned)) return err;
    }
    if (VXImageRef composite = VXDocGetCompositeImage(doc)) {
        VXImageOwner upright;
        if (VXResult err = VXImageFormatOrientImage(composite, orientation, upright.out())) return err;
        turned = VXImageGetBounds(upright.get());
        VXDocSetCompositeImage(doc, upright.get());
    }
    if (orientation >= 5) turned = VXRect{bounds.x, bounds.y, bounds.height, bounds.width};
    VXDocSetBounds(doc, turned);
    VXDocSetThumbnail(doc, nullptr);
    *width = turned.width;
    *height = turned.height;
    return kVXNoErr;
}

// Saves the document in its own format to a temporary file in the file's
// folder and puts it in place of the file; the file keeps its permissions.
// The temporary file never stays behind.
VXResult saveInPlace(VXDocRef doc, const QString& path, int32_t type, VXProgress* progress) {
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir()) return embedLogged(kVXErrNoMemory, __LINE__);
    // The application's own kind of temporary (its extension kept for the
    // writer), removed unless it went into place.
    const QByteArray suffix = info.suffix().isEmpty() ? QByteArray() : "." + QFile::encodeName(info.suffix());
    VXFileMgr::TempFile unique(QFile::encodeName(info.absolutePath()).toStdString(), suffix.toStdString());
    if (!unique.ok()) return embedLogged(kVXErrFileWrite, __LINE__);
    const QString temp = QFile::decodeName(QByteArray::fromStdString(unique.path()));
    if (VXResult err =
            VXImageFormatSaveDoc(QFile::encodeName(temp).constData(), type, nullptr, doc, progress))
        return embedLogged(err, __LINE__);
    QFile::setPermissions(temp, QFile(path).permissions());
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        VXLogWithParams(kVXLogError, kEmbedSource, kVXErrFileWrite, "Could not replace %s (errno %d).",
                        localPath(path).c_str(), errno);
        return kVXErrFileWrite;
    }
    unique.keep();
    return kVXNoErr;
}

VXResult embedByResaving(const QString& path, int32_t type, VXMetaDataRef block, VXProgress* progress,
                         bool* turned, int32_t* width, int32_t* height) {
    const std::string file = localPath(path);
    VXDocOwner doc;
    // The whole document, its layers included: what is saved again is what
    // was read.
    if (VXResult err = VXImageFormatCreateDocFromFile(file.c_str(), nullptr, progress, doc.out()))
        return embedLogged(err, __LINE__);
    if (!doc) return embedLogged(kVXErrNoMemory, __LINE__);
    // Saving again would lose what the reader could not take in.
    if (VXDocGetStatus(doc.get()) == kVXDocStatusUnsupportedElements)
        return embedLogged(BREmbedMetaData::kUnsupportedElements, __LINE__);
    VXMetaDataRef own = VXDocGetMetaData(doc.get());
    if (!own) return kVXNoErr;
    if (VXResult err = VXMetaDataMerge(own, block)) return embedLogged(err, __LINE__);
    if (type == kVXImageFormatTIFF) {
        const int32_t orientation = VXMetaDataGetOrientation(own);
        if (orientation > 1 && orientation <= 8) {
            int32_t w = 0, h = 0;
            if (VXResult err = turnUpright(doc.get(), orientation, &w, &h)) return embedLogged(err, __LINE__);
            if (turned) *turned = true;
            if (width) *width = w;
            if (height) *height = h;
            VXMetaDataSetDimensions(own, w, h);
        }
        VXMetaDataSetOrientation(own, 1);
    }
    if (VXResult err = saveInPlace(doc.get(), path, type, progress)) return err;
    // Only now that the file holds the metadata may its sidecar go.
    return removeSidecar(file);
}

} // namespace

BREmbedMetaData::BREmbedMetaData(const QList<VXExploreKey>& keys, QObject* parent)
    : QThread(parent), mKeys(keys) {}

BREmbedMetaData::~BREmbedMetaData() {
    wait();
}

void BREmbedMetaData::setErrorReporterForTesting(ErrorReporter reporter) {
    errorReporter() = std::move(reporter);
}

bool BREmbedMetaData::canWriteBeside(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable());
}

bool BREmbedMetaData::checkTargets(bool askUser) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) {
        embedLogged(kVXErrCatalogUnavailable, __LINE__);
        return false;
    }
    for (const VXExploreKey& key : mKeys) {
        VXQtPath path;
        if (VXResult err = catalog->pathFromKey(key, &path)) {
            embedLogged(err, __LINE__);
            return false;
        }
        const bool version = key.itemType() == kVXExploreItemVersion;
        if (!version && !canWriteBeside(path.toString())) {
            VXLogWithParams(kVXLogInfo, kEmbedSource, kVXErrAccessDenied,
                            "Embed Metadata: %s cannot be written", localPath(path.toString()).c_str());
            SXFileOpService::instance()->showPermissionDenied(true);
            return false;
        }
        VXExploreBaseItem* read = nullptr;
        if (VXResult err = catalog->readCopy(key, 0, &read)) {
            embedLogged(err, __LINE__);
            return false;
        }
        VXExploreBaseItemOwner item(read);
        if (!item) {
            embedLogged(kVXErrNotFound, __LINE__);
            return false;
        }
        if (item->type() == kVXExploreItemPhoto && static_cast<VXExplorePhoto*>(item.get())->corrupt())
            return false;
    }
    return askUser ? confirm(int(mKeys.size())) : true;
}

bool BREmbedMetaData::confirm(int count) {
    const QString noun = count < 2 ? trEmbed("Photo") : trEmbed("Photos");
    TessolMessageBox box(QMessageBox::NoIcon, QString(),
                         trEmbed("Embed Metadata in %1 %2?").arg(count).arg(noun), QMessageBox::NoButton,
                         activeMainWindow());
    box.setInformativeText(trEmbed(
        "You are about to embed metadata into supported photo types. Metadata cannot be embedded in "
        "video or RAW files, but sidecars will be written for those formats. This cannot be undone."));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::NoButton);
    return box.exec() == QMessageBox::Ok;
}

VXResult BREmbedMetaData::execute() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const QString title = trEmbed("Embed Metadata");
    progress->beginProgress(activeMainWindow(), 0);
    progress->setCancelEnabled(false);
    progress->setTitle(title);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(QString());
    progress->endProgress();
    wait();
    if (mResult == kUnsupportedElements) {
        TessolMessageBox::critical(
            activeMainWindow(), trEmbed("Embed Metadata Error"),
            trEmbed("A photo contains unsupported elements. These could include:") +
                trEmbed("SmartObjects\nText Layers\nAdjustment Layers and Styles\nAlpha "
                        "Channels\n") +
                trEmbed("Unsupported Blending Modes\nUnsupported Masks\nLayer Groups\n\n"),
            QMessageBox::Ok);
    } else if (mResult != kVXNoErr && mResult != kVXErrCancelled) {
        showPhotoError(title, mResult);
    }
    return mResult;
}

void BREmbedMetaData::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const int count = int(mKeys.size());
    progress->beginStage(0, QString(), count);
    VXResult result = kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) result = embedLogged(kVXErrCatalogUnavailable, __LINE__);
    for (int i = 0; catalog && i < count; ++i) {
        VXExploreBaseItem* read = nullptr;
        VXResult err = catalog->readCopy(mKeys.at(i), 16, &read);
        VXExploreBaseItemOwner item(read);
        if (!err && !item) err = embedLogged(kVXErrNotFound, __LINE__);
        if (err) {
            result = embedLogged(err, __LINE__);
            break;
        }
        const VXExploreItemType type = item->type();
        if (type == kVXExploreItemVersion) continue;
        if (type == kVXExploreItemVideo) {
            if ((err = catalog->writeXmpSidecar(item->key()))) {
                result = embedLogged(err, __LINE__);
                break;
            }
        } else if (type == kVXExploreItemPhoto) {
            err = embedInPhoto(item.get(), nullptr);
            if (err == kVXErrNotSupported || err == kUnsupportedElements) {
                // The photo stays as it was and the others go on; the first
                // such photo's code is what the run reports, so the user
                // learns of it even when later photos were written.
                if (result == kVXNoErr) result = err;
            } else if (err) {
                result = err; // logged where it arose; 1007 ends the run silently
                break;
            }
        }
        if (progress->cancelled()) {
            if (result == kVXNoErr) result = kVXErrCancelled;
            break;
        }
        progress->updateStage(i + 1);
    }
    if (catalog) catalog->Release();
    mResult = result;
    progress->endProgress();
}

VXResult BREmbedMetaData::embedInPhoto(VXExploreBaseItem* item, VXProgress* progress) {
    if (!item) return embedLogged(kVXErrBadArgument, __LINE__);
    VXExploreMetadataCopyOwner copy(item->metadataCopy());
    if (!copy) return kVXNoErr;
    const VXQtPath path = item->path();
    if (path.isEmpty()) return embedLogged(kVXErrNotFound, __LINE__);
    bool turned = false;
    int32_t width = 0, height = 0;
    if (VXResult err = embedInFile(path.toString(), copy->properties(), progress, &turned, &width, &height))
        return err;
    const int32_t type = VXImageFormatGetTypeFromPath(localPath(path.toString()).c_str());
    if (type != kVXImageFormatTIFF) return kVXNoErr;
    // The file says orientation 1 now; so does its catalog entry.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return embedLogged(kVXErrCatalogUnavailable, __LINE__);
    uint32_t mask = kVXExploreWriteProperties;
    {
        VXExploreItemLocker lock(item);
        VXExploreMetadata metadata = item->metadata();
        metadata.orientation = 1;
        item->setMetadata(metadata);
        if (turned && item->setDimensions(width, height)) mask |= kVXExploreWriteDimensions;
    }
    if (VXResult err = catalog->update(item, mask, QString())) return embedLogged(err, __LINE__);
    return kVXNoErr;
}

VXResult BREmbedMetaData::embedInFile(const QString& path, const VXExploreMetadataProperties& record,
                                      VXProgress* progress, bool* turned, int32_t* width, int32_t* height) {
    if (turned) *turned = false;
    const std::string file = localPath(path);
    const int32_t type = VXImageFormatGetTypeFromPath(file.c_str());
    switch (type) {
    case kVXImageFormatJPEG: {
        VXMetaDataOwner block;
        if (VXResult err = makeBlock(record, &block)) return embedLogged(err, __LINE__);
        // In place: the file's own XMP takes the record's properties on a
        // copy beside it, which then replaces it.
        // The sidecar stays: it may hold what the catalog does not (another
        // program's settings), and nothing here was saved again.
        if (VXResult err = VXMetaDataWriteXMPIntoFile(file, block.get())) return embedLogged(err, __LINE__);
        return kVXNoErr;
    }
    case kVXImageFormatTIFF:
    case kVXImageFormatPSD:
    case kVXImageFormatPSB: {
        VXMetaDataOwner block;
        if (VXResult err = makeBlock(record, &block)) return embedLogged(err, __LINE__);
        return embedByResaving(path, type, block.get(), progress, turned, width, height);
    }
    case kVXImageFormatDNG: {
        const std::string xmp = VXExploreMetadataCreateXMPPacket(record);
        if (xmp.empty()) return kVXNoErr;
        if (VXResult err = VXMetaDataMergeDng(file, std::vector<uint8_t>(xmp.begin(), xmp.end())))
            return embedLogged(err, __LINE__);
        return removeSidecar(file);
    }
    default:
        // RAW files, PNG and the layered photo format keep their metadata
        // in the catalog and the sidecar.
        return kVXNoErr;
    }
}

#include "moc_brembedmetadata.cpp"
