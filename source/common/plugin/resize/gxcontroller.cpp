// The resize controller: construction, wiring, the module-controller
// interface, units and lengths, the model helpers and the operations that
// later work of the module fills. The message dispatch and the pane slots
// live in gxcontrollermessages.cpp; undo brackets, resets, pane expansion,
// stack notifications and the queued requests in gxcontrollerstack.cpp.

#include "gxcontroller.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <cmath>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "MXCustomDataSource.h"
#include "MXStrings.h"
#include "gxpanepixeldimensions.h"
#include "pcpersona.h"
#include "pctoolcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vxcorestackpane.h"

namespace {

// The module-wide tile output folder: the last folder message 93 set, read by
// the plug-in's batch apply. GUI thread writes; the lock keeps a batch on
// another thread from reading a half-assigned string.
QMutex gTileFolderLock;
// Shared by every controller in the process and empty until a folder is first set. Read or assign
// it only with gTileFolderLock held.
QString gTileFolder;

} // namespace

GXController::GXController(KMFUndoStack* undoStack, QObject* parent)
    : QObject(parent), mUndoStack(undoStack) {}

// Outside links are cut first: the preset browser, the stack listener and the view each hold a way
// back to this object. Only then are the controller's own references released. Borrowed pointers
// such as mHost, mDoc and mUndoStack are not released here.
GXController::~GXController() {
    // A change left open by a pane that went away is dropped, never pushed;
    // so is a crop waiting in the crop tool.
    mPendingChange.reset();
    mPendingCropCommand.reset();
    mPresetStackCtrlr.reset();
    removeShortcuts();
    // A QPointer turns null when the button has already been destroyed with its parent window, and
    // deleting null does nothing.
    delete mExportButton.data();
    if (mPresetMenuContext) {
        if (IVXPresetBrowser* browser = mPresetMenuContext->browser()) {
            browser->removeListener(this);
            browser->setMenuClientContext(nullptr);
        }
        // The context is reference counted and may outlive this Release if someone else holds it,
        // so it has to drop its pointer to the controller first.
        mPresetMenuContext->forgetController();
        mPresetMenuContext->Release();
        mPresetMenuContext = nullptr;
    }
    // Takes the listener off the stack before this object dies, because its lambda captures this.
    // Without a stack the two pointers are both null and the call returns early.
    setStackCtrlr(nullptr, nullptr);
    if (mView) mView->setController(nullptr, nullptr);
    for (auto& [id, persona] : mPersonas)
        persona->Release();
    mPersonas.clear();
    mTrackedFeatures.clear();
    // May point at the object mCropToolLink owns, so it is cleared before the link is destroyed.
    mCropTool = nullptr;
    mCropToolLink.reset();
    // The palette goes before the view and the hub it refers to.
    if (mOwnedTools) {
        // The shutdown applies only when the owned object really is a PCToolController, while the
        // reference below is given back in either case.
        if (auto* palette = dynamic_cast<PCToolController*>(mOwnedTools)) palette->shutdown(true);
        mToolController = nullptr;
        mOwnedTools->Release();
    }
    if (mOwnedView) {
        mView = nullptr;
        mOwnedView->Release();
    }
    if (mOwnedEmitter) {
        mEmitter = nullptr;
        mOwnedEmitter->Release();
    }
}

// Host and document are replaced even by null, but a null runInfo leaves the run values from an
// earlier call standing. The stack is not touched; setStackCtrlr binds it separately.
VXResult GXController::initialize(KMFHost* host, KMFDoc* doc, const KMFRunInfo* runInfo,
                                  int32_t moduleState) {
    mModuleState = moduleState;
    mHost = host;
    mDoc = doc;
    if (runInfo) {
        mBatch = runInfo->batch();
        mRunMode = runInfo->runMode();
        mConduitHost = runInfo->conduitHost();
        mCurrentPersonaId = runInfo->personalityID();
        mApplyToTargetLayer = runInfo->applyToTargetLayer();
        mApplyCancelMenusVisible = runInfo->areApplyAndCancelMenusVisible();
        mMenuApplyText = runInfo->menuApplyText();
        mMenuCancelText = runInfo->menuCancelText();
    }
    return kVXNoErr;
}

