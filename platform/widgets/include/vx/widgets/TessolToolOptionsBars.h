#pragma once
// The option bars of the brush and mask tools and the controls they are
// built from. A bar only owns its controls: every user change comes out as
// a signal, and every value set from outside goes through a setter that
// blocks the control's signals, so the application's adapters can write a
// value back without it echoing to where it came from.
//
// Brush modes travel as four-character codes: 'ptIN' paint in, 'pOUT'
// paint out, 'eras' erase. Check-box states travel as Qt::CheckState
// integers (2 checked).
//
// GUI thread only.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCropOptionsBar.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"

class QHBoxLayout;
class QMenu;
class TessolMenu;
class TessolPopupMenuButton;

using TessolBrushMode = uint32_t;
constexpr TessolBrushMode TessolBrushModeCode(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}
constexpr TessolBrushMode kTessolBrushPaintIn = TessolBrushModeCode("ptIN");
constexpr TessolBrushMode kTessolBrushPaintOut = TessolBrushModeCode("pOUT");
constexpr TessolBrushMode kTessolBrushErase = TessolBrushModeCode("eras");

// A slider with a default value (what a double-click on its label or a
// reset goes back to).
class TessolPopupSliderEditWidget : public TessolHSliderEditWidget {
    Q_OBJECT
public:
    explicit TessolPopupSliderEditWidget(QWidget* parent = nullptr);
    void setDefaultValue(int value);
    int defaultValue() const { return mDefault; }

private:
    int mDefault = 0;
};

// A slider over a list of values.
class TessolSteppedPopupSliderEditWidget : public TessolSteppedHSliderEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolSteppedPopupSliderEditWidget(QWidget* parent = nullptr);
    void setDefaultValue(int value);
    int defaultValue() const { return mDefault; }

private:
    int mDefault = 0;
};

// The brush sizes in pixels a size slider and the size shortcuts step
// through (one home for the table).
class TessolBrushSizeHSliderEditWidgetBase {
public:
    static const QList<int>& standardBrushSizes();
    // The next larger (smaller) standard size; the largest (smallest) stays.
    static int nextBrushSizeIncremented(int size);
    static int nextBrushSizeDecremented(int size);
};

// A brush-size slider: the standard sizes between a minimum and a maximum.
class TessolBrushSizePopupSliderEditWidget : public TessolSteppedPopupSliderEditWidget,
                                             public TessolBrushSizeHSliderEditWidgetBase {
    Q_OBJECT
public:
    explicit TessolBrushSizePopupSliderEditWidget(QWidget* parent = nullptr);
    void useStandardBrushSizes();
    void setMinimumBrushSize(int size);
    void setMaximumBrushSize(int size);
    int minimumBrushSize() const { return mMinimum; }
    int maximumBrushSize() const { return mMaximum; }

private:
    void applySizes();
    int mMinimum = 1;
    int mMaximum = 2500;
};

// The paint-in / paint-out (and, when added, erase) choice.
class TessolBrushModeComboBox : public TessolComboBox {
    Q_OBJECT
public:
    explicit TessolBrushModeComboBox(QWidget* parent = nullptr);
    void addEraseMode();
    TessolBrushMode brushMode() const;
    // A mode the box does not list leaves the choice unchanged.
    void setBrushModeAndBlockSignals(TessolBrushMode mode);

signals:
    void brushModeChanged(TessolBrushMode mode);
};

// Holds the controls that do not fit into a bar in its menu.
class TessolOverflowToolButton : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolOverflowToolButton(QWidget* parent = nullptr);
    void addWidget(QWidget* widget);
    QMenu* overflowMenu() const { return mMenu; }

private:
    QMenu* mMenu;
};

// The blur and chisel brushes: mode, size and amount.
class TessolCleanupToolsOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    explicit TessolCleanupToolsOptionsBar(QWidget* parent = nullptr);
    void setResetVisible(bool visible);
    bool isResetVisible() const;
    void setModeToolTip(const QString& text);
    void setSizeToolTip(const QString& text);
    void setAmountToolTip(const QString& text);
    TessolBrushSizePopupSliderEditWidget* brushSizeWidget() const { return mSize; }
    TessolPopupSliderEditWidget* amountWidget() const { return mAmount; }
    TessolComboBox* modeWidget() const { return mMode; }
    // The third entry ("Normal") of the blur brush.
    void addNormalBrushMode();
    void setBrushSizeAndBlockSignals(int value);
    void setAmountAndBlockSignals(int value);
    void setBrushModeIndexAndBlockSignals(int index);

