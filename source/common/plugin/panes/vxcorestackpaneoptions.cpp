// The options area of a pane: building and wiring it, the blending
// options' dropper and Reset, the masking section's values and the mask
// commands (which the module carries out).

#include <QCoreApplication>
#include <QFormLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpane.h"
#include "vxcorestackpaneemitter.h"
#include "vxcorestackpanestack.h"
#include "vxmodulectrlr.h"
#include "vxpanecf.h"

// Runs once per pane: a second call returns at the guard, so neither the widget nor its
// connections are doubled. The widget is a child of the pane and is freed with it. The handlers
// below test mOptionsWidget, because a pane can exist before this has run.
void VXCoreStackPane::buildMaskingAndBlendingOptions() {
    if (mOptionsWidget) return;
    auto* w = new VXCoreStackOptionsWidget(this);
    mOptionsWidget = w;
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // No opacity row that would do nothing (its row is not bound either).
    w->setOpacityAreaVisible(supportsOpacity());
    using W = VXCoreStackOptionsWidget;
    using P = VXCoreStackPane;
    connect(w, &W::blendingOptionsResetButtonClicked, this, &P::onBlendingOptionsResetButtonClicked);
    // Wired to clicked, which setChecked() does not emit. The Clear handlers can therefore uncheck
    // the dropper buttons without starting or ending another tool session.
    connect(w->blendingRangeDropperButton(), &QToolButton::clicked, this,
            &P::onBlendingOptionsRangeDropperClicked);
    connect(w, &W::maskingOptionsInvertButtonClicked, this, &P::onMaskingOptionsInvertButtonClicked);
    connect(w, &W::maskingOptionsCopyButtonClicked, this, &P::onMaskingOptionsCopyButtonClicked);
    connect(w, &W::maskingOptionsPasteButtonClicked, this, &P::onMaskingOptionsPasteButtonClicked);
    connect(w, &W::maskingOptionsResetButtonClicked, this, &P::onMaskingOptionsResetButtonClicked);
    connect(w, &W::maskingOptionsLumenButtonClicked, this, &P::onMaskingOptionsLumenButtonClicked);
    connect(w, &W::maskingOptionsViewButtonClicked, this, &P::onMaskingOptionsViewButtonClicked);
    connect(w, &W::maskingContextMenu, this, &P::onMaskingContextMenu);
    // The masking controls signal in pairs. Changing arrives during a drag and goes to maskLive,
    // which opens one undo step; Changed arrives at the end and goes to maskFinal, which pushes
    // that step.
    connect(w, &W::maskingDensitySliderChangingSignal, this, &P::onMaskingOptionsDensitySliderChanging);
    connect(w, &W::maskingDensitySliderChangedSignal, this, &P::onMaskingOptionsDensitySliderChanged);
    connect(w, &W::maskingDensityLabelDoubleClickedSignal, this,
            &P::onMaskingOptionsDensityLabelDoubleClicked);
    connect(w, &W::maskingOptionsDensityLabelHoldPressedSignal, this,
            &P::onMaskingOptionsDensityLabelHoldPressed);
    // The release signals of all the labels share one slot, since the command to take back is in
    // mLabelHoldCommand whichever label was held.
    connect(w, &W::maskingOptionsDensityLabelHoldReleasedSignal, this, &P::onLabelHoldReleased);
    connect(w, &W::maskingFeatherSliderChangingSignal, this, &P::onMaskingOptionsFeatherSliderChanging);
    connect(w, &W::maskingFeatherSliderChangedSignal, this, &P::onMaskingOptionsFeatherSliderChanged);
    connect(w, &W::maskingFeatherLabelDoubleClickedSignal, this,
            &P::onMaskingOptionsFeatherLabelDoubleClicked);
    connect(w, &W::maskingOptionsFeatherLabelHoldPressedSignal, this,
            &P::onMaskingOptionsFeatherLabelHoldPressed);
    connect(w, &W::maskingOptionsFeatherLabelHoldReleasedSignal, this, &P::onLabelHoldReleased);
    connect(w, &W::maskingLevelsSliderChangingSignal, this, &P::onMaskingOptionsLevelsSliderChanging);
    connect(w, &W::maskingLevelsSliderChangedSignal, this, &P::onMaskingOptionsLevelsSliderChanged);
    connect(w, &W::maskingLevelsLowerValueChangingSignal, this, &P::onMaskingOptionsLevelsLowerValueChanging);
    connect(w, &W::maskingLevelsLowerValueChangedSignal, this, &P::onMaskingOptionsLevelsLowerValueChanged);
    connect(w, &W::maskingLevelsUpperValueChangingSignal, this, &P::onMaskingOptionsLevelsUpperValueChanging);
    connect(w, &W::maskingLevelsUpperValueChangedSignal, this, &P::onMaskingOptionsLevelsUpperValueChanged);
    connect(w, &W::maskingLevelsLabelDoubleClickedSignal, this, &P::onMaskingOptionsLevelsLabelDoubleClicked);
    connect(w, &W::maskingOptionsLevelsLabelHoldPressedSignal, this,
            &P::onMaskingOptionsLevelsLabelHoldPressed);
    connect(w, &W::maskingOptionsLevelsLabelHoldReleasedSignal, this, &P::onLabelHoldReleased);
    connect(w, &W::maskingWindowLowerValueChangingSignal, this, &P::onMaskingOptionsWindowLowerValueChanging);
    connect(w, &W::maskingWindowLowerValueChangedSignal, this, &P::onMaskingOptionsWindowLowerValueChanged);
    connect(w, &W::maskingWindowUpperValueChangingSignal, this, &P::onMaskingOptionsWindowUpperValueChanging);
    connect(w, &W::maskingWindowUpperValueChangedSignal, this, &P::onMaskingOptionsWindowUpperValueChanged);
    connect(w, &W::maskingWindowLabelDoubleClickedSignal, this, &P::onMaskingOptionsWindowLabelDoubleClicked);
    connect(w, &W::maskingOptionsWindowLabelHoldPressedSignal, this,
            &P::onMaskingOptionsWindowLabelHoldPressed);
    connect(w, &W::maskingOptionsWindowLabelHoldReleasedSignal, this, &P::onLabelHoldReleased);
    connect(w, &W::maskingColorRangeSliderChangingSignal, this, &P::onMaskingOptionsColorRangeSliderChanging);
    connect(w, &W::maskingColorRangeSliderChangedSignal, this, &P::onMaskingOptionsColorRangeSliderChanged);
    connect(w, &W::maskingColorRangeLabelDoubleClickedSignal, this,
            &P::onMaskingOptionsColorRangeLabelDoubleClicked);
    connect(w, &W::maskingOptionsColorRangeLabelHoldPressedSignal, this,
            &P::onMaskingOptionsColorRangeLabelHoldPressed);
    connect(w, &W::maskingOptionsColorRangeLabelHoldReleasedSignal, this, &P::onLabelHoldReleased);
    connect(w->maskingRangeDropperButton(), &QToolButton::clicked, this,
            &P::onMaskingOptionsRangeDropperClicked);
    // stateChanged also fires when code sets the box, not only on a click. Code that merely wants
    // to show a state has to block the box's signals, or the handler writes to the mask and leaves
    // an undo entry.
    connect(w->colorRangeCheckBox(), &QCheckBox::stateChanged, this,
            &P::onMaskingOptionsColorRangeCheckBoxChanged);
    connect(w->colorRangePicker(), &TessolColorPickerButton::colorChanging, this,
            &P::onMaskingOptionsColorRangePickerChanging);
    connect(w->colorRangePicker(), &TessolColorPickerButton::colorChanged, this,
            &P::onMaskingOptionsColorRangePickerChanged);

    // The area stands first in the pane's form.
    if (auto* form = qobject_cast<QFormLayout*>(layout()))
        form->insertRow(0, w);
    else if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(0, w);
    else if (!layout())
        (new QVBoxLayout(this))->addWidget(w);
    // Grows the pane by the area's height plus one layout spacing, so the controls already there
    // keep their room. With a height of 200, a size hint of 120 and a spacing of 6, the pane
    // becomes 326 high.
    const int spacing = layout() ? layout()->spacing() : 0;
    setGeometry(0, 0, width(), spacing + w->sizeHint().height() + height());
}

