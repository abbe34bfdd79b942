/*
 * Turns a control's gesture into a single undo entry and builds the panes' colour controls, tool
 * sessions and set-up helpers on that. A gesture runs begin, write, live and then commit or
 * cancel, and the one open command, mCmd, tells which state the edit is in. The colour and session
 * classes share the pane's edit, so a new gesture joins one already open, and ending a session
 * cancels whatever has not been committed. The free functions at the end cover binding, rebinding,
 * icons and the glow list.
 */
#include "vxeffectspaneedit.h"

#include <QColor>
#include <QImage>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QAbstractButton>
#include <QSignalBlocker>

#include <algorithm>
#include <mutex>
#include <cmath>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpane.h"
#include "vxmodulectrlr.h"

VXEffectsPaneEdit::~VXEffectsPaneEdit() {
    delete mCmd;
}

void VXEffectsPaneEdit::begin() {
    // An open gesture keeps its first snapshot, so callers may call this on each movement; without
    // a bundle nothing opens and isOpen() stays false.
    if (mCmd || !mPane || !mPane->bundle()) return;
    VXCoreStackGroup* group = mPane->group() ? mPane->group() : VXCoreStackGroupFromBundle(mPane->bundle());
    mCmd = new VXCoreStackCmdBundleChange(mPane->stackCtrlr(), group, mPane->bundle());
    // Taken before the caller writes: both the comparison in commit() and the undo in cancel()
    // depend on these being the old settings.
    mCmd->loadOrigInfoFromBundle();
    mPane->beginLiveUpdate();
}

void VXEffectsPaneEdit::live() {
    begin();
    if (mPane) mPane->notifyStackChanged(false);
}

bool VXEffectsPaneEdit::commit(const QString& name, const QString& value, bool openIfNeeded) {
    return commit(
        [&](VXCoreStackCmdBundleChange* cmd) {
            if (value.isEmpty())
                cmd->setLabelText(name);
            else
                cmd->setValueText(name, value);
        },
        openIfNeeded);
}