signals:
    void modeChanged(int index);
    void brushSizeChanging(int value);
    void brushSizeChanged(int value);
    void amountChanging(int value);
    void amountChanged(int value);
    void resetClicked();

private:
    TessolComboBox* mMode;
    TessolBrushSizePopupSliderEditWidget* mSize;
    TessolPopupSliderEditWidget* mAmount;
    TessolButton* mReset;
};

// The masking, adjustment and portrait brushes.
class TessolMaskingBrushOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    TessolMaskingBrushOptionsBar(QWidget* parent, bool withStyles);

    void setResetButtonToolTip(const QString& text);
    void setInvertButtonToolTip(const QString& text);
    void setBrushSizeAndBlockSignals(int value);
    void setBrushFeatherAndBlockSignals(int value);
    void setBrushOpacityAndBlockSignals(int value);
    void setBrushFlowAndBlockSignals(int value);
    void setBrushAngleAndBlockSignals(int value);
    void setBrushSpacingAndBlockSignals(int value);
    void setBrushSpacingCheckBoxAndBlockSignals(Qt::CheckState state);
    void setBrushSpacingEnabled(bool enabled);
    void setBruskoStateAndBlockSignals(Qt::CheckState state);
    void setBruskoThresholdAndBlockSignals(int value);
    void setBruskoTransitionAndBlockSignals(int value);
    void setBrushSizeWacomStateAndBlockSignals(Qt::CheckState state);
    void setBrushOpacityWacomStateAndBlockSignals(Qt::CheckState state);
    void setEraseModeCheckBoxEnabled(bool enabled);
    void setBrushModeAndBlockSignals(TessolBrushMode mode);
    virtual void setupBrushSizes();

    TessolBrushSizePopupSliderEditWidget* brushSizeWidget() const { return mSize; }
    TessolPopupSliderEditWidget* brushFeatherWidget() const { return mFeather; }
    TessolPopupSliderEditWidget* brushOpacityWidget() const { return mOpacity; }
    TessolPopupSliderEditWidget* brushFlowWidget() const { return mFlow; }
    TessolPopupSliderEditWidget* brushAngleWidget() const { return mAngle; }
    TessolPopupSliderEditWidget* brushSpacingWidget() const { return mSpacing; }
    TessolPopupSliderEditWidget* bruskoTransitionWidget() const { return mTransition; }
    TessolPopupSliderEditWidget* bruskoThresholdWidget() const { return mThreshold; }
    TessolBrushModeComboBox* brushModeWidget() const { return mMode; }
    TessolCheckBox* brushSpacingCheckBox() const { return mSpacingOn; }
    TessolCheckBox* bruskoCheckBox() const { return mBrusko; }
    TessolCheckBox* eraseModeCheckBox() const { return mErase; }
    TessolCheckBox* sizeWacomCheckBox() const { return mSizeWacom; }
    TessolCheckBox* opacityWacomCheckBox() const { return mOpacityWacom; }
    TessolPopupMenuButton* styleMenuPopup() const { return mStyles; }
    TessolToolButton* customBrushToolButton() const { return mCustom; }
    TessolButton* invertButton() const { return mInvert; }
    TessolButton* resetButton() const { return mReset; }

signals:
    void brushSizeChanging(int value);
    void brushSizeChanged(int value);
    void brushFeatherChanging(int value);
    void brushFeatherChanged(int value);
    void brushOpacityChanged(int value);
    void brushFlowChanged(int value);
    void brushAngleChanging(int value);
    void brushAngleChanged(int value);
    void brushSpacingEnabledChanged(int state);
    void brushSpacingChanged(int value);
    void bruskoTransitionChanged(int value);
    void bruskoThresholdChanged(int value);
    void brushSizeWacomStateChanged(int state);
    void brushOpacityWacomStateChanged(int state);
    void brushModeChanged(TessolBrushMode mode);
    void bruskoStateChanged(int state);
    void eraseModeStateChanged(int state);
    void invertClicked();
    void resetClicked();