// --- Blending ----------------------------------------------------------------

void VXCoreStackPane::onBlendingOptionsResetButtonClicked() {
    if (!mBundle) return;
    // The order matters: the command takes the bundle's state before the reset with
    // loadOrigInfoFromBundle and the state after it with loadInfoFromBundle. Loading both on the
    // same side of the reset would give an undo that changes nothing.
    auto* cmd = new VXCoreStackCmdBundleChange(mStackCtrlr, VXCoreStackGroupFromBundle(mBundle), mBundle);
    cmd->loadOrigInfoFromBundle();
    cmd->setValueTextBlendingOptionsReset();
    VXCoreStackPaneResetBlendingOptions(mBundle);
    updateFromBundle();
    notifyStackChanged(false);
    cmd->loadInfoFromBundle();
    // The bundle already holds the new values by now, so the command is marked as applied before
    // it is pushed.
    cmd->setApplied(true);
    // The undo stack takes over the command. Without a stack nothing else holds it, so it is
    // deleted here while the bundle keeps its new values.
    if (mUndoStack)
        mUndoStack->push(cmd);
    else
        delete cmd;
}

// Links the hub's dropper signals to either the blending or the masking handlers. Old links of the
// same kind are dropped first, so starting the dropper twice does not make each colour arrive
// twice.
void VXCoreStackPane::connectDropper(bool blending) {
    disconnectDropper(blending);
    auto* hub = qobject_cast<VXCoreStackPaneEmitter*>(mEmitter.data());
    if (!hub) {
        // A host whose hub sends no dropper colours: the session would
        // never end with a colour.
        if (mEmitter)
            VXLogWithParams(kVXLogError, "VXCoreStackPane", kVXErrNotSupported,
                            "the module's hub sends no dropper colours");
        return;
    }
    // Slot 0 holds the blending connections and slot 1 the masking ones. disconnectDropper uses
    // the same numbering, so the two must change together.
    QList<QMetaObject::Connection>& c = mDropperConnections[blending ? 0 : 1];
    if (blending) {
        c << connect(hub, &VXCoreStackPaneEmitter::dropperColorChanging, this,
                     &VXCoreStackPane::onBlendingOptionsRangeDropperChanging);
        c << connect(hub, &VXCoreStackPaneEmitter::dropperColorChanged, this,
                     &VXCoreStackPane::onBlendingOptionsRangeDropperChanged);
        c << connect(hub, &VXCoreStackPaneEmitter::clearOneShotToolSession, this,
                     &VXCoreStackPane::onBlendingOptionsRangeDropperClear);
    } else {
        c << connect(hub, &VXCoreStackPaneEmitter::dropperColorChanging, this,
                     &VXCoreStackPane::onMaskingOptionsRangeDropperChanging);
        c << connect(hub, &VXCoreStackPaneEmitter::dropperColorChanged, this,
                     &VXCoreStackPane::onMaskingOptionsRangeDropperChanged);
        c << connect(hub, &VXCoreStackPaneEmitter::clearOneShotToolSession, this,
                     &VXCoreStackPane::onMaskingOptionsRangeDropperClear);
    }
}

