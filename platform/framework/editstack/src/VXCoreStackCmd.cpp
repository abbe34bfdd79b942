/*
 * Implements the undo steps of the edit stack on top of QUndoCommand. A command retains its
 * controller, group and bundle; settings commands hold dictionaries of the state before and after,
 * while insert, delete and move hold positions. Settings travel through applyInfo, which reloads
 * the bundle, then sets or removes its mask, and the commands report a successful change through
 * announce. State needed for undo has to be captured before the bundle is changed, and the
 * setValueText methods only supply the label that the undo history shows.
 */
#include "vx/framework/VXCoreStackCmd.h"

#include <QCoreApplication>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"

// The retains matter most for the bundle: after a delete, or an undone insert, it is out of its
// group and this command's reference must keep it alive for the next undo or redo.
VXCoreStackCmd::VXCoreStackCmd(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                               QUndoCommand* parent)
    : QUndoCommand(parent), mCtrlr(VXCoreRetain(ctrlr)), mGroup(VXCoreRetain(group)),
      mBundle(VXCoreRetain(bundle)) {}

VXCoreStackCmd::~VXCoreStackCmd() {
    VXCoreRelease(mBundle);
    VXCoreRelease(mGroup);
    VXCoreRelease(mCtrlr);
}

namespace {
// An empty reference means there is no mask group or that its createInfo failed; callers see no
// difference between the two.
CFRef<CFDictionaryRef> maskOf(const VXCoreStackBundle* bundle) {
    CFMutableDictionaryRef mask = nullptr;
    if (bundle->maskGroup() && bundle->maskGroup()->createInfo(&mask) == kVXNoErr)
        return CFRef<CFDictionaryRef>(mask);
    return CFRef<CFDictionaryRef>();
}
} // namespace

// The flag is set even when maskOf returns nothing. Flag set with an empty mask means "remove the
// mask" in applyInfo, whereas a clear flag means "leave the mask as the settings load it".
void VXCoreStackCmd::loadOrigMaskFromBundle() {
    if (!mBundle) return;
    mHasOrigMask = true;
    mOrigMask = maskOf(mBundle);
}

void VXCoreStackCmd::loadMaskFromBundle() {
    if (!mBundle) return;
    mHasMask = true;
    mMask = maskOf(mBundle);
}

// Call this before the edit, and loadInfoFromBundle after it. If createInfoUndo fails, the
// settings captured earlier are kept, but the mask is still read again.
void VXCoreStackCmd::loadOrigInfoFromBundle() {
    if (!mBundle) return;
    CFMutableDictionaryRef info = nullptr;
    if (mBundle->createInfoUndo(&info) == kVXNoErr) mOrigInfo.reset(info);
    loadOrigMaskFromBundle();
}

void VXCoreStackCmd::loadInfoFromBundle() {
    if (!mBundle) return;
    CFMutableDictionaryRef info = nullptr;
    if (mBundle->createInfoUndo(&info) == kVXNoErr) mInfo.reset(info);
    loadMaskFromBundle();
}

// Stores a deep copy, so later edits to the caller's dictionary can't alter the undo state. Null
// is kept as null because deepCopy would turn it into an empty dictionary, and applyInfo skips
// only null.
void VXCoreStackCmd::setOrigInfo(CFDictionaryRef info) {
    mOrigInfo.reset(info ? vxstackcf::deepCopy(info) : nullptr);
}
void VXCoreStackCmd::setInfo(CFDictionaryRef info) {
    mInfo.reset(info ? vxstackcf::deepCopy(info) : nullptr);
}

void VXCoreStackCmd::setOrigMask(CFDictionaryRef mask) {
    mHasOrigMask = true;
    mOrigMask.reset(mask ? vxstackcf::deepCopy(mask) : nullptr);
}

// Passing null is meaningful: it records that the mask is to be removed, not that it is unknown.
void VXCoreStackCmd::setMask(CFDictionaryRef mask) {
    mHasMask = true;
    mMask.reset(mask ? vxstackcf::deepCopy(mask) : nullptr);
}

// An empty value leaves the bare name without a trailing space: "Style" and "Warm" give "Style
// Warm", "Style" and an empty string give "Style".
void VXCoreStackCmd::setValueText(const QString& name, const QString& value) {
    setText(value.isEmpty() ? name : name + QStringLiteral(" ") + value);
}

void VXCoreStackCmd::setValueTextEnable(bool on) {
    const QString name = mBundle ? mBundle->displayName() : QString();
    setValueText(name, on ? QCoreApplication::translate("VXCoreStackCmd", "On")
                          : QCoreApplication::translate("VXCoreStackCmd", "Off"));
}

