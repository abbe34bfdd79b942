/*
 * Presents the blending and mask controls of a pane and carries their values in both directions.
 * The pane pushes values in through the setters, refreshApplyTo and showMaskValues when it
 * refreshes from its bundle, and user actions on the mask controls come back out as signals. Plain
 * accessors hand out the control pointers, so outside code can reach a control directly. The mask
 * commands share one array, mMaskButtons, whose slots are named by the enum at the end.
 */
#pragma once
// The options area at the top of a pane whose bundle carries blending
// options: an opacity row, the blending section (blend mode, "Apply To"
// with its colour dropper and range, protection sliders, Reset) and the
// masking section (mask thumbnail, six mask commands, density, feather,
// levels, window and colour range). The blending controls are bound to the
// bundle through the fixed table blendingBindingTable(); the masking
// controls are re-emitted as the widget's own signals, which the pane
// wires. Both sections start hidden; the header's blend and mask buttons
// show them.

#include <QPixmap>
#include <QSize>

#include "vx/widgets/TessolControls.h"

class QCheckBox;
class QFrame;
class QLabel;
class QWidget;
class TessolBlendModeComboBox;
class TessolButton;
class TessolColorPickerButton;
class TessolComboBox;
class TessolDropperToolButton;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolHSliderEditWidgetBase;
class VXCoreStackPaneItemDesc;
struct VXCoreStackPaneMaskValues;

class VXCoreStackOptionsWidget : public TessolWidget {
    Q_OBJECT
public:
    explicit VXCoreStackOptionsWidget(QWidget* parent = nullptr);
    ~VXCoreStackOptionsWidget() override;

    // The binding table of the blending controls (JSON text) for the
    // stack item of that name.
    static QByteArray blendingBindingTable(const char* stackItem = "blending_options");

    // The accessors return the member pointers unchecked. The members start as nullptr, so a
    // control can be used only once it has been assigned. The pane passes this one and the opacity
    // slider on as plain QWidget pointers.
    TessolBlendModeComboBox* blendModeComboBox() const { return mBlendCombo; }
    TessolHSliderEditWidget* opacitySlider() const { return mOpacitySlider; }
    TessolComboBox* applyToComboBox() const { return mApplyToCombo; }
    TessolHSliderEditWidget* rangeSlider() const { return mRangeSlider; }
    TessolCheckBox* colorRangeCheckBox() const { return mColorRangeCheckBox; }
    TessolColorPickerButton* colorRangePicker() const { return mColorRangePicker; }
    TessolDropperToolButton* maskingRangeDropperButton() const { return mMaskingDropper; }
    TessolDropperToolButton* blendingRangeDropperButton() const { return mBlendingDropper; }
    TessolButton* blendingResetButton() const { return mBlendingReset; }
    // The index is not checked and must lie in 0 to 5, so pass a kVXMaskButton value. For example,
    // maskButton(kVXMaskButtonPaste) reads slot 5, the last one.
    TessolButton* maskButton(int index) const { return mMaskButtons[index]; }
    TessolHSliderEditWidget* densitySlider() const { return mDensitySlider; }
    TessolHSliderEditWidget* featherSlider() const { return mFeatherSlider; }
    TessolGradientHSliderEditWidget* levelsSlider() const { return mLevelsSlider; }
    TessolGradientHSliderEditWidget* windowSlider() const { return mWindowSlider; }
    TessolHSliderEditWidget* colorRangeSlider() const { return mColorRangeSlider; }
    QLabel* thumbnail() const { return mThumbnail; }
    QWidget* blendingSection() const { return mBlendingSection; }
    QWidget* maskingSection() const { return mMaskingSection; }