// Drops only the links recorded for this kind of dropper; the other kind and the pane's remaining
// connections stay. Calling it with nothing connected does no harm, which connectDropper relies
// on.
void VXCoreStackPane::disconnectDropper(bool blending) {
    QList<QMetaObject::Connection>& c = mDropperConnections[blending ? 0 : 1];
    for (const QMetaObject::Connection& connection : c)
        disconnect(connection);
    c.clear();
}

// The button is checkable: checking it starts a colour dropper session, unchecking it ends the
// session. Without a tool controller neither happens.
void VXCoreStackPane::onBlendingOptionsRangeDropperClicked(bool checked) {
    if (!mToolCtrlr) return;
    if (!checked) {
        mToolCtrlr->endOneShotToolSession();
        return;
    }
    // The links are made after the session has begun, so a clear signal sent while it starts does
    // not reach the connections made here and uncheck the button again.
    mToolCtrlr->beginOneShotToolSession(kVXModuleToolColorDropper);
    connectDropper(true);
}

// Writes the picked colour as three floats from 0 to 1 and switches the apply type to custom
// colour, so the two parameters agree. Pure red is stored as 1, 0, 0; alpha is not kept. Does
// nothing if the bundle has no blending item.
void VXCoreStackPane::applyBlendingColor(const QColor& color) {
    VXCoreStackItem* item = VXCoreStackPaneBlendingItem(mBundle);
    if (!item) return;
    item->setParamVXVec3F("BlendingOptionsApplyColor",
                          VXVec3F{float(color.redF()), float(color.greenF()), float(color.blueF())});
    item->setParamInt("BlendingOptionsApplyType", kBlendingOptionsApplyTypeCustomColor);
}

void VXCoreStackPane::onBlendingOptionsRangeDropperChanging(const QColor& color) {
    // The hub's signals are not addressed to one pane or one dropper, so a colour counts only
    // while this pane's own button is checked.
    if (!mOptionsWidget || !mOptionsWidget->blendingRangeDropperButton()->isChecked() || !mBundle) return;
    // The original state is taken once, at the first colour of the session and before that colour
    // is applied. Later colours only change the bundle, so undo returns to the state before the
    // dropper was used and not to the previous hover colour.
    if (!mPendingRangeChange) {
        mPendingRangeChange =
            new VXCoreStackCmdBundleChange(mStackCtrlr, VXCoreStackGroupFromBundle(mBundle), mBundle);
        mPendingRangeChange->loadOrigInfoFromBundle();
    }
    applyBlendingColor(color);
    updateFromBundle();
    notifyStackChanged(false);
}