void VXCoreStackCmd::setValueTextBlendingOptionsReset() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Reset Blending Options"));
}

void VXCoreStackCmd::setValueTextStyle(const QString& styleName) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Style"), styleName);
}

void VXCoreStackCmd::setValueTextCurve(int32_t type) {
    switch (type) {
    case 0:
        setText(QCoreApplication::translate("VXCoreStackCmd", "Composite Curve"));
        break;
    case 1:
        setText(QCoreApplication::translate("VXCoreStackCmd", "Red Curve"));
        break;
    case 2:
        setText(QCoreApplication::translate("VXCoreStackCmd", "Green Curve"));
        break;
    case 3:
        setText(QCoreApplication::translate("VXCoreStackCmd", "Blue Curve"));
        break;
    // An unlisted type still gets a general label, so the step never keeps an older text.
    default:
        setText(QCoreApplication::translate("VXCoreStackCmd", "Curves"));
        break;
    }
}

namespace {
QString onOff(bool on) {
    return on ? QCoreApplication::translate("VXCoreStackCmd", "On")
              : QCoreApplication::translate("VXCoreStackCmd", "Off");
}
} // namespace

void VXCoreStackCmd::setValueTextAutoTone(bool on) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Auto Tone"), onOff(on));
}

void VXCoreStackCmd::setValueTextAutoColor(bool on) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Auto Color"), onOff(on));
}

void VXCoreStackCmd::setValueTextKelvin(bool on) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Kelvin"), onOff(on));
}

// QColor::name() gives the #rrggbb form, so pure red reads "#FF0000" and alpha isn't shown. An
// invalid color leaves the name alone.
void VXCoreStackCmd::setValueTextColor(const QString& name, const QColor& color) {
    setValueText(name, color.isValid() ? color.name().toUpper() : QString());
}

// Joins maker and model with a space only when both are present. With both empty, the maker branch
// yields an empty value and setValueText shows just "Lens".
void VXCoreStackCmd::setValueTextLensMakeModel(const QString& maker, const QString& model) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Lens"),
                 model.isEmpty()   ? maker
                 : maker.isEmpty() ? model
                                   : maker + QLatin1Char(' ') + model);
}

void VXCoreStackCmd::setValueTextTransformKeyStone() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Apply Keystone"));
}

void VXCoreStackCmd::setValueTextTransformMove() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Transform Shift & Rise"));
}

void VXCoreStackCmd::setValueTextInvertMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Invert Mask"));
}

void VXCoreStackCmd::setValueTextLuminosityMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Luminosity Mask"));
}

void VXCoreStackCmd::setValueTextPasteMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Paste Mask"));
}

void VXCoreStackCmd::setValueTextResetMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Reset Mask"));
}

void VXCoreStackCmd::setValueTextAIQuickMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "AI Quick Mask"));
}

void VXCoreStackCmd::setValueTextLineMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Line Mask"));
}

void VXCoreStackCmd::setValueTextBlurBrushStroke() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Blur Brush Stroke"));
}

void VXCoreStackCmd::setValueTextChiselBrushStroke() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Chisel Brush Stroke"));
}

void VXCoreStackCmd::setValueTextMaskBrush() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Mask Brush Stroke"));
}

// Kinds other than 1 and 2, including 0 and negatives, are labelled as a plain mask stroke.
void VXCoreStackCmd::setValueTextBrushStroke(int32_t kind) {
    // The kinds' numbers as the brush engine counts them (chisel 1, blur 2).
    if (kind == 1)
        setValueTextChiselBrushStroke();
    else if (kind == 2)
        setValueTextBlurBrushStroke();
    else
        setValueTextMaskBrush();
}

void VXCoreStackCmd::setValueTextBlurEntireMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Blur Entire Mask"));
}

void VXCoreStackCmd::setValueTextChiselEntireMask() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Chisel Entire Mask"));
}

void VXCoreStackCmd::setValueTextMaskBug() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Mask Bug"));
}

// The number goes in through %1 inside the translated string, so a translation can place it where
// its grammar needs it.
void VXCoreStackCmd::setValueTextMaskColorRangeTolerance(int32_t value) {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Color Range Tolerance %1").arg(value));
}

void VXCoreStackCmd::setValueTextCenterChanged() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Center Changed"));
}

void VXCoreStackCmd::setValueTextResetSkin() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Reset Skin"));
}

void VXCoreStackCmd::setValueTextResetFace() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Reset Face"));
}

void VXCoreStackCmd::setValueTextResetEyes() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Reset Eyes"));
}

