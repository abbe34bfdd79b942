// The browse controller's hand-offs: Embed Metadata of the target photos,
// Edit Single Photo (a file the user picks opens in the product's module),
// Quick Export of the selected photo, and the photo locations and GUIDs of
// the selection that hand-offs pass on. Hand-offs to modules this product
// does not have (the edit module's personalities, HDR) and the edit
// module's settings commands are refused, logged once. GUI thread.

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <QFileInfo>
#include <QPointer>

#include "brcontroller.h"
#include "brundocmdmasteropacity.h"
#include "brembedmetadata.h"
#include "brhdrbatchmgr.h"
#include "brhdrmgr.h"
#include "brmodeladaptor.h"
#include "brgridcontroller.h"
#include "SXCopyPasteBuffer.h"
#include "SXNewCanvasDialog.h"
#include "SXQuickExport.h"
#include "sxhostconfig.h"
#include "sximageformatlist.h"
#include "sxpluginmgr.h"
#include "sxutils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "sxplugin.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

namespace {

constexpr const char* kHandoffSource = "plugin/brcontrollerhandoff";

VXResult handoffLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kHandoffSource, line);
    return err;
}

BRHandOffNeighbours& installedHandOffs() {
    static BRHandOffNeighbours neighbours;
    return neighbours;
}

BRHandOffNeighbours withDefaults(BRHandOffNeighbours n) {
    if (!n.editPhoto)
        n.editPhoto = [](VXPhotoLocation* location, const QString& pluginID) -> VXResult {
            SXPluginMgr* plugins = SXPluginMgr::instance();
            if (!plugins) return handoffLogged(kVXErrNullObject, __LINE__);
            return plugins->editPhoto(location, pluginID, false);
        };
    if (!n.quickExport)
        n.quickExport = [](QWidget* window, VXPhotoLocation* location) -> VXResult {
            SXQuickExport exporter;
            return exporter.exportCurrentPhoto(window, location);
        };
    if (!n.quickExportDone) n.quickExportDone = [] {};
    if (!n.askUseSyncPreview)
        n.askUseSyncPreview = [](const QList<VXExploreKey>& keys) {
            return SXUtils::confirmSyncPreviews(keys);
        };
    return n;
}

BRHandOffNeighbours& effectiveHandOffs() {
    static BRHandOffNeighbours neighbours = withDefaults({});
    return neighbours;
}

// The cloud-sync origin of catalog keys.
constexpr int kCloudSyncOrigin = 2;

// The photo file the user picks for Edit Single Photo (empty: cancelled).
QString askPhotoFile() {
    const QString filter = SXImageFormatList::openFileFilter();
    if (!TessolDialogSeam::usesValueResponder())
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("open-file");
    request.text = filter;
    QVariant answer;
    return TessolDialogSeam::askValue(request, &answer) ? answer.toString() : QString();
}

} // namespace

void BRController::setHandOffNeighbours(const BRHandOffNeighbours& neighbours) {
    installedHandOffs() = neighbours;
    effectiveHandOffs() = withDefaults(neighbours);
}

const BRHandOffNeighbours& BRController::handOffNeighbours() {
    return effectiveHandOffs();
}

// ---------------------------------------------------------------- Embed Metadata

VXResult BRController::embedMetadata(bool askUser) {
    const QList<VXExploreKey> keys = targetKeys(false, true);
    if (keys.isEmpty()) return kVXNoErr;
    QPointer<BREmbedMetaData> command = new BREmbedMetaData(keys);
    VXResult result = kVXErrCancelled;
    if (command->checkTargets(askUser)) result = command->execute();
    command->deleteLater();
    return result;
}

void BRController::onEmbedMetadata() {
    embedMetadata(true);
}

int BRController::embedMetadataOfTargets(bool askUser) {
    return embedMetadata(askUser);
}

// ---------------------------------------------------------------- the product's module

QString BRController::productModuleID() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (config->isEffectsProduct()) return VXQtStringFromCF(kVXKMFPluginIDChromix);
    if (config->isPortraitProduct()) return VXQtStringFromCF(kVXKMFPluginIDTovani);
    if (config->isNoiseProduct()) return QString(); // its module is not part of this framework
    if (config->isResizeProduct()) return VXQtStringFromCF(kVXKMFPluginIDGrowix);
    return QString();
}

VXResult BRController::editFileInProductModule(VXPhotoLocation* location) {
    if (!location || !location->isValid()) return handoffLogged(kVXErrBadArgument, __LINE__);
    const QString module = productModuleID();
    // The suite names no product module: the photo opens in the edit
    // module's Develop persona, as an edit run without a persona does.
    if (module.isEmpty() && SXHostConfig::sharedInstance()->isNoiseProduct())
        return BRController::notInThisBuild("editFileInProductModule");
    return effectiveHandOffs().editPhoto(location, module);
}