private:
    TessolBrushModeComboBox* mMode;
    TessolBrushSizePopupSliderEditWidget* mSize;
    TessolPopupSliderEditWidget* mFeather;
    TessolPopupSliderEditWidget* mOpacity;
    TessolPopupSliderEditWidget* mFlow;
    TessolPopupSliderEditWidget* mAngle;
    TessolCheckBox* mSpacingOn;
    TessolPopupSliderEditWidget* mSpacing;
    TessolCheckBox* mBrusko;
    TessolPopupSliderEditWidget* mTransition;
    TessolPopupSliderEditWidget* mThreshold;
    TessolCheckBox* mErase;
    TessolCheckBox* mSizeWacom;
    TessolCheckBox* mOpacityWacom;
    TessolToolButton* mCustom;
    TessolPopupMenuButton* mStyles = nullptr;
    TessolButton* mInvert;
    TessolButton* mReset;
};

// The mask bug (gradient shapes placed on the preview).
using TessolBugShape = uint32_t;
class TessolMaskingBugOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 7;
    explicit TessolMaskingBugOptionsBar(QWidget* parent = nullptr);

    void setPresetUserData(int index, const QVariant& data);
    QVariant presetUserData(int index) const;
    int presetCount() const;
    void showStampPresetButton(bool show);
    bool isStampPresetButtonShown() const;
    void setAddButtonEnabled(bool enabled);
    void setDeleteButtonEnabled(bool enabled);
    void setBugPresetAndBlockSignals(int index);
    int bugPreset() const;
    void setBugShapeAndBlockSignals(TessolBugShape shape);
    TessolBugShape bugShape() const;
    void setOpacityAndBlockSignals(int value);
    void setEdgeFeatherAndBlockSignals(int value);
    void setColorRangeMaskCheckedAndBlockSignals(bool checked);
    void setColorRangeMaskValueAndBlockSignals(int value);
    TessolPopupSliderEditWidget* opacityWidget() const { return mOpacity; }
    TessolPopupSliderEditWidget* edgeFeatherWidget() const { return mFeather; }
    TessolPopupSliderEditWidget* colorRangeValueWidget() const { return mRange; }
    TessolComboBox* presetWidget() const { return mPresets; }
    TessolComboBox* shapeWidget() const { return mShape; }
    TessolCheckBox* colorRangeCheckBox() const { return mRangeOn; }
    TessolButton* addButton() const { return mAdd; }
    TessolButton* deleteButton() const { return mDelete; }
    TessolButton* resetButton() const { return mReset; }
    TessolButton* stampPresetButton() const { return mStamp; }

signals:
    void bugPresetChangedSignal(int index);
    void opacityChangingSignal(int value);
    void opacityChangedSignal(int value);
    void opacitySliderReleasedSignal();
    void edgeFeatherChangingSignal(int value);
    void edgeFeatherChangedSignal(int value);
    void edgeFeatherSliderReleasedSignal();
    void bugShapeChangingSignal(TessolBugShape shape);
    void bugShapeChangedSignal(TessolBugShape shape);
    void stampPresetClickedSignal();
    void resetClickedSignal();
    void addBugSignal();
    void deleteBugSignal();
    void colorRangeMaskEnabledChangedSignal(int state);
    void colorRangeMaskValueChangingSignal(int value);
    void colorRangeMaskValueChangedSignal(int value);
    void colorRangeMaskValuerReleasedSignal();

private:
    TessolComboBox* mPresets;
    TessolComboBox* mShape;
    TessolPopupSliderEditWidget* mOpacity;
    TessolPopupSliderEditWidget* mFeather;
    TessolCheckBox* mRangeOn;
    TessolPopupSliderEditWidget* mRange;
    TessolButton* mAdd;
    TessolButton* mDelete;
    TessolButton* mReset;
    TessolButton* mStamp;
};

