#include "SXQuickExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <memory>

#include "vx/framework/VXQtThreads.h"
#include "SXDocMemoryCheck.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "SXDocumentUINeighbours.h"
#include "SXFormatOptions.h"
#include "VXCoreStackDocSave.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXHandle.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr int32_t kPSD = kVXImageFormatPSD;
constexpr int32_t kPSB = kVXImageFormatPSB;
constexpr int32_t kJPEG = kVXImageFormatJPEG;
constexpr int32_t kTIFF = kVXImageFormatTIFF;
constexpr int32_t kPNG = kVXImageFormatPNG;
constexpr int32_t kDNG = kVXImageFormatDNG;

// Room for the file's own structures (headers, resources) above the pixels.
constexpr uint64_t kLargeDocumentSlack = 20480;
constexpr uint64_t kLargeDocumentLimit = uint64_t(1) << 31;
constexpr int kLargestPSDSide = 30000;

QString displayName() {
    return SXHostConfig::sharedInstance()->displayName();
}

SXSettings* settings() {
    return SXSettings::sharedInstance();
}

// A file name the user typed without a suffix gains one after the dialog
// closed, so the dialog never asked whether that file may be replaced:
// ask here.
bool mayReplace(QWidget* parent, const QString& path) {
    const QMessageBox::StandardButton answer = TessolMessageBox::warning(
        parent, displayName(),
        QObject::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

} // namespace

bool SXQuickExport::isSourcePhoto(const QString& source, const QString& target) {
    if (source.isEmpty()) return false;
    const std::string from = QFile::encodeName(source).toStdString();
    const std::string to = QFile::encodeName(target).toStdString();
    const VXFileMgr::FileIdentity file = VXFileMgr::identityOf(to, true);
    if (!file.valid()) return false; // nothing there yet
    return VXFileMgr::identityOf(from, true) == file ||
           VXFileMgr::identityOf(from, false) == VXFileMgr::identityOf(to, false);
}

QString SXQuickExport::keptName(const QString& target) {
    // Numbered as the program's other "keep both" names, from 1 on.
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString stem = VXQtPathUtils::uniqueBaseName(info.path(), info.completeBaseName(), {suffix}, {}, 1);
    // The name itself is taken (it is the photo): the helper numbers it.
    return info.dir().filePath(suffix.isEmpty() ? stem : stem + QLatin1Char('.') + suffix);
}

void SXQuickExport::fillFilters() {
    if (!mFilters.isEmpty()) return;
    mFilters.insert(kPSD, tr("Photoshop (*.psd)"));
    mFilters.insert(kPSB, tr("Photoshop Large Document (*.psb)"));
    mFilters.insert(kTIFF, tr("Tiff (*.tif *.tiff)"));
    mFilters.insert(kJPEG, tr("Jpeg (*.jpg *.jpeg)"));
    mFilters.insert(kPNG, tr("PNG (*.png)"));
    mFilters.insert(kDNG, tr("DNG (*.dng)"));
}

QString SXQuickExport::fileFilter(int32_t code) {
    fillFilters();
    auto it = mFilters.constFind(code);
    return it != mFilters.constEnd() ? it.value() : mFilters.value(kPSD);
}

QString SXQuickExport::extensionForType(int32_t code) {
    const std::vector<std::string> extensions = VXImageFormatDescGetExtensionsByType(code);
    return QLatin1Char('.') +
           QString::fromStdString(extensions.empty() ? std::string("psd") : extensions.front());
}

QString SXQuickExport::fileNameWithExtension(const QString& name, int32_t code) {
    if (!QFileInfo(name).suffix().isEmpty()) return name;
    QString base = name;
    if (base.endsWith(QLatin1Char('.'))) base.chop(1);
    return base + extensionForType(code);
}

int32_t SXQuickExport::formatForFileName(const QString& name, const QString& selectedFilter) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("psd")) return kPSD;
    if (suffix == QLatin1String("psb")) return kPSB;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return kJPEG;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) return kTIFF;
    if (suffix == QLatin1String("png")) return kPNG;
    if (suffix == QLatin1String("dng")) return kDNG;
    if (suffix.isEmpty()) {
        for (int32_t code : {kPSD, kPSB, kJPEG, kTIFF, kPNG, kDNG})
            if (fileFilter(code) == selectedFilter) return code;
    }
    return kPSD;
}

