// The edit module controller's commands over files and shared settings:
// layers added from photo files (the chooser and drops from outside the
// application), the Edit menu's Delete with its own undo, Auto Advance and
// Solo Mode.

#include "pccontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

#include "pcplugin.h"
#include "pctoolcontroller.h"
#include "pcview.h"
#include "SXDocumentUINeighbours.h"
#include "sxpluginmgr.h"
#include "sxpluginneighbours.h"
#include "sxfileopservice.h"
#include "sxhostconfig.h"
#include "sximageformatlist.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

PCController::LayerFileChooser& layerFileChooser() {
    static PCController::LayerFileChooser chooser;
    return chooser;
}

// More files than this dropped at once ask first.
constexpr int kDropsWithoutQuestion = 4;
// The catalog origin of a cloud-sync photo (a stand-in of a photo kept on
// another device: it is not deleted from here).
constexpr int32_t kCloudSyncOrigin = 2;
// The palette's healing tool holds the photo's pixels while it is current.
constexpr int32_t kToolHealing = 26;

// Why a dropped file cannot become a layer, or empty when it can be tried.
QString refusalOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return PCController::tr("it is no longer there");
    if (info.isDir()) return PCController::tr("it is a folder");
    if (!info.isReadable()) return PCController::tr("it cannot be read");
    if (!SXImageFormatList::isSupportedExtension(info.suffix())) return PCController::tr("it is not a photo");
    return {};
}

} // namespace

void PCController::setLayerFileChooser(LayerFileChooser chooser) {
    layerFileChooser() = std::move(chooser);
}

bool PCController::offersLayersFromFiles() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return bool(layerFileChooser()) && (!config || config->canAddLayerFromFile());
}

bool PCController::canAddLayersFromFiles() {
    return offersLayersFromFiles() && mDocCtrlr && canAddLayer();
}

QPoint PCController::centredOrigin(VXCoreStackLayer* layer) const {
    VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    if (!mDocCtrlr || !stack) return {};
    // The layer as it shows: turned by its own orientation, cropped by its
    // own crop.
    const VXRectF shown = stack->filteredImageRectAt100();
    const QSize canvas = mDocCtrlr->canvasSize();
    return QPoint(int32_t(std::lround((canvas.width() - shown.width) / 2.0)),
                  int32_t(std::lround((canvas.height() - shown.height) / 2.0)));
}

VXResult PCController::orientLoadedPhoto(PCStackDocCtrlr* loaded, VXPhotoLocation* location) {
    if (!loaded || loaded->layerCount() != 1) return kVXNoErr;
    int32_t orientation = loaded->originalOrientation();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (catalog && location && location->key().isValid()) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(location->key(), 16, &item) == kVXNoErr && item) {
            if (auto* photo = dynamic_cast<VXExplorePhoto*>(item))
                if (photo->metadata().orientation >= 1 && photo->metadata().orientation <= 8)
                    orientation = photo->metadata().orientation;
            item->Release();
        }
    }
    if (orientation < 1 || orientation > 8) orientation = 1;
    return loaded->orientAsCatalog(orientation);
}

VXResult PCController::addLayersFromFiles() {
    if (!layerFileChooser()) return notBuilt("PCController::addLayersFromFiles");
    if (!mDocCtrlr || !canAddLayer()) return kVXErrNullObject;
    VXCoreStackLayer* target = mDocCtrlr->targetLayer();
    const int32_t index = target ? mDocCtrlr->indexOfLayer(target) : mDocCtrlr->layerCount() - 1;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    if (mPlugin && mPlugin->pendingLoadCount() > 0) return kVXNoErr;
    // The chooser starts beside the open photo.
    VXExploreKey start;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        const QString photo = mDocCtrlr->docPath().toString();
        if (!photo.isEmpty())
            if (catalog->discoverFolder(VXQtPath(QFileInfo(photo).absolutePath(), true), &start)) start = {};
    }
    QList<VXPhotoLocation*> chosen;
    const bool added = layerFileChooser()(tr("Add Layers"), start, chosen);
    VXResult err = kVXErrCancelled;
    if (added && !chosen.isEmpty()) err = insertFilesAsLayers(index, chosen, true);
    if (err == kVXNoErr && !chosen.isEmpty() && chosen.first())
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setLastOpenPath(chosen.first()->path());
    for (VXPhotoLocation* location : chosen)
        if (location) location->Release();
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