// Commits the colour the user settled on. Only a step opened by an earlier changing colour is
// applied and pushed, but the tool session ends in either case.
void VXCoreStackPane::onBlendingOptionsRangeDropperChanged(const QColor& color) {
    if (!mOptionsWidget || !mOptionsWidget->blendingRangeDropperButton()->isChecked()) return;
    // Taking the pointer out of the member first means the next session opens its own step and the
    // pushed command cannot be reused or deleted through the member.
    if (VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingRangeChange, nullptr)) {
        applyBlendingColor(color);
        mOptionsWidget->setCustomApplyToVisible(true);
        cmd->loadInfoFromBundle();
        cmd->setApplied(true);
        // The entry's value text is the colour in the form #rrggbb, for example #ff8000 for
        // orange.
        cmd->setValueText(tr("Blending Options Range"), color.name());
        if (mUndoStack)
            mUndoStack->push(cmd);
        else
            delete cmd;
        updateFromBundle();
    }
    if (mToolCtrlr) mToolCtrlr->endOneShotToolSession();
}

// Runs when the hub reports that the one-shot session is cleared: it brings the button back to
// unchecked and drops the links, so colours from a later session of another owner are not taken
// here.
void VXCoreStackPane::onBlendingOptionsRangeDropperClear() {
    if (mOptionsWidget) {
        const QSignalBlocker blocker(mOptionsWidget->blendingRangeDropperButton());
        mOptionsWidget->blendingRangeDropperButton()->setChecked(false);
    }
    disconnectDropper(true);
}

// --- Masking -----------------------------------------------------------------

VXCoreStackMaskGroup* VXCoreStackPane::maskGroupForEdit() {
    // Gives the mask that an edit writes to and makes one if the bundle has none, so moving a
    // slider is enough to create a mask. Returns null without a bundle or controller, or when
    // making the mask fails; callers then leave everything as it is.
    if (!mBundle || !mStackCtrlr) return nullptr;
    VXCoreStackMaskGroup* group = mBundle->maskGroup();
    if (!group && mStackCtrlr->makeMask(mBundle, group) != kVXNoErr) return nullptr;
    return group;
}

// Opens the undo step for a mask edit and keeps the mask as it is now. It has to run before the
// first write. Further calls during the same drag return at once, which keeps the original from
// being overwritten by a half-dragged value.
void VXCoreStackPane::openPendingMaskChange(VXCoreStackMaskGroup* group) {
    if (mPendingMaskChange) return;
    VXCoreStackMaskGroup* made = nullptr;
    // The original is read from a copy of the group, so later writes to the live group do not
    // touch it. If the copy fails, the error is logged and no step is opened; the edit itself
    // still goes on.
    if (VXResult err = group->createCopy(&made)) {
        VX_LOG_EVENT(err);
        return;
    }
    // Owns the copy, which is needed only until its info has been handed to the command below.
    VXCoreStackNodeOwner copy(made);
    mPendingMaskChange =
        new VXCoreStackCmdBundleChange(mStackCtrlr, VXCoreStackGroupFromBundle(mBundle), mBundle);
    // The settings around the mask do not change; undo loads them as they are.
    mPendingMaskChange->loadOrigInfoFromBundle();
    mPendingMaskChange->setOrigMask(made->info());
}

// Closes the open step with the mask as it now stands and pushes it under the given text. The
// caller must have written its values to the group already, since they are read back from there.
// With no step open nothing is pushed.
void VXCoreStackPane::pushPendingMaskChange(VXCoreStackMaskGroup* group, const QString& text) {
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingMaskChange, nullptr);
    if (!cmd) return;
    CFMutableDictionaryRef mask = nullptr;
    group->createInfo(&mask);
    CFRef<CFMutableDictionaryRef> held(mask);
    cmd->loadInfoFromBundle();
    cmd->setMask(mask);
    cmd->setText(text);
    cmd->setApplied(true);
    if (mUndoStack)
        mUndoStack->push(cmd);
    else
        delete cmd;
}

void VXCoreStackPane::finishMaskChange() {
    // The brush image of a bundle is made from its mask on the next render.
    if (mBundle) mBundle->invalidate(2, 2);
    notifyStackChanged(false);
}