bool SXQuickExport::isLargeDocument(VXCoreStackDocCtrlr* doc) {
    if (!doc) return false;
    const QSize canvas = doc->canvasSize();
    return doc->calcUncompressedSize() + kLargeDocumentSlack > kLargeDocumentLimit ||
           canvas.width() > kLargestPSDSide || canvas.height() > kLargestPSDSide;
}

void SXQuickExport::showSaveError(QWidget* parent, const QString& path, VXResult code) {
    if (code == kVXNoErr) return;
    TessolMessageBox::warning(parent, displayName(),
                              tr("The photo %1 could not be saved because of error %2. Try saving to a "
                                 "different location.")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(code),
                              QMessageBox::Ok);
}

void SXQuickExport::showLoadError(QWidget* parent, VXResult code) {
    if (code == kVXNoErr) return;
    const QString text =
        code == kVXErrNotSupported
            ? tr("The photo could not be exported: its edit settings use filters this version of %1 "
                 "cannot render. Nothing was written.")
                  .arg(displayName())
            : tr("The photo could not be exported because of error %1. Nothing was written.").arg(code);
    TessolMessageBox::warning(parent, displayName(), text, QMessageBox::Ok);
}

VXResult SXQuickExport::exportCurrentPhoto(QWidget* window, VXPhotoLocation* location) {
    if (!location) return VX_LOG_EVENT(kVXErrBadArgument);
    // Failures were logged where they arose.
    return exportPhoto(window, location->key());
}

