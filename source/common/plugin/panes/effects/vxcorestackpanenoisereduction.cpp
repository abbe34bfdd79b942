/*
 * Builds and runs the pane that reduces luminance and colour noise and limits the effect to a
 * tonal range, a listed colour or a picked one. The constructor builds the form and connects it,
 * setup binds the widgets to stack parameters through a JSON table, and updateFromBundle brings
 * the controls in line with the bundle after a refresh. Slider drags and dropper colours travel
 * the other way, into the bundle. The apply-to list, the dropper button and the range slider
 * depend on one another: one number serves as both list index and apply type, and a thirteenth
 * index, "Custom", exists just while it is needed.
 */
#include "vxcorestackpanenoisereduction.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

namespace {

// Number of fixed entries, at indexes 0 to 12. "Custom" is appended behind them, so this value is
// also its index and its apply type. A new fixed entry would shift both.
constexpr int kApplyToCount = 13;

// The order matters: a position here is compared with the stored BlendingOptionsApplyType, so 0 is
// "All" and 4 is "Reds". The macro just marks the texts for translation; retranslateUi looks them
// up in the same context.
const char* const kApplyToTexts[kApplyToCount] = {
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "All"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Highlights"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Midtones"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Shadows"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Reds"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Greens"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Blues"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Magentas"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Cyans"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Yellows"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Flesh Colors"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Vivid Colors"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneNoiseReduction", "Neutrals"),
};

// Held in a function-local static, so it is created at first use, and returned by reference so
// that setModifierSource can replace it. All panes of this class share it.
VXCoreStackPaneNoiseReduction::ModifierSource& modifierSource() {
    static VXCoreStackPaneNoiseReduction::ModifierSource source;
    return source;
}

// With no source set, the keyboard is asked for its state at this moment, not for the state at the
// last event Qt delivered.
Qt::KeyboardModifiers modifiersNow() {
    return modifierSource() ? modifierSource()() : QGuiApplication::queryKeyboardModifiers();
}

// Gives -1 when "Custom" is not listed. The text searched for is untranslated and must stay equal
// to the one setCustomApplyToVisible adds, or the entry would not be found again and could be
// added twice.
int customIndex(const QComboBox* combo) {
    return combo->findText(QStringLiteral("Custom"), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

// Replaces the source for all panes at once; an empty one brings back the real keyboard state.
void VXCoreStackPaneNoiseReduction::setModifierSource(ModifierSource source) {
    modifierSource() = std::move(source);
}

// The slider and combo names repeat those given in setupUi, and the label names those in
// retranslateUi, so a rename has to be made in both places. The dropper button has no entry, as
// the pane handles it by hand.
QByteArray VXCoreStackPaneNoiseReduction::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "luminanceSlider", "label": "luminanceLabel", "stack_item": "VXCoreFilterNoiseReduction",
  "key": "NoiseReductionLumaAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[91,91,91],[177,177,177]]},
 {"widget": "colorSlider", "label": "colorLabel", "stack_item": "VXCoreFilterNoiseReduction",
  "key": "NoiseReductionColorAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[91,91,91],[177,177,177]]},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterNoiseReduction",
  "key": "NoiseReductionDetailAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[91,91,91],[177,177,177]]},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterNoiseReduction", "item_type": "groupButtons"},
 {"widget": "applyToComboBox", "label": "applyToLabel", "stack_item": "VXCoreFilterBlendingOptions",
  "key": "BlendingOptionsApplyType", "item_type": "combo"},
 {"widget": "rangeSlider", "label": "rangeLabel", "stack_item": "VXCoreFilterBlendingOptions",
  "key": "BlendingOptionsApplyRange", "item_type": "sliderFloat", "range": "Automatic"}
])");
}