// The path of a value still being dragged. The whole set of values is read, one part changed and
// the set written back, so the other settings keep theirs. Dragging density from 100 over 80 to 60
// calls this for each value, but only the first call opens a step, with 100 as its original.
void VXCoreStackPane::maskLive(const std::function<void(VXCoreStackPaneMaskValues&)>& write) {
    VXCoreStackMaskGroup* group = maskGroupForEdit();
    if (!group) return;
    openPendingMaskChange(group);
    VXCoreStackPaneMaskValues values = VXCoreStackPaneMaskValues::read(group);
    write(values);
    values.write(group);
    finishMaskChange();
}

// The path of a finished value. It writes once more, pushes the step that maskLive opened and
// gives it a text built from the written values. In the density drag from 100 to 60 this leaves a
// single entry, "Mask Density 60", whose undo goes back to 100.
void VXCoreStackPane::maskFinal(bool handle, const std::function<void(VXCoreStackPaneMaskValues&)>& write,
                                const std::function<QString(const VXCoreStackPaneMaskValues&)>& text) {
    VXCoreStackMaskGroup* group = maskGroupForEdit();
    if (!group) return;
    // A handle released without a drag (a click on the track) still leaves
    // its undo entry.
    if (handle && !mPendingMaskChange) openPendingMaskChange(group);
    VXCoreStackPaneMaskValues values = VXCoreStackPaneMaskValues::read(group);
    write(values);
    values.write(group);
    pushPendingMaskChange(group, text(values));
    finishMaskChange();
}

// Puts one setting back to its default from its label. A double click commits the change as an
// undo entry; a hold keeps the command in mLabelHoldCommand instead.
void VXCoreStackPane::maskLabelReset(bool hold, const std::function<void(VXCoreStackPaneMaskValues&)>& write,
                                     const QString& text) {
    VXCoreStackMaskGroup* group = maskGroupForEdit();
    if (!group) return;
    // An unfinished step is discarded, so the new one takes the mask as it stands now for its
    // original and not the state before an earlier drag.
    delete std::exchange(mPendingMaskChange, nullptr);
    openPendingMaskChange(group);
    VXCoreStackPaneMaskValues values = VXCoreStackPaneMaskValues::read(group);
    write(values);
    values.write(group);
    if (hold) {
        // Shown while the label is held; the release undoes it and nothing
        // reaches the undo stack.
        VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingMaskChange, nullptr);
        CFMutableDictionaryRef mask = nullptr;
        group->createInfo(&mask);
        CFRef<CFMutableDictionaryRef> held(mask);
        cmd->loadInfoFromBundle();
        cmd->setMask(mask);
        cmd->setText(text);
        // Only one hold command is kept at a time, and the pane owns it. One left over from an
        // earlier press is freed before it is replaced.
        delete mLabelHoldCommand;
        mLabelHoldCommand = cmd;
        // The change came from the label and not from the controls, so the controls have to be
        // told the new values.
        if (mOptionsWidget) mOptionsWidget->showMaskValues(values);
    } else {
        pushPendingMaskChange(group, text);
        if (mOptionsWidget) mOptionsWidget->showMaskValues(values);
    }
    finishMaskChange();
}

namespace {
// Builds an undo text such as "Mask Density 60". A free function has no tr() of its own, so the
// pane's class name is given as the translation context and the names are looked up beside the
// pane's other strings.
QString maskText(const char* name, int value) {
    return QStringLiteral("%1 %2").arg(QCoreApplication::translate("VXCoreStackPane", name)).arg(value);
}
} // namespace

// Makes the Changing and Changed slots for one mask value. DensitySlider becomes
// onMaskingOptionsDensitySliderChanging and onMaskingOptionsDensitySliderChanged, the names
// connected when the options are built, so a new control needs a line here and its connections
// there. isHandle tells maskFinal to open an undo step itself if no drag did.
#define VX_MASK_SLIDER(Name, field, label, isHandle)                                                         \
    void VXCoreStackPane::onMaskingOptions##Name##Changing(int value) {                                      \
        maskLive([value](VXCoreStackPaneMaskValues& v) { v.field = value; });                                \
    }                                                                                                        \
    void VXCoreStackPane::onMaskingOptions##Name##Changed(int value) {                                       \
        maskFinal(                                                                                           \
            isHandle, [value](VXCoreStackPaneMaskValues& v) { v.field = value; },                            \
            [](const VXCoreStackPaneMaskValues& v) { return maskText(label, v.field); });                    \
    }

