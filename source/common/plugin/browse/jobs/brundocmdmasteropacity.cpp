/*
 * Changes the master opacity of one photo as an undoable step, in two places: the stack on screen,
 * through setStackOpacity, and the stored settings, through the base command's run. redo and undo
 * update the stack first and then call the base; buildSettings makes the archive with the new
 * opacity. Only the new value is written into an archive here; the old one goes to the stack
 * alone.
 */
#include "brundocmdmasteropacity.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"

namespace {
float clampOpacity(float o) {
    return std::isfinite(o) ? std::clamp(o, 0.0f, 1.0f) : 1.0f;
}
} // namespace

BRUndoCmdMasterOpacity::BRUndoCmdMasterOpacity(const QString& photoGuid, float before, float after,
                                               VXCoreStackCtrlr* stack, Completion completion)
    : PCUndoCmdPhotoSettings(QStringList{photoGuid}, std::move(completion), QObject::tr("Updating settings"),
                             false),
      mPhotoGuid(photoGuid), mOldOpacity(clampOpacity(before)), mNewOpacity(clampOpacity(after)),
      mStack(stack) {
    setObjectName(QStringLiteral("BRUndoCmdMasterOpacity"));
    setText(QObject::tr("Master Opacity"));
    // This reference keeps the stack alive as long as the command exists; the destructor gives it
    // back.
    if (mStack) mStack->AddRef();
}

BRUndoCmdMasterOpacity::~BRUndoCmdMasterOpacity() {
    // The thread has to end before the members go, since buildSettings reads mNewOpacity.
    if (QThread::isRunning()) wait();
    if (mStack) mStack->Release();
}

void BRUndoCmdMasterOpacity::setStackOpacity(float opacity) {
    VXCoreStackItem* item = TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(mStack, false);
    if (!item) return;
    item->setParamFloat("BlendingOptionsOpacity", opacity);
    if (VXCoreStackBundle* bundle = item->bundle()) bundle->invalidate(2, 2);
    mStack->stackChanged(false);
}

void BRUndoCmdMasterOpacity::redo() {
    // The first redo follows a change the view has made already.
    if (!mFirstRedo) setStackOpacity(mNewOpacity);
    mFirstRedo = false;
    PCUndoCmdPhotoSettings::redo();
}

void BRUndoCmdMasterOpacity::undo() {
    setStackOpacity(mOldOpacity);
    PCUndoCmdPhotoSettings::undo();
}

VXResult BRUndoCmdMasterOpacity::buildSettings(const QString& guid,
                                               const PCUndoCmdResetPhotoSettingsItem& before,
                                               QByteArray* after, bool* remove) {
    *remove = false;
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (before.hadSettings) {
        // Stored settings that cannot be read are not replaced blindly.
        if (VXResult err = pcundocmdsettings::load(doc.get(), before.archive)) return VX_LOG_EVENT(err);
    } else {
        int32_t width = 0, height = 0, orientation = 1;
        if (VXResult err = geometryOf(guid, &width, &height, &orientation)) return err;
        // Both sides must be known: 6000 by 0 gives a layer of 1 by 1, so the layer is never
        // empty.
        const bool sized = width > 0 && height > 0;
        if (VXResult err = doc.get()->initializeWithEmptyLayer(
                VXRect{0, 0, sized ? width : 1, sized ? height : 1}, orientation))
            return VX_LOG_EVENT(err);
    }
    VXCoreStackItem* item =
        TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(doc.get()->targetStackCtrlr(), true);
    if (!item) return VX_LOG_EVENT(kVXErrInternal);
    item->setParamFloat("BlendingOptionsOpacity", mNewOpacity);
    return pcundocmdsettings::archiveOf(doc.get(), after);
}

float BRUndoCmdMasterOpacity::opacityOfArchive(const QByteArray& archive) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    // An archive that cannot be loaded reads as 1, as does one without a blending item; the caller
    // cannot tell these from a stored 1.
    if (pcundocmdsettings::load(doc.get(), archive)) return 1.0f;
    VXCoreStackItem* item = TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(
        doc.get()->targetStackCtrlr(), false);
    return item ? clampOpacity(item->paramFloat("BlendingOptionsOpacity", 1.0f)) : 1.0f;
}

#include "moc_brundocmdmasteropacity.cpp"