// A null doc never clears mDoc; it means "keep the current one". Passing the stack that is already
// bound changes at most the document, so the listener and an open undo bracket survive.
void GXController::setStackCtrlr(KMFDoc* doc, GXStackCtrlr* stackCtrlr) {
    if (stackCtrlr == mStackCtrlr.get()) {
        mDoc = doc ? doc : mDoc;
        return;
    }
    // Must happen while the old stack is still held, since the reset further down may drop its
    // last reference.
    if (mStackCtrlr && mStackListener) mStackCtrlr.get()->removeListener(mStackListener);
    mStackListener = 0;
    // An open change belongs to the old stack.
    mPendingChange.reset();
    mPendingBegin = 0;
    // Takes a reference of the controller's own, which the owner object gives back at the next
    // reset. The caller's reference stays with the caller.
    mStackCtrlr.reset(stackCtrlr ? VXCoreRetain(stackCtrlr) : nullptr);
    if (doc) mDoc = doc;
    if (mStackCtrlr) {
        mStackListener =
            mStackCtrlr.get()->addListener([this](const VXCoreStackChangeMsg& msg) { onStackMessage(msg); });
        // The scene of a new stack counts as already shown, so the next followModel updates the
        // bundle only if the scene or the data source's scale differs.
        if (GXModel* model = mStackCtrlr.get()->model()) mShownScene = model->scene();
    }
}

// Null lets the view go. The old view loses its controller before the new one gets it, so two
// views never drive the controller together.
void GXController::setView(IGXControllerView* view) {
    if (mView == view) return;
    if (mView) mView->setController(nullptr, nullptr);
    mView = view;
    if (mView) mView->setController(this, this);
}

// ---- GXPaneController ----

GXModel* GXController::resizeModel() {
    return mStackCtrlr ? mStackCtrlr.get()->model() : nullptr;
}

MXCustomDataSource* GXController::dataSource() const {
    GXModel* model = mStackCtrlr ? mStackCtrlr.get()->model() : nullptr;
    return model ? model->dataSource() : nullptr;
}

// True means only that a folder was chosen: the result of the message is not looked at. A
// cancelled dialog yields an empty string, and then no message is sent.
bool GXController::chooseTilingFolder(const QString& currentFolder) {
    const QString chosen = TessolDialogSeam::getExistingDirectory(
        dialogParent(), tr("Choose an output directory"), currentFolder);
    if (chosen.isEmpty()) return false;
    const QByteArray path = QDir::toNativeSeparators(chosen).toUtf8();
    // The text lives until SendMessage returns, which is all message 93
    // needs: it copies the folder at once.
    Publish(DM_TILING_FOLDER_PATH_SET, reinterpret_cast<intptr_t>(path.constData()), 0);
    return true;
}

// Null without a view, when the view has no pane of that id, or when the pane is of another type,
// so callers must check.
GXPanePixelDimensions* GXController::pixelDimensionsPane() {
    if (!mView) return nullptr;
    return dynamic_cast<GXPanePixelDimensions*>(
        mView->paneWithID(QString::fromLatin1(PCModel::kBundlePixelDimensions)));
}

// ---- IVXModuleCtrlr ----

QObject* GXController::view() {
    // A cross-cast between unrelated bases, resolved at run time. It gives null for a missing view
    // and for one that is not a QObject.
    return dynamic_cast<QObject*>(mView);
}

KMFAssetMgr* GXController::assetMgr() {
    return mHost ? mHost->assetMgr() : nullptr;
}

void GXController::docChanged(bool markAllDirty) {
    if (mStackCtrlr) mStackCtrlr.get()->stackChanged(markAllDirty);
}

void GXController::setTargetBundle(VXCoreStackBundle* bundle) {
    if (mStackCtrlr) mStackCtrlr.get()->setTargetBundle(bundle);
}

VXCoreStackCtrlr* GXController::stackCtrlr() {
    return mStackCtrlr.get();
}

VXCoreViewController* GXController::coreViewController() {
    return mHost ? mHost->coreViewController() : nullptr;
}