// The retouch, clone-stamp and Erasko brushes: size, feather, opacity and
// size pressure.
class TessolRetouchBrushOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    explicit TessolRetouchBrushOptionsBar(QWidget* parent = nullptr);
    void setBrushSizeAndBlockSignals(int value);
    void setBrushFeatherAndBlockSignals(int value);
    void setBrushOpacityAndBlockSignals(int value);
    void setBrushSizeWacomStateAndBlockSignals(Qt::CheckState state);
    void setOpacityAndFeatherVisible(bool visible);
    void setupBrushSizes();
    void setMinimumBrushSize(int size);
    void setMaximumBrushSize(int size);
    TessolBrushSizePopupSliderEditWidget* brushSizeWidget() const { return mSize; }
    TessolPopupSliderEditWidget* brushFeatherWidget() const { return mFeather; }
    TessolPopupSliderEditWidget* brushOpacityWidget() const { return mOpacity; }
    TessolCheckBox* sizeWacomCheckBox() const { return mSizeWacom; }

signals:
    void brushSizeChanging(int value);
    void brushSizeChanged(int value);
    void brushFeatherChanging(int value);
    void brushFeatherChanged(int value);
    void brushOpacityChanging(int value);
    void brushOpacityChanged(int value);
    void brushSizeWacomStateChanged(int state);

private:
    TessolBrushSizePopupSliderEditWidget* mSize;
    TessolPopupSliderEditWidget* mFeather;
    TessolPopupSliderEditWidget* mOpacity;
    TessolCheckBox* mSizeWacom;
};

// Size, size pressure and mode: the common part of the quick-mask and
// refine bars.
class TessolBrushModeSizeOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    explicit TessolBrushModeSizeOptionsBar(QWidget* parent = nullptr);
    void setBrushSizeAndBlockSignals(int value);
    void setBrushSizeWacomStateAndBlockSignals(Qt::CheckState state);
    void setBrushModeAndBlockSignals(TessolBrushMode mode);
    virtual void setupBrushSizes();
    TessolBrushSizePopupSliderEditWidget* brushSizeWidget() const { return mSize; }
    TessolCheckBox* sizeWacomCheckBox() const { return mSizeWacom; }
    TessolBrushModeComboBox* brushModeWidget() const { return mMode; }

signals:
    void brushSizeChanging(int value);
    void brushSizeChanged(int value);
    void brushSizeWacomStateChanged(int state);
    void brushModeChanged(TessolBrushMode mode);

protected:
    QHBoxLayout* rowLayout() const { return mRow; }

private:
    QHBoxLayout* mRow;
    TessolBrushModeComboBox* mMode;
    TessolBrushSizePopupSliderEditWidget* mSize;
    TessolCheckBox* mSizeWacom;
};

class TessolQuickMaskOptionsBar2 : public TessolBrushModeSizeOptionsBar {
    Q_OBJECT
public:
    explicit TessolQuickMaskOptionsBar2(QWidget* parent = nullptr);
    TessolButton* resetButton() const { return mReset; }
    TessolButton* applyButton() const { return mApply; }
    TessolButton* doneButton() const { return mDone; }
    TessolCheckBox* showHUDCheckbox() const { return mHUD; }
    TessolCheckBox* refineEdgeCheckbox() const { return mRefine; }
    TessolHSliderEditWidget* overlayOpacitySlider() const { return mOverlay; }

signals:
    void refineEdgeStateChanged(int state);
    void overlayOpacityChanging(int value);
    void overlayOpacityChanged(int value);

private:
    TessolButton* mReset;
    TessolButton* mApply;
    TessolButton* mDone;
    TessolCheckBox* mHUD;
    TessolCheckBox* mRefine;
    TessolHSliderEditWidget* mOverlay;
};

class TessolRefineBrushOptionsBar : public TessolBrushModeSizeOptionsBar {
    Q_OBJECT
public:
    explicit TessolRefineBrushOptionsBar(QWidget* parent = nullptr);
};