namespace {

// Whether the photo may be decoded whole for the export, from its header
// as the export job and the modules decide (SXDocMemoryCheck.h): beyond the
// memory this process can ever have it is refused in words, above the
// share of what it has now the user is asked. True to go on.
bool confirmMemory(QWidget* window, const VXExploreKey& key) {
    VXPhotoLocation* found = nullptr;
    if (VXPhotoLocationFactory::initialize(key, &found) || !found) return true; // the load says why
    VXHandle<VXPhotoLocation*, VXCoreRelease<VXPhotoLocation>> location(found);
    const VXQtPath path = location.get()->path();
    VXImageFormatImageInfo info;
    if (path.isEmpty() || VXImageFormatGetImageInfo(QFile::encodeName(path.toString()).constData(), &info))
        return true; // no header that tells: the readers decide
    const SXDocMemoryEstimate estimate = SXDocEstimateMemory(info);
    uint64_t available = 0, total = 0;
    SXDocReadMemory(&available, &total);
    const uint64_t imageLimit = VXImageMaxBytes();
    const SXDocMemoryDecision decision = SXDocDecideMemory(estimate, available, total, imageLimit);
    if (decision == SXDocMemoryDecision::kOpen) return true;
    const QString name = path.filename();
    const QString title = QCoreApplication::translate("SXQuickExport", "Quick Export");
    if (decision == SXDocMemoryDecision::kRefuse) {
        const QString text =
            imageLimit && estimate.imageBytes > imageLimit
                ? QCoreApplication::translate(
                      "SXQuickExport", "\"%1\" (%2 x %3 pixels) cannot be exported: its pixels alone "
                                       "need about %4 of memory, more than the %5 one picture may take "
                                       "on this computer. Nothing was written.")
                      .arg(name)
                      .arg(info.width)
                      .arg(info.height)
                      .arg(SXDocMemoryInWords(estimate.imageBytes), SXDocMemoryInWords(imageLimit))
                : QCoreApplication::translate("SXQuickExport",
                                              "\"%1\" (%2 x %3 pixels) cannot be exported: decoding it needs "
                                              "about %4 of memory, and this computer has %5 in all. Nothing "
                                              "was written.")
                      .arg(name)
                      .arg(info.width)
                      .arg(info.height)
                      .arg(SXDocMemoryInWords(estimate.neededBytes), SXDocMemoryInWords(total));
        VXLogWithParams(kVXLogInfo, "SXQuickExport", kVXErrImageTooLarge, "%s", text.toUtf8().constData());
        TessolMessageBox::warning(window, title, text, QMessageBox::Ok);
        return false;
    }
    const QString text =
        QCoreApplication::translate(
            "SXQuickExport", "Exporting \"%1\" (%2 x %3 pixels) needs about %4 of memory; this computer "
                             "has %5 available. The computer may slow down while it is exported. Export "
                             "it anyway?")
            .arg(name)
            .arg(info.width)
            .arg(info.height)
            .arg(SXDocMemoryInWords(estimate.neededBytes), SXDocMemoryInWords(available));
    VXLogWithParams(kVXLogInfo, "SXQuickExport", 0, "%s", text.toUtf8().constData());
    return TessolMessageBox::question(window, title, text, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

VXResult SXQuickExport::exportPhoto(QWidget* window, const VXExploreKey& key) {
    // Decided from the header before anything is decoded.
    if (!confirmMemory(window, key)) return kVXErrCancelled;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const QString title = tr("Loading Document");
    progress->beginProgress(window, 0);
    progress->setCancelButtonVisible(false);
    progress->setTitle(title);

    // The photo becomes the edit document the edit module would open for
    // it (its pixels as read, its saved edit settings in its stack, turned
    // as the catalog shows it) and is written by the same save as the
    // module's own Quick Export, which renders those settings once. (Built
    // from pixels the settings were already rendered into, the settings
    // read with the photo were rendered a second time.)
    PCStackDocCtrlr* made = nullptr;
    VXResult loaded = kVXNoErr;
    std::unique_ptr<QThread> job(QThread::create([&made, &loaded, key, progress] {
        loaded = buildEditDocument(key, &made);
        progress->endProgress();
    }));
    // No thread to be had: the photo loads here (the progress ends with it).
    VXQtThreads::startOrRunHere(job.get());
    progress->runProgressIndeterminate(title);
    job->wait();
    progress->endProgress();
    PCStackDocCtrlrOwner doc(made);
    if (loaded) {
        // Logged where it arose; the user is told that nothing was written.
        if (loaded != kVXErrCancelled) showLoadError(window, loaded);
        return loaded;
    }
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    return exportDocument(window, doc.get());
}

VXResult SXQuickExport::buildEditDocument(const VXExploreKey& key, PCStackDocCtrlr** outDoc) {
    *outDoc = nullptr;
    VXPhotoLocation* found = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &found)) return err; // logged there
    VXHandle<VXPhotoLocation*, VXCoreRelease<VXPhotoLocation>> location(found);
    const VXQtPath path = location.get()->path();
    // A layered file keeps its layers, as the module opens it.
    const QString ext = path.extension().toLower();
    const bool layered =
        ext == QLatin1String("psd") || ext == QLatin1String("psb") || ext == QLatin1String("vxphoto");
    SXPhotoBuilder photo;
    photo.setLoad16Bit(true);
    photo.setLoadComposite(!layered);
    photo.setAddTransparency(true);
    photo.setThreadCount(std::max(1, QThread::idealThreadCount()));
    photo.setLoadGPUData(false);
    if (VXResult err = photo.loadFromInfo(location.get())) return err; // logged by the builder
    if (!photo.doc()) return VX_LOG_EVENT(kVXErrNullObject);
    CFDataRef saved = nullptr;
    if (VXResult err = SXStackDocBuilder::editSettingsForKey(location.get()->key(), &saved)) return err;
    CFRef<CFDataRef> settings(saved);
    VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
        new VXCoreDocExportParams());
    params.get()->threads = std::max(1, QThread::idealThreadCount());
    params.get()->lensCorrection =
        SXSettings::hasSharedInstance() ? SXSettings::sharedInstance()->applyLensCorrectionToRaw() : true;
    PCStackDocCtrlr* doc = nullptr;
    // Settings that cannot be read or hold filters this build lacks refuse
    // here or in the save, with nothing written.
    if (VXResult err = VXCoreDocExporter::createDocCtrlrWithSettings(
            photo.doc(), settings.get(), location.get()->key(), params.get(), layered, nullptr, &doc))
        return err; // logged where it arose
    doc->setDocKey(location.get()->key());
    doc->setDocPath(path);
    *outDoc = doc;
    return kVXNoErr;
}

