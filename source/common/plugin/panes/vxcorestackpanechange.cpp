// The change flow: a moving control writes into the bundle at once inside a
// live update; each finished change becomes exactly one bundle-change
// command on the module's undo stack, pushed as already applied because
// the bundle holds the new settings.

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanestack.h"
#include "vxmodulectrlr.h"
#include "vxpanecf.h"

namespace {

// Takes the command over in either case, so callers must not use the pointer afterwards.
void pushCommand(KMFUndoStack* stack, VXCoreStackCmdBundleChange* cmd) {
    if (stack)
        stack->push(cmd);
    else
        delete cmd; // nowhere to keep it: the change stays made
}

} // namespace

// May be called for every live value: the flag lets only the first one reach the controller, so
// its begin and end calls stay paired. The flag is set even without a controller.
void VXCoreStackPane::beginLiveUpdate() {
    if (mLiveUpdateActive) return;
    mLiveUpdateActive = true;
    if (!mStackCtrlr) return;
    mStackCtrlr->beginLiveUpdate();
    if (mMarkAllDirty) mStackCtrlr->markAllDirty();
}

// Ends the live update if one is open. True means that the caller still has to send a stack
// notice, because everything was marked dirty after the controller's own final one.
bool VXCoreStackPane::endLiveUpdate() {
    if (!mLiveUpdateActive || !mStackCtrlr) {
        mLiveUpdateActive = false;
        return false;
    }
    // Cleared before the controller is called, so a nested call during its final notice returns at
    // once instead of ending the update twice.
    mLiveUpdateActive = false;
    mStackCtrlr->endLiveUpdate();
    if (mMarkAllDirty) mStackCtrlr->markAllDirty();
    // The controller's endLiveUpdate sends its own final notice.
    return mMarkAllDirty;
}

void VXCoreStackPane::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    if (!outInfo) return;
    *outInfo = nullptr;
    if (mBundle) mBundle->createInfoUndo(outInfo);
}

// Takes the snapshot that undo returns to. A stored snapshot marks a change as open, so later
// calls leave it alone: dragging from 20 through 25 to 35 keeps the settings from when the value
// was 20. It must run before the first write, or the new value would end up in the snapshot.
void VXCoreStackPane::beginChange(VXCoreStackPaneItemDesc* desc) {
    if (!desc || desc->origInfo()) return;
    CFMutableDictionaryRef info = nullptr;
    createInfoUndo(&info);
    CFRef<CFMutableDictionaryRef> held(info);
    desc->setOrigInfo(info);
}

void VXCoreStackPane::commitChange(VXCoreStackPaneItemDesc* desc) {
    // Without a snapshot there is no earlier state to record, so nothing is pushed. This is also
    // the result when there was no bundle to take one from.
    if (!desc || !desc->origInfo()) return;
    commitChangeWith(desc, newChangeCommand(), mUndoStack);
}

// Expects the new value to be in the bundle already, since both the text and the new settings are
// read from there. The snapshot goes to the command before it is cleared, and clearing it lets the
// next edit start a change of its own.
void VXCoreStackPane::commitChangeWith(VXCoreStackPaneItemDesc* desc, VXCoreStackCmdBundleChange* cmd,
                                       KMFUndoStack* stack) {
    QString name, value;
    desc->valueText(name, value);
    cmd->setApplied(true);
    cmd->setOrigInfo(desc->origInfo());
    cmd->loadInfoFromBundle();
    cmd->setValueText(name, value);
    pushCommand(stack, cmd);
    desc->setOrigInfo(nullptr);
    didChangeItem(desc);
    emit modelChanged(desc);
}

void VXCoreStackPane::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    if (!desc || !desc->item()) return;
    CFRef<CFStringRef> text = vxpanecf::string(value);
    desc->item()->setParamCFString(desc->keyUtf8().constData(), text.get());
}

void VXCoreStackPane::setParamInt(VXCoreStackPaneItemDesc* desc, int value) {
    if (!desc || !desc->item()) return;
    desc->item()->setParamInt(desc->keyUtf8().constData(), value);
}

// --- Sliders ---------------------------------------------------------------

namespace {

// Writes a slider position into the parameter; true when accepted.
bool writeSliderPosition(VXCoreStackPaneItemDesc* desc, int position) {
    VXCoreStackItem* item = desc->item();
    if (!item) return false;
    const char* key = desc->keyUtf8().constData();
    switch (desc->itemType) {
    case kVXPaneItemSliderSteppedFloat:
    case kVXPaneItemSliderFloat:
        return item->setParamFloat(key, float(position) / desc->scale);
    case kVXPaneItemSliderInt:
        return item->setParamInt(key, position);
    default:
        return false;
    }
}

} // namespace

