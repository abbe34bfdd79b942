/*
 * Makes a change of crop undoable together with the turn of the photo that belongs to it. redo and
 * undo both turn to their orientation first and then put their crop state on, ending with a notice
 * to the document. A state is held as a session state for the plain crop bundle and as an info
 * dictionary for a derived one; loading and restoring choose through plainCropBundle, so they
 * agree.
 */
#include "vx/framework/PCStackCmdBundleCrop.h"

#include <QCoreApplication>
#include <typeinfo>

#include "vx/core/VXLog.h"

PCStackCmdBundleCrop::PCStackCmdBundleCrop(VXCoreStackCtrlr* ctrlr, VXCoreStackBundleCrop* bundle,
                                           QUndoCommand* parent)
    : VXCoreStackCmd(ctrlr, bundle ? bundle->group() : nullptr, bundle, parent) {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Crop"));
}

PCStackCmdBundleCrop::~PCStackCmdBundleCrop() {
    VXCoreRelease(mDoc);
}

void PCStackCmdBundleCrop::setDocCtrlr(VXCoreStackDocCtrlr* doc) {
    // Retained before the old one is released, so setting the same document again cannot drop its
    // last reference.
    VXCoreRetain(doc);
    VXCoreRelease(mDoc);
    mDoc = doc;
}

int32_t PCStackCmdBundleCrop::currentOrientation() const {
    if (mDoc) return mDoc->orientation();
    // With neither document nor stack the answer is 1, the upright orientation.
    return mCtrlr ? mCtrlr->orientation() : 1;
}

void PCStackCmdBundleCrop::turnTo(int32_t orientation) {
    if (orientation < 1 || orientation > 8 || orientation == currentOrientation()) return;
    // The bundle's own settings follow and carry the crop in its turned
    // place: the turn itself leaves the crop bundle alone.
    VXResult err = kVXErrNullObject;
    if (mDoc)
        err = mDoc->rotate(orientation, true, true);
    else if (mCtrlr)
        err = mCtrlr->rotate(orientation, true, true, nullptr);
    if (err) VX_LOG_EVENT(err);
}

VXCoreStackBundleCrop* PCStackCmdBundleCrop::plainCropBundle() const {
    // A derived bundle may keep more than the session's values.
    VXCoreStackBundle* node = bundle();
    // typeid asks for exactly this class; dynamic_cast would let derived bundles through as well.
    return node && typeid(*node) == typeid(VXCoreStackBundleCrop) ? static_cast<VXCoreStackBundleCrop*>(node)
                                                                  : nullptr;
}

void PCStackCmdBundleCrop::loadOrigStateFromBundle() {
    if (VXCoreStackBundleCrop* crop = plainCropBundle())
        mOrigState = crop->sessionState();
    else
        loadOrigInfoFromBundle();
}

void PCStackCmdBundleCrop::loadStateFromBundle() {
    if (VXCoreStackBundleCrop* crop = plainCropBundle())
        mState = crop->sessionState();
    else
        loadInfoFromBundle();
}

void PCStackCmdBundleCrop::restore(const std::optional<VXCoreStackBundleCrop::SessionState>& state,
                                   CFDictionaryRef info, CFDictionaryRef before) {
    VXCoreStackBundleCrop* crop = plainCropBundle();
    if (!state || !crop) {
        applyInfo(info, nullptr, false, before);
    } else {
        crop->restoreSessionState(*state);
        announce(VXCoreStackChangeMsg::kChangeSettings, nullptr);
    }
    // A document cropped as a whole gives the crop to its other layers.
    if (mDoc) mDoc->cropDidChange(mCtrlr);
}

void PCStackCmdBundleCrop::redo() {
    // The change was in place before the push, so this redo only drops the flag and later ones do
    // the work.
    if (mApplied) {
        mApplied = false;
        return;
    }
    // The turn carries the crop along with it, so the recorded crop has to be set afterwards to be
    // the one that stays.
    turnTo(mOrientation);
    restore(mState, info(), origInfo());
}

void PCStackCmdBundleCrop::undo() {
    turnTo(mOrigOrientation);
    restore(mOrigState, origInfo(), info());
}
