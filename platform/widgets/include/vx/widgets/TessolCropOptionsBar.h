#pragma once
// The crop tool's option bar: a preset menu, width and height fields with a
// flip button, the dimension units, the resolution with its units, the
// level button, the angle control, the two quarter-turn buttons, apply and
// cancel. The widget only shows values and emits what the user did; the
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

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QSlider;
class QSpinBox;
class QToolButton;

class TessolToolOptionsBar : public TessolWidget, public CBaseCore {
    Q_OBJECT
public:
    explicit TessolToolOptionsBar(QWidget* parent = nullptr) : TessolWidget(parent) {}
    virtual void updateControls() {}
    virtual void orderIn() {}
    virtual void orderOut() {}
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
    QToolButton* mRotateCW;
    QToolButton* mRotateCCW;
    QToolButton* mApply;
    QToolButton* mCancel;
};