// Runs for every position during a drag. The live update and the snapshot come before the write; a
// refused write sends no stack notice, but itemValueChanging is called either way.
void VXCoreStackPane::slider_valueChanging(int value) {
    VXCoreStackPaneItemDesc* desc = senderDesc();
    if (!desc) return;
    beginLiveUpdate();
    beginChange(desc);
    if (writeSliderPosition(desc, value)) notifyStackChanged(mMarkAllDirty);
    itemValueChanging(desc);
}

void VXCoreStackPane::slider_valueChangingDouble(double value) {
    VXCoreStackPaneItemDesc* desc = senderDesc();
    if (!desc) return;
    beginLiveUpdate();
    beginChange(desc);
    if (desc->itemType == kVXPaneItemSliderSteppedDouble && desc->item() &&
        desc->item()->setParamFloat(desc->keyUtf8().constData(), float(value)))
        notifyStackChanged(mMarkAllDirty);
    itemValueChanging(desc);
}

// Finishes a drag or a typed entry. After a drag the snapshot already exists and beginChange does
// nothing, so 20 dragged to 35 gives one command that goes back to 20.
void VXCoreStackPane::slider_valueChanged(int value) {
    VXCoreStackPaneItemDesc* desc = senderDesc();
    if (!desc) return;
    // A typed value arrives without live values: capture it here.
    beginChange(desc);
    // The live update is closed before the final write. Its result can be ignored because a notice
    // is sent below in either case.
    endLiveUpdate();
    writeSliderPosition(desc, value);
    notifyStackChanged(false);
    commitChange(desc);
}

// Same sequence as slider_valueChanged, but the value is the parameter itself and is not divided
// by the scale.
void VXCoreStackPane::slider_valueChangedDouble(double value) {
    VXCoreStackPaneItemDesc* desc = senderDesc();
    if (!desc) return;
    beginChange(desc);
    endLiveUpdate();
    if (desc->itemType == kVXPaneItemSliderSteppedDouble && desc->item())
        desc->item()->setParamFloat(desc->keyUtf8().constData(), float(value));
    notifyStackChanged(false);
    commitChange(desc);
}

// --- Check boxes -----------------------------------------------------------

void VXCoreStackPane::checkbox_StateChanged(int state) {
    VXCoreStackPaneItemDesc* desc = senderDesc();
    if (!desc || !desc->item()) return;
    // A partially checked box counts as off.
    const bool checked = state == Qt::Checked;
    auto* cmd = newChangeCommand();
    // Runs before the old settings are read, so a setting changed in this call would count as part
    // of the state before the change.
    checkboxChanged(desc, checked);
    cmd->setApplied(true);
    // Has to come before setParamBool. A check box has no live phase, so the command reads both
    // states itself and the descriptor's snapshot is not used.
    cmd->loadOrigInfoFromBundle();
    if (desc->item()->setParamBool(desc->keyUtf8().constData(), checked)) {
        QString name, value;
        desc->valueText(name, value);
        cmd->setValueText(name, value);
        cmd->loadInfoFromBundle();
        pushCommand(mUndoStack, cmd);
        notifyStackChanged(false);
    } else {
        // The parameter was not accepted, so no undo entry is made. The item and model notices
        // below are still sent.
        delete cmd;
    }
    didChangeItem(desc);
    emit modelChanged(desc);
}

// --- Combo boxes -----------------------------------------------------------

void VXCoreStackPane::comboBoxHighlighted(int index) {
    VXCoreStackPaneItemDesc* desc = senderDesc();
    auto* combo = desc ? qobject_cast<QComboBox*>(desc->widget) : nullptr;
    if (!combo || index < 0 || index >= combo->count()) return;
    beginLiveUpdate();
    beginChange(desc);
    writeComboValue(desc, combo, index);
    notifyStackChanged(false);
}

void VXCoreStackPane::writeComboValue(VXCoreStackPaneItemDesc* desc, QComboBox* combo, int index) {
    // A blend combo reports its own mode, so the index passed in is not used for it.
    if (auto* blend = qobject_cast<TessolBlendModeComboBox*>(combo)) {
        setParamInt(desc, blend->blendMode());
        return;
    }
    if (index < 0 || index >= combo->count()) return;
    // Item data is stored when it is a string, otherwise the visible text. showItemValue searches
    // in the same order, so a stored choice is found again.
    if (desc->valueType == QLatin1String("string")) {
        const QVariant data = combo->itemData(index, Qt::UserRole);
        setParamString(desc, data.type() == QVariant::String ? data.toString() : combo->itemText(index));
    } else {
        // Maps a row to its value: row 2 with "MenuEntry2" set to 7 writes 7, and without that
        // property it writes 2.
        const QVariant entry =
            combo->property(QStringLiteral("MenuEntry%1").arg(index).toLatin1().constData());
        setParamInt(desc, entry.isValid() ? entry.toInt() : index);
    }
}