VXResult SXQuickExport::exportDocument(QWidget* window, VXCoreStackDocCtrlr* doc) {
    mWrote = false;
    if (!doc) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXQtPath path = doc->docPath();
    const bool large = isLargeDocument(doc);

    QStringList filters;
    bool forcedPSB = false;
    if (!large) {
        filters << fileFilter(kPSD) << fileFilter(kPSB);
    } else if (VXImageFormatGetTypeFromPath(path.toString().toUtf8().constData()) == kPSD) {
        TessolMessageBox::warning(window, displayName(),
                                  tr("The photo to be saved is larger than 2GB and will be saved in the "
                                     "Photoshop Large Document Format (PSB) and can be opened by Photoshop "
                                     "or Varnel Layers."),
                                  QMessageBox::Ok);
        forcedPSB = true;
        filters << fileFilter(kPSB);
    }
    filters << fileFilter(kTIFF) << fileFilter(kJPEG) << fileFilter(kPNG) << fileFilter(kDNG);

    // The type offered first: a copy made for this edit (not on disk yet)
    // has the format the user just chose for it in the edit options;
    // otherwise the type of the last quick export.
    int32_t proposedType = settings()->lastQuickExportFileType();
    const int32_t ownType = VXImageFormatGetTypeFromPath(path.toString().toUtf8().constData());
    if (!path.isEmpty() && ownType > 0 && !QFileInfo::exists(path.toString())) proposedType = ownType;
    QString selected = forcedPSB ? fileFilter(kPSB) : fileFilter(proposedType);
    // A remembered type that this document is not offered (PSD or PSB for
    // a large one) starts at the first offered filter instead.
    if (!filters.contains(selected)) selected = filters.first();
    const int32_t selectedCode = formatForFileName(QString(), selected);
    const QString proposed = fileNameWithExtension(path.baseName(), selectedCode);

    QString folder = QFileInfo(path.toString()).absolutePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const auto& isExtras = SXDocumentUINeighbours::instance().isExtrasPath;
    if (path.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = pictures;
    } else if (isExtras && isExtras(folder)) {
        TessolMessageBox::warning(window, displayName(),
                                  tr("You do not have write permissions for the chosen directory.  Please "
                                     "choose another."),
                                  QMessageBox::Ok);
        folder = pictures;
    }

    const QString answer = TessolDialogSeam::getSaveFileName(
        window, tr("Save Photo"), QDir(folder).filePath(proposed), filters.join(QStringLiteral(";;")),
        &selected, QFileDialog::Options(), TessolDialogSeam::suffixOfFilter(selected));
    if (answer.isEmpty()) return kVXNoErr;

    const int32_t code = formatForFileName(answer, selected);
    QString target = fileNameWithExtension(answer, code);
    // An export never writes over its own photo, even when the user agreed
    // to replace that name: it goes beside it under the next free number.
    const bool ownPhoto = isSourcePhoto(path.toString(), target);
    if (ownPhoto) {
        const QString kept = keptName(target);
        VXLogWithParams(kVXLogInfo, "SXQuickExport", 0,
                        "Not replacing %s, the photo being exported: saving as %s.",
                        target.toUtf8().constData(), kept.toUtf8().constData());
        target = kept;
    } else if (target != answer && QFileInfo::exists(target) && !mayReplace(window, target)) {
        return kVXNoErr;
    }
    settings()->setLastQuickExportDir(QFileInfo(target).absolutePath());
    if (!forcedPSB) settings()->setLastQuickExportFileType(code);

    int32_t quality = 90;
    if (code == kJPEG) {
        quality = SXFormatOptions::execForValue(window);
        // A dismissed quality dialog is a cancel: nothing is written.
        if (quality < 0) return kVXErrCancelled;
    }
    VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
    save.get()->setFileType(code);
    save.get()->setQuality(quality);
    save.get()->setDensityUnit(doc->docDensityUnits());
    save.get()->setResolution(doc->docResolutionX());
    save.get()->setBitDepth(doc->docDepth());
    save.get()->setColorProfile(doc->docColorProfile());
    const VXResult err = save.get()->save(window, target, doc, nullptr);
    // The save logged its failure.
    if (err && err != kVXErrCancelled) showSaveError(window, target, err);
    mWrote = err == kVXNoErr;
    mWrittenPath = mWrote ? target : QString();
    if (mWrote && ownPhoto)
        TessolMessageBox::information(window, displayName(),
                                      tr("%1 is the photo being exported, so it was not replaced. The export "
                                         "was saved as %2.")
                                          .arg(QFileInfo(answer).fileName(), QFileInfo(target).fileName()),
                                      QMessageBox::Ok);
    return err;
}

#include "moc_SXQuickExport.cpp"