VXResult BRController::editSingleImage(const QString& path) {
    if (path.isEmpty()) return kVXErrCancelled;
    // The path is handed on as a path, never through a shell: a name with
    // spaces, quotes or a leading "-" opens like any other.
    const QFileInfo file(path);
    if (!file.isFile()) {
        VXLogWithParams(kVXLogError, kHandoffSource, kVXErrFileNotFound, "Edit Single Photo: no file %s",
                        QFile::encodeName(path).constData());
        return kVXErrFileNotFound;
    }
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(file.absoluteFilePath()));
    if (!location) return handoffLogged(kVXErrNoMemory, __LINE__);
    const VXResult err = editFileInProductModule(location);
    location->Release();
    return err;
}

void BRController::onEditSingleImage() {
    editSingleImage(askPhotoFile());
}

int BRController::editSingleImagePath(const QString& path) {
    return editSingleImage(path);
}

// ---------------------------------------------------------------- Quick Export

VXResult BRController::quickExportSelected() {
    SelectedPhotoLocations selected(this);
    const QList<VXPhotoLocation*>& locations = selected.list;
    // Quick export writes one photo: any other count does nothing.
    if (locations.size() != 1) return kVXNoErr;
    VXPhotoLocation* location = locations.first();
    if (location->key().origin() == kCloudSyncOrigin &&
        !effectiveHandOffs().askUseSyncPreview({location->key()}))
        return kVXErrCancelled;
    QWidget* window = mHost ? mHost->mainWindow() : nullptr;
    const VXResult err = effectiveHandOffs().quickExport(window, location);
    if (err == kVXNoErr)
        effectiveHandOffs().quickExportDone();
    else
        handoffLogged(err, __LINE__);
    return err;
}

void BRController::onQuickExport() {
    quickExportSelected();
}

int BRController::quickExportSelection() {
    return quickExportSelected();
}

// ---------------------------------------------------------------- the selection

void BRController::selectedPhotoLocations(QList<VXPhotoLocation*>* locations) {
    if (!locations) return;
    if (!mGridController) return;
    for (const VXExploreKey& key : mGridController->supportedSelectionKeys(true)) {
        VXPhotoLocation* location = nullptr;
        if (VXPhotoLocationFactory::initialize(key, &location) == kVXNoErr && location)
            locations->append(location);
    }
}

void BRController::releasePhotoLocations(QList<VXPhotoLocation*>* locations) {
    if (!locations) return;
    for (VXPhotoLocation* location : *locations)
        if (location) location->Release();
    locations->clear();
}

// ---------------------------------------------------------------- not offered by this product

VXResult BRController::openSelectionInDevelop() {
    // The suite edits the selected photo in the edit module's Develop
    // persona; the other products have none.
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->isSuiteProduct()) return BRController::notInThisBuild("openSelectionInDevelop");
    QList<VXPhotoLocation*> locations;
    selectedPhotoLocations(&locations);
    if (locations.isEmpty()) return handoffLogged(kVXErrBadArgument, __LINE__);
    if (locations.size() > 1) {
        // Several photos open together as the layers of one photo.
        releasePhotoLocations(&locations);
        return openAsLayers();
    }
    const VXResult err =
        effectiveHandOffs().editPhoto(locations.first(), VXQtStringFromCF(kVXKMFPluginIDDevelop));
    releasePhotoLocations(&locations);
    return err;
}

VXResult BRController::createHdr() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->supportsHDRMerge()) return BRController::notInThisBuild("createHdr");
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    // Selected folders make it a batch: one HDR photo per folder.
    QList<VXExploreKey> folders;
    for (const VXExploreKey& key : selectedKeys(true))
        if (mModel && mModel->isContainer(key)) folders << key;
    if (!folders.isEmpty()) {
        TessolMessageBox box(TessolApplication::dialogParent(parent));
        box.setWindowTitle(tr("Batch HDR"));
        box.setText(tr("Create new HDR photos from the selected folders?"));
        box.setInformativeText(
            tr("The contents of each selected folder will be used to create a new merged HDR "
               "photo.The new HDR photo will live in the folder for the source brackets."));
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setButtonText(QMessageBox::Ok, tr("Create HDR Photos"));
        if (box.exec() != QMessageBox::Ok) return kVXNoErr;
        BRHDRBatchMgr batch;
        batch.setHost(mHost);
        batch.setFolderKeys(folders);
        const VXResult result = batch.runBatch();
        if (!batch.mCreatedPaths.isEmpty()) updateSearch();
        return result == kVXErrCancelled ? kVXNoErr : result;
    }
    BRHDRMgr manager(true, true);
    manager.setHost(mHost);
    manager.setBrowseController(this);
    manager.setPhotoKeys(supportedSelectionKeys());
    return manager.createHdr(parent, hdrCompletion());
}

