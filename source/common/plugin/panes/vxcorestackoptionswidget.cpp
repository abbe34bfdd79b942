/*
 * Builds the options form of a stack item, with an opacity row, a blending section and a masking
 * section, and passes values in and out of it. The two halves are connected differently: blending
 * controls are described by object name in a JSON binding table, while masking controls report
 * through this widget's own signals and are filled through setters. The constructor builds the
 * whole form before it connects anything, since the connections need the child widgets. The
 * setters for mask values block the controls' signals, so showing a value does not report it as a
 * user's change. Both sections are closed at the first show and are opened by calls from outside.
 */
#include "vxcorestackoptionswidget.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestack.h"

namespace {

// A flat horizontal rule. Like the other helpers here it returns a child of the given parent,
// which deletes it.
QFrame* line(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

// Works for the plain and the gradient slider alike. The slider and its label get separate object
// names because the binding table refers to both, as "widget" and "label".
template <typename Slider>
Slider* slider(QWidget* parent, const char* name, const char* labelName, const QString& label,
               const QString& tip) {
    auto* s = new Slider(parent);
    s->setObjectName(QLatin1String(name));
    s->setLabelText(label);
    s->label()->setObjectName(QLatin1String(labelName));
    s->setToolTip(tip);
    return s;
}

// Passing the parent to the constructor installs the layout on it, so the parent must not have a
// layout yet. Fields grow to the full width, and the zero margins keep the nested forms aligned
// with each other.
QFormLayout* formLayout(QWidget* parent, const char* name, int hSpacing, int vSpacing) {
    auto* layout = new QFormLayout(parent);
    layout->setObjectName(QLatin1String(name));
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->setHorizontalSpacing(hSpacing);
    layout->setVerticalSpacing(vSpacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

// Describes the seven blending controls for one stack item. The widget and label names must equal
// the object names given in buildForm; renaming one there without changing it here leaves that
// control without its binding.
QByteArray VXCoreStackOptionsWidget::blendingBindingTable(const char* stackItem) {
    QByteArray table = QByteArrayLiteral(R"([
 {"widget": "blendingOptionsOpacitySlider", "label": "blendingOptionsOpacityLabel", "stack_item": "@item@",
  "key": "BlendingOptionsOpacity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "blendingOptionsBlendingComboBox", "label": "blendingOptionsBlendingTypeLabel", "stack_item": "@item@",
  "key": "BlendingOptionsBlendMode", "item_type": "blendModeCombo"},
 {"widget": "blendingOptionsApplyToComboBox", "label": "blendingOptionsApplyToLabel", "stack_item": "@item@",
  "key": "BlendingOptionsApplyType", "item_type": "combo"},
 {"widget": "blendingOptionsRangeSlider", "label": "blendingOptionsRangeLabel", "stack_item": "@item@",
  "key": "BlendingOptionsApplyRange", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "blendingOptionsHighlightsSlider", "label": "blendingOptionsHighlightsLabel", "stack_item": "@item@",
  "key": "BlendingOptionsProtectHighlights", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "blendingOptionsShadowsSlider", "label": "blendingOptionsShadowsLabel", "stack_item": "@item@",
  "key": "BlendingOptionsProtectShadows", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "blendingOptionsSkinSlider", "label": "blendingOptionsSkinLabel", "stack_item": "@item@",
  "key": "BlendingOptionsProtectSkin", "item_type": "sliderFloat", "range": "Automatic"}
])");
    // Every row carries the placeholder, and replace fills in all of them at once: the item "abc"
    // gives "stack_item": "abc" seven times. The name goes in as it is, without JSON escaping, so
    // it must not contain quotes or backslashes.
    return table.replace("@item@", stackItem);
}

// The form comes first, because everything below connects to or adjusts widgets that buildForm
// creates.
VXCoreStackOptionsWidget::VXCoreStackOptionsWidget(QWidget* parent) : TessolWidget(parent) {
    buildForm();
    // Each slot of the array must have been filled by the button table in buildForm; a new button
    // index therefore needs a row there too. All buttons share one slot, which tells them apart by
    // their address.
    for (TessolButton* button : mMaskButtons)
        connect(button, &QPushButton::clicked, this, &VXCoreStackOptionsWidget::onOptionsButtonClicked);
    connect(mBlendingReset, &QPushButton::clicked, this, &VXCoreStackOptionsWidget::onOptionsButtonClicked);
    // With this policy Qt reports a context menu request as a signal instead of handling it in the
    // label, so the menu itself is left to whoever listens.
    mThumbnail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mThumbnail, &QWidget::customContextMenuRequested, this,
            &VXCoreStackOptionsWidget::onMaskingContextMenu);

    // The arguments go in the order changing, changed, double click, hold pressed, hold released.
    // Several of them have the same type, so two swapped names would still compile.
    wireMaskingSlider(mDensitySlider, &VXCoreStackOptionsWidget::maskingDensitySliderChangingSignal,
                      &VXCoreStackOptionsWidget::maskingDensitySliderChangedSignal,
                      &VXCoreStackOptionsWidget::maskingDensityLabelDoubleClickedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsDensityLabelHoldPressedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsDensityLabelHoldReleasedSignal);
    wireMaskingSlider(mFeatherSlider, &VXCoreStackOptionsWidget::maskingFeatherSliderChangingSignal,
                      &VXCoreStackOptionsWidget::maskingFeatherSliderChangedSignal,
                      &VXCoreStackOptionsWidget::maskingFeatherLabelDoubleClickedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsFeatherLabelHoldPressedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsFeatherLabelHoldReleasedSignal);
    // This covers the middle handle and the label of the levels slider; the lower and upper
    // handles have signals of their own and are connected right after.
    wireMaskingSlider(mLevelsSlider, &VXCoreStackOptionsWidget::maskingLevelsSliderChangingSignal,
                      &VXCoreStackOptionsWidget::maskingLevelsSliderChangedSignal,
                      &VXCoreStackOptionsWidget::maskingLevelsLabelDoubleClickedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsLevelsLabelHoldPressedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsLevelsLabelHoldReleasedSignal);
    connect(mLevelsSlider, &TessolHSliderEditWidgetBase::lowerValueChanging, this,
            &VXCoreStackOptionsWidget::maskingLevelsLowerValueChangingSignal);
    connect(mLevelsSlider, &TessolHSliderEditWidgetBase::lowerValueChanged, this,
            &VXCoreStackOptionsWidget::maskingLevelsLowerValueChangedSignal);
    connect(mLevelsSlider, &TessolHSliderEditWidgetBase::upperValueChanging, this,
            &VXCoreStackOptionsWidget::maskingLevelsUpperValueChangingSignal);
    connect(mLevelsSlider, &TessolHSliderEditWidgetBase::upperValueChanged, this,
            &VXCoreStackOptionsWidget::maskingLevelsUpperValueChangedSignal);
    // The window slider has no middle handle, so the two value members are null and only its label
    // is wired here. Its values travel through the lower and upper signals below.
    wireMaskingSlider(mWindowSlider, nullptr, nullptr,
                      &VXCoreStackOptionsWidget::maskingWindowLabelDoubleClickedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsWindowLabelHoldPressedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsWindowLabelHoldReleasedSignal);
    connect(mWindowSlider, &TessolHSliderEditWidgetBase::lowerValueChanging, this,
            &VXCoreStackOptionsWidget::maskingWindowLowerValueChangingSignal);
    connect(mWindowSlider, &TessolHSliderEditWidgetBase::lowerValueChanged, this,
            &VXCoreStackOptionsWidget::maskingWindowLowerValueChangedSignal);
    connect(mWindowSlider, &TessolHSliderEditWidgetBase::upperValueChanging, this,
            &VXCoreStackOptionsWidget::maskingWindowUpperValueChangingSignal);
    connect(mWindowSlider, &TessolHSliderEditWidgetBase::upperValueChanged, this,
            &VXCoreStackOptionsWidget::maskingWindowUpperValueChangedSignal);
    wireMaskingSlider(mColorRangeSlider, &VXCoreStackOptionsWidget::maskingColorRangeSliderChangingSignal,
                      &VXCoreStackOptionsWidget::maskingColorRangeSliderChangedSignal,
                      &VXCoreStackOptionsWidget::maskingColorRangeLabelDoubleClickedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsColorRangeLabelHoldPressedSignal,
                      &VXCoreStackOptionsWidget::maskingOptionsColorRangeLabelHoldReleasedSignal);

    // The signals are already connected at this point, so the starting positions are set through
    // the blocking setters and nobody hears of them. Levels start at 0, 50 and 100 and the window
    // at 0 and 100, which is the full span from black to white.
    const QGradientStops blackToWhite{{0.0, Qt::black}, {1.0, Qt::white}};
    mLevelsSlider->setGradientColors(blackToWhite);
    mLevelsSlider->setUpperValueAndBlockSignals(100);
    mLevelsSlider->setLowerValueAndBlockSignals(0);
    mLevelsSlider->setValueAndBlockSignals(50);
    mWindowSlider->setGradientColors(blackToWhite);
    mWindowSlider->setUpperValueAndBlockSignals(100);
    mWindowSlider->setLowerValueAndBlockSignals(0);
    // The scale starts at 1, so a tolerance of 0 is not offered.
    mColorRangeSlider->setMinimum(1);
}

VXCoreStackOptionsWidget::~VXCoreStackOptionsWidget() = default; // children go with the widget

// Connects the parts the mask sliders have in common, passing each slider signal straight on to a
// member of this widget. Only changing and changed may be null, for a slider without a middle
// value; the three label members are connected without a test and must be given.
void VXCoreStackOptionsWidget::wireMaskingSlider(TessolHSliderEditWidgetBase* s,
                                                 void (VXCoreStackOptionsWidget::*changing)(int),
                                                 void (VXCoreStackOptionsWidget::*changed)(int),
                                                 void (VXCoreStackOptionsWidget::*doubleClicked)(),
                                                 void (VXCoreStackOptionsWidget::*holdPressed)(),
                                                 void (VXCoreStackOptionsWidget::*holdReleased)()) {
    if (changing) connect(s, &TessolHSliderEditWidgetBase::valueChanging, this, changing);
    if (changed) connect(s, &TessolHSliderEditWidgetBase::valueChanged, this, changed);
    connect(s->label(), &TessolLabel::labelDoubleClicked, this, doubleClicked);
    // Holding has to be switched on for the label, as the two hold connections below depend on it.
    s->label()->enableHoldMousePress(true);
    connect(s->label(), &TessolLabel::holdLabelPressed, this, holdPressed);
    connect(s->label(), &TessolLabel::holdLabelReleased, this, holdReleased);
}

// Creates the whole form in code, top to bottom: opacity row, blending section, masking section,
// closing line. Each widget is a child of the part it stands in, so hiding a section hides all it
// contains and the members are plain pointers that need no deleting. Must run once only, as it
// installs layouts and overwrites the members.
void VXCoreStackOptionsWidget::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreStackOptionsWidget"));
    setWindowTitle(tr("Blending Options"));
    resize(234, 528);
    auto* root = new QVBoxLayout(this);
    root->setSpacing(2);
    root->setContentsMargins(0, 0, 0, 0);

    // 0: opacity row.
    mOpacityRow = new QWidget(this);
    mOpacityRow->setObjectName(QStringLiteral("ooWidget"));
    // The opacity slider has a row widget of its own so that it can be hidden apart from the
    // blending section.
    QFormLayout* opacityLayout = formLayout(mOpacityRow, "formLayout_2", 2, 2);
    mOpacitySlider = slider<TessolHSliderEditWidget>(mOpacityRow, "blendingOptionsOpacitySlider",
                                                     "blendingOptionsOpacityLabel", tr("Opacity"),
                                                     tr("Adjust the opacity or strength of the layer"));
    mOpacitySlider->setRange(0, 100);
    opacityLayout->setWidget(0, QFormLayout::SpanningRole, mOpacitySlider);
    root->addWidget(mOpacityRow);

    // 1: blending section.
    mBlendingSection = new QWidget(this);
    mBlendingSection->setObjectName(QStringLiteral("boWidget"));
    // Row numbers in this form set the order only: rows 0, 1 and 6 hold no widget, and the last
    // one used is 12.
    QFormLayout* bl = formLayout(mBlendingSection, "formLayout", 2, 1);
    auto* heading = new TessolLabel(tr("Blending Options:"), mBlendingSection);
    heading->setObjectName(QStringLiteral("mLabel"));
    heading->setMinimumHeight(22);
    bl->setWidget(2, QFormLayout::FieldRole, heading);
    auto* modeLabel = new TessolLabel(tr("Mode"), mBlendingSection);
    modeLabel->setObjectName(QStringLiteral("blendingOptionsBlendingTypeLabel"));
    modeLabel->setToolTip(tr("Set the layer blending mode"));
    modeLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    modeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bl->setWidget(3, QFormLayout::LabelRole, modeLabel);
    mBlendCombo = new TessolBlendModeComboBox(mBlendingSection);
    mBlendCombo->setObjectName(QStringLiteral("blendingOptionsBlendingComboBox"));
    mBlendCombo->setToolTip(tr("Set the layer blending mode"));
    mBlendCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mBlendCombo->setMinimumWidth(154);
    bl->setWidget(3, QFormLayout::FieldRole, mBlendCombo);
    bl->setWidget(4, QFormLayout::SpanningRole, line(mBlendingSection, "line1"));
    // The dropper stands in the label column, beside the Apply To block. It is checkable, so it
    // stays pressed while picking is on.
    mBlendingDropper = new TessolDropperToolButton(mBlendingSection);
    mBlendingDropper->setObjectName(QStringLiteral("blendingOptionsRangeDropperButton"));
    mBlendingDropper->setToolTip(tr("Click to select a color you wish to limit the filter to"));
    mBlendingDropper->setCheckable(true);
    bl->setWidget(5, QFormLayout::LabelRole, mBlendingDropper);
    // A form cell takes a single widget, so the heading and the combo box are stacked inside this
    // container to share the field column.
    auto* applyTo = new QWidget(mBlendingSection);
    applyTo->setObjectName(QStringLiteral("blendingOptionsApplyToWidget"));
    applyTo->setMinimumWidth(154);
    auto* applyLayout = new QVBoxLayout(applyTo);
    applyLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    applyLayout->setSpacing(2);
    applyLayout->setContentsMargins(0, 0, 0, 0);
    auto* applyLabel = new TessolLabel(tr("Apply To:"), applyTo);
    applyLabel->setObjectName(QStringLiteral("blendingOptionsApplyToLabel"));
    applyLabel->setToolTip(tr("Limit the filter to certain color or tonal ranges"));
    applyLabel->setMinimumHeight(22);
    applyLayout->addWidget(applyLabel);
    mApplyToCombo = new TessolComboBox(applyTo);
    mApplyToCombo->setObjectName(QStringLiteral("blendingOptionsApplyToComboBox"));
    mApplyToCombo->setToolTip(tr("Limit the filter to certain color or tonal ranges"));
    mApplyToCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // More than the list ever holds here: 13 fixed entries, or 14 with "Custom", so the popup
    // opens without scrolling.
    mApplyToCombo->setMaxVisibleItems(50);
    // The order matters: refreshApplyTo takes index 0, "All", as the choice that has no range to
    // adjust. "Custom" is not listed, as it is added at the end only while it is needed.
    for (const QString& entry :
         {tr("All"), tr("Highlights"), tr("Midtones"), tr("Shadows"), tr("Reds"), tr("Greens"), tr("Blues"),
          tr("Magentas"), tr("Cyans"), tr("Yellows"), tr("Flesh Colors"), tr("Vivid Colors"), tr("Neutrals")})
        mApplyToCombo->addItem(entry);
    applyLayout->addWidget(mApplyToCombo);
    bl->setWidget(5, QFormLayout::FieldRole, applyTo);
    mRangeSlider = slider<TessolHSliderEditWidget>(mBlendingSection, "blendingOptionsRangeSlider",
                                                   "blendingOptionsRangeLabel", tr("Range"),
                                                   tr("Adjust the range of the color or tone to apply to"));
    mRangeSlider->setRange(0, 100);
    bl->setWidget(7, QFormLayout::SpanningRole, mRangeSlider);
    bl->setWidget(8, QFormLayout::SpanningRole, line(mBlendingSection, "line2"));
    mHighlightsSlider = slider<TessolHSliderEditWidget>(mBlendingSection, "blendingOptionsHighlightsSlider",
                                                        "blendingOptionsHighlightsLabel", tr("Highlights"),
                                                        tr("Reduce the filter effect from the highlights"));
    bl->setWidget(9, QFormLayout::SpanningRole, mHighlightsSlider);
    mShadowsSlider = slider<TessolHSliderEditWidget>(mBlendingSection, "blendingOptionsShadowsSlider",
                                                     "blendingOptionsShadowsLabel", tr("Shadows"),
                                                     tr("Reduce the filter effect from the shadows"));
    bl->setWidget(10, QFormLayout::SpanningRole, mShadowsSlider);
    mSkinSlider = slider<TessolHSliderEditWidget>(mBlendingSection, "blendingOptionsSkinSlider",
                                                  "blendingOptionsSkinLabel", tr("Skin"),
                                                  tr("Reduce the filter effect from the skin colors"));
    mSkinSlider->setRange(0, 100);
    bl->setWidget(11, QFormLayout::SpanningRole, mSkinSlider);
    // The expanding spacer in front takes up the free width and pushes the Reset button to the
    // right edge.
    auto* resetRow = new QWidget(mBlendingSection);
    resetRow->setObjectName(QStringLiteral("blendingOptionsResetButtonWidget"));
    resetRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    resetLayout->setSpacing(0);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    resetLayout->addItem(new QSpacerItem(41, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mBlendingReset = new TessolButton(resetRow);
    mBlendingReset->setObjectName(QStringLiteral("blendingOptionsResetButton"));
    mBlendingReset->setText(tr("Reset"));
    mBlendingReset->setToolTip(tr("Reset the Blending Options"));
    mBlendingReset->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    resetLayout->addWidget(mBlendingReset);
    bl->setWidget(12, QFormLayout::SpanningRole, resetRow);
    // Both sections and the closing line have stretch 100 and the opacity row has none, so spare
    // height does not go to the opacity row first.
    root->addWidget(mBlendingSection, 100);

    // 2: masking section.
    mMaskingSection = new QWidget(this);
    mMaskingSection->setObjectName(QStringLiteral("moWidget"));
    // Two columns: the line spans both in row 0, the thumbnail and the buttons share row 1, and
    // the sliders span both in row 2.
    auto* ml = new QGridLayout(mMaskingSection);
    ml->setObjectName(QStringLiteral("gridLayout_2"));
    ml->setVerticalSpacing(2);
    ml->setContentsMargins(0, 0, 0, 0);
    mLine3 = line(mMaskingSection, "line3");
    ml->addWidget(mLine3, 0, 0, 1, 2);
    mThumbnail = new QLabel(mMaskingSection);
    mThumbnail->setObjectName(QStringLiteral("maskingOptionsThumbnail"));
    // The size is fixed so that thumbnailSize gives callers a dependable size to render the mask
    // at, whatever the panel's width.
    mThumbnail->setFixedSize(64, 64);
    mThumbnail->setAlignment(Qt::AlignCenter);
    ml->addWidget(mThumbnail, 1, 0);
    auto* buttons = new QWidget(mMaskingSection);
    buttons->setObjectName(QStringLiteral("maskingOptionsButtonsWidget"));
    auto* bg = new QGridLayout(buttons);
    bg->setObjectName(QStringLiteral("gridLayout"));
    bg->setHorizontalSpacing(4);
    bg->setVerticalSpacing(4);
    bg->setContentsMargins(6, 0, 0, 0);
    // The first field is the button's slot in mMaskButtons, the last two its place in the grid.
    // They are independent, so a button can be moved on screen without touching the code that
    // finds it by index.
    const struct {
        int index;
        const char* name;
        QString text;
        int row, column;
    } maskButtons[] = {
        {kVXMaskButtonInvert, "maskingOptionsInvertButton", tr("Invert"), 0, 0},
        {kVXMaskButtonReset, "maskingOptionsResetButton", tr("Reset"), 0, 1},
        {kVXMaskButtonCopy, "maskingOptionsCopyButton", tr("Copy"), 0, 2},
        {kVXMaskButtonLumen, "maskingOptionsLumenButton", tr("Lumen"), 1, 0},
        {kVXMaskButtonView, "maskingOptionsViewButton", tr("View"), 1, 1},
        {kVXMaskButtonPaste, "maskingOptionsPasteButton", tr("Paste"), 1, 2},
    };
    for (const auto& b : maskButtons) {
        auto* button = new TessolButton(buttons);
        button->setObjectName(QLatin1String(b.name));
        button->setText(b.text);
        button->setMinimumHeight(20);
        // The three columns share what the side panel leaves beside the
        // thumbnail: a narrow panel narrows the buttons, not the panel's
        // other rows (a button's own width would push the value fields out
        // of sight).
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setHorizontalPadding(4);
        // With the width hint ignored, this is what keeps the buttons from shrinking away. Three
        // of them need 3 * 44 + 2 * 4 + 6 = 146 with gaps and left margin, and 210 together with
        // the thumbnail, before the grid's own spacing.
        button->setMinimumWidth(44);
        bg->addWidget(button, b.row, b.column);
        // Stored by its constant, not by its position in the table; onOptionsButtonClicked and
        // setPasteEnabled rely on that.
        mMaskButtons[b.index] = button;
    }
    ml->addWidget(buttons, 1, 1);
    auto* enhancements = new QWidget(mMaskingSection);
    enhancements->setObjectName(QStringLiteral("moEnhancements"));
    QFormLayout* el = formLayout(enhancements, "formLayout_3", 2, 2);
    mDensitySlider = slider<TessolHSliderEditWidget>(enhancements, "maskingOptionsDensitySlider",
                                                     "maskingOptionsDensityLabel", tr("Density"),
                                                     tr("Adjust the density or darkness of the mask"));
    el->setWidget(0, QFormLayout::SpanningRole, mDensitySlider);
    mFeatherSlider = slider<TessolHSliderEditWidget>(enhancements, "maskingOptionsFeatherSlider",
                                                     "maskingOptionsFeatherLabel", tr("Feather"),
                                                     tr("Adjust the softness of the mask"));
    el->setWidget(1, QFormLayout::SpanningRole, mFeatherSlider);
    mLevelsSlider = slider<TessolGradientHSliderEditWidget>(enhancements, "maskingOptionsLevelsSlider",
                                                            "maskingOptionsLevelsLabel", tr("Levels"),
                                                            tr("Adjust the levels of the mask"));
    // The handles chosen here have to agree with the signals the constructor connects: three for
    // levels, and only lower and upper for the window slider.
    mLevelsSlider->setSliderHandles(TessolHSliderBase::kHandleMiddle | TessolHSliderBase::kHandleLower |
                                    TessolHSliderBase::kHandleUpper);
    el->setWidget(2, QFormLayout::SpanningRole, mLevelsSlider);
    mWindowSlider = slider<TessolGradientHSliderEditWidget>(enhancements, "maskingOptionsWindowSlider",
                                                            "maskingOptionsWindowLabel", tr("Window"),
                                                            tr("Adjust the window of the mask"));
    mWindowSlider->setSliderHandles(TessolHSliderBase::kHandleLower | TessolHSliderBase::kHandleUpper);
    el->setWidget(3, QFormLayout::SpanningRole, mWindowSlider);
    // The check box takes the label column and the colour controls the field column of the same
    // row. It lies outside the group that setColorRangeControlsEnabled switches off, so it can
    // still be ticked when the others are off.
    mColorRangeCheckBox = new TessolCheckBox(tr("Color Range"), enhancements);
    mColorRangeCheckBox->setObjectName(QStringLiteral("maskingOptionsColorRangeCheckBox"));
    mColorRangeCheckBox->setToolTip(tr("Allows you to adjust color range selection"));
    mColorRangeCheckBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    mColorRangeCheckBox->setMinimumHeight(22);
    mColorRangeCheckBox->setLayoutDirection(Qt::LeftToRight);
    el->setWidget(4, QFormLayout::LabelRole, mColorRangeCheckBox);
    auto* colorRow = new QWidget(enhancements);
    colorRow->setObjectName(QStringLiteral("maskingOptionsColorRangeWidget"));
    auto* cl = new QHBoxLayout(colorRow);
    cl->setObjectName(QStringLiteral("horizontalLayout_3"));
    cl->setSpacing(0);
    cl->setContentsMargins(0, 0, 0, 0);
    // The first spacer expands and moves the dropper and the colour button to the right; the fixed
    // ones of 6 and 8 keep a gap between them and at the edge.
    cl->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mMaskingDropper = new TessolDropperToolButton(colorRow);
    mMaskingDropper->setObjectName(QStringLiteral("maskingOptionsRangeDropperButton"));
    mMaskingDropper->setToolTip(tr("Click to select a color used as a mask"));
    mMaskingDropper->setCheckable(true);
    cl->addWidget(mMaskingDropper);
    cl->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mColorRangePicker = new TessolColorPickerButton(colorRow);
    mColorRangePicker->setObjectName(QStringLiteral("maskingOptionsColorRangePicker"));
    // The button shows just its colour, so it has no text and a small fixed size.
    mColorRangePicker->setText(QString());
    mColorRangePicker->setToolTip(tr("Select a color used as a mask"));
    mColorRangePicker->setFixedSize(30, 20);
    cl->addWidget(mColorRangePicker);
    cl->addItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    el->setWidget(4, QFormLayout::FieldRole, colorRow);
    mColorRangeSlider = slider<TessolHSliderEditWidget>(enhancements, "maskingOptionsColorRangeSlider",
                                                        "maskingOptionsColorRangeLabel", tr("Color Range"),
                                                        tr("Adjust color range selection precision "));
    el->setWidget(5, QFormLayout::SpanningRole, mColorRangeSlider);
    ml->addWidget(enhancements, 2, 0, 1, 2);
    root->addWidget(mMaskingSection, 100);

    // This line belongs to the form itself, not to the masking section, so it remains when that
    // section is closed. Only setOpacityRowVisible shows or hides it.
    mLine4 = line(this, "line4");
    root->addWidget(mLine4, 100);
}

// Closes both sections the first time the widget appears, so a section opened before then does not
// stay open. Later shows leave the sections as they are.
void VXCoreStackOptionsWidget::showEvent(QShowEvent* event) {
    TessolWidget::showEvent(event);
    if (!mFirstShow) return;
    mFirstShow = false;
    // Only the header's blend and mask buttons open the sections.
    setBlendingSectionVisible(false);
    setMaskingSectionVisible(false);
}

// Relies on sender(), so it works only when called through a signal connection. Called directly,
// it has no sender, matches none of the buttons and emits nothing.
void VXCoreStackOptionsWidget::onOptionsButtonClicked() {
    QObject* from = sender();
    if (from == mBlendingReset)
        emit blendingOptionsResetButtonClicked();
    else if (from == mMaskButtons[kVXMaskButtonInvert])
        emit maskingOptionsInvertButtonClicked();
    else if (from == mMaskButtons[kVXMaskButtonCopy])
        emit maskingOptionsCopyButtonClicked();
    else if (from == mMaskButtons[kVXMaskButtonPaste])
        emit maskingOptionsPasteButtonClicked();
    else if (from == mMaskButtons[kVXMaskButtonReset])
        emit maskingOptionsResetButtonClicked();
    else if (from == mMaskButtons[kVXMaskButtonLumen])
        emit maskingOptionsLumenButtonClicked();
    else if (from == mMaskButtons[kVXMaskButtonView])
        emit maskingOptionsViewButtonClicked();
}

// The position arrives in the thumbnail's coordinates, so it has to be mapped by the thumbnail and
// not by this widget; listeners get a global position they can open a menu at.
void VXCoreStackOptionsWidget::onMaskingContextMenu(const QPoint& pos) {
    emit maskingContextMenu(mThumbnail->mapToGlobal(pos));
}

QSize VXCoreStackOptionsWidget::thumbnailSize() const {
    return mThumbnail->size();
}
// The label does not scale its pixmap: it is drawn centred at its own size, so it should be made
// to fit thumbnailSize.
void VXCoreStackOptionsWidget::setThumbnailPixmap(const QPixmap& pixmap) {
    mThumbnail->setPixmap(pixmap);
}
// This and the value setters that follow block the slider's signals. They are meant for showing
// the model's state; without the block each call would come back as if the user had moved the
// slider.
void VXCoreStackOptionsWidget::setDensityValue(int value) {
    mDensitySlider->setValueAndBlockSignals(value);
}
void VXCoreStackOptionsWidget::setFeatherValue(int value) {
    mFeatherSlider->setValueAndBlockSignals(value);
}
// The three levels values are set by separate calls, one per handle, each leaving the other two to
// their own setters.
void VXCoreStackOptionsWidget::setLevelsLowerValue(int value) {
    mLevelsSlider->setLowerValueAndBlockSignals(value);
}
void VXCoreStackOptionsWidget::setLevelsValue(int value) {
    mLevelsSlider->setValueAndBlockSignals(value);
}
void VXCoreStackOptionsWidget::setLevelsUpperValue(int value) {
    mLevelsSlider->setUpperValueAndBlockSignals(value);
}
void VXCoreStackOptionsWidget::setWindowLowerValue(int value) {
    mWindowSlider->setLowerValueAndBlockSignals(value);
}
void VXCoreStackOptionsWidget::setWindowUpperValue(int value) {
    mWindowSlider->setUpperValueAndBlockSignals(value);
}
void VXCoreStackOptionsWidget::setColorRangeValue(int value) {
    mColorRangeSlider->setValueAndBlockSignals(value);
}
// Only the slider is switched; the values it shows are kept and can still be set while it is off.
void VXCoreStackOptionsWidget::setWindowEnabled(bool enabled) {
    mWindowSlider->setEnabled(enabled);
}
// Blocked like the sliders, so showing a mask that has a colour does not look like the user
// ticking the box.
void VXCoreStackOptionsWidget::setColorRangeChecked(bool checked) {
    mColorRangeCheckBox->setCheckStateAndBlockSignals(checked ? Qt::Checked : Qt::Unchecked);
}
// Switches the dropper, the colour button and the tolerance slider together, but not the check box
// that governs them.
void VXCoreStackOptionsWidget::setColorRangeControlsEnabled(bool enabled) {
    mMaskingDropper->setEnabled(enabled);
    mColorRangePicker->setEnabled(enabled);
    mColorRangeSlider->setEnabled(enabled);
}
void VXCoreStackOptionsWidget::setColorRangeColor(const QColor& color) {
    // The colour button's setter is not a blocking one by name, so its signals are held back for
    // the length of this call.
    const QSignalBlocker blocker(mColorRangePicker);
    // The alpha is always made 255, so a half transparent colour such as (200, 100, 50, 128) shows
    // as solid (200, 100, 50). An invalid colour has zero components and shows as solid black.
    mColorRangePicker->setColor(QColor(color.red(), color.green(), color.blue(), 255));
}
void VXCoreStackOptionsWidget::setPasteEnabled(bool enabled) {
    mMaskButtons[kVXMaskButtonPaste]->setEnabled(enabled);
}
void VXCoreStackOptionsWidget::setBlendingSectionVisible(bool visible) {
    // isVisibleTo(this) tells whether the section would show once this widget does. Plain
    // isVisible would be false for both sections while the panel is hidden, and a request to hide
    // one would then be dropped. Nothing is done when the state already matches.
    if (mBlendingSection->isVisibleTo(this) != visible) mBlendingSection->setVisible(visible);
}
void VXCoreStackOptionsWidget::setMaskingSectionVisible(bool visible) {
    if (mMaskingSection->isVisibleTo(this) != visible) mMaskingSection->setVisible(visible);
}
// The separators go with the opacity row. The upper one lies inside the masking section, so it
// appears only while that section is open as well.
void VXCoreStackOptionsWidget::setOpacityRowVisible(bool visible) {
    mOpacityRow->setVisible(visible);
    mLine3->setVisible(visible);
    mLine4->setVisible(visible);
}
void VXCoreStackOptionsWidget::setRangeSliderEnabled(bool enabled) {
    mRangeSlider->setEnabled(enabled);
}

// Adds or removes the extra entry, and does nothing if the list is already as asked, so repeated
// calls never add a second one.
void VXCoreStackOptionsWidget::setCustomApplyToVisible(bool visible) {
    const int custom = mApplyToCombo->findText(tr("Custom"));
    // Adding or removing entries can change the current index: if "Custom" is current when it is
    // removed, Qt moves to another entry. The blocker keeps that from being reported as a user's
    // choice.
    const QSignalBlocker blocker(mApplyToCombo);
    if (visible && custom < 0)
        mApplyToCombo->addItem(tr("Custom"), QString());
    else if (!visible && custom >= 0)
        mApplyToCombo->removeItem(custom);
}

// Brings the list and the range slider in line with the combo box after its value was set. It
// answers only to the description of this very combo box with a blending key; null and other
// descriptions are ignored.
void VXCoreStackOptionsWidget::refreshApplyTo(VXCoreStackPaneItemDesc* desc) {
    if (!desc || desc->widget != mApplyToCombo || !desc->keyUtf8().startsWith("BlendingOptions")) return;
    const int custom = mApplyToCombo->findText(tr("Custom"));
    // Both indexes are read before the list is changed, and the tests below use these earlier
    // values. Either can be -1: custom when the entry is missing, current when nothing is
    // selected.
    const int current = mApplyToCombo->currentIndex();
    // Index 0 is "All", which has no range to narrow, so the slider is off for it. Every other
    // index, including -1, turns it on.
    setRangeSliderEnabled(current != 0);
    const QSignalBlocker blocker(mApplyToCombo);
    // Equal indexes mean one of two things: "Custom" is selected and stays, or both are -1 and the
    // entry has to be added. If they differ, another state is current and an existing "Custom" is
    // removed: with current 3 and custom 13, entry 13 goes and 3 stays selected.
    if (current == custom) {
        if (custom < 0) mApplyToCombo->addItem(tr("Custom"), QString());
    } else if (custom >= 0) {
        mApplyToCombo->removeItem(custom);
    }
    // Holds only when the entry was added just above, since custom still has its value from
    // before. The index is looked up anew and is 13 after the 13 fixed entries. Selecting it
    // happens under the blocker, so it is not sent back as a choice.
    if (current < 0 && custom < 0) {
        // A picked colour matches none of the listed entries.
        mApplyToCombo->setCurrentIndex(mApplyToCombo->findText(tr("Custom")));
        setRangeSliderEnabled(true);
    }
}

// Fills all mask controls from one set of values, through the setters above, without reporting any
// of them as a change. It copies what it needs and keeps no reference to the values.
void VXCoreStackOptionsWidget::showMaskValues(const VXCoreStackPaneMaskValues& v) {
    setDensityValue(v.density);
    setFeatherValue(v.feather);
    setLevelsValue(v.levelsMiddle);
    setLevelsUpperValue(v.levelsHigh);
    setLevelsLowerValue(v.levelsLow);
    setWindowUpperValue(v.windowHigh);
    setWindowLowerValue(v.windowLow);
    // The window applies to masks made from a colour range or from luminosity; either one is
    // enough. With neither, the slider still shows its values but cannot be moved.
    setWindowEnabled(v.hasColorRangeMask || v.hasLuminosityMask);
    setColorRangeValue(v.colorRangeTolerance);
    // One flag drives both the tick and the colour controls, so a ticked box always comes with
    // usable controls. The colour itself is set in either case, even while its button is disabled.
    setColorRangeChecked(v.colorRangeColorValid);
    setColorRangeControlsEnabled(v.colorRangeColorValid);
    setColorRangeColor(v.colorRangeColor);
}

#include "moc_vxcorestackoptionswidget.cpp"