void VXCoreStackCmd::setValueTextResetMouth() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Reset Mouth"));
}

void VXCoreStackCmd::setValueTextMaskFadeEdge(int32_t value) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Fade Edge"), QString::number(value));
}

void VXCoreStackCmd::setValueTextMaskShiftEdge(int32_t value) {
    setValueText(QCoreApplication::translate("VXCoreStackCmd", "Shift Edge"), QString::number(value));
}

void VXCoreStackCmd::setValueTextFlipHorizontal() {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Flip Sky Horizontal"));
}

// For callers without a stored description of the state being left: it takes one from the bundle
// now, since reloadInfo is about to overwrite it.
void VXCoreStackCmd::applyInfo(CFDictionaryRef info, CFDictionaryRef mask, bool hasMask) {
    if (!mBundle || !info) return;
    CFMutableDictionaryRef before = nullptr;
    mBundle->createInfoUndo(&before);
    // Owns the snapshot until this method returns, so the dictionary stays valid while announce
    // passes it on.
    CFRef<CFDictionaryRef> beforeOwner(before);
    applyInfo(info, mask, hasMask, before);
}

void VXCoreStackCmd::applyInfo(CFDictionaryRef info, CFDictionaryRef mask, bool hasMask,
                               CFDictionaryRef before) {
    if (!mBundle || !info) return;
    // Settings first (they carry the mask too); an explicit mask wins.
    if (mBundle->reloadInfo(info) != kVXNoErr) return;
    // Must follow reloadInfo: done earlier, the mask carried by the settings would replace this
    // one.
    if (hasMask) {
        if (mask) {
            VXCoreStackMaskGroup* group = nullptr;
            if (mCtrlr && mCtrlr->makeMask(mBundle, group) == kVXNoErr && group) group->loadInfo(mask);
        } else {
            // The stored state had no mask, so one that reloadInfo may have brought in is taken
            // off again.
            mBundle->setMaskGroup(nullptr);
        }
    }
    announce(VXCoreStackChangeMsg::kChangeSettings, before);
}

// Sends the detailed message first and the general stackChanged notice second. Settings changes
// pass the previous settings as oldInfo; insert, remove and move pass null. Without a controller
// the bundle still changes, but nobody is told.
void VXCoreStackCmd::announce(int32_t kind, CFDictionaryRef oldInfo) {
    if (!mCtrlr) return;
    VXCoreStackChangeMsg msg(QStringLiteral("VXCoreStackCmd"));
    msg.addChange(kind, mBundle, oldInfo);
    mCtrlr->sendChangeMsg(msg);
    mCtrlr->stackChanged(false);
}

// QUndoStack::push calls redo() at once, so a command for an edit already made would apply it
// twice without mApplied. The flag is cleared on that first call, and a redo after an undo then
// does the real work.
void VXCoreStackCmdBundleChange::redo() {
    if (mApplied) {
        // Pushed after the change was made: nothing to do this once.
        mApplied = false;
        return;
    }
    // The state being left is the captured original, so it serves as the old settings and no new
    // snapshot is needed; undo() passes the two the other way round.
    applyInfo(mInfo.get(), mMask.get(), mHasMask, mOrigInfo.get());
}

void VXCoreStackCmdBundleChange::undo() {
    applyInfo(mOrigInfo.get(), mOrigMask.get(), mHasOrigMask, mInfo.get());
}

VXCoreStackCmdBundleInsert::VXCoreStackCmdBundleInsert(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                                       VXCoreStackBundle* bundle, int32_t index,
                                                       QUndoCommand* parent)
    : VXCoreStackCmd(ctrlr, group, bundle, parent), mIndex(index) {
    // The Edit menu and the history name the step: "Add HDR Look".
    if (bundle)
        setText(QCoreApplication::translate("VXCoreStackCmd", "Add %1")
                    .arg(bundle->displayName().isEmpty() ? bundle->classID() : bundle->displayName()));
}

// A bundle that already sits in a group is left alone, so pushing this command after the insertion
// neither adds it twice nor announces it again.
void VXCoreStackCmdBundleInsert::redo() {
    if (!mGroup || !mBundle || mBundle->group()) return;
    if (mGroup->insertNodeAtIndex(mBundle, mIndex) == kVXNoErr)
        announce(VXCoreStackChangeMsg::kChangeInserted, nullptr);
}

// Removes the bundle only while it is still in this command's group; if it has been moved to
// another or taken out, undo does nothing.
void VXCoreStackCmdBundleInsert::undo() {
    if (!mGroup || !mBundle || mBundle->group() != mGroup) return;
    if (mGroup->removeNode(mBundle) == kVXNoErr) announce(VXCoreStackChangeMsg::kChangeRemoved, nullptr);
}