std::function<void(const QString&, const VXExploreKey&)> BRController::hdrCompletion() {
    return [this](const QString& openIn, const VXExploreKey& result) {
        // The new photo joins the grid as the one selected photo, then opens
        // where the user asked.
        if (!result.isValid()) return;
        queueAddResult(result, true);
        QCoreApplication::processEvents();
        // The catalog's notice is in: the photo joins now, not a turn of
        // the loop later, so that it can be selected.
        drainQueuedAdds();
        selectKey(result);
        if (openIn.isEmpty()) return;
        VXPhotoLocation* location = nullptr;
        if (VXPhotoLocationFactory::initialize(result, &location) != kVXNoErr || !location) return;
        handoffLogged(effectiveHandOffs().editPhoto(location, openIn), __LINE__);
        location->Release();
    };
}

VXResult BRController::mostSelectedEditSettings(QString* guid, QByteArray* archive) {
    guid->clear();
    archive->clear();
    VXNDService* service = VXNDService::sharedInstance();
    const VXExploreKey key = mostSelectedKey();
    if (!service || !mCatalog || !key.isValid()) return kVXErrBadArgument;
    if (VXResult err = mCatalog->guidForKey(key, guid)) return handoffLogged(err, __LINE__);
    VXNDSettingsWrapper* stored = nullptr;
    // Under the edit settings' key, where the edit module stores them.
    const VXResult err =
        service->getSettingForPhotoCopy(*guid, &stored, SXHostConfig::preferredSettingsKey(), false);
    if (err || !stored) return kVXErrNotFound; // nothing stored
    *archive = stored->archive();
    stored->Release();
    return archive->isEmpty() ? kVXErrNotFound : kVXNoErr;
}

VXResult BRController::copySettings() {
    // The most selected photo's stored edit settings into the copy-and-paste
    // buffer, as the edit module's Copy Settings puts its open photo's.
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::existingInstance();
    if (!buffer) return handoffLogged(kVXErrNoMemory, __LINE__);
    QString guid;
    QByteArray archive;
    if (VXResult err = mostSelectedEditSettings(&guid, &archive)) return err; // nothing to copy
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    buffer->setData(data.get());
    return kVXNoErr;
}

VXResult BRController::syncSettings(bool withoutDialog) {
    // The most selected photo's settings go to the other selected photos as
    // one paste (one undo step), through the paste dialog unless asked not
    // to.
    QString source;
    QByteArray archive;
    if (VXResult err = mostSelectedEditSettings(&source, &archive)) return err; // nothing to sync
    QStringList targets = pasteTargetGuids();
    targets.removeAll(source);
    if (targets.isEmpty()) return kVXNoErr;
    mLastSettingsTargets = targets;
    return pasteArchive(archive, !withoutDialog);
}

VXResult BRController::updatePresetBrowserTarget() {
    IVXPresetBrowser* browser = mHost ? mHost->presetBrowser() : nullptr;
    if (!browser) return kVXNoErr;
    // The browser shows the most selected photo with each preset; anything
    // else (browse left, no photo, a layered document) shows none.
    auto clear = [browser](VXResult result) {
        browser->setTargetPhoto(QString(), QByteArray());
        return result;
    };
    // Only while browse is shown does the preset browser follow the photo.
    if (!mActive) return clear(kVXNoErr);
    if (!mCatalog) return clear(kVXErrCatalogUnavailable);
    const VXExploreKey key = mostSelectedKey();
    if (!key.isValid()) return clear(kVXNoErr);
    VXExploreBaseItem* read = nullptr;
    if (const VXResult err = mCatalog->readCopy(key, 0, &read)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return clear(err);
    }
    VXExploreBaseItemOwner item(read);
    auto* photo = dynamic_cast<VXExplorePhoto*>(item.get());
    if (!photo || !mCatalog->isPhotoAnalog(key)) return clear(kVXNoErr);
    if (photo->isMultiLayerVarnel()) {
        browser->showMessage(
            tr("Presets must be applied to layers in this photo type. Open the photo, select "
               "a layer, then add a preset."));
        return clear(kVXNoErr);
    }
    QByteArray settings;
    if (VXNDService* service = VXNDService::sharedInstance()) {
        VXNDSettingsWrapper* stored = nullptr;
        const VXResult err = service->getSettingForPhotoCopy(photo->guid(), &stored,
                                                             SXHostConfig::preferredSettingsKey(), false);
        if (err == kVXErrCancelled) return clear(kVXNoErr);
        if (stored) {
            settings = stored->archive();
            stored->Release();
        }
    }
    browser->showMessage(QString());
    browser->setTargetPhoto(photo->guid(), settings);
    browser->showMasterOpacity(BRUndoCmdMasterOpacity::opacityOfArchive(settings));
    return kVXNoErr;
}

