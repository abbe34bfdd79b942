#pragma once
// The crop tool's option bar: a preset menu, width and height fields with a
// flip button, the dimension units, the resolution with its units, the
// level button, the angle slider with its field in degrees, the two
// quarter-turn buttons, cancel and apply (which stay on a narrow bar while
// the others wait behind its More button). The widget only shows values and emits what the user did; the
// setters ending in AndBlockSignals change a control without a signal, so
// a value written from the tool never returns to it.
//
// Preset-menu entries carry their data (any QVariant) on their QAction.
//
// GUI thread only.

#include <QStringList>
#include <QVariant>

#include "vx/core/CBaseCore.h"
#include "vx/widgets/TessolControls.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QSlider;
class QSpinBox;
class QToolButton;

// The base of the tools' option bars. A bar given less room than its
// controls want (a small window, panels open beside the preview) shows what
// fits and a More button at its end whose pop-up holds the rest, so every
// control stays reachable without scrolling. The push buttons that finish a
// tool's work (Apply, Done, Cancel...) stay on the bar longest: the other
// controls go into the pop-up first, from the last one back; then the
// push buttons from the first one on, the last staying always.
class TessolToolOptionsBar : public TessolWidget, public CBaseCore {
    Q_OBJECT
public:
    // A widget with this dynamic property true stays on the bar as a push
    // button does.
    static constexpr const char* kPinnedProperty = "toolOptionsPinned";

    explicit TessolToolOptionsBar(QWidget* parent = nullptr) : TessolWidget(parent) {}
    virtual void updateControls() {}
    virtual void orderIn() {}
    virtual void orderOut() {}

    // All controls side by side, those behind the More button among them,
    // so that the bar takes them back as soon as the room is there.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The controls that do not fit and wait behind the More button, in the
    // bar's order.
    QList<QWidget*> overflowControls() const;
    // The More button (null until the bar first had too little room).
    QAbstractButton* moreButton() const;
    // Shows the pop-up with the controls that do not fit (the More button's
    // click).
    void showOverflow();
    // Closes that pop-up (the controls go back to their places); a click on
    // a button in it closes it too, and so does the bar's hiding.
    void closeOverflow();

protected:
    // A bar that lays out and shortens its own contents (the browse bar's
    // trail and count) keeps them as they are: no More button.
    void setOverflowEnabled(bool enabled) { mOverflowEnabled = enabled; }

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QWidget* widget;
        int index;
    };
    // The controls of the bar's row that the bar itself shows, in order.
    QList<Control> controls() const;
    void fitControls();
    int fullWidth(const QList<Control>& list) const;
    int fullHeight() const;
    void takeBackOverflow();
    static bool isPinned(const QWidget* widget);

    QToolButton* mMore = nullptr;
    QWidget* mPopup = nullptr;
    QList<QWidget*> mOverflow;
    bool mFitting = false;
    bool mOverflowEnabled = true;
};

class TessolCropOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    explicit TessolCropOptionsBar(QWidget* parent = nullptr);

    // The preset menu.
    void clearPresetCombo();
    QAction* addPreset(const QString& label, const QVariant& data);
    void addSeparator();
    void addPresetCategory(const QString& label, const QStringList& labels, const QList<QVariant>& data);
    void setCurrentPresetAndBlockSignals(const QString& label);
    QString currentPreset() const;
    QMenu* presetMenu() const { return mMenu; }

    void setWidthAndBlockSignals(double value);
    void setHeightAndBlockSignals(double value);
    void setUnitsAndBlockSignals(int position);
    void setResolutionAndBlockSignals(int value);
    void setResolutionUnitsAndBlockSignals(int position);
    void setAngleAndBlockSignals(double degrees);
    void setLevelAndBlockSignals(bool on);
    bool isLevelChecked() const;

    double widthValue() const;
    double heightValue() const;
    int unitsPosition() const;
    int resolutionValue() const;
    int resolutionUnitsPosition() const;
    double angleValue() const;

    virtual void setResolutionVisible(bool on);
    virtual void setDimensionUnitsVisible(bool on);
    virtual void enableWidthHeight(bool on);
    virtual void enableApplyReset(bool on);
    virtual void enableDimensionUnits(bool on);
    virtual void enableResolution(bool on);
    virtual void enableFlipWidthHeight(bool on);
    virtual void enableDocumentRotation(bool on);
    bool applyResetEnabled() const;
    bool documentRotationEnabled() const;

signals:
    void presetChangedSignal(QAction* action);
    void widthChangedSignal(double value);
    void heightChangedSignal(double value);
    void flipWidthHeightClickedSignal();
    void dimensionUnitsChangedSignal(int position);
    void resolutionChangedSignal(int value);
    void resolutionUnitsChangedSignal(int position);
    void levelClickedSignal();
    void angleChangingSignal(double value);
    void angleChangedSignal(double value);
    void rotateDocumentCWClickedSignal();
    void rotateDocumentCCWClickedSignal();
    void applyClickedSignal();
    void cancelClickedSignal();

private:
    QToolButton* mPresetButton;
    QMenu* mMenu;
    QDoubleSpinBox* mWidth;
    QDoubleSpinBox* mHeight;
    QToolButton* mFlip;
    QComboBox* mUnits;
    QSpinBox* mResolution;
    QComboBox* mResolutionUnits;
    QToolButton* mLevel;
    QSlider* mAngle;
    QDoubleSpinBox* mAngleField;
    QToolButton* mRotateCW;
    QToolButton* mRotateCCW;
    QToolButton* mApply;
    QToolButton* mCancel;
};