// Creates the widgets first and sets their texts at the end through retranslateUi, which needs the
// buttons, sliders and list entries to exist.
void VXCoreStackPaneNoiseReduction::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneNoiseReduction"));
    pane->resize(249, 246);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    // The tuples carry the addresses of the form's pointers, so the loop fills in the members
    // themselves. "Shadows" is the one style button here that is not checkable.
    for (auto [button, name, text, checkable] :
         {std::tuple{&subtleButton, "subtleButton", "Subtle", true},
          std::tuple{&strongButton, "strongButton", "Strong", true},
          std::tuple{&blueSkyButton, "blueSkyButton", "Blue Sky", true},
          std::tuple{&shadowsButton, "shadowsButton", "Shadows", false}}) {
        *button = styleButton(styleGroupWidget, name, QString::fromLatin1(text), checkable);
        (*button)->setMinimumSize(45, 40);
    }
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // function; the same goes for line below.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxeffectspane::setPresetIcons({{subtleButton, "NoiseReduction/Subtle.png"},
                                   {strongButton, "NoiseReduction/Strong.png"},
                                   {blueSkyButton, "NoiseReduction/BlueSky.png"},
                                   {shadowsButton, "NoiseReduction/Shadows.png"}});
    moreButton->setMinimumSize(45, 40);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    line_2 = vxpaneform::line(pane, "line_2");
    span(formLayout, row++, line_2);
    luminanceSlider = slider<TessolGradientHSliderEditWidget>(pane, "luminanceSlider");
    span(formLayout, row++, luminanceSlider);
    colorSlider = slider<TessolGradientHSliderEditWidget>(pane, "colorSlider");
    span(formLayout, row++, colorSlider);
    detailSlider = slider<TessolGradientHSliderEditWidget>(pane, "detailSlider");
    span(formLayout, row++, detailSlider);
    line = vxpaneform::line(pane, "line");
    span(formLayout, row++, line);
    // Created before the apply-to row but placed under it: the row counter, not the order of
    // creation, decides the position.
    rangeSlider = slider<TessolHSliderEditWidget>(pane, "rangeSlider");
    applyToWidget = rowWidget(pane, "applyToWidget", &horizontalLayout_2, 2);
    dropButton = new TessolDropperToolButton(applyToWidget);
    dropButton->setObjectName(QStringLiteral("dropButton"));
    dropButton->setCheckable(true);
    horizontalLayout_2->addWidget(dropButton);
    applyToLabel = new TessolLabel(applyToWidget);
    applyToLabel->setObjectName(QStringLiteral("applyToLabel"));
    horizontalLayout_2->addWidget(applyToLabel);
    applyToComboBox = new TessolComboBox(applyToWidget);
    applyToComboBox->setObjectName(QStringLiteral("applyToComboBox"));
    applyToComboBox->setComboStyle(0);
    // Empty entries as placeholders: setItemText in retranslateUi changes existing entries and
    // adds none.
    for (int i = 0; i < kApplyToCount; ++i)
        applyToComboBox->addItem(QString());
    horizontalLayout_2->addWidget(applyToComboBox);
    horizontalLayout_2->addStretch(1);
    span(formLayout, row++, applyToWidget);
    span(formLayout, row++, rangeSlider);
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneNoiseReduction::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneNoiseReduction", text);
    };
    pane->setWindowTitle(tr("Noise Reduction"));
    subtleButton->setToolTip(tr("Subtle Style"));
    strongButton->setToolTip(tr("Strong Style"));
    blueSkyButton->setToolTip(tr("Blue Sky Style"));
    shadowsButton->setToolTip(tr("Shadows Style"));
    moreButton->setToolTip(tr(" More Styles..."));
    moreButton->setText(tr("More"));
    label(luminanceSlider, tr("Luminance"), "luminanceLabel", tr("Adjust the amount of noise reduction"));
    label(colorSlider, tr("Color"), "colorLabel", tr("Adjust the amount of color smoothing"));
    label(detailSlider, tr("Detail"), "detailLabel", tr("Adjust the detail preservation"));
    label(rangeSlider, tr("Range"), "rangeLabel", tr("Adjust the range or fuzziness of the selection."));
    const QString tip = tr("Limit the Noise Reduction to a specific color or tonal range.");
    applyToLabel->setToolTip(tip);
    applyToLabel->setText(tr("Apply to"));
    // Covers indexes 0 to 12 and so leaves a listed "Custom" with the text customIndex searches
    // for.
    for (int i = 0; i < kApplyToCount; ++i)
        applyToComboBox->setItemText(i, tr(kApplyToTexts[i]));
    applyToComboBox->setToolTip(tip);
    // "Custom", when listed, is the picked colour (13).
    for (int i = 0; i <= kApplyToCount; ++i)
        applyToComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(),
                                     QString::number(i));
}