float GXController::currentMagnification() {
    // Zero stands for "no palette" and is not a real zoom, so check it before dividing by it.
    if (!mToolController) return 0.0f;
    return mToolController->currentMagnification();
}

void GXController::toolControllerCall() {
    if (mToolController) mToolController->selectTool(kGXToolPanAndZoom, false);
}

// ---- plain state ----

void GXController::trackFeatureOnce(const QString& feature) {
    // The insert reports false for a name already in the set. A feature counts as tracked from its
    // first call, whether or not a host was there to receive it.
    if (!mTrackedFeatures.insert(feature).second) return;
    trackFeature(feature);
}

void GXController::trackFeature(const QString& feature) {
    if (mHost) mHost->trackFeature(feature);
}

bool GXController::isStackInCropMode() const {
    return mStackCtrlr && mStackCtrlr.get()->cropMode();
}

bool GXController::isCropToolNotCurrent() const {
    // Without a palette the crop tool counts as not current, which makes isCropToolActive false.
    return !mToolController || mToolController->currentTool() != kGXToolCrop;
}

void GXController::setModuleTileOutputFolder(const QString& folder) {
    QMutexLocker lock(&gTileFolderLock);
    gTileFolder = folder;
}

QString GXController::moduleTileOutputFolder() {
    QMutexLocker lock(&gTileFolderLock);
    // The returned copy is made before the lock is released.
    return gTileFolder;
}

// ---- units and lengths ----

int32_t GXController::unitIndexForCode(int32_t code) {
    switch (code) {
    case kGXUnitCodePixels:
        return kMXUnitPixels;
    case kGXUnitCodeInches:
        return kMXUnitInches;
    case kGXUnitCodeCentimeters:
        return kMXUnitCentimeters;
    case kGXUnitCodeMillimeters:
        return kMXUnitMillimeters;
    case kGXUnitCodePercent:
        return kMXUnitPercent;
    case kGXUnitCodeNone:
        // The index for "no unit" has no named constant here and must match case 5 in
        // unitCodeForIndex.
        return 5;
    default:
        return kMXUnitPixels;
    }
}

int32_t GXController::unitCodeForIndex(int32_t index) {
    switch (index) {
    case kMXUnitPixels:
        return kGXUnitCodePixels;
    case kMXUnitInches:
        return kGXUnitCodeInches;
    case kMXUnitCentimeters:
        return kGXUnitCodeCentimeters;
    case kMXUnitMillimeters:
        return kGXUnitCodeMillimeters;
    case kMXUnitPercent:
        return kGXUnitCodePercent;
    case 5:
        return kGXUnitCodeNone;
    default:
        return kGXUnitCodePixels;
    }
}

float GXController::resolutionInUnit(double resolutionPerInch, int32_t resolutionUnit) {
    // With kMXResPerCentimeter, 300 per inch becomes 300 / 2.54, about 118.11. Any other unit
    // value leaves the number as it is.
    const double r = resolutionUnit == kMXResPerCentimeter ? resolutionPerInch / 2.54 : resolutionPerInch;
    return float(r);
}

float GXController::lengthFromPixels(float pixels, int32_t unitIndex, float resolution,
                                     bool widthFlag) const {
    GXModel* model = mStackCtrlr ? mStackCtrlr.get()->model() : nullptr;
    // The reference is the whole that percent refers to: with a target width of 2000 pixels, 500
    // pixels are 25 percent. Without a model it is 0, so a percent result means nothing then.
    const double reference =
        model ? (widthFlag ? model->targetWidth(kMXUnitPixels) : model->targetHeight(kMXUnitPixels)) : 0;
    return float(
        MXModel::convertUnits(double(pixels), kMXUnitPixels, unitIndex, double(resolution), reference));
}