// What the text bar shows of the box being worked on (and what a new box
// starts with): sizes in points at 100 % (one point a photo pixel),
// alignment 0 left, 1 centre, 2 right, opacities 0 ... 100, line spacing
// a factor of the font's line height (1 single), character spacing the
// percentage of each character's advance added after it (0 normal).
struct VXTextToolUiProperties {
    static constexpr double kMinFontSize = 4.0;
    static constexpr double kMaxFontSize = 2000.0;
    static constexpr double kMinLineSpacing = 0.01;
    static constexpr double kMaxLineSpacing = 10.1;
    static constexpr int32_t kMinCharacterSpacing = -50;
    static constexpr int32_t kMaxCharacterSpacing = 200;
    QString fontFamily = QStringLiteral("Liberation Sans");
    double fontSize = 72.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double lineSpacing = 1.0;
    int32_t characterSpacing = 0;
    QColor textColor = QColor(255, 255, 255);
    int32_t alignment = 1;
    int32_t textOpacity = 100;
    bool backgroundFill = false;
    QColor backgroundColor = QColor(0, 0, 0);
    int32_t backgroundOpacity = 100;
    // Values outside their ranges brought inside.
    void clamp();
    bool operator==(const VXTextToolUiProperties& o) const;
};

// What the text tool offers its bar; the text tool registers it. Each
// change acts on the text being edited (its selection), else on the whole
// selected box.
class IVXTextToolBarToTextToolController {
public:
    virtual ~IVXTextToolBarToTextToolController() = default;
    virtual void setBackgroundColorEyeDropperActive(bool active) = 0;
    virtual void textPropertiesChanged(const VXTextToolUiProperties& properties, int32_t changed) {
        (void)properties;
        (void)changed;
    }
    virtual void duplicateCurrentText() {}
    virtual void deleteCurrentText() {}
};

// What the text tool tells its bar.
class IVXTextToolControllerToToolBar {
public:
    virtual ~IVXTextToolControllerToToolBar() = default;
    // Shows the properties (no signal goes out).
    virtual void showTextProperties(const VXTextToolUiProperties& properties) = 0;
    // Whether a box is selected or edited (Duplicate and Delete need one).
    virtual void textToolStatusChanged(bool hasBox) = 0;
};

// The text tool's bar: font, size, bold, italic, underline, colour,
// alignment, line and character spacing, text
// opacity, background fill with its colour and opacity (and the
// background-colour dropper), Duplicate and Delete.
class TessolTextToolOptionsBar : public TessolToolOptionsBar, public IVXTextToolControllerToToolBar {
    Q_OBJECT
public:
    // Which property a change is (textPropertiesChanged's `changed`).
    enum Change : int32_t {
        kFontFamily = 1,
        kFontSize = 2,
        kBold = 4,
        kItalic = 8,
        kTextColor = 16,
        kAlignment = 32,
        kTextOpacity = 64,
        kBackgroundFill = 128,
        kBackgroundColor = 256,
        kBackgroundOpacity = 512,
        kUnderline = 1024,
        kLineSpacing = 2048,
        kCharacterSpacing = 4096
    };
    explicit TessolTextToolOptionsBar(QWidget* parent = nullptr);
    TessolDropperToolButton* backgroundColorDropper() const { return mDropper; }
    void setTextToolController(IVXTextToolBarToTextToolController* controller) { mTextTool = controller; }
    IVXTextToolBarToTextToolController* textToolController() const { return mTextTool; }
    void setBackgroundColorEyeDropperChecked(bool checked);
    QWidget* toolbarAsWidget() { return this; }

    const VXTextToolUiProperties& properties() const { return mProperties; }
    void showTextProperties(const VXTextToolUiProperties& properties) override;
    void textToolStatusChanged(bool hasBox) override;

private:
    void changed(int32_t what);

    TessolDropperToolButton* mDropper;
    IVXTextToolBarToTextToolController* mTextTool = nullptr;
    VXTextToolUiProperties mProperties;
    class TessolFontComboBox* mFont = nullptr;
    class QDoubleSpinBox* mSize = nullptr;
    class QToolButton* mBold = nullptr;
    class QToolButton* mItalic = nullptr;
    class QToolButton* mUnderline = nullptr;
    class QDoubleSpinBox* mLineSpacing = nullptr;
    class QSpinBox* mCharacterSpacing = nullptr;
    class TessolColorButton* mColor = nullptr;
    class QComboBox* mAlign = nullptr;
    class QSpinBox* mOpacity = nullptr;
    class QCheckBox* mFill = nullptr;
    class TessolColorButton* mFillColor = nullptr;
    class QSpinBox* mFillOpacity = nullptr;
    class QToolButton* mDuplicate = nullptr;
    class QToolButton* mDelete = nullptr;
};