namespace {
// Bundles without a display name are labelled by class ID, so "Delete" and "Move" steps have
// something to show.
QString bundleName(const VXCoreStackBundle* bundle) {
    return bundle->displayName().isEmpty() ? bundle->classID() : bundle->displayName();
}
} // namespace

VXCoreStackCmdBundleDelete::VXCoreStackCmdBundleDelete(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                                       VXCoreStackBundle* bundle, QUndoCommand* parent)
    : VXCoreStackCmd(ctrlr, group, bundle, parent) {
    if (bundle) setText(QCoreApplication::translate("VXCoreStackCmd", "Delete %1").arg(bundleName(bundle)));
}

// Fixed bundles are refused, as are those no longer in this group.
void VXCoreStackCmdBundleDelete::redo() {
    if (!mGroup || !mBundle || mBundle->isFixed() || mBundle->group() != mGroup) return;
    // Position and target state are read before removeNode, as the bundle has no index afterwards.
    // Each redo reads them anew: a bundle at index 2 stores 2, and undo() inserts it at 2 again.
    mIndex = mGroup->indexOfNode(mBundle);
    mWasTarget = mCtrlr && mCtrlr->targetBundle() == mBundle;
    if (mGroup->removeNode(mBundle) == kVXNoErr) announce(VXCoreStackChangeMsg::kChangeRemoved, nullptr);
}

// Does nothing when the bundle is in a group again or no valid position was recorded.
void VXCoreStackCmdBundleDelete::undo() {
    if (!mGroup || !mBundle || mBundle->group() || mIndex < 0) return;
    if (mGroup->insertNodeAtIndex(mBundle, mIndex) != kVXNoErr) return;
    // The target is restored before the announcement, so listeners that ask for it on hearing of
    // the insertion already find this bundle.
    if (mWasTarget && mCtrlr) mCtrlr->setTargetBundle(mBundle);
    announce(VXCoreStackChangeMsg::kChangeInserted, nullptr);
}

// The settings and mask are captured here, not in redo(), so build the command while the bundle
// still holds the state to return to. No label is set; the caller has to supply one.
VXCoreStackCmdBundleReset::VXCoreStackCmdBundleReset(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                                     VXCoreStackBundle* bundle, QUndoCommand* parent)
    : VXCoreStackCmd(ctrlr, group, bundle, parent) {
    loadOrigInfoFromBundle();
    if (bundle) mBundleClassID = bundle->classID();
}

void VXCoreStackCmdBundleReset::redo() {
    if (!mBundle) return;
    // The old settings in the message are those from construction. A failed reset is not
    // announced.
    if (mBundle->reset() == kVXNoErr) announce(VXCoreStackChangeMsg::kChangeSettings, mOrigInfo.get());
}

// Uses the applyInfo form that takes its own snapshot, because this command captures only the
// state before the reset and has no stored copy of the one after.
void VXCoreStackCmdBundleReset::undo() {
    applyInfo(mOrigInfo.get(), mOrigMask.get(), mHasOrigMask);
}

VXCoreStackCmdBundleMove::VXCoreStackCmdBundleMove(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                                   VXCoreStackBundle* bundle, int32_t to,
                                                   QUndoCommand* parent)
    : VXCoreStackCmd(ctrlr, group, bundle, parent), mTo(to) {
    if (bundle) setText(QCoreApplication::translate("VXCoreStackCmd", "Move %1").arg(bundleName(bundle)));
}

void VXCoreStackCmdBundleMove::redo() {
    if (!mGroup || !mBundle) return;
    // Looked up on each redo, so the move starts from where the bundle is now. If it isn't in the
    // group, mFrom turns negative and undo() stops on that as well.
    mFrom = mGroup->indexOfNode(mBundle);
    if (mFrom < 0) return;
    if (mGroup->moveNode(mFrom, mTo) == kVXNoErr) announce(VXCoreStackChangeMsg::kChangeMoved, nullptr);
}

void VXCoreStackCmdBundleMove::undo() {
    if (!mGroup || !mBundle || mFrom < 0) return;
    // The current index is looked up rather than assumed to be mTo. For a move from 1 to 3, redo()
    // stores 1; undo finds the bundle wherever it now stands and moves it to 1.
    const int32_t now = mGroup->indexOfNode(mBundle);
    if (now >= 0 && mGroup->moveNode(now, mFrom) == kVXNoErr)
        announce(VXCoreStackChangeMsg::kChangeMoved, nullptr);
}
