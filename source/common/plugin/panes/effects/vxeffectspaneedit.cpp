#include "vxeffectspaneedit.h"

#include <QComboBox>
#include <QCoreApplication>

#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vxcorestackpane.h"

VXEffectsPaneEdit::~VXEffectsPaneEdit() {
    delete mCmd;
}

void VXEffectsPaneEdit::begin() {
    if (mCmd || !mPane || !mPane->bundle()) return;
    VXCoreStackGroup* group = mPane->group() ? mPane->group() : VXCoreStackGroupFromBundle(mPane->bundle());
    mCmd = new VXCoreStackCmdBundleChange(mPane->stackCtrlr(), group, mPane->bundle());
    mCmd->loadOrigInfoFromBundle();
    mPane->beginLiveUpdate();
}

void VXEffectsPaneEdit::live() {
    begin();
    if (mPane) mPane->notifyStackChanged(false);
}

bool VXEffectsPaneEdit::commit(const QString& name, const QString& value, bool openIfNeeded) {
    if (!mCmd && openIfNeeded) begin();
    VXCoreStackCmdBundleChange* cmd = std::exchange(mCmd, nullptr);
    if (!cmd) return false;
    mPane->endLiveUpdate();
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    if (value.isEmpty())
        cmd->setLabelText(name);
    else
        cmd->setValueText(name, value);
    mPane->notifyStackChanged(false);
    const bool changed = !cmd->origInfo() || !cmd->info() || !CFEqual(cmd->origInfo(), cmd->info());
    KMFUndoStack* undo = mPane->undoStack();
    if (!changed || !undo) {
        delete cmd; // nothing moved, or nowhere to keep it: the change stays made
        return false;
    }
    undo->push(cmd);
    return true;
}

void VXEffectsPaneEdit::cancel() {
    VXCoreStackCmdBundleChange* cmd = std::exchange(mCmd, nullptr);
    if (!cmd) return;
    mPane->endLiveUpdate();
    cmd->undo(); // the settings from before the gesture, announced
    delete cmd;
    mPane->updateFromBundle();
}

void VXEffectsPaneEdit::bindResetLabel(TessolLabel* label, std::function<bool()> enabled,
                                       std::function<void()> write, std::function<QString()> text) {
    if (!label || !mPane) return;
    label->enableHoldMousePress(true);
    QObject::connect(label, &TessolLabel::holdLabelPressed, mPane, [this, enabled, write] {
        if (!enabled() || isOpen()) return;
        begin();
        write();
        live();
        mPane->updateFromBundle();
    });
    QObject::connect(label, &TessolLabel::holdLabelReleased, mPane, [this] { cancel(); });
    QObject::connect(label, &TessolLabel::doubleClicked, mPane, [this, enabled, write, text] {
        if (!enabled()) return;
        cancel(); // a hold still showing the default
        begin();
        write();
        commit(text(), QString());
        mPane->updateFromBundle();
    });
}

int32_t vxeffectspane::setUpBound(VXCoreStackPane* pane, const VXCoreStackPaneBindInfo& info,
                                  const QByteArray& table) {
    if (VXResult err = pane->VXCoreStackPane::setup(info))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = pane->parseBindingJson(pane->bundle(), table))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = pane->updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

void vxeffectspane::addGlowModes(QComboBox* combo) {
    static const char* const modes[] = {QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Lighten"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Darken"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Multiply"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Screen"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Overlay"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Overlay Strong"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Softlight"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Softlight Strong")};
    combo->clear();
    for (int i = 0; i < 8; ++i) {
        combo->addItem(QCoreApplication::translate("VXCoreStackPaneGlow", modes[i]));
        combo->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(), QString::number(i));
    }
}