bool PCController::confirmInsertingLayers(int32_t count) {
    if (count <= kDropsWithoutQuestion) return true;
    TessolMessageBox box(QMessageBox::Question, tr("Inserting layers"),
                         tr("You are trying to insert %n files as layers are you sure?", nullptr, int(count)),
                         QMessageBox::Ok | QMessageBox::Cancel, TessolApplication::dialogParent());
    return box.exec() == QMessageBox::Ok;
}

VXResult PCController::insertDroppedFiles(int32_t index, const QStringList& paths) {
    if (!mDocCtrlr || paths.isEmpty() || !canAddLayer()) return kVXNoErr;
    if (mPlugin && mPlugin->pendingLoadCount() > 0) return kVXNoErr;
    QStringList usable, refused;
    for (const QString& path : paths) {
        const QString why = refusalOf(path);
        if (why.isEmpty())
            usable << path;
        else
            refused << tr("%1: %2").arg(QDir::toNativeSeparators(path), why);
    }
    if (!refused.isEmpty()) {
        TessolMessageBox::warning(
            TessolApplication::dialogParent(), tr("Cannot Add as Layers"),
            tr("These files cannot become layers:\n%1").arg(refused.join(QLatin1Char('\n'))), QMessageBox::Ok,
            QMessageBox::Ok);
    }
    if (usable.isEmpty()) return kVXErrUnreadable;
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    if (!confirmInsertingLayers(int32_t(usable.size()))) return kVXErrCancelled;
    QList<VXPhotoLocation*> locations;
    for (const QString& path : usable)
        if (VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path)))
            locations << location;
    const VXResult err = insertFilesAsLayers(index, locations, true);
    for (VXPhotoLocation* location : locations)
        location->Release();
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// ---- the Edit menu's Delete ----

bool PCController::canDelete() {
    return whyCannotDelete().isEmpty();
}

QString PCController::whyCannotDelete() {
    if (mLoading || !mHost) return tr("The photo is still opening");
    if (mMode != 0) return tr("Finish the tool in use first (Done or Cancel)");
    // Not while the crop or healing tool holds the photo.
    if (auto* tools = dynamic_cast<PCToolController*>(toolController())) {
        const int32_t tool = tools->currentTool();
        if (tool == PCToolController::kToolCrop || tool == kToolHealing)
            return tr("Finish the crop or the healing first");
    }
    KMFFilmstrip* strip = mHost->filmstrip();
    if (!strip || !strip->isAvailable() || !strip->isExpanded())
        return tr("Delete takes the filmstrip's photos: show the filmstrip first (View > Filmstrip)");
    // The strip's current photo (not the place the strip's photos come
    // from), and no cloud-sync photo among it and the selection.
    QList<VXExploreKey> selected;
    const VXExploreKey current = strip->currentKey(&selected);
    if (!current.isValid()) return tr("Select the photos to delete in the filmstrip");
    const QString cloud = tr("Photos of the cloud sync are deleted in browse");
    if (current.origin() == kCloudSyncOrigin) return cloud;
    for (const VXExploreKey& key : selected)
        if (key.origin() == kCloudSyncOrigin) return cloud;
    return QString();
}

namespace {

PCController::PhotoOrderSource& photoOrderSource() {
    static PCController::PhotoOrderSource source;
    return source;
}

} // namespace

void PCController::setPhotoOrderSource(PhotoOrderSource source) {
    photoOrderSource() = std::move(source);
}

VXExploreKey PCController::nextPhotoAfter(const QList<VXExploreKey>& order, const QList<VXExploreKey>& gone) {
    int first = -1;
    for (int i = 0; i < order.size() && first < 0; ++i)
        if (gone.contains(order[i])) first = i;
    if (first < 0) return {};
    for (int i = first + 1; i < order.size(); ++i)
        if (!gone.contains(order[i])) return order[i];
    for (int i = first - 1; i >= 0; --i)
        if (!gone.contains(order[i])) return order[i];
    return {};
}

