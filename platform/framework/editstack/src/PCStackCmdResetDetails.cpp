/*
 * Resets one or two bundles as a single undo step. redo records each bundle's settings, resets it
 * and announces the change with the settings from before; undo loads the recorded settings back
 * and announces that. The second bundle is reset before the first and restored after it, so undo
 * runs in the reverse order. The command holds references to the stack and both bundles for as
 * long as it lives.
 */
#include "vx/framework/PCStackCmdResetDetails.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"

PCStackCmdResetDetails::PCStackCmdResetDetails(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* first,
                                               VXCoreStackBundle* second, QUndoCommand* parent)
    : QUndoCommand(parent), mCtrlr(VXCoreRetain(ctrlr)), mFirst(VXCoreRetain(first)),
      mSecond(VXCoreRetain(second)) {}

PCStackCmdResetDetails::~PCStackCmdResetDetails() {
    VXCoreRelease(mSecond);
    VXCoreRelease(mFirst);
    VXCoreRelease(mCtrlr);
}

void PCStackCmdResetDetails::announce(VXCoreStackBundle* bundle, CFDictionaryRef before) {
    if (!mCtrlr) return;
    VXCoreStackChangeMsg msg(QStringLiteral("PCStackCmdResetDetails"));
    msg.addChange(VXCoreStackChangeMsg::kChangeSettings, bundle, before);
    mCtrlr->sendChangeMsg(msg);
    mCtrlr->stackChanged(false);
}

void PCStackCmdResetDetails::resetFirst() {
    // Without keys the whole bundle is reset. A cancelled reset is an ordinary outcome and is not
    // logged.
    if (mResetKeys.isEmpty()) {
        if (VXResult err = mFirst->reset(); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    // Only the pane's own parameters: the bundle's other settings stay.
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(mFirst);
    VXCoreStackItem* item = tone ? tone->rawStackItem() : nullptr;
    if (!item) {
        VX_LOG_EVENT(kVXErrNotFound);
        return;
    }
    for (const QByteArray& key : mResetKeys)
        item->resetParameter(key.constData());
}

void PCStackCmdResetDetails::redo() {
    if (mSecond) {
        CFMutableDictionaryRef before = nullptr;
        // A bundle whose settings cannot be recorded is not reset, since undo would have nothing
        // to bring back.
        if (mSecond->createInfoUndo(&before) == kVXNoErr) {
            CFRef<CFDictionaryRef> owner(before);
            // Kept from the first redo only, so undo returns to the state before the step however
            // often it is redone. The extra retain is for the member, as owner releases its own
            // reference at the end of the block.
            if (!mSecondInfo) mSecondInfo.reset(CFDictionaryRef(CFRetain(before)));
            if (VXResult err = mSecond->reset(); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
            announce(mSecond, before);
        }
    }
    if (mFirst) {
        CFMutableDictionaryRef before = nullptr;
        if (mFirst->createInfoUndo(&before) == kVXNoErr) {
            CFRef<CFDictionaryRef> owner(before);
            if (!mFirstInfo) mFirstInfo.reset(CFDictionaryRef(CFRetain(before)));
            resetFirst();
            announce(mFirst, before);
        }
        // The step is named after the first bundle unless a name was given.
        const QString name = mStepName.isEmpty() ? mFirst->displayName() : mStepName;
        setText(QCoreApplication::translate("PCStackCmdResetDetails", "Reset %1").arg(name));
    }
}

void PCStackCmdResetDetails::undo() {
    const auto reload = [this](VXCoreStackBundle* bundle, CFDictionaryRef info) {
        if (!bundle || !info) return;
        CFMutableDictionaryRef now = nullptr;
        bundle->createInfoUndo(&now);
        CFRef<CFDictionaryRef> owner(now);
        // When the settings do not load, no change is announced.
        if (VXResult err = bundle->reloadInfo(info)) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            return;
        }
        announce(bundle, now);
    };
    reload(mFirst, mFirstInfo.get());
    reload(mSecond, mSecondInfo.get());
}