// Only the low and high ends of levels and window are passed as handles. For the others, a Changed
// signal with no Changing before it writes the value but pushes no undo entry.
VX_MASK_SLIDER(DensitySlider, density, "Mask Density", false)
VX_MASK_SLIDER(FeatherSlider, feather, "Mask Feather", false)
VX_MASK_SLIDER(LevelsSlider, levelsMiddle, "Mask Levels", false)
VX_MASK_SLIDER(LevelsLowerValue, levelsLow, "Mask Levels Low", true)
VX_MASK_SLIDER(LevelsUpperValue, levelsHigh, "Mask Levels High", true)
VX_MASK_SLIDER(WindowLowerValue, windowLow, "Mask Window Low", true)
VX_MASK_SLIDER(WindowUpperValue, windowHigh, "Mask Window High", true)
VX_MASK_SLIDER(ColorRangeSlider, colorRangeTolerance, "Mask Color Range Tolerance", false)
#undef VX_MASK_SLIDER

namespace {
// The functions here hold the default values of the mask settings, shared by double click and
// hold. Density, feather and color range tolerance also have their number repeated in the undo
// texts below, so change both together.
void resetDensity(VXCoreStackPaneMaskValues& v) {
    v.density = 100;
}
void resetFeather(VXCoreStackPaneMaskValues& v) {
    v.feather = 0;
}
// The three levels values are reset together, with the middle back at 50, halfway between 0 and
// 100. The undo text therefore names the reset and not a single value.
void resetLevels(VXCoreStackPaneMaskValues& v) {
    v.levelsLow = 0;
    v.levelsMiddle = 50;
    v.levelsHigh = 100;
}
void resetWindow(VXCoreStackPaneMaskValues& v) {
    v.windowLow = 0;
    v.windowHigh = 100;
}
void resetColorRange(VXCoreStackPaneMaskValues& v) {
    v.colorRangeTolerance = 40;
}
} // namespace

void VXCoreStackPane::onMaskingOptionsDensityLabelDoubleClicked() {
    maskLabelReset(false, resetDensity, maskText("Mask Density", 100));
}
void VXCoreStackPane::onMaskingOptionsFeatherLabelDoubleClicked() {
    maskLabelReset(false, resetFeather, maskText("Mask Feather", 0));
}
void VXCoreStackPane::onMaskingOptionsLevelsLabelDoubleClicked() {
    maskLabelReset(false, resetLevels, tr("Reset Mask Levels"));
}
void VXCoreStackPane::onMaskingOptionsWindowLabelDoubleClicked() {
    maskLabelReset(false, resetWindow, tr("Reset Mask Window"));
}
void VXCoreStackPane::onMaskingOptionsColorRangeLabelDoubleClicked() {
    maskLabelReset(false, resetColorRange, maskText("Mask Color Range Tolerance", 40));
}
void VXCoreStackPane::onMaskingOptionsDensityLabelHoldPressed() {
    maskLabelReset(true, resetDensity, maskText("Mask Density", 100));
}
void VXCoreStackPane::onMaskingOptionsFeatherLabelHoldPressed() {
    maskLabelReset(true, resetFeather, maskText("Mask Feather", 0));
}
void VXCoreStackPane::onMaskingOptionsLevelsLabelHoldPressed() {
    maskLabelReset(true, resetLevels, tr("Reset Mask Levels"));
}
void VXCoreStackPane::onMaskingOptionsWindowLabelHoldPressed() {
    maskLabelReset(true, resetWindow, tr("Reset Mask Window"));
}
void VXCoreStackPane::onMaskingOptionsColorRangeLabelHoldPressed() {
    maskLabelReset(true, resetColorRange, maskText("Mask Color Range Tolerance", 40));
}

// Shared by the picker and the dropper. Rebuilding the colour from red, green and blue drops any
// alpha, so the stored colour is opaque.
void VXCoreStackPane::onMaskingOptionsColorRangeChanging(const QColor& color) {
    maskLive([color](VXCoreStackPaneMaskValues& v) {
        v.colorRangeColor = QColor(color.red(), color.green(), color.blue());
    });
}

// Commits the colour into the step opened by the live changes. The undo text carries the colour's
// name, for example "Mask Color #ff8000".
void VXCoreStackPane::onMaskingOptionsColorRangeChanged(const QColor& color) {
    maskFinal(
        false,
        [color](VXCoreStackPaneMaskValues& v) {
            v.colorRangeColor = QColor(color.red(), color.green(), color.blue());
        },
        [color](const VXCoreStackPaneMaskValues&) { return tr("Mask Color %1").arg(color.name()); });
}

void VXCoreStackPane::onMaskingOptionsColorRangePickerChanging(const QColor& color) {
    onMaskingOptionsColorRangeChanging(QColor(color.red(), color.green(), color.blue(), 255));
}