VXResult PCController::deleteSelectedPhotos() {
    if (!canDelete()) return kVXErrNullObject;
    KMFFilmstrip* strip = mHost->filmstrip();
    QList<VXExploreKey> gone;
    const VXExploreKey current = strip->currentKey(&gone);
    // A strip whose selection went with the photos it showed (the photo
    // changed since) deletes its current photo.
    const bool currentOnly = gone.isEmpty();
    if (currentOnly) gone << current;
    // Where the module goes afterwards is read before the photos go.
    const QList<VXExploreKey> order = photoOrderSource() ? photoOrderSource()() : QList<VXExploreKey>();
    // The file operations ask first and keep the step; the module's own undo
    // stack is for the photo's edits.
    const VXResult err = strip->deletePhotos(nullptr, currentOnly);
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    const VXExploreKey open = mPlugin ? mPlugin->docKey() : VXExploreKey();
    if (open.isValid() && gone.contains(open)) mPlugin->openNextAfterDelete(nextPhotoAfter(order, gone));
    return err;
}

bool PCController::isEmptyDocument() const {
    if (!mDocCtrlr || mDocCtrlr->layerCount() < 1) return mDocCtrlr != nullptr;
    for (int32_t i = 0; i < mDocCtrlr->layerCount(); ++i) {
        VXCoreStackLayer* layer = mDocCtrlr->layerAtIndex(i);
        if (!layer || !layer->hasFlag(kVXCoreStackFlagPlaceholder)) return false;
    }
    return true;
}

VXResult PCController::checkEmptyDocumentOnClose() {
    if (!isEmptyDocument()) return kVXNoErr;
    const QString path = mDocCtrlr->docPath().toString();
    if (path.isEmpty() || !QFileInfo::exists(path)) return kVXErrDocAlreadyClosed;
    // Quitting asks nothing more: the file stays as it was last saved.
    // Deleting it unasked would lose a document the user made.
    SXPluginMgr* plugins = SXPluginMgr::instance();
    if (plugins && plugins->window() && plugins->window()->isClosing()) return kVXNoErr;
    TessolMessageBox box(QMessageBox::Warning, QString(),
                         tr("Please add a layer before you close the file.  "), QMessageBox::NoButton,
                         TessolApplication::dialogParent());
    QPushButton* keep = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(tr("Delete File"), QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    const auto& neighbours = SXDocumentUINeighbours::instance();
    const QString key = mDocCtrlr->docKey().value();
    if (box.clickedButton() != remove) {
        // The empty document stays, shown where the user finds it again.
        if (!key.isEmpty()) {
            if (neighbours.selectKeys) neighbours.selectKeys(QStringList{key});
            if (neighbours.showInFilmstrip) neighbours.showInFilmstrip(key);
        }
        return kVXErrCancelled;
    }
    // To the trash (undoable, as every delete of the application), and out
    // of the catalog with it.
    SXFileOpService* ops = SXFileOpService::instance();
    const VXResult err = ops ? VXResult(ops->trashPaths({path})) : VX_LOG_EVENT(kVXErrNullObject);
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (neighbours.selectKeys) neighbours.selectKeys(QStringList());
    return kVXErrDocAlreadyClosed;
}

bool PCController::canUndoDelete() const {
    SXFileOpService* ops = SXFileOpService::instance();
    return ops && ops->canUndo() && !mLoading && mMode == 0;
}

bool PCController::canRedoDelete() const {
    SXFileOpService* ops = SXFileOpService::instance();
    return ops && ops->canRedo() && !mLoading && mMode == 0;
}

VXResult PCController::undoDelete() {
    if (!canUndoDelete()) return kVXErrNullObject;
    SXFileOpService::instance()->undo();
    return kVXNoErr;
}

VXResult PCController::redoDelete() {
    if (!canRedoDelete()) return kVXErrNullObject;
    SXFileOpService::instance()->redo();
    return kVXNoErr;
}

// ---- shared settings ----

bool PCController::isAutoAdvance() const {
    const SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->browseDoAutoAdvance();
}

void PCController::onAutoAdvanceChanged() {
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setBrowseDoAutoAdvance(!settings->browseDoAutoAdvance());
}

bool PCController::soloMode() const {
    const SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->soloMode();
}

void PCController::setSoloMode(bool on) {
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setSoloMode(on);
    applySoloMode();
}

void PCController::applySoloMode() {
    const bool on = soloMode();
    if (mHost) mHost->setSoloPaneEnabled(on);
    if (mView) mView->setSoloPaneEnabled(on);
}
