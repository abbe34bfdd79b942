// The edit module controller's menu side: the menu controller it owns, and
// the commands and questions of the menus that are the controller's own.

#include "pccontroller.h"

#include "pcmenus.h"
#include "pcplugin.h"
#include "pctoolcontroller.h"
#include "pcview.h"
#include "pcviewlayers.h"
#include "SXCanvasSizeDialog.h"
#include "SXNewCanvasDialog.h"
#include "vx/framework/VXPhotoLocation.h"
#include <QFileInfo>
#include "SXDoc.h"
#include "SXCropToolCtrlr2.h"
#include "SXQuickExport.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXExploreService.h"
#include "SXFormatOptions.h"
#include "VXCoreStackDocSave.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <future>
#include "VXCoreDocExporter.h"
#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFExportItem.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/PCStackCmdBundleCanvasSize.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXColorProfile.h"
#include "PCPhotoshopPlugin.h"
#include "PCPhotoshopPluginMgr.h"
#include <QPointer>
#include <cmath>
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

// The handler is a function-local static, so it is built on first use and one handler serves every
// controller. Until setRotateHandler fills it, it is an empty function that tests false, which is
// what canRotate and rotate check before calling it.
PCController::RotateHandler& rotateHandler() {
    static PCController::RotateHandler handler;
    return handler;
}

} // namespace

// Built on the first request and kept in mMenuController, so later callers get the same object.
// Code that must not bring the menus into being tests the member directly instead of calling this,
// as removeMenus does.
PCMenuController* PCController::menuController() {
    if (!mMenuController) mMenuController = new PCMenuController(this, mPlugin, this);
    return mMenuController;
}

// The point is ignored. A null return means the menus could not be created; a cancel is passed
// over silently and other errors are logged here, since the caller gets no error code back.
QMenu* PCController::menuControllerAction(const QPoint&) {
    PCMenuController* menus = menuController();
    if (VXResult err = menus->createMenus()) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return nullptr;
    }
    // Its entries' states follow the target as the menu opens (the menu
    // bar's validation runs on aboutToShow).
    return menus->maskMenu();
}

VXResult PCController::installMenus() {
    PCMenuController* menus = menuController();
    if (VXResult err = menus->createMenus()) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    return menus->installMenus();
}

// Reads the member rather than menuController(), so removing menus that were never asked for
// creates nothing and counts as success.
VXResult PCController::removeMenus() {
    return mMenuController ? mMenuController->removeMenus() : kVXNoErr;
}

// Compares the layer's properties with a copy in which only enabled, opacity and blend mode are
// set to their defaults. An enabled layer at opacity 0.4 differs, so the answer is true; at
// opacity 1.0 with blend mode 0 the two are equal and there is nothing to reset. The defaults must
// match those in resetLayerProperties, or the command would be offered when it changes nothing.
bool PCController::canResetLayerProperties() {
    VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    if (!layer || !mDocumentEnabled || mLoading) return false;
    VXCoreStackLayerProperties reset = VXCoreStackLayerProperties::of(layer);
    reset.enabled = true;
    reset.opacity = 1.0f;
    reset.blendMode = 0;
    return !(reset == VXCoreStackLayerProperties::of(layer));
}

VXResult PCController::resetLayerProperties() {
    VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    if (!layer) return kVXErrNullObject;
    // Starting from the layer's own properties leaves everything but the three fields below as it
    // is. A freshly built value would overwrite the rest.
    VXCoreStackLayerProperties reset = VXCoreStackLayerProperties::of(layer);
    reset.enabled = true;
    reset.opacity = 1.0f;
    reset.blendMode = 0;
    return setLayerProperties(layer, reset, false);
}

bool PCController::isLayersPaneVisible() const {
    return mView && mView->layersPanel() && mView->layersPanel()->isShown();
}

QString PCController::currentPhotoName() const {
    return mDocCtrlr ? mDocCtrlr->docPath().filename() : QString();
}