void VXCoreStackPane::comboBoxCurrentIndexChanged(int index) {
    (void)index;
    if (auto* combo = qobject_cast<QComboBox*>(sender()); combo && itemDescForWidget(combo))
        commitComboChange(combo);
}

void VXCoreStackPane::comboBoxHidePopup() {
    if (!itemDescForWidget(sender())) return;
    comboPopupHidden();
    if (endLiveUpdate()) notifyStackChanged(false);
    // A choice arrives just after the list closes. When none came, the
    // entries highlighted were a preview that nobody chose and no entry
    // records: the settings from before the list opened come back.
    QPointer<QObject> combo(sender());
    // The zero delay lets the pick's signal run first. commitComboChange clears the snapshot, and
    // the check below then returns. Choosing the entry that was already current sends no
    // currentIndexChanged, so a plain combo ends in the restore with its old value. The QPointer
    // covers a combo deleted in the meantime.
    QTimer::singleShot(0, this, [this, combo] {
        VXCoreStackPaneItemDesc* desc = combo ? itemDescForWidget(combo) : nullptr;
        if (!desc || !desc->origInfo() || !mBundle) return;
        // This command is never pushed; it only serves to write the snapshot back through its
        // undo.
        VXCoreStackCmdBundleChange* cmd = newChangeCommand();
        cmd->setOrigInfo(desc->origInfo());
        cmd->undo();
        delete cmd;
        desc->setOrigInfo(nullptr);
        updateFromBundle();
        notifyStackChanged(false);
    });
}

void VXCoreStackPane::blendModeChanging(int mode) {
    if (auto* combo = qobject_cast<QComboBox*>(sender()); combo && itemDescForWidget(combo))
        applyComboIndex(combo, mode);
}

void VXCoreStackPane::blendModeChanged(int mode) {
    (void)mode;
    if (auto* combo = qobject_cast<QComboBox*>(sender()); combo && itemDescForWidget(combo))
        commitComboChange(combo);
}

// The index is written as the parameter value itself, without the MenuEntry mapping; its caller
// passes a blend mode.
void VXCoreStackPane::applyComboIndex(QComboBox* combo, int index) {
    VXCoreStackPaneItemDesc* desc = itemDescForWidget(combo);
    if (!desc) return;
    beginLiveUpdate();
    beginChange(desc);
    setParamInt(desc, index);
    notifyStackChanged(false);
}

void VXCoreStackPane::commitComboChange(QComboBox* combo) {
    VXCoreStackPaneItemDesc* desc = itemDescForWidget(combo);
    if (!desc) return;
    auto* cmd = newChangeCommand();
    // Builds the undo text from the label without its colon: a label "Mode:" and the entry
    // "Screen" give "Mode Screen".
    QString name = desc->labelText();
    name.remove(QLatin1Char(':'));
    if (name.isEmpty()) name = QStringLiteral("Unknown");
    cmd->setApplied(true);
    if (desc->origInfo())
        cmd->setOrigInfo(desc->origInfo());
    else
        cmd->loadOrigInfoFromBundle(); // a pick without a highlight: nothing changed live
    // The picked entry is what the bundle keeps, highlighted before or not
    // (a keyboard pick highlights nothing).
    writeComboValue(desc, combo, combo->currentIndex());
    updateBlendingWidget(desc);
    // Read after the write above, so that redo returns to the picked entry.
    cmd->loadInfoFromBundle();
    cmd->setLabelText(QStringLiteral("%1 %2").arg(name, combo->currentText()));
    pushCommand(mUndoStack, cmd);
    desc->setOrigInfo(nullptr);
    didChangeItem(desc);
    emit modelChanged(desc);
}

// Does nothing unless the bundle has a blending item and the pane has an options widget.
void VXCoreStackPane::updateBlendingWidget(VXCoreStackPaneItemDesc* desc) {
    if (VXCoreStackPaneBlendingItem(mBundle) && mOptionsWidget) mOptionsWidget->refreshApplyTo(desc);
}

// --- Label gestures --------------------------------------------------------