    // The pane paints its mask swatch at exactly this size. While the size is empty it paints
    // neither this thumbnail nor the header's mask button.
    QSize thumbnailSize() const;
    // A null pixmap is a valid argument: the pane passes one to clear the thumbnail when the
    // bundle has no mask group and this widget is visible.
    void setThumbnailPixmap(const QPixmap& pixmap);
    void setDensityValue(int value);
    void setFeatherValue(int value);
    void setLevelsLowerValue(int value);
    void setLevelsValue(int value);
    void setLevelsUpperValue(int value);
    void setWindowLowerValue(int value);
    void setWindowUpperValue(int value);
    void setColorRangeValue(int value);
    void setWindowEnabled(bool enabled);
    void setColorRangeChecked(bool checked);
    void setColorRangeControlsEnabled(bool enabled);
    void setColorRangeColor(const QColor& color);
    void setPasteEnabled(bool enabled);
    void setBlendingSectionVisible(bool visible);
    void setMaskingSectionVisible(bool visible);
    void setOpacityRowVisible(bool visible);
    // Forwards to setOpacityRowVisible, so both names drive the same row and the last call of
    // either wins.
    void setOpacityAreaVisible(bool visible) { setOpacityRowVisible(visible); }
    void setRangeSliderEnabled(bool enabled);
    void setCustomApplyToVisible(bool visible);
    // Keeps "Apply To" and the range slider in step with a bound item.
    void refreshApplyTo(VXCoreStackPaneItemDesc* desc);
    // Shows the mask group's values, signals blocked.
    void showMaskValues(const VXCoreStackPaneMaskValues& values);

signals:
    void blendingOptionsResetButtonClicked();
    void maskingOptionsInvertButtonClicked();
    void maskingOptionsCopyButtonClicked();
    void maskingOptionsPasteButtonClicked();
    void maskingOptionsResetButtonClicked();
    void maskingOptionsLumenButtonClicked();
    void maskingOptionsViewButtonClicked();
    void maskingContextMenu(const QPoint& globalPos);
    // Density has five signals, in the order wireMaskingSlider takes them: changing, changed,
    // label double click, label hold pressed and label hold released. Feather and colour range
    // repeat the same set.
    void maskingDensitySliderChangingSignal(int value);
    void maskingDensitySliderChangedSignal(int value);
    void maskingDensityLabelDoubleClickedSignal();
    void maskingOptionsDensityLabelHoldPressedSignal();
    void maskingOptionsDensityLabelHoldReleasedSignal();
    void maskingFeatherSliderChangingSignal(int value);
    void maskingFeatherSliderChangedSignal(int value);
    void maskingFeatherLabelDoubleClickedSignal();
    void maskingOptionsFeatherLabelHoldPressedSignal();
    void maskingOptionsFeatherLabelHoldReleasedSignal();
    // Levels has the same five signals as density, plus a changing and changed pair for its lower
    // value and another for its upper value.
    void maskingLevelsSliderChangingSignal(int value);
    void maskingLevelsSliderChangedSignal(int value);
    void maskingLevelsLowerValueChangingSignal(int value);
    void maskingLevelsLowerValueChangedSignal(int value);
    void maskingLevelsUpperValueChangingSignal(int value);
    void maskingLevelsUpperValueChangedSignal(int value);
    void maskingLevelsLabelDoubleClickedSignal();
    void maskingOptionsLevelsLabelHoldPressedSignal();
    void maskingOptionsLevelsLabelHoldReleasedSignal();
    // Window has only a lower and an upper value, so there is no plain changing or changed signal;
    // a receiver has to connect both pairs to follow it.
    void maskingWindowLowerValueChangingSignal(int value);
    void maskingWindowLowerValueChangedSignal(int value);
    void maskingWindowUpperValueChangingSignal(int value);
    void maskingWindowUpperValueChangedSignal(int value);
    void maskingWindowLabelDoubleClickedSignal();
    void maskingOptionsWindowLabelHoldPressedSignal();
    void maskingOptionsWindowLabelHoldReleasedSignal();
    void maskingColorRangeSliderChangingSignal(int value);
    void maskingColorRangeSliderChangedSignal(int value);
    void maskingColorRangeLabelDoubleClickedSignal();
    void maskingOptionsColorRangeLabelHoldPressedSignal();
    void maskingOptionsColorRangeLabelHoldReleasedSignal();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onOptionsButtonClicked();
    void onMaskingContextMenu(const QPoint& pos);

private:
    void buildForm();
    // The signals come in as member function pointers, which works because Qt signals are ordinary
    // member functions. The slider comes in as the base type, so the routine can rely only on what
    // that base declares.
    void wireMaskingSlider(TessolHSliderEditWidgetBase* slider,
                           void (VXCoreStackOptionsWidget::*changing)(int),
                           void (VXCoreStackOptionsWidget::*changed)(int),
                           void (VXCoreStackOptionsWidget::*doubleClicked)(),
                           void (VXCoreStackOptionsWidget::*holdPressed)(),
                           void (VXCoreStackOptionsWidget::*holdReleased)());

    bool mFirstShow = true;
    QWidget* mOpacityRow = nullptr;
    QWidget* mBlendingSection = nullptr;
    QWidget* mMaskingSection = nullptr;
    QFrame* mLine3 = nullptr;
    QFrame* mLine4 = nullptr;
    TessolHSliderEditWidget* mOpacitySlider = nullptr;
    TessolBlendModeComboBox* mBlendCombo = nullptr;
    TessolDropperToolButton* mBlendingDropper = nullptr;
    TessolComboBox* mApplyToCombo = nullptr;
    TessolHSliderEditWidget* mRangeSlider = nullptr;
    TessolHSliderEditWidget* mHighlightsSlider = nullptr;
    TessolHSliderEditWidget* mShadowsSlider = nullptr;
    TessolHSliderEditWidget* mSkinSlider = nullptr;
    TessolButton* mBlendingReset = nullptr;
    QLabel* mThumbnail = nullptr;
    // The empty braces set all six slots to nullptr. The size must be the highest kVXMaskButton
    // value plus one: 5 + 1 = 6.
    TessolButton* mMaskButtons[6] = {};
    TessolHSliderEditWidget* mDensitySlider = nullptr;
    TessolHSliderEditWidget* mFeatherSlider = nullptr;
    TessolGradientHSliderEditWidget* mLevelsSlider = nullptr;
    TessolGradientHSliderEditWidget* mWindowSlider = nullptr;
    TessolCheckBox* mColorRangeCheckBox = nullptr;
    TessolDropperToolButton* mMaskingDropper = nullptr;
    TessolColorPickerButton* mColorRangePicker = nullptr;
    TessolHSliderEditWidget* mColorRangeSlider = nullptr;
};

// Indices of maskButton().
enum VXCoreStackOptionsMaskButton {
    // The values are positions in mMaskButtons. Changing one moves a command to another slot, and
    // a seventh command would need a larger array as well.
    kVXMaskButtonInvert = 0,
    kVXMaskButtonReset = 1,
    kVXMaskButtonCopy = 2,
    kVXMaskButtonLumen = 3,
    kVXMaskButtonView = 4,
    kVXMaskButtonPaste = 5,
};
