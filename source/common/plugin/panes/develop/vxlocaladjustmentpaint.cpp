/*
 * Gathers any number of live colours into one undo step on a local-adjustment bundle. The first
 * live colour opens a command that records the old settings, later ones only rewrite the paint
 * colour, and the final one closes the command and pushes it. The eye dropper runs through the
 * same open, live and commit path, with hub signals connected to the pane's slots for as long as
 * its session lasts. Ending that session takes back a step the dropper opened but did not commit.
 */
#include "vxlocaladjustmentpaint.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpane.h"
#include "vxmodulectrlr.h"

VXLocalAdjustmentPaint::VXLocalAdjustmentPaint(VXCoreStackPane* pane, Widgets widgets,
                                               std::function<void()> refresh)
    : mPane(pane), mW(std::move(widgets)), mRefresh(std::move(refresh)) {}

VXLocalAdjustmentPaint::~VXLocalAdjustmentPaint() {
    for (const QMetaObject::Connection& c : mHub)
        QObject::disconnect(c);
    // Until commit hands it to the undo stack, the open command belongs to this object.
    delete mPending;
}

void VXLocalAdjustmentPaint::updateEnabled() {
    const bool painting = mW.paintSwitch && mW.paintSwitch->checkState() == Qt::Checked;
    // While painting, mode index 0 switches the sliders off and index 2 leaves them on; with no
    // mode list they are off too.
    const bool sliders = !painting || (mW.mode && mW.mode->currentIndex() != 0);
    for (QWidget* w : {mW.modeLabel, static_cast<QWidget*>(mW.mode), static_cast<QWidget*>(mW.colorButton),
                       static_cast<QWidget*>(mW.dropper)})
        if (w) w->setEnabled(painting);
    for (QWidget* s : mW.sliders)
        if (s) s->setEnabled(sliders);
}

void VXLocalAdjustmentPaint::showColor(const QColor& color) {
    if (!mW.colorButton) return;
    const QSignalBlocker blocker(mW.colorButton);
    QColor opaque = color;
    opaque.setAlpha(255);
    mW.colorButton->setColor(opaque);
}

void VXLocalAdjustmentPaint::showBundleColor() {
    if (!mBundle) return;
    const VXColor c = mBundle->paintColor();
    showColor(QColor::fromRgbF(double(c.red), double(c.green), double(c.blue)));
}

// Does nothing more when a step is already open, so the old settings are recorded once. Red, green
// and blue live colours followed by a commit give one step, from the colour before red to the
// committed one.
bool VXLocalAdjustmentPaint::openPending() {
    if (mPending) return true;
    if (!mBundle || !mPane->stackCtrlr()) return false;
    mPending =
        new VXCoreStackCmdBundleChange(mPane->stackCtrlr(), VXCoreStackGroupFromBundle(mBundle), mBundle);
    // Has to run while the bundle still holds its old colour; both callers set the new one only
    // after this returns.
    mPending->loadOrigInfoFromBundle();
    return true;
}

void VXLocalAdjustmentPaint::applyLive(const QColor& color) {
    if (!openPending()) return;
    mBundle->setPaintColor(VXColor{float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f});
    if (mRefresh) mRefresh();
    showColor(color);
    mPane->notifyStackChanged(false);
}

void VXLocalAdjustmentPaint::commit(const QColor& color) {
    if (!openPending()) return;
    QColor opaque = color;
    opaque.setAlpha(255);
    // The colour first, then the settings after: the step redoes to it.
    mBundle->setPaintColor(
        VXColor{float(opaque.redF()), float(opaque.greenF()), float(opaque.blueF()), 1.0f});
    // The member is emptied before the push, so code the push sets off finds no pending change.
    // The undo stack then owns the command; without a stack it is deleted and the bundle simply
    // keeps the colour.
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPending, nullptr);
    mPendingFromDropper = false;
    cmd->setValueTextColor(QCoreApplication::translate("VXCoreStackPaneAdjustmentRaw", "Paint Color"),
                           opaque);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    if (KMFUndoStack* undo = mPane->undoStack())
        undo->push(cmd);
    else
        delete cmd;
    if (mRefresh) mRefresh();
    showColor(opaque);
    mPane->notifyStackChanged(false);
}

void VXLocalAdjustmentPaint::dropperClicked(bool checked) {
    IVXModuleCtrlr* module = mPane->host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    if (!checked) {
        if (tools) tools->endOneShotTool();
        dropperClear();
        return;
    }
    QObject* hub = module ? module->emitter() : nullptr;
    if (!hub || !tools) {
        if (mW.dropper) {
            const QSignalBlocker blocker(mW.dropper);
            mW.dropper->setChecked(false);
        }
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    // A session still running (this pane's or another's) ends first; its
    // end is heard before this one listens.
    tools->beginOneShotTool(kVXLocalPaintDropperTool);
    // Connections from an earlier session go first, or each colour would arrive twice.
    for (const QMetaObject::Connection& c : mHub)
        QObject::disconnect(c);
    mHub.clear();
    mHub << QObject::connect(hub, SIGNAL(compositeDropperColorChanging(QColor)), mPane,
                             SLOT(onPaintColorDropperChanging(QColor)));
    mHub << QObject::connect(hub, SIGNAL(compositeDropperColorChanged(QColor)), mPane,
                             SLOT(onPaintColorDropperChanged(QColor)));
    mHub << QObject::connect(hub, SIGNAL(clearOneShotToolSession()), mPane, SLOT(onPaintColorDropperClear()));
}

void VXLocalAdjustmentPaint::dropperChanging(const QColor& color) {
    if (!mW.dropper || !mW.dropper->isChecked()) return;
    // Only a step that this very colour opens is marked as the dropper's; one the colour button
    // had already opened is not undone by dropperClear.
    const bool opening = !mPending;
    applyLive(color);
    if (opening && mPending) mPendingFromDropper = true;
}

void VXLocalAdjustmentPaint::dropperChanged(const QColor& color) {
    if (!mW.dropper || !mW.dropper->isChecked()) return;
    // Committing comes before the tool is ended: should the end be signalled back as a cleared
    // session, no pending change is left for it to undo.
    commit(color);
    IVXModuleToolCtrlr* tools = mPane->host() ? mPane->host()->toolController() : nullptr;
    if (tools) tools->endOneShotTool();
    dropperClear();
}

// Can run twice in a row: the second time the button is unchecked, the connection list is empty
// and no step is waiting.
void VXLocalAdjustmentPaint::dropperClear() {
    if (mW.dropper) {
        const QSignalBlocker blocker(mW.dropper);
        mW.dropper->setChecked(false);
    }
    for (const QMetaObject::Connection& c : mHub)
        QObject::disconnect(c);
    mHub.clear();
    if (mPending && mPendingFromDropper) {
        VXCoreStackCmdBundleChange* cmd = std::exchange(mPending, nullptr);
        mPendingFromDropper = false;
        cmd->undo(); // the settings from before the first live colour
        delete cmd;
        if (mRefresh) mRefresh();
        mPane->notifyStackChanged(false);
    }
}