IVXPresetBrowser* PCController::presetBrowser() const {
    return mHost ? mHost->presetBrowser() : nullptr;
}

void PCController::onBrowserThumbnailView() {
    if (!mHost) return;
    // Both browsers get the same mode, whichever tab is in front. Either may be null, so each is
    // tested on its own.
    for (IVXPresetBrowser* browser : {mHost->presetBrowser(), mHost->filterBrowser()})
        if (browser) browser->setViewMode(0);
}

void PCController::onBrowserListView() {
    if (!mHost) return;
    for (IVXPresetBrowser* browser : {mHost->presetBrowser(), mHost->filterBrowser()})
        if (browser) browser->setViewMode(1);
}

void PCController::setBrowsersColumnMode(int32_t mode) {
    if (!mHost) return;
    for (IVXPresetBrowser* browser : {mHost->presetBrowser(), mHost->filterBrowser()})
        if (browser) browser->setColumnMode(mode);
}

IVXPresetBrowser* PCController::selectedTabBrowser() const {
    if (!mHost) return nullptr;
    // Any tab other than Presets leads to the filter browser. The result can be null even with a
    // host, so callers test it.
    return mHost->isLeftTabSelected(QStringLiteral("Presets")) ? mHost->presetBrowser()
                                                               : mHost->filterBrowser();
}

// Asks the same browser that onShowQVBMenuSlot launches, so the menu entry's state and its action
// refer to one tab.
bool PCController::canShowQuickViewBrowser() const {
    IVXPresetBrowser* browser = selectedTabBrowser();
    return browser && browser->presetBrowserDisplayState() == IVXPresetBrowser::kQuickViewReady;
}

void PCController::onShowQVBMenuSlot() {
    if (IVXPresetBrowser* browser = selectedTabBrowser()) browser->launchQuickView();
}

bool PCController::isHostRun() const {
    return mPlugin && mPlugin->isHostRun();
}

void PCController::setRotateHandler(RotateHandler handler) {
    rotateHandler() = std::move(handler);
}

// The handler takes an open document that has an identity, so an empty mGuid rules the command
// out, as do a photo still loading and a host run.
bool PCController::canRotate() const {
    return bool(rotateHandler()) && mDocCtrlr && !mLoading && !mGuid.isEmpty() && !isHostRun();
}

// Accepts only the direction values 2 and 3; anything else is logged as a bad argument before any
// state is touched. The crop session is tried before the handler is looked at, so a turn made
// while cropping does not depend on a handler being set.
VXResult PCController::rotate(int32_t direction) {
    if (direction != 2 && direction != 3) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mDocCtrlr || mGuid.isEmpty()) return kVXErrNullObject;
    // While Crop is the tool, the quarter turn belongs to the crop session:
    // the frame turns with the photo and both undo as the one "Crop" step.
    if (auto* tools = dynamic_cast<PCToolController*>(toolController()))
        if (tools->currentTool() == PCToolController::kToolCrop)
            if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(tools->cropTool())) {
                // The view is refreshed whatever the result, and the error is passed on unchanged.
                // Returning here keeps the handler below from turning the photo a second time.
                const VXResult err = crop->rotateDocument(direction);
                docChanged(false);
                return err;
            }
    if (!rotateHandler()) return notBuilt("PCController::rotate");
    // The key is the one the plugin shows, not the document's own. Without a plugin the key stays
    // invalid, and the call ends here with a logged error.
    const VXExploreKey key = mPlugin ? VXExploreKey(mPlugin->shownKey()) : VXExploreKey();
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrNullObject);
    // The handler gets a list holding just this photo, together with the open document and this
    // module's undo stack.
    const VXResult err = rotateHandler()({key}, direction, mDocCtrlr, undoStack());
    // The view shows the document's new turn.
    docChanged(false);
    return err;
}