bool VXEffectsPaneEdit::commit(const std::function<void(VXCoreStackCmdBundleChange*)>& text,
                               bool openIfNeeded) {
    if (!mCmd && openIfNeeded) begin();
    // Detached first, so isOpen() is already false while the notifications below run, and a
    // begin() they cause opens a gesture of its own.
    VXCoreStackCmdBundleChange* cmd = std::exchange(mCmd, nullptr);
    if (!cmd) return false;
    mPane->endLiveUpdate();
    cmd->loadInfoFromBundle();
    // The bundle already holds the new values, written during the gesture, so the command is
    // marked as done before it is pushed.
    cmd->setApplied(true);
    if (text) text(cmd);
    mPane->notifyStackChanged(false);
    // Settings missing on either side count as a change. A slider dragged from 10 to 30 and back
    // to 10 compares equal, so no entry is made.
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
    // With no gesture open this does nothing, so the session and rebind code can call it without
    // asking first.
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
        // A hold during another open gesture is ignored; otherwise its release would cancel that
        // gesture.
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

QColor vxeffectspane::withHue(const QColor& color, int degrees) {
    if (!color.isValid()) return color;
    const QColor hsv = color.toHsv();
    if (hsv.hsvSaturation() == 0) return color; // a grey has no hue to turn
    // Wraps any angle into 0 ... 359: -30 gives 330, 360 gives 0 and 725 gives 5. The result is
    // opaque, since alpha is not passed on.
    return QColor::fromHsv(((degrees % 360) + 360) % 360, hsv.hsvSaturation(), hsv.value());
}

// The three strings are kept as bare pointers and not copied, so they must outlive this object, as
// literals do.
VXEffectsPaneColor::VXEffectsPaneColor(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, const char* itemClass,
                                       const char* key, const char* name)
    : mPane(pane), mEdit(edit), mClass(itemClass), mKey(key), mName(name) {}

void VXEffectsPaneColor::attach(TessolColorPickerButton* button, TessolHSliderEditWidgetBase* hue) {
    mButton = button;
    mHue = hue;
    if (button) {
        // The pane is the context of these connections while the lambdas use this object, so it
        // has to stay alive as long as the controls can signal the pane.
        QObject::connect(button, &TessolColorPickerButton::colorChanging, mPane,
                         [this](const QColor& c) { changing(c); });
        QObject::connect(button, &TessolColorPickerButton::colorChanged, mPane,
                         [this](const QColor& c) { changed(c); });
        QObject::connect(button, &TessolColorPickerButton::colorPickerCanceled, mPane,
                         [this] { canceled(); });
    }
    if (hue) {
        // The slider gives only an angle; saturation and value come from the colour the bundle
        // holds at that moment, read again on each step.
        QObject::connect(hue, &TessolHSliderEditWidgetBase::valueChanging, mPane,
                         [this](int v) { changing(vxeffectspane::withHue(color(), v)); });
        QObject::connect(hue, &TessolHSliderEditWidgetBase::valueChanged, mPane,
                         [this](int v) { changed(vxeffectspane::withHue(color(), v)); });
    }
}

static VXCoreStackItem* colorItem(VXCoreStackPane* pane, const char* itemClass) {
    return pane && pane->bundle() ? pane->bundle()->stackItemWithClassID(QString::fromLatin1(itemClass))
                                  : nullptr;
}

QColor VXEffectsPaneColor::color() const {
    VXCoreStackItem* item = colorItem(mPane, mClass);
    // White stands in when the bundle or the item is missing; refresh() disables the controls in
    // that case.
    if (!item) return QColor(Qt::white);
    const VXVec3F v = item->paramVXVec3F(mKey);
    // Shown as the 8-bit colour it is nearest to: 0.5 shows 128.
    auto c = [](float x) {
        // Clamped, scaled and rounded: 0.25 gives 63.75 + 0.5, cut to 64, and 1.7 gives 255.
        // Infinity and NaN both give 0, because the finite test comes before the clamp.
        return int((std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f) * 255.0f + 0.5f);
    };
    return QColor(c(v.x), c(v.y), c(v.z));
}

void VXEffectsPaneColor::write(const QColor& color) {
    VXCoreStackItem* item = colorItem(mPane, mClass);
    if (!item || !color.isValid()) return;
    item->setParamVXVec3F(mKey, VXVec3F{float(color.redF()), float(color.greenF()), float(color.blueF())});
}

void VXEffectsPaneColor::bindHueLabelReset(const char* resetName) {
    if (!mHue || !mEdit) return;
    // The item is looked up inside the lambdas on each use, so a label bound once follows the pane
    // to another bundle. Needs attach() first, as without a hue slider nothing is bound.
    mEdit->bindResetLabel(
        mHue->label(), [this] { return colorItem(mPane, mClass) != nullptr; },
        [this] {
            if (VXCoreStackItem* item = colorItem(mPane, mClass)) item->resetParameter(mKey);
        },
        [resetName] { return QCoreApplication::translate("VXCoreStackPane", resetName); });
}

void VXEffectsPaneColor::setAmountTrack(IVXSliderWidget* amount, const QColor& start) {
    mAmount = amount;
    mAmountStart = start;
}

void VXEffectsPaneColor::refresh() {
    const bool on = colorItem(mPane, mClass) != nullptr;
    const QColor c = color();
    if (mButton) {
        mButton->setColor(c);
        mButton->setEnabled(on);
    }
    if (mAmount) mAmount->setGradientColors(QGradientStops{{0.0, mAmountStart}, {1.0, c}});
    if (mHue) {
        // A grey has no hue and answers -1; the slider then keeps its position instead of jumping
        // to 0. Blocked signals keep this display update from being written back as an edit.
        const int hue = c.toHsv().hsvHue();
        if (hue >= 0) mHue->setValueAndBlockSignals(hue);
        mHue->setEnabled(on);
    }
}

void VXEffectsPaneColor::changing(const QColor& color) {
    if (!colorItem(mPane, mClass)) return;
    mEdit->begin();
    write(color);
    mEdit->live();
    // Only the picker button is updated here during the drag; commit() refreshes the whole pane
    // through updateFromBundle().
    if (mButton) mButton->setColor(color);
}

void VXEffectsPaneColor::changed(const QColor& color) {
    commit(color);
}

void VXEffectsPaneColor::commit(const QColor& color) {
    if (!colorItem(mPane, mClass)) return;
    // A final colour with no live one before it opens and ends in one step.
    mEdit->begin();
    write(color);
    mEdit->commit(QCoreApplication::translate("VXCoreStackPane", mName), QString());
    mPane->updateFromBundle();
}

void VXEffectsPaneColor::canceled() {
    mEdit->cancel();
    mPane->updateFromBundle();
}

VXEffectsPaneSession::VXEffectsPaneSession(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, int tool,
                                           Links links)
    : mPane(pane), mEdit(edit), mTool(tool), mLinks(std::move(links)) {
    // The session itself is no QObject and has no slots, so the relay receives the hub's notice
    // and passes it to end().
    mRelay.onEnded = [this] { end(); };
}

VXEffectsPaneSession::~VXEffectsPaneSession() {
    // The links run from the hub to the pane, both of which may outlive this object, so they are
    // cut by hand. An open gesture is left to the edit.
    for (const QMetaObject::Connection& c : mConnections)
        QObject::disconnect(c);
}

void VXEffectsPaneSession::attach(QAbstractButton* button) {
    mButton = button;
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, mPane,
                         [this](bool checked) { clicked(checked); });
}

bool VXEffectsPaneSession::isRunning() const {
    return !mConnections.isEmpty();
}