VXResult BRController::availableSettings(const VXExploreKey&, PCStackSettings*) {
    return BRController::notInThisBuild("availableSettings");
}

VXResult BRController::openAsLayers() {
    // The selected photos become one layered document in the edit module's
    // Develop persona: the most selected photo is the document, the others
    // its layers.
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->isSuiteProduct()) return BRController::notInThisBuild("openAsLayers");
    QWidget* window = mHost ? mHost->mainWindow() : nullptr;
    const VXExploreKey most = mostSelectedKey();
    SelectedPhotoLocations selected(this);
    QList<VXPhotoLocation*>& locations = selected.list;
    QString mostPath;
    for (VXPhotoLocation* location : locations)
        if (location->key() == most) mostPath = location->path().toString();
    SXSettings* settings = SXSettings::sharedInstance();
    if (!locations.isEmpty() && !mostPath.endsWith(QLatin1String(".vxphoto"), Qt::CaseInsensitive) &&
        settings && !settings->dontShowOpenAsLayersDialogKey()) {
        TessolMessageBox box(QMessageBox::Question, tr("Open Selected Photos as Layers?"),
                             tr("This will combine the selected photos as a layer stack into a new photo."),
                             QMessageBox::Ok | QMessageBox::Cancel, TessolApplication::dialogParent(window));
        box.setDontShowMeThisAgain(false);
        if (box.exec() != QMessageBox::Ok) return kVXErrCancelled;
        settings->setDontShowOpenAsLayersDialogKey(box.isDontShowMeThisAgainChecked());
        settings->save();
    }
    SXPluginSwitchInfo request(VXQtStringFromCF(kVXKMFPluginIDProcess));
    request.personalityID = VXQtStringFromCF(kVXKMFPluginIDDevelop);
    QList<VXExploreKey> previews;
    // The most selected photo goes first: it is the document.
    std::stable_partition(locations.begin(), locations.end(),
                          [&](VXPhotoLocation* l) { return l->key() == most; });
    for (VXPhotoLocation* location : locations) {
        const bool isMost = location->key() == most || (!most.isValid() && location == locations.first());
        if (location->key().origin() != kCloudSyncOrigin) {
            // Only colour photos can be layers of one document.
            VXImageFormatImageInfo info;
            const VXResult read =
                VXImageFormatGetImageInfo(QFile::encodeName(location->path().toString()).constData(), &info);
            const bool colour =
                read == kVXErrNotSupported ||
                (read == kVXNoErr && (info.colorSpace == 0 || info.colorSpace == kVXColorSpaceRGB));
            if (!colour) {
                TessolMessageBox::warning(
                    TessolApplication::dialogParent(window), tr("Unsupported File"),
                    tr("The files can not be opened as layers because the file \"%1\" is not supported.")
                        .arg(location->path().filename()));
                return kVXErrCancelled;
            }
        } else {
            previews << location->key();
        }
        request.addPhotoLocation(location, isMost, !isMost);
    }
    if (!previews.isEmpty() && !effectiveHandOffs().askUseSyncPreview(previews)) return kVXErrCancelled;
    SXPluginMgr* plugins = SXPluginMgr::instance();
    if (!plugins) return handoffLogged(kVXErrNullObject, __LINE__);
    return plugins->switchToPlugin(request) ? kVXNoErr : kVXErrModule;
}

void BRController::onOpenAsLayers() {
    openAsLayers();
}

VXResult BRController::newCanvas() {
    // A canvas opens in the edit module, which only the suite has.
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->isSuiteProduct() || !config->supportsNewCanvas())
        return BRController::notInThisBuild("onNewCanvas");
    SXNewCanvasDialog dialog(mHost ? mHost->mainWindow() : nullptr);
    // Written in the folder browse shows (the dialog refuses, in words, a
    // view that is no writable folder: an album, a search, a card).
    dialog.setFolder(currentFolder());
    if (dialog.exec() != QDialog::Accepted) return kVXErrCancelled;
    VXPhotoLocation* location = dialog.takeLocation();
    if (!location) return kVXErrCancelled; // nothing was written; the dialog said why
    const VXResult err = effectiveHandOffs().editPhoto(location, VXQtStringFromCF(kVXKMFPluginIDDevelop));
    location->Release();
    return err;
}

void BRController::onNewCanvas() {
    newCanvas();
}

void BRController::onResetPreset() {
    // The context menu's Reset Settings: the selected photos' edit settings
    // all reset, as one undo step (Alt: removed entirely).
    resetPreset(settingsTargetGuids());
}
