#pragma once
// Private: the direct edit of the effect panes whose controls write into a
// parameter the binding table cannot name (one cell of the channel mixer's
// matrix, one range of the colour balance, a tint colour, a blur centre):
// the first movement takes the bundle's settings from before and begins
// the live update, each movement re-renders, the end of the gesture pushes
// one command pushed as already applied; a cancelled gesture puts the
// settings from before back and records nothing. A command still open when
// the edit goes is deleted, never pushed.

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class VXCoreStackCmdBundleChange;
class QAbstractButton;
class QByteArray;
class QColor;
class QComboBox;
class IVXSliderWidget;
class TessolColorPickerButton;
class TessolHSliderEditWidgetBase;
class TessolLabel;
class TessolToolButton;
class VXCoreStackPane;
struct VXCoreStackPaneBindInfo;

class VXEffectsPaneEdit {
public:
    explicit VXEffectsPaneEdit(VXCoreStackPane* pane) : mPane(pane) {}
    ~VXEffectsPaneEdit();
    VXEffectsPaneEdit(const VXEffectsPaneEdit&) = delete;
    VXEffectsPaneEdit& operator=(const VXEffectsPaneEdit&) = delete;

    bool isOpen() const { return mCmd != nullptr; }
    // Opens the gesture (once) with the settings the bundle holds now.
    void begin();
    // Re-renders the movement just written (opening the gesture first).
    void live();
    // Ends the gesture: one entry "<name> <value>" (a `name` alone when the
    // value is empty); nothing when no gesture was open and `openIfNeeded`
    // is false. True when an entry was pushed.
    bool commit(const QString& name, const QString& value, bool openIfNeeded = true);
    // The same with the entry's text set by one of the command's text
    // setters (VXCoreStackCmd::setValueText...).
    bool commit(const std::function<void(VXCoreStackCmdBundleChange*)>& text, bool openIfNeeded = true);
    // Ends the gesture without an entry, the settings from before restored.
    void cancel();

    // A label's gestures on a value the pane writes itself: a hold shows
    // the default (`write` puts it into the bundle) until released and
    // records nothing; a double-click writes it as one entry `text()`
    // names. The pane's updateFromBundle shows the result. Does nothing
    // while `enabled()` answers false.
    void bindResetLabel(TessolLabel* label, std::function<bool()> enabled, std::function<void()> write,
                        std::function<QString()> text);

private:
    VXCoreStackPane* mPane = nullptr;
    VXCoreStackCmdBundleChange* mCmd = nullptr;
};

// A colour the pane writes itself into a three-float parameter (red, green,
// blue 0 ... 1) of one stack item: its picker button and, optionally, a hue
// slider (0 ... 359) that turns only the colour's hue. A picker session or a
// hue drag is one entry `name`; a cancelled picker leaves the colour from
// before. Several colours of a pane share the pane's one edit.
class VXEffectsPaneColor {
public:
    VXEffectsPaneColor(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, const char* itemClass, const char* key,
                       const char* name);
    // Connects the controls (the slider may be null).
    void attach(TessolColorPickerButton* button, TessolHSliderEditWidgetBase* hue);
    // The hue slider's label resets the colour to its default: held, while
    // held (no entry); double-clicked, as one entry `resetName`.
    void bindHueLabelReset(const char* resetName);
    // An amount slider whose track runs from `start` to the colour.
    void setAmountTrack(IVXSliderWidget* amount, const QColor& start);
    QColor color() const;
    // Writes a colour into the parameter (nothing without the item).
    void write(const QColor& color);
    // The controls from the bundle, enabled only with the item.
    void refresh();
    // Writes `color` as one entry (a swap, a reset, a dropper's pick).
    void commit(const QColor& color);
    // A live step (the picker's drag, a dropper moving over the photo).
    void changing(const QColor& color);

private:
    void changed(const QColor& color);
    void canceled();

    VXCoreStackPane* mPane;
    VXEffectsPaneEdit* mEdit;
    const char* mClass;
    const char* mKey;
    const char* mName;
    TessolColorPickerButton* mButton = nullptr;
    TessolHSliderEditWidgetBase* mHue = nullptr;
    IVXSliderWidget* mAmount = nullptr;
    QColor mAmountStart;
};

// A one-shot tool session of a pane's checkable tool button (a dropper, a
// centring tool): clicked checked, it begins the tool and only then
// connects the module hub's signals to the pane's slots (so the end of an
// earlier session does not reach this one); clicked unchecked, the final
// value or the tool controller's notice ends it: an unfinished gesture of
// the edit is given up, the button unchecks, the signals disconnect.
class VXEffectsPaneSessionRelay : public QObject {
    Q_OBJECT
public:
    std::function<void()> onEnded;
public slots:
    void ended() {
        if (onEnded) onEnded();
    }
};

class VXEffectsPaneSession {
public:
    // (hub signal, pane slot) by normalized signature, e.g.
    // {"dropperColorChanged(QColor)", "onPicked(QColor)"}.
    using Links = std::vector<std::pair<const char*, const char*>>;
    VXEffectsPaneSession(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, int tool, Links links);
    ~VXEffectsPaneSession();
    VXEffectsPaneSession(const VXEffectsPaneSession&) = delete;
    VXEffectsPaneSession& operator=(const VXEffectsPaneSession&) = delete;

    // The button whose clicks start and stop the session.
    void attach(QAbstractButton* button);
    bool isRunning() const;
    // After the final value: the tool ends, and with it the session.
    void finish();
    // The session's end (its hub notice, a rebind, the pane going).
    void end();

private:
    void clicked(bool checked);

    VXCoreStackPane* mPane;
    VXEffectsPaneEdit* mEdit;
    int mTool;
    Links mLinks;
    QAbstractButton* mButton = nullptr;
    QList<QMetaObject::Connection> mConnections;
    VXEffectsPaneSessionRelay mRelay;
};

namespace vxeffectspane {

// `color` with the hue `degrees` (0 ... 359); a grey stays grey.
QColor withHue(const QColor& color, int degrees);

// The set-up of a pane whose controls the binding table binds: the base
// set-up, the table, the first refresh; the first failing code (logged
// unless it is a cancel).
int32_t setUpBound(VXCoreStackPane* pane, const VXCoreStackPaneBindInfo& info, const QByteArray& table);

// The rebind of a pane with an edit of its own: an open gesture is given
// up, then the base's rebind and, with a bundle, the refresh.
int32_t rebindEditing(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, const VXCoreStackPaneBindInfo& info);

// The glow's eight blend modes as a combo lists them.
void addGlowModes(QComboBox* combo);

// Each button takes the picture of its style from the style buttons'
// resources (":/VXWidgets/PresetButtons/" and the given name); a name the
// resources lack keeps the button's picture.
void setPresetIcons(std::initializer_list<std::pair<QAbstractButton*, const char*>> buttons);
// An on/off tool button showing only the picture `name` of the tool
// buttons' resources (":/VXWidgets/ToolButtons/"); a name they lack keeps
// the button's text.
void setToolIcon(TessolToolButton* button, const char* name);

} // namespace vxeffectspane