void VXEffectsPaneSession::clicked(bool checked) {
    IVXModuleCtrlr* module = mPane ? mPane->host() : nullptr;
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    QObject* hub = module ? module->emitter() : nullptr;
    if (!checked) {
        if (tools) tools->endOneShotTool();
        end(); // the controller's notice may not come when nothing was running
        return;
    }
    if (!hub || !mPane->bundle()) {
        end();
        return;
    }
    // Begin first: the end of an earlier session must not reach this one.
    if (tools) tools->beginOneShotTool(mTool);
    // Also unchecks the button and cancels an open gesture, so the check is restored next and the
    // links are made last.
    end();
    if (mButton) {
        const QSignalBlocker blocker(mButton);
        mButton->setChecked(true);
    }
    const QMetaObject* meta = hub->metaObject();
    for (const auto& [signal, slot] : mLinks) {
        if (meta->indexOfSignal(signal) < 0) continue;
        // "2" and "1" are the prefixes Qt's SIGNAL and SLOT macros put before a signature, so
        // "onPicked(QColor)" becomes "1onPicked(QColor)". The byte arrays are named to keep the
        // text alive through the connect call.
        const QByteArray s = QByteArray("2") + signal, r = QByteArray("1") + slot;
        mConnections << QObject::connect(hub, s.constData(), mPane, r.constData());
    }
    if (meta->indexOfSignal("clearOneShotToolSession()") >= 0)
        mConnections << QObject::connect(hub, SIGNAL(clearOneShotToolSession()), &mRelay, SLOT(ended()));
}

void VXEffectsPaneSession::finish() {
    IVXModuleToolCtrlr* tools = mPane && mPane->host() ? mPane->host()->toolController() : nullptr;
    // The button is asked while still checked. If ending the tool brings the hub's notice, end()
    // runs inside this call and again below, where it finds nothing left to do. A value to be kept
    // must be committed before finish(), since end() cancels an open gesture.
    if (mButton && mButton->isChecked() && tools) tools->endOneShotTool();
    end();
}

void VXEffectsPaneSession::end() {
    // A gesture the session ended before its final value leaves nothing.
    if (mEdit) mEdit->cancel();
    if (mButton) {
        const QSignalBlocker blocker(mButton);
        mButton->setChecked(false);
    }
    for (const QMetaObject::Connection& c : mConnections)
        QObject::disconnect(c);
    mConnections.clear();
}

int32_t vxeffectspane::setUpBound(VXCoreStackPane* pane, const VXCoreStackPaneBindInfo& info,
                                  const QByteArray& table) {
    // The qualified name calls the base's own set-up even if the pane overrides it, so an override
    // can call this helper without recursion. The order matters: the base takes the bind info
    // before the table is parsed against the bundle, and the refresh needs the bound controls.
    if (VXResult err = pane->VXCoreStackPane::setup(info))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = pane->parseBindingJson(pane->bundle(), table))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = pane->updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

int32_t vxeffectspane::rebindEditing(VXCoreStackPane* pane, VXEffectsPaneEdit* edit,
                                     const VXCoreStackPaneBindInfo& info) {
    // Comes before the rebind, while the pane still has the bundle the gesture began on, so the
    // old settings go back where they came from.
    edit->cancel();
    if (VXResult err = pane->VXCoreStackPane::rebind(info))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // A rebind without a bundle is a success and skips the refresh.
    return info.bundle ? pane->updateFromBundle() : kVXNoErr;
}

// Outside any namespace, as the resource's registration must be.
static void registerPresetButtons() {
    Q_INIT_RESOURCE(presetbuttons);
}

static void ensurePresetButtons() {
    static std::once_flag registered;
    // Registers on the first icon request; later calls pass straight through, from whichever
    // thread they come.
    std::call_once(registered, registerPresetButtons);
}

void vxeffectspane::setPresetIcons(std::initializer_list<std::pair<QAbstractButton*, const char*>> buttons) {
    ensurePresetButtons();
    for (const auto& [button, name] : buttons) {
        const QString path = QStringLiteral(":/VXWidgets/PresetButtons/") + QLatin1String(name);
        if (button && QFile::exists(path)) button->setIcon(QIcon(path));
    }
}

void vxeffectspane::setToolIcon(TessolToolButton* button, const char* name) {
    ensurePresetButtons();
    const QImage image(QStringLiteral(":/VXWidgets/ToolButtons/") + QLatin1String(name));
    if (!button || image.isNull()) return;
    // Read before the style is set and put back after it, so the button stays checkable or not as
    // its owner had it.
    const bool checkable = button->isCheckable();
    button->initOnOffStyle(image, false);
    button->setCheckable(checkable);
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void vxeffectspane::addGlowModes(QComboBox* combo) {
    // The macro only marks the texts for translation; the lookup happens when the list is filled,
    // in the language set at that time. The order here fixes each mode's index in the combo.
    static const char* const modes[] = {QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Lighten"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Darken"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Multiply"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Screen"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Overlay"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Overlay Strong"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Softlight"),
                                        QT_TRANSLATE_NOOP("VXCoreStackPaneGlow", "Softlight Strong")};
    combo->clear();
    // The bound must match the length of the table above. For i = 3 the combo gets the item
    // "Screen" and a property MenuEntry3 holding the string "3".
    for (int i = 0; i < 8; ++i) {
        combo->addItem(QCoreApplication::translate("VXCoreStackPaneGlow", modes[i]));
        combo->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(), QString::number(i));
    }
}
