/*
 * Places a centre point on the photo: a button click starts a one-shot tool session, and signals
 * of the module's hub then drive the pane's shared edit. A checked click begins the tool, clears
 * the previous session and only then connects; moves go through begin, write and live, and the
 * release commits. The release, a cleared session and an unchecked button all pass through end(),
 * which cancels a gesture still open, so a commit has to come before it. The list of connections
 * doubles as the record of whether a session is active.
 */
#include "vxeffectspanecentering.h"

#include <QAbstractButton>
#include <QSignalBlocker>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

VXEffectsPaneCentering::VXEffectsPaneCentering(VXCoreStackPane* pane, VXEffectsPaneEdit* edit,
                                               QAbstractButton* button,
                                               std::function<bool(float, float)> write,
                                               std::function<QString()> label)
    : QObject(pane), mPane(pane), mEdit(edit), mButton(button), mWrite(std::move(write)),
      mLabel(std::move(label)) {
    if (mButton) connect(mButton, &QAbstractButton::clicked, this, &VXEffectsPaneCentering::onButtonClicked);
}

VXEffectsPaneCentering::~VXEffectsPaneCentering() {
    // The edit's command (if a drag was open) goes with the edit, unpushed.
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
}

void VXEffectsPaneCentering::onButtonClicked(bool checked) {
    IVXModuleCtrlr* module = mPane->host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    QObject* hub = module ? module->emitter() : nullptr;
    if (!checked) {
        if (tools) tools->endOneShotToolSession();
        end(); // the palette's notice may not come when nothing was running
        return;
    }
    if (!hub || !mPane->bundle()) {
        end();
        return;
    }
    // Begin first: the end of an earlier session must not reach this one.
    if (tools) tools->beginOneShotToolSession(kCenteringTool);
    // Drops the old session's connections and unchecks the button the click has just checked,
    // which is why the check is put back below with signals blocked.
    end();
    if (mButton) {
        const QSignalBlocker blocker(mButton);
        mButton->setChecked(true);
    }
    const QMetaObject* meta = hub->metaObject();
    // String-based connections are resolved at run time, so a signal the hub does not declare is
    // skipped here.
    if (meta->indexOfSignal("centerPointChanging(float,float)") >= 0)
        mConnections << connect(hub, SIGNAL(centerPointChanging(float, float)), this,
                                SLOT(onPointChanging(float, float)));
    if (meta->indexOfSignal("centerPointChanged(float,float)") >= 0)
        mConnections << connect(hub, SIGNAL(centerPointChanged(float, float)), this,
                                SLOT(onPointChanged(float, float)));
    if (meta->indexOfSignal("clearOneShotToolSession()") >= 0)
        mConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this, SLOT(onClearSession()));
}

void VXEffectsPaneCentering::onPointChanging(float x, float y) {
    if (!mPane->bundle()) return;
    // Opens before the write, so the command keeps the centre from before the first move; on later
    // moves it does nothing.
    mEdit->begin();
    if (!mWrite(x, y)) return;
    mEdit->live();
    mPane->updateFromBundle();
}

void VXEffectsPaneCentering::onPointChanged(float x, float y) {
    (void)x;
    (void)y;
    // The last move placed the centre; a click without a drag set nothing.
    if (mEdit->isOpen()) mEdit->commit(mLabel ? mLabel() : QString(), QString(), false);
    mPane->updateFromBundle();
    IVXModuleToolCtrlr* tools = mPane->host() ? mPane->host()->toolController() : nullptr;
    // Read before end(), which unchecks the button and would leave the tool session running.
    const bool running = mButton && mButton->isChecked();
    end();
    if (running && tools) tools->endOneShotToolSession();
}

void VXEffectsPaneCentering::onClearSession() {
    end();
}

void VXEffectsPaneCentering::end() {
    // A drag the session ended before its release leaves nothing behind.
    mEdit->cancel();
    if (mButton) {
        const QSignalBlocker blocker(mButton);
        mButton->setChecked(false);
    }
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
    mConnections.clear();
}

#include "moc_vxeffectspanecentering.cpp"