// The connections follow setupUi, so filling the list there does not reach the pane's index
// handler.
VXCoreStackPaneNoiseReduction::VXCoreStackPaneNoiseReduction(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    connect(mForm->luminanceSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            [this] { viewOff(true); });
    connect(mForm->detailSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            [this] { viewOff(false); });
    mDropper.attach(mForm->dropButton);
    connect(mForm->dropButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneNoiseReduction::onBlendDropperButtonClicked);
    // Before the binder's own connection: the state changes before the
    // framework commits the new apply type.
    connect(mForm->applyToComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneNoiseReduction::onApplyToComboBoxCurrentIndexChanged);
}

// Frees the struct of pointers; the widgets belong to their Qt parents.
VXCoreStackPaneNoiseReduction::~VXCoreStackPaneNoiseReduction() {
    delete mForm;
}

// Null when no bundle is bound or it is of another type, so callers test the result.
VXCoreStackBundleNoiseReduction* VXCoreStackPaneNoiseReduction::noiseBundle() const {
    return dynamic_cast<VXCoreStackBundleNoiseReduction*>(bundle());
}

// Safe to repeat: it adds nothing when the entry is listed and removes nothing when it is absent.
// Signals are blocked because a removal can move the current index, which would otherwise look
// like a user's choice and run the index handler.
void VXCoreStackPaneNoiseReduction::setCustomApplyToVisible(bool show) {
    TessolComboBox* combo = mForm->applyToComboBox;
    const int custom = customIndex(combo);
    const QSignalBlocker blocker(combo);
    if (show && custom < 0)
        combo->addItem(QStringLiteral("Custom"));
    else if (!show && custom >= 0)
        combo->removeItem(custom);
}

// Takes a list index or a stored apply type, which are the same number. Type 0 ("All") has no
// range to adjust, 1 to 12 enable the slider, and 13 also lists and selects "Custom".
void VXCoreStackPaneNoiseReduction::updateApplyToState(int type) {
    if (type == 0) {
        mForm->rangeSlider->setEnabled(false);
        return;
    }
    if (type == kApplyToCount) {
        // The entry must be listed before it is selected; otherwise customIndex gives -1 and the
        // selection would be cleared.
        setCustomApplyToVisible(true);
        const QSignalBlocker blocker(mForm->applyToComboBox);
        mForm->applyToComboBox->setCurrentIndex(customIndex(mForm->applyToComboBox));
    }
    mForm->rangeSlider->setEnabled(true);
}

// Choosing index 3 while "Custom" is listed enables the range and drops that entry; choosing index
// 13 matches customIndex and keeps it.
void VXCoreStackPaneNoiseReduction::onApplyToComboBoxCurrentIndexChanged(int index) {
    updateApplyToState(index);
    if (index != customIndex(mForm->applyToComboBox)) setCustomApplyToVisible(false);
    notifyStackChanged(false);
}

void VXCoreStackPaneNoiseReduction::onBlendDropperButtonClicked() {
    // Armed: "Custom" is listed (not chosen) until another entry is.
    if (mForm->dropButton->isChecked() && noiseBundle()) setCustomApplyToVisible(true);
}

