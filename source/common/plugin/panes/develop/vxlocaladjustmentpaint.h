#pragma once
// Private: what the three local-adjustment panes share: painting with a
// colour (the colour button and the one-shot eye dropper, each change one
// undo step however many live colours it has) and the rule that enables the
// paint controls and the amount sliders.
//
// GUI thread only.

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <functional>

class QWidget;
class TessolCheckBox;
class TessolColorPickerButton;
class TessolComboBox;
class TessolDropperToolButton;
class VXCoreStackBundleLocalAdjustment;
class VXCoreStackCmdBundleChange;
class VXCoreStackPane;

// The eye dropper that picks from the shown photo (a one-shot tool).
inline constexpr int kVXLocalPaintDropperTool = 12;

class VXLocalAdjustmentPaint {
public:
    struct Widgets {
        TessolCheckBox* paintSwitch = nullptr;
        TessolComboBox* mode = nullptr;
        QWidget* modeLabel = nullptr;
        TessolColorPickerButton* colorButton = nullptr;
        TessolDropperToolButton* dropper = nullptr;
        QList<QWidget*> sliders;
    };
    // `refresh` shows the bundle's settings in the whole pane (the pane's
    // own updateFromBundle).
    VXLocalAdjustmentPaint(VXCoreStackPane* pane, Widgets widgets, std::function<void()> refresh);
    ~VXLocalAdjustmentPaint();
    VXLocalAdjustmentPaint(const VXLocalAdjustmentPaint&) = delete;
    VXLocalAdjustmentPaint& operator=(const VXLocalAdjustmentPaint&) = delete;

    void setBundle(VXCoreStackBundleLocalAdjustment* bundle) { mBundle = bundle; }
    VXCoreStackBundleLocalAdjustment* bundle() const { return mBundle; }
    bool hasPendingChange() const { return mPending != nullptr; }

    // Painting = the switch checked (partly counts as not); the sliders
    // while not painting or in a mode other than solid paint.
    void updateEnabled();
    // The colour in the button, its signals blocked.
    void showColor(const QColor& color);
    // The bundle's paint colour in the button.
    void showBundleColor();
    // A live colour: the step opens with the settings from before its
    // first colour; the preview renders again.
    void applyLive(const QColor& color);
    // The final colour: the step (its text naming the colour) is pushed.
    void commit(const QColor& color);

    // The eye dropper: checked starts the one-shot session and listens to
    // the module's hub (`receiver`'s slots take its colours and its end);
    // unchecked ends it.
    void dropperClicked(bool checked);
    void dropperChanging(const QColor& color);
    void dropperChanged(const QColor& color);
    // The session is over: the button unchecked, the hub let go; a change
    // the dropper opened but never finished (Escape, another tool) is taken
    // back and leaves no step.
    void dropperClear();

private:
    bool openPending();

    VXCoreStackPane* mPane;
    Widgets mW;
    std::function<void()> mRefresh;
    VXCoreStackBundleLocalAdjustment* mBundle = nullptr;
    VXCoreStackCmdBundleChange* mPending = nullptr;
    bool mPendingFromDropper = false;
    QList<QMetaObject::Connection> mHub;
};