// The way back from lengthFromPixels; use the same resolution and widthFlag in both directions.
// With a target height of 1200 pixels, 25 percent gives 300 pixels. unitIndex is a kMXUnit index,
// not a message code such as 400.
float GXController::lengthToPixels(float length, int32_t unitIndex, float resolution, bool widthFlag) const {
    GXModel* model = mStackCtrlr ? mStackCtrlr.get()->model() : nullptr;
    const double reference =
        model ? (widthFlag ? model->targetWidth(kMXUnitPixels) : model->targetHeight(kMXUnitPixels)) : 0;
    return float(
        MXModel::convertUnits(double(length), unitIndex, kMXUnitPixels, double(resolution), reference));
}

// ---- model helpers ----

QWidget* GXController::dialogParent() const {
    if (mView) {
        if (QWidget* parent = mView->dialogParent()) return parent;
    }
    return mHost ? mHost->mainWindow() : nullptr;
}

void GXController::showModelError(int32_t code) {
    TessolMessageBox::critical(dialogParent(), QString::fromStdString(VXCFStringToStd(kVXProductGrowix)),
                               MXStrings::messageForCode(code), QMessageBox::Ok);
}

void GXController::keepZoomMode() {
    // The module document's zoom command does nothing in this program; the
    // view keeps its own zoom through a size change.
}

VXResult GXController::revalidateGalleryWrapThickness() {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Writes the thickness back unchanged so that the model's setter judges it against the present
    // size; its code is the answer. Both calls must use the same unit, or the value itself would
    // change.
    return model->setGalleryWrapThickness(model->galleryWrapThickness(kGXTileUnitInches), kGXTileUnitInches);
}

// Call after the size has changed. If the model refuses the old thickness at the new size, the
// preview is switched off without a message box.
void GXController::checkGalleryWrapAfterResize() {
    MXCustomDataSource* source = dataSource();
    if (!source || !source->galleryWrapPreview()) return;
    if (revalidateGalleryWrapThickness() != kVXNoErr) setGalleryWrapOn(false);
}

void GXController::setGalleryWrapOn(bool on) {
    GXModel* model = resizeModel();
    if (!model) return;
    model->setGalleryWrapPreview(on);
    // Only switching on moves previewTool from 1 to 2; switching off does not bring 1 back.
    if (on && model->previewTool == 1) model->previewTool = 2;
}

void GXController::refresh() {
    // Comes before the view's refresh so that the panes are redrawn from a bundle that already
    // matches the model.
    followModel();
    if (mView) mView->refresh(true, true);
}

void GXController::followModel() {
    GXModel* model = resizeModel();
    GXStackBundleDocumentSize* ds = mStackCtrlr ? mStackCtrlr.get()->documentSizeBundle() : nullptr;
    if (!model || !ds) return;
    const MXScene scene = model->scene();
    // The scene last handed over, and the data source's scale in case
    // someone else (an undo command, a preset) changed the model since.
    MXCustomDataSource* source = ds->dataSource();
    // The scene's scale is narrowed to float before comparing, because a double 0.1 and a float
    // 0.1 are not equal. With no data source the scene alone decides.
    const bool sameScale =
        !source || (float(scene.scaleX) == source->scaleX() && float(scene.scaleY) == source->scaleY());
    // Both tests are needed: if an undo leaves the scene equal to mShownScene but the data source
    // at another scale, the bundle is still updated.
    if (scene == mShownScene && sameScale) return;
    // Stored before the update, so a call back into this method meanwhile compares against the new
    // scene.
    mShownScene = scene;
    ds->updateFromModel();
}

// ---- operations later work fills ----

VXResult GXController::notYetBuilt(const char* operation) {
    // Logged the first time only: a menu or a pane may ask again and again.
    if (mLoggedNotBuilt.insert(operation).second)
        VXLogWithParams(1, nullptr, kVXErrNotSupported, "GXController::%s> not available yet", operation);
    // Only the logging is limited to the first time; the caller gets this code on every call.
    return kVXErrNotSupported;
}

VXResult GXController::fitPaneContainer(KMFHost* host) {
    if (!mView) return VX_LOG_EVENT(kVXErrNullObject);
    return mView->buildContainer(host);
}

VXResult GXController::rebuildPanes() {
    if (!mView) return VX_LOG_EVENT(kVXErrNullObject);
    // Logged where it failed.
    return mView->rebuildPanes();
}

#include "moc_gxcontroller.cpp"