void VXCoreStackPane::onLabelDoubleClicked() {
    VXCoreStackPaneItemDesc* desc = descForLabel(sender());
    if (!desc || !desc->item()) return;
    // A double-click presses the label too: the default it holds becomes
    // the change, from the settings before the press, instead of being
    // taken back on release.
    if (VXCoreStackCmdBundleChange* held = std::exchange(mLabelHoldCommand, nullptr)) {
        // The exchange has emptied mLabelHoldCommand, so the release that follows finds no command
        // and does not undo the reset. The command already holds both states, which is why no new
        // one is built.
        held->setApplied(true);
        pushCommand(mUndoStack, held);
        notifyStackChanged(false);
        didChangeItem(desc);
        emit modelChanged(desc);
        return;
    }
    // Reached when no hold is pending, for example when holding is not enabled for the label: the
    // reset is then recorded like any other finished change.
    beginChange(desc);
    desc->item()->resetParameter(desc->keyUtf8().constData());
    updateFromBundle();
    notifyStackChanged(false);
    commitChange(desc);
}

// Shows the default while the label is held down. The reset is really written to the bundle, but
// its command waits in mLabelHoldCommand: a release undoes it, a double-click pushes it.
void VXCoreStackPane::onLabelHoldPressed() {
    VXCoreStackPaneItemDesc* desc = descForLabel(sender());
    if (!desc || !desc->item()) return;
    beginChange(desc);
    desc->item()->resetParameter(desc->keyUtf8().constData());
    updateFromBundle();
    notifyStackChanged(false);
    // At most one hold is pending; one left over from an earlier press is dropped without being
    // undone.
    delete mLabelHoldCommand;
    mLabelHoldCommand = newChangeCommand();
    mLabelHoldCommand->setApplied(true);
    mLabelHoldCommand->setOrigInfo(desc->origInfo());
    mLabelHoldCommand->loadInfoFromBundle();
    QString name, value;
    desc->valueText(name, value);
    mLabelHoldCommand->setValueText(name, value);
    // The command has the snapshot now. Leaving it here would make the next edit of this control
    // start from the settings before the press.
    desc->setOrigInfo(nullptr);
    didChangeItem(desc);
    emit modelChanged(desc);
}

void VXCoreStackPane::onLabelHoldReleased() {
    // Null after a double-click has taken the command over, in which case the default stays.
    VXCoreStackCmdBundleChange* cmd = std::exchange(mLabelHoldCommand, nullptr);
    if (!cmd) return;
    cmd->undo();
    delete cmd;
    updateFromBundle();
}

// --- Header ----------------------------------------------------------------

void VXCoreStackPane::onResetClicked() {
    if (!mBundle || !mUndoStack) return;
    // Unlike the parameter edits, nothing is changed here before the push and the command is not
    // marked as applied: the reset is the command's own work. That is why an undo stack is
    // required and the controls are refreshed afterwards.
    auto* cmd = new VXCoreStackCmdBundleReset(mStackCtrlr, mGroup, mBundle);
    cmd->setBundleClassID(mBundle->classID());
    cmd->setText(tr("Reset %1").arg(mBundle->displayName()));
    mUndoStack->push(cmd);
    updateFromBundle();
}

void VXCoreStackPane::onDeleteClicked() {
    // A fixed pane ignores the request, and so does one without an undo stack, because the
    // deletion exists only as a command.
    if (!mBundle || mFixed || !mUndoStack) return;
    mUndoStack->push(new VXCoreStackCmdBundleDelete(mStackCtrlr, mGroup, mBundle));
}

void VXCoreStackPane::onHeaderNameChanged(const QString& name) {
    // An unchanged name returns here, so leaving the field without an edit adds no undo entry.
    if (!isHeaderNameEditable() || !mBundle || name == mBundle->displayName()) return;
    auto* cmd = newChangeCommand();
    // The text must be built before setDisplayName, while the bundle still returns the old name.
    cmd->setText(tr("Name Changed from %1 to %2").arg(mBundle->displayName(), name));
    cmd->loadOrigInfoFromBundle();
    mBundle->setDisplayName(name);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    pushCommand(mUndoStack, cmd);
    notifyStackChanged(false);
}

void VXCoreStackPane::onOffChangedSlot(bool on) {
    if (!mBundle) return;
    // Both branches switch the bundle and the pane together. Only the first records it, with the
    // bundle's state read on either side of setEnabled so that undo and redo differ in the switch.
    if (mOnOffRecordsUndo) {
        auto* cmd = newChangeCommand();
        cmd->loadOrigInfoFromBundle();
        mBundle->setEnabled(on);
        cmd->loadInfoFromBundle();
        setEnabled(on);
        cmd->setApplied(true);
        cmd->setValueTextEnable(on);
        pushCommand(mUndoStack, cmd);
    } else {
        mBundle->setEnabled(on);
        setEnabled(on);
    }
    notifyStackChanged(false);
}