void VXCoreStackPane::onMaskingOptionsColorRangePickerChanged(const QColor& color) {
    onMaskingOptionsColorRangeChanged(QColor(color.red(), color.green(), color.blue(), 255));
}

void VXCoreStackPane::onMaskingOptionsColorRangeCheckBoxChanged(int state) {
    VXCoreStackMaskGroup* group = maskGroupForEdit();
    if (!group) return;
    // Only a full check counts as on; a partially checked state would be treated as off.
    const bool valid = state == Qt::Checked;
    const QColor color = VXCoreStackPaneMaskValues::read(group).colorRangeColor;
    // One undo entry: the validity joins the colour's live step, the commit
    // pushes both.
    maskLive([valid](VXCoreStackPaneMaskValues& v) { v.colorRangeColorValid = valid; });
    // The write is empty because maskLive has just stored the validity. This call only closes the
    // step and names it, so one click on the box gives one undo entry.
    maskFinal(
        false, [](VXCoreStackPaneMaskValues&) {},
        [valid](const VXCoreStackPaneMaskValues&) {
            return valid ? tr("Color Range On") : tr("Color Range Off");
        });
    (void)color;
}

// Works like the blending dropper but connects the masking handlers, which are kept in their own
// slot. Ending one dropper's links leaves the other's alone.
void VXCoreStackPane::onMaskingOptionsRangeDropperClicked(bool checked) {
    if (!mToolCtrlr) return;
    if (!checked) {
        mToolCtrlr->endOneShotToolSession();
        return;
    }
    mToolCtrlr->beginOneShotToolSession(kVXModuleToolColorDropper);
    connectDropper(false);
}

void VXCoreStackPane::onMaskingOptionsRangeDropperChanging(const QColor& color) {
    if (!mOptionsWidget || !mOptionsWidget->maskingRangeDropperButton()->isChecked()) return;
    onMaskingOptionsColorRangeChanging(color);
    // The colour came from the canvas tool and not from the picker button, so the options widget
    // is told to show it. This follows each live colour as well as the final one.
    mOptionsWidget->setColorRangeColor(color);
}

// Commits through the same path as the picker and then ends the session, because the dropper is
// good for one pick only.
void VXCoreStackPane::onMaskingOptionsRangeDropperChanged(const QColor& color) {
    if (!mOptionsWidget || !mOptionsWidget->maskingRangeDropperButton()->isChecked()) return;
    onMaskingOptionsColorRangeChanged(color);
    mOptionsWidget->setColorRangeColor(color);
    if (mToolCtrlr) mToolCtrlr->endOneShotToolSession();
}

// The counterpart of the blending clear: it unchecks the button with its signals blocked and
// removes only the masking links.
void VXCoreStackPane::onMaskingOptionsRangeDropperClear() {
    if (mOptionsWidget) {
        const QSignalBlocker blocker(mOptionsWidget->maskingRangeDropperButton());
        mOptionsWidget->maskingRangeDropperButton()->setChecked(false);
    }
    disconnectDropper(false);
}

// Runs one of the module controller's mask commands on this pane's bundle. The commands take no
// arguments and act on the controller's current target, so the target must be set first; otherwise
// the command could hit the filter of another pane. No undo step is made here.
void VXCoreStackPane::maskCommand(void (IVXModuleCtrlr::*op)()) {
    if (!mHost) return;
    mHost->setTargetBundle(mBundle);
    (mHost->*op)();
}

void VXCoreStackPane::onMaskingOptionsInvertButtonClicked() {
    maskCommand(&IVXModuleCtrlr::invertMask);
}
void VXCoreStackPane::onMaskingOptionsLumenButtonClicked() {
    maskCommand(&IVXModuleCtrlr::createLuminosityMask);
}
void VXCoreStackPane::onMaskingOptionsResetButtonClicked() {
    maskCommand(&IVXModuleCtrlr::resetAllMasks);
}
void VXCoreStackPane::onMaskingOptionsViewButtonClicked() {
    maskCommand(&IVXModuleCtrlr::toggleShowMask);
}
void VXCoreStackPane::onMaskingOptionsCopyButtonClicked() {
    maskCommand(&IVXModuleCtrlr::copyMask);
    // A copy can make pasting possible, so the Paste button is refreshed at once.
    updatePasteMaskEnabled();
}
void VXCoreStackPane::onMaskingOptionsPasteButtonClicked() {
    maskCommand(&IVXModuleCtrlr::pasteMask);
}

// Without a module controller Paste is disabled. Otherwise the controller decides for this
// particular bundle.
void VXCoreStackPane::updatePasteMaskEnabled() {
    if (mOptionsWidget) mOptionsWidget->setPasteEnabled(mHost && mHost->canPasteMask(mBundle));
}