// Runs for live colours during a pick, so begin() can be called again while the edit is already
// open. Channels are passed as fractions with full alpha: pure red becomes 1, 0, 0, 1.
void VXCoreStackPaneNoiseReduction::blendDropperChanging(const QColor& color) {
    VXCoreStackBundleNoiseReduction* b = noiseBundle();
    if (!b || !color.isValid()) return;
    mDropperEdit.begin();
    b->setBlendApplyColor(VXColor{float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f});
    mDropperEdit.live();
}

void VXCoreStackPaneNoiseReduction::blendDropperChanged(const QColor& color) {
    VXCoreStackBundleNoiseReduction* b = noiseBundle();
    if (b && color.isValid()) {
        // A pick with no live colour before it opens and ends in one step.
        mDropperEdit.begin();
        b->setBlendApplyColor(
            VXColor{float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f});
        mDropperEdit.commit(tr("Apply to Custom"), QString());
        updateFromBundle();
    }
    // Outside the condition, so the dropper also finishes when the colour is invalid or no bundle
    // is bound.
    mDropper.finish();
}

void VXCoreStackPaneNoiseReduction::oneShotToolSessionComplete() {
    mDropper.end();
}

void VXCoreStackPaneNoiseReduction::itemValueChanging(VXCoreStackPaneItemDesc* desc) {
    sliderValueChanging(desc);
}

// Alt is read anew at each live value, so pressing or releasing it in mid-drag switches the view
// with the next step. Luminance shows luma only, Detail shows edges only; the Color slider has no
// such view.
void VXCoreStackPaneNoiseReduction::sliderValueChanging(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackBundleNoiseReduction* b = noiseBundle();
    if (!b || !desc) return;
    const bool alt = modifiersNow().testFlag(Qt::AltModifier);
    // The live value's own notice renders the view.
    if (desc->widget == mForm->luminanceSlider) b->setShowLumaOnly(alt);
    if (desc->widget == mForm->detailSlider) b->setShowEdgesOnly(alt);
}

// Called on valueChanged of the two sliders. The stack is notified just when the setter returns
// true, which spares a notice when it reports nothing to do.
void VXCoreStackPaneNoiseReduction::viewOff(bool luma) {
    VXCoreStackBundleNoiseReduction* b = noiseBundle();
    if (!b) return;
    if (luma ? b->setShowLumaOnly(false) : b->setShowEdgesOnly(false)) notifyStackChanged(false);
}

VXResult VXCoreStackPaneNoiseReduction::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

// Without a bundle this returns success and leaves the dropper and the present binding untouched.
// Otherwise the dropper session ends before the new bundle is bound.
VXResult VXCoreStackPaneNoiseReduction::rebind(const VXCoreStackPaneBindInfo& info) {
    if (!info.bundle) return kVXNoErr;
    mDropper.end();
    return vxeffectspane::rebindEditing(this, &mDropperEdit, info);
}

// The base refresh comes first and its result is returned. The blending item sits at index 1;
// without it the type counts as 0 and the range is disabled. If an undo goes from 13 to 4, the
// range stays enabled and "Custom" is removed.
VXResult VXCoreStackPaneNoiseReduction::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    VXCoreStackItem* blend = bundle() ? bundle()->stackItemAtIndex(1) : nullptr;
    const int type = blend ? blend->paramInt("BlendingOptionsApplyType") : 0;
    // The refresh moves the list without a signal: no entry, also inside
    // an undo.
    updateApplyToState(type);
    // While the dropper button is checked "Custom" stays listed, as a refresh during a pick would
    // otherwise remove the entry that the click added.
    if (type != kApplyToCount && !mForm->dropButton->isChecked()) setCustomApplyToVisible(false);
    return result;
}

#include "moc_vxcorestackpanenoisereduction.cpp"