// Runs a filter by name on the open document, by one of two routes that both end in
// insertFilteredLayer. In process, the result is inserted before this returns. Out of process, err
// covers only what the manager returns from the launch call, and the layer is inserted later by
// the callback.
VXResult PCController::runFilterPlugin(const QString& name) {
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    PCPhotoshopPlugin* entry = mgr ? mgr->pluginNamed(name) : nullptr;
    if (!entry) return kVXNoErr; // a name no filter has: nothing to run
    if (!mDocCtrlr || mLoading || !mDocumentEnabled) return kVXErrNullObject;
    // The filtered pixels come back as a new layer above the target one.
    if (!confirmLayeredSave(true)) return kVXErrCancelled;
    // The host's main window is the parent when there is one; otherwise the application's dialog
    // parent stands in.
    QWidget* parent = mHost ? mHost->mainWindow() : TessolApplication::dialogParent();
    VXCoreViewController* view = coreViewController();
    const QString display = view ? view->displayProfileName() : QString();
    VXResult err = kVXNoErr;
    if (entry->runsOutOfProcess()) {
        // The host program reports later; its layer goes into the document
        // the run was started on, and only while that is still the one open.
        QPointer<PCController> self(this);
        // The callback only compares this pointer with the current document and never follows it,
        // because the document may be closed by the time the filter reports. QPointer does the
        // same for the controller: self turns null once the controller is destroyed, so it is
        // tested first.
        PCStackDocCtrlr* doc = mDocCtrlr;
        err = mgr->runPluginOutOfProcess(
            mDocCtrlr, display, parent, name, [self, doc](PCPhotoshopPlugin* run) -> VXResult {
                // A result that arrives after the controller has gone or another document has
                // opened is dropped as a cancel, as is a run that has no document. Otherwise its
                // layer at index 0 is inserted under the filter's display name.
                VXDocRef filtered = run->document();
                if (!self || self->mDocCtrlr != doc || !filtered) return kVXErrCancelled;
                return self->insertFilteredLayer(VXDocGetLayerAtIndex(filtered, 0),
                                                 VXDocGetColorProfile(filtered), run->displayName());
            });
    } else {
        // A filter running in process needs a monitor profile object. With no display name, or
        // when the named profile cannot be created, standard sRGB takes its place, so a missing
        // display profile does not stop the filter.
        VXColorProfileOwner monitor;
        if (display.isEmpty() || VXColorProfileCreateWithName(display.toUtf8().constData(), monitor.out()))
            VXColorProfileCreateStandard(kVXColorProfileSRGB, monitor.out());
        // The owners receive what the filter hands out and release it on every way out of this
        // block, including when the filter or the insertion fails.
        VXLayerOwner layer;
        VXColorProfileOwner profile;
        err = mgr->runPluginInProcess(mDocCtrlr, monitor, parent, name, layer.out(), profile.out());
        if (!err) err = insertFilteredLayer(layer, profile, name);
    }
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// Turns a filter's result into a layer and inserts it with a single undoable command named after
// the filter. The order matters: the image is put back on the canvas first if the target shows
// cropped, then the layer is made from it, placed, and only then given to the command. Failures up
// to that point return before anything is inserted.
VXResult PCController::insertFilteredLayer(VXLayerRef layer, VXColorProfileRef profile,
                                           const QString& filter) {
    if (!mDocCtrlr || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageRef image = VXLayerGetImage(layer);
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackLayer* target = mDocCtrlr->targetLayer();
    // With no target layer the topmost one gives the position: in a document of three layers the
    // index is 2.
    const int32_t index = target ? mDocCtrlr->indexOfLayer(target) : mDocCtrlr->layerCount() - 1;
    // "<target> copy", numbered when a layer has that name already.
    const QString base =
        tr("%1 copy").arg(target && !target->name().isEmpty() ? target->name() : tr("Layer"));
    QString name = base;
    auto taken = [this](const QString& candidate) {
        for (int32_t i = 0; i < mDocCtrlr->layerCount(); ++i)
            if (VXCoreStackLayer* l = mDocCtrlr->layerAtIndex(i); l && l->name() == candidate) return true;
        return false;
    };
    // Numbering starts at 2 and takes the first free name. With "Sky copy" and "Sky copy 2"
    // already present, the new layer becomes "Sky copy 3". The loop ends because the document
    // holds a finite number of layers.
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    // The filter worked on the target layer as it shows. A layer on the
    // canvas shows cropped: its result is laid back on the canvas where the
    // crop took it from and takes the crop as the layer has it.
    VXImageOwner uncropped;
    // All three conditions are needed: the target lies on the canvas, the crop lies over the
    // canvas, and the crop really changes something. When the mapping to the cropped output is the
    // identity, the result already fits and is used as it is.
    const bool recrop = target && mDocCtrlr->isCanvasLayer(target) && mDocCtrlr->cropLiesOverCanvas() &&
                        !mDocCtrlr->canvasToCroppedOutput(1.0).isIdentity();
    if (recrop) {
        VXCoreImageOwner shown(VXCoreImage::imageFromVXImage(image));
        VXCoreImage* laid = nullptr;
        if (VXResult err = mDocCtrlr->createUncroppedImage(shown.get(), &laid)) return VX_LOG_EVENT(err);
        VXCoreImageOwner laidOwner(laid);
        // Retained separately because laidOwner lets go of its image at the end of this block,
        // while the pixels are still needed for createLayer and for the bounds below.
        uncropped.reset(VXImageRetain(laid->vxImage()));
        image = uncropped.get();
    }
    VXCoreStackLayer* made = nullptr;
    if (VXResult err = VXCoreStackDocBuilder::createLayer(image, profile, name, &made))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Releases this function's reference to the new layer on return, whichever path is taken from
    // here on.
    VXCoreStackLayerOwner owner(made);
    if (recrop) mDocCtrlr->giveCropTo(made);
    // Otherwise the result lies where that layer's filtered image lies on
    // the canvas.
    const VXRectF at = recrop ? VXRectF{} : mDocCtrlr->filteredImageRectAt100();
    // The offset of the filtered image is added to the target's own origin and rounded to whole
    // pixels. A target at x 100 whose filtered image starts at 12.6 gives 113. After a recrop the
    // offset is zero, since the uncropped image already has its place on the canvas.
    const int32_t x = (target ? target->originX() : 0) + int32_t(std::lround(at.x));
    const int32_t y = (target ? target->originY() : 0) + int32_t(std::lround(at.y));
    made->setOrigin(x, y);
    const VXRect bounds = VXImageGetBounds(image);
    const VXRectF canvas = mDocCtrlr->canvasRectAt100();
    // The flag is set only when the layer starts at 0,0, the canvas does too, and both sides match
    // to the pixel. On a 6000 x 4000 canvas a 6000 x 3999 result does not qualify. The bounds are
    // those of the image the layer was made from, so after a recrop they are the uncropped ones.
    made->setWholeCanvas(x == 0 && y == 0 && std::lround(canvas.x) == 0 && std::lround(canvas.y) == 0 &&
                         bounds.width == std::lround(canvas.width) &&
                         bounds.height == std::lround(canvas.height));
    // The command carries the insertion and its own refresh callback, so the layer list is brought
    // up to date by the command rather than by code after pushOrRun.
    auto* cmd = new VXCoreStackUndoCmdLayerInsert(mDocCtrlr, index, [this] { layersChanged(); });
    cmd->setText(filter);
    cmd->addLayer(made);
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::quickExport() {
    // The open photo as it shows now (its edits, turn and layers), written
    // where the user says; the photo itself and its saved settings stay.
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    SXQuickExport exporter;
    return exporter.exportDocument(mHost ? mHost->mainWindow() : TessolApplication::dialogParent(),
                                   mDocCtrlr);
}

QString PCController::proxyFileName(const QString& baseName, int32_t compressType, int32_t quality) {
    // Only the JPEG 2000 type marks the name: "beach" at quality 8 becomes "beach-JPEG2000-8". For
    // other types the quality does not show in the name.
    if (compressType != kProxyCompressionJpeg2000) return baseName;
    return QStringLiteral("%1-JPEG2000-%2").arg(baseName).arg(quality);
}

// Writes a reduced copy of the open document to a file the user names. The questions come first,
// then a worker thread renders and writes while this thread shows the progress, and this thread
// alone decides whether the finished file takes the target's name.
VXResult PCController::saveProxy(int32_t compressType) {
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    QWidget* parent = mHost ? mHost->mainWindow() : TessolApplication::dialogParent();
    const VXQtPath docPath = mDocCtrlr->docPath();
    // A dismissed quality dialog is a cancel: no file dialog, nothing written.
    const int32_t quality = SXFormatOptions::execForValue(parent);
    if (quality < 0) return kVXErrCancelled;

    // An empty document path would resolve to the working directory, so it is tested separately
    // from a folder that no longer exists. In both cases the Pictures folder is proposed, or the
    // fallback that existingFolderOrHome picks.
    QString folder = QFileInfo(docPath.toString()).absolutePath();
    if (docPath.isEmpty() || !QFileInfo(folder).isDir())
        folder = VXQtPathUtils::existingFolderOrHome(
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QString proposed = proxyFileName(docPath.baseName(), compressType, quality);
    const QString filter = tr("VXPhoto (*.vxphoto)");
    QString selected = filter;
    QString target =
        TessolDialogSeam::getSaveFileName(parent, tr("Save Proxy"), QDir(folder).filePath(proposed), filter,
                                          &selected, QFileDialog::Options(), QStringLiteral("vxphoto"));
    if (target.isEmpty()) return kVXNoErr;
    // A proxy is a layered photo whatever name was typed.
    if (QFileInfo(target).suffix().compare(QLatin1String("vxphoto"), Qt::CaseInsensitive) != 0)
        target += QStringLiteral(".vxphoto");
    // The photo being edited is never replaced: the proxy goes beside it.
    if (SXQuickExport::isSourcePhoto(docPath.toString(), target)) target = SXQuickExport::keptName(target);

    // The proxy is made from a copy: the document stays the GUI thread's.
    PCStackDocCtrlr* copy = nullptr;
    if (VXResult err = mDocCtrlr->createCopy(&copy)) return VX_LOG_EVENT(err);
    PCStackDocCtrlrOwner copyOwner(copy);
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    saver.get()->setProxyQuality(quality);
    saver.get()->setProxyCompression(compressType);

    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const QString title = tr("Saving");
    progress->beginProgress(parent, 0);
    progress->setCancelButtonVisible(true);
    progress->setTitle(title);
    VXProgressOwner cancel;
    VXProgressCreate(cancel.out());
    // The worker's rendering learns of a cancel through this callback, which turns the progress
    // window's cancelled state into an error code.
    VXProgressSetCB(cancel.get(), [progress](VXProgress*) {
        return progress->cancelled() ? VXResult(kVXErrCancelled) : kVXNoErr;
    });
    // Written beside the target and put in its place only once complete and
    // not cancelled, so no partial file is ever left under the name.
    QSaveFile file(target);
    // Without this, QSaveFile could write straight into the target when it cannot create a
    // temporary file beside it, and a cancel or failure could then leave a damaged file. With the
    // fallback off, open fails instead.
    file.setDirectWriteFallback(false);
    std::promise<VXResult> done;
    std::future<VXResult> result = done.get_future();
    VXCoreStackDocSave* save = saver.get();
    VXProgress* check = cancel.get();
    // The task holds references to file and done and plain pointers to the copy, the saver and the
    // cancel object, all owned by this function. It therefore must finish before the function
    // returns, which the wait on the future below ensures.
    VXQtThreads::Pool::globalInstance()->start([&file, &done, save, copy, check, progress] {
        CFDataRef data = nullptr;
        VXResult err =
            save->createProxyData(copy, 0.5, std::max(1, QThread::idealThreadCount()), check, &data);
        if (!err && !file.open(QIODevice::WriteOnly)) err = kVXErrFileWrite;
        if (!err) {
            // A short write counts as a failure just like a write error, so a full disk does not
            // end in a truncated proxy being committed.
            const qint64 size = qint64(CFDataGetLength(data));
            if (file.write(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), size) != size)
                err = kVXErrFileWrite;
        }
        // The data may be null after a failed render, and CFRelease must not be given null.
        if (data) CFRelease(data);
        progress->endProgress();
        done.set_value(err);
    });
    progress->runProgressIndeterminate(title);
    progress->endProgress();
    // Blocks until the worker has stored its result. From here on the file is used by this thread
    // alone.
    VXResult err = result.get();
    // A cancel that came after the worker had finished still counts, because nothing bears the
    // target's name before commit. The order keeps the first error: commit is tried only when
    // there is neither a failure nor a cancel.
    if (!err && progress->cancelled()) err = kVXErrCancelled;
    if (!err && !file.commit()) err = kVXErrFileWrite;
    if (err) {
        // Discards the temporary file, so an existing file under the target's name stays as it
        // was. A cancel ends quietly; other errors are logged and shown.
        file.cancelWriting();
        if (err != kVXErrCancelled) {
            VX_LOG_EVENT(err);
            SXQuickExport::showSaveError(parent, target, err);
        }
        return err;
    }
    VXLogWithParams(kVXLogInfo, "PCController", 0, "Proxy saved as %s.", target.toUtf8().constData());
    return kVXNoErr;
}

// Saves to the path from layeredSavePath without asking for a name, always in the layered format.
VXResult PCController::saveLayeredDocument() {
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    QWidget* parent = mHost ? mHost->mainWindow() : TessolApplication::dialogParent();
    const QString path = layeredSavePath();
    VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
    saver.get()->setFileType(kVXImageFormatVXPhoto);
    if (VXResult err = saver.get()->save(parent, path, mDocCtrlr, nullptr)) {
        // Logged by the saver; written through a temporary, so nothing is
        // left half written.
        if (err != kVXErrCancelled) SXQuickExport::showSaveError(parent, path, err);
        return err;
    }
    // The file is already on disk here, so a catalog failure is only logged and the save still
    // reports success.
    if (VXExploreService* catalog = VXExploreService::sharedInstance())
        if (VXResult err = catalog->catalogFileAsync(VXQtPath(path))) VX_LOG_EVENT(err);
    VXLogWithParams(kVXLogInfo, "PCController", 0, "Layered photo saved as %s.", path.toUtf8().constData());
    return kVXNoErr;
}

// Shared first step of exportPhoto and exportWithPresets. outDoc is cleared at once and filled
// only at the end, so a failure leaves it null and outKey untouched. On success the caller owns
// the document.
VXResult PCController::renderForExport(VXDoc** outDoc, VXExploreKey* outKey) {
    *outDoc = nullptr;
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    // Settings with filters this build lacks would be exported without them.
    if (VXResult err = mDocCtrlr->checkOutputRenderable()) return err;
    // The export reads the document through this stack adapter and is rendered in the document's
    // own colour profile.
    VXCoreStackDocExportStack stack(mDocCtrlr);
    VXHandle<VXCoreDocExportParams*, VXCoreRelease<VXCoreDocExportParams>> params(
        new VXCoreDocExportParams());
    params.get()->setColorProfile(mDocCtrlr->docColorProfile());
    VXDocOwner doc;
    if (VXResult err = VXCoreDocExporter::createDocFromStack(&stack, params.get(), false, nullptr, doc.out()))
        return err; // logged there
    // The name the export shows and names files after: the photo's.
    VXDocSetName(doc.get(), mDocCtrlr->docPath().filename().toUtf8().constData());
    *outKey = mPlugin ? VXExploreKey(mPlugin->shownKey()) : mDocCtrlr->docKey();
    *outDoc = doc.release();
    return kVXNoErr;
}

VXResult PCController::exportPhoto() {
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    if (!mHost) return VX_LOG_EVENT(kVXErrNullObject);
    VXDocOwner doc;
    VXExploreKey key;
    if (VXResult err = renderForExport(doc.out(), &key)) return err;
    // The item holds a plain pointer to the rendered document, which the owner above keeps alive
    // until exportPhotos has returned.
    KMFExportItem item{key, nullptr, doc.get(), nullptr, mDocCtrlr->docPath().toString()};
    return mHost->exportPhotos({&item}, true, true); // the host tells the user of a failure
}

QList<QPair<QString, QString>> PCController::exportPresets() const {
    return SXExportMgr::instance()->exportPresetChoices();
}

VXResult PCController::exportWithPresets(const QStringList& presetIds, bool background) {
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    // Checked before rendering, so a call without presets does not pay for a full render.
    if (presetIds.isEmpty()) return kVXErrNotFound;
    VXDocOwner doc;
    VXExploreKey key;
    if (VXResult err = renderForExport(doc.out(), &key)) return err;
    SXExportOwner<SXExportPhoto> photo(new SXExportPhoto());
    photo.get()->mKey = key;
    // The photo's own file: destinations beside the original and the file
    // names go by it.
    if (VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, mDocCtrlr->docPath())) {
        photo.get()->setLocation(location);
        location->Release();
    }
    photo.get()->setDoc(doc.get());
    return SXExportMgr::instance()->exportWithPresets({photo.get()}, presetIds, background,
                                                      mHost ? mHost->mainWindow() : nullptr, true);
}

// Background export follows the user's setting only when both settings and host configuration
// exist and the configuration allows it; otherwise the export runs in the foreground.
VXResult PCController::exportWithPreset(const QString& presetId) {
    SXSettings* settings = SXSettings::sharedInstance();
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool background = settings && config && config->isNotEffectsHDRPortraitOrNoise()
                                ? settings->exportInBackground()
                                : false;
    return exportWithPresets({presetId}, background);
}

VXResult PCController::exportWithPrevious() {
    QStringList presets;
    bool background = false;
    // Presets and the background choice come from the export manager together, so the repeat does
    // not go by the setting that exportWithPreset reads.
    if (!SXExportMgr::instance()->getEnabledPresets(&presets, &background)) return kVXErrNotFound;
    return exportWithPresets(presets, background);
}

VXResult PCController::newCanvas() {
    if (!mDocCtrlr || mLoading || isHostRun() || !mPlugin) return kVXErrNotSupported;
    SXNewCanvasDialog dialog(mHost ? mHost->mainWindow() : TessolApplication::dialogParent());
    dialog.setFolder(QFileInfo(mDocCtrlr->docPath().toString()).absolutePath());
    if (dialog.exec() != QDialog::Accepted) return kVXErrCancelled;
    // Taking the location makes this function its owner, so it is released after loadDoc whether
    // or not loading succeeded.
    VXPhotoLocation* location = dialog.takeLocation();
    if (!location) return kVXErrCancelled; // nothing written; the dialog said why
    const VXResult err = mPlugin->loadDoc(location);
    location->Release();
    return err;
}

bool PCController::canChangeCanvas() const {
    return mDocCtrlr && mDocumentEnabled && !mLoading && !isHostRun();
}

// Builds one undoable command from the old and new canvas, resolution and crop. Each side must be
// from 1 to 300000 pixels. A request that changes neither size nor resolution returns success
// without adding an undo step.
VXResult PCController::changeCanvasSize(const QSize& size, double resolution, int32_t densityUnit) {
    if (!canChangeCanvas()) return kVXErrNotSupported;
    // The side a layered photo can hold.
    constexpr int32_t kLargestSide = 300000;
    if (size.width() < 1 || size.height() < 1 || size.width() > kLargestSide || size.height() > kLargestSide)
        return VX_LOG_EVENT(kVXErrBadArgument);
    // A unit other than inch or centimetre makes the resolution meaningless, so it becomes 0,
    // which further down counts as no change of resolution.
    if (densityUnit != kVXDensityUnitInch && densityUnit != kVXDensityUnitCentimeter) resolution = 0;
    const VXRectF old = mDocCtrlr->canvasRectAt100();
    const int32_t ownUnit = mDocCtrlr->docDensityUnits();
    // A density kept per centimetre is converted to per inch: 100 per centimetre becomes 254.
    const double ownPerInch = ownUnit == kVXDensityUnitCentimeter ? mDocCtrlr->docResolutionX() * 2.54
                                                                  : mDocCtrlr->docResolutionX();
    // The size is compared in whole pixels, and the canvas must also start at 0,0. A canvas of the
    // requested size that starts at 10,0 is still a change.
    const bool sameSize = QSize(int32_t(std::lround(old.width)), int32_t(std::lround(old.height))) == size &&
                          old.x == 0 && old.y == 0;
    const bool sameResolution =
        !(resolution > 0) || (densityUnit == ownUnit && std::fabs(resolution - ownPerInch) < 1e-6);
    if (sameSize && sameResolution) return kVXNoErr;

    // The document's crop: several layers are cropped as one.
    VXCoreStackCtrlr* stack = mDocCtrlr->cropStackCtrlr();
    VXCoreStackBundleCrop* crop = stack ? stack->cropBundle() : nullptr;
    auto* cmd = new PCStackCmdBundleCanvasSize(stack, crop, mDocCtrlr);
    if (crop) {
        // The crop gives way to the canvas: no straightening, no cut; the
        // crop's turn stays with the photo.
        cmd->loadOrigInfoFromBundle();
        // The crop is opened only for a moment, so that the command can record the state before
        // and after. The original info must be loaded before this change and the new info before
        // the saved state is put back; the crop itself is then as it was, and the change is left
        // to the command.
        const VXCoreStackCropState saved = crop->cropState();
        VXCoreStackCropState open = saved;
        open.angle = 0;
        open.cropRect = VXRectF{};
        crop->setCropState(open);
        cmd->loadInfoFromBundle();
        crop->setCropState(saved);
    }
    cmd->setCanvasRects(old, VXRectF{0, 0, float(size.width()), float(size.height())});
    cmd->setResolutions(ownPerInch, ownUnit, resolution, densityUnit);
    cmd->setChanged([this] { layersChanged(); });
    pushOrRun(cmd);
    return kVXNoErr;
}

VXResult PCController::runCanvasSizeDialog() {
    // Checked here so that no dialog opens for a command that would be refused, and again in
    // changeCanvasSize for callers that come without the dialog.
    if (!canChangeCanvas()) return kVXErrNotSupported;
    const VXRectF canvas = mDocCtrlr->canvasRectAt100();
    // The dialog reads the photo's size and density from a document: one
    // without pixels stands for the open photo.
    const VXRect bounds{0, 0, std::max(1, int32_t(std::lround(canvas.width))),
                        std::max(1, int32_t(std::lround(canvas.height)))};
    VXDocOwner stand(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 16, 3, mDocCtrlr->docDensityUnits(),
                                           mDocCtrlr->docResolutionX(), mDocCtrlr->docResolutionY()));
    if (!stand) return VX_LOG_EVENT(kVXErrNoMemory);
    SXDoc* doc = new SXDoc();
    doc->setDocument(stand.get());
    // Starts as a cancel, so a dismissed dialog reports one; only an accepted dialog replaces it
    // with the outcome of changeCanvasSize.
    VXResult result = kVXErrCancelled;
    {
        SXCanvasSizeDialog dialog(mHost ? mHost->mainWindow() : TessolApplication::dialogParent(), doc,
                                  &canvas);
        if (VXResult err = dialog.initialize()) {
            doc->Release();
            return err;
        }
        if (dialog.exec() == QDialog::Accepted)
            result = changeCanvasSize(dialog.canvasSize(), dialog.resolution(), dialog.densityUnit());
    }
    doc->Release();
    return result;
}