// Returns null without a module controller. The menu comes from the controller and callers here do
// not delete it.
QMenu* VXCoreStackPane::maskingMenu() {
    // The menu's commands act on the target: this pane's filter.
    if (mHost) mHost->setTargetBundle(mBundle);
    return mHost ? mHost->menuControllerAction(QPoint()) : nullptr;
}

void VXCoreStackPane::onMaskingContextMenu(const QPoint& globalPos) {
    QMenu* menu = maskingMenu();
    if (menu) {
        // The look of the menu is saved before it is restyled and put back after it closes,
        // because the menu belongs to the controller and can be shown elsewhere. exec() blocks
        // until the menu is closed, so the restoring below does not run while it is visible.
        QStyle* style = menu->style();
        const QString sheet = menu->styleSheet();
        const QFont font = menu->font();
        VXWidgetsInitStyledMenu(menu);
        menu->exec(globalPos);
        // Collected after the menu has closed, so submenus added while it was open are included.
        // They all get the look that the top menu had.
        QList<QMenu*> menus = menu->findChildren<QMenu*>();
        menus.append(menu);
        for (QMenu* m : menus) {
            m->setStyle(style);
            m->setStyleSheet(sheet);
            m->setFont(font);
        }
    }
    // A command chosen from the menu may have changed what can be pasted.
    updatePasteMaskEnabled();
}

// Shared by the mask and the blend button, which it keeps from being open together. With masking
// open, a click on blend unchecks mask, so blending shows and masking hides; a second click on
// blend leaves both unchecked and hides both sections.
void VXCoreStackPane::onMaskingOrBlendingOptionsClicked() {
    // Tells which button was clicked. When called directly and not through a signal there is no
    // sender; with both buttons present, the slot then only sets the target and expands the pane.
    QObject* from = sender();
    if (mHost) mHost->setTargetBundle(mBundle);
    setExpanded(true);
    updateGeometry();
    if (from == mMaskButton && mMaskButton && mMaskButton->isChecked()) {
        if (mBlendButton) mBlendButton->setChecked(false);
        ensureMaskAndSelectTool(mBundle);
    }
    if (from == mBlendButton && mMaskButton) mMaskButton->setChecked(false);
    if (from != mMaskButton && from != mBlendButton) return;
    if (mOptionsWidget) {
        // The sections are set from the buttons' states, so this must come after the other button
        // has been unchecked above.
        mOptionsWidget->setBlendingSectionVisible(mBlendButton && mBlendButton->isChecked());
        mOptionsWidget->setMaskingSectionVisible(mMaskButton && mMaskButton->isChecked());
    }
    updateGeometry();
    updatePasteMaskEnabled();
}

// Opening the masking section needs a mask to edit and a tool to paint it with. An existing mask
// is kept, and a bundle that does not support masks gets none but still goes on to the tool
// choice.
void VXCoreStackPane::ensureMaskAndSelectTool(VXCoreStackBundle* bundle) {
    if (!bundle || !mStackCtrlr) return;
    if (bundle->supportsMask() && !bundle->maskGroup()) {
        VXCoreStackMaskGroup* group = nullptr;
        mStackCtrlr->makeMask(bundle, group);
        // The new mask's values show (not the controls' zeros).
        if (group && bundle == mBundle && mOptionsWidget)
            mOptionsWidget->showMaskValues(VXCoreStackPaneMaskValues::read(group));
    }
    // A pane that is not visible may still have had its mask made above, but it does not change
    // the user's current tool.
    if (!isVisible() || !mEmitter) return;
    // A bundle can have no group; its ID then stays empty instead of being read through a null
    // pointer. The ID decides the tool: the groups listed first get the mask brush, adjustments
    // get the adjustment tool, and a group that is not listed leaves the tool as it is.
    VXCoreStackGroup* group = VXCoreStackGroupFromBundle(bundle);
    const QString groupID = group ? group->classID() : QString();
    if (groupID == QLatin1String(PCModel::kGroupEffects) ||
        groupID == QLatin1String(PCModel::kGroupOverallSettings) ||
        groupID == QLatin1String(PCModel::kGroupLayer) || groupID == QLatin1String(PCModel::kGroupPortrait) ||
        groupID == QLatin1String(PCModel::kGroupSky))
        QMetaObject::invokeMethod(mEmitter, "selectMaskBrushTool");
    else if (groupID == QLatin1String(PCModel::kGroupAdjustment))
        QMetaObject::invokeMethod(mEmitter, "selectAdjustmentTool");
}
