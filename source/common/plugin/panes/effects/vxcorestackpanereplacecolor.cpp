/*
 * Edits a colour replacement, with one colour to look for and one to put in its place, through
 * colour buttons, hue, saturation and brightness sliders and a dropper. The bundle holds the
 * colours and the widgets only mirror them. Each edit checks the bundle, begins the gesture,
 * writes through setSource or setDest, previews or commits, and then has showColors read
 * everything back. The range and amount sliders take no part in this; they are tied to bundle keys
 * by bindingTable.
 */
#include "vxcorestackpanereplacecolor.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

namespace {

// Each channel is cut to 0..1, so 1.4 becomes 1. The finite test comes first because clamp would
// hand a NaN through; here it becomes 0. Alpha is not carried over.
QColor fromVX(const VXColor& c) {
    auto f = [](float x) { return qreal(std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f); };
    return QColor::fromRgbF(f(c.red), f(c.green), f(c.blue));
}

// Alpha is fixed at 1, whatever the picked colour had.
VXColor toVX(const QColor& c) {
    return VXColor{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f};
}

// A slider's share of its range: min + (max - min) x fraction, cut.
int sliderValue(const TessolHSliderEditWidgetBase* range, double fraction) {
    // The conversion to int drops the fraction: on a range of 0 to 100, a share of 0.756 gives 75.
    return range->minimum() + int((range->maximum() - range->minimum()) * fraction);
}

// The inverse of sliderValue: 75 on a range of 0 to 100 gives 0.75. An empty range gives 0 instead
// of a division by zero.
double sliderFraction(const TessolHSliderEditWidgetBase* range, int value) {
    const int span = range->maximum() - range->minimum();
    return span > 0 ? std::clamp(double(value - range->minimum()) / span, 0.0, 1.0) : 0.0;
}

// `color` with one HSV component (0 hue, 1 saturation, 2 value) of `from`.
QColor withComponent(const QColor& color, const QColor& from, int component) {
    double h = 0, s = 0, v = 0, fh = 0, fs = 0, fv = 0;
    color.getHsvF(&h, &s, &v);
    from.getHsvF(&fh, &fs, &fv);
    if (component == 0) h = fh;
    if (component == 1) s = fs;
    if (component == 2) v = fv;
    // Qt reports a hue of -1 for a grey, which fromHsvF does not accept, so a colour still without
    // a hue is rebuilt with hue 0 and saturation 0.
    return QColor::fromHsvF(h < 0 ? 0 : h, h < 0 ? 0 : s, v);
}

// Makes a row whose stretch follows the label, so that whatever the caller adds later lands at the
// right edge. The label is handed back through the pointer, which must not be null.
QWidget* colorRow(QWidget* pane, const char* name, TessolLabel** label, const char* labelName) {
    QHBoxLayout* h = nullptr;
    QWidget* w = vxpaneform::rowWidget(pane, name, &h, 2);
    *label = new TessolLabel(w);
    (*label)->setObjectName(QLatin1String(labelName));
    h->addWidget(*label);
    h->addStretch(1);
    return w;
}

// The row must already have a layout, as those from colorRow do; the button is added at its end.
TessolColorPickerButton* pickerButton(QWidget* row, const char* name) {
    auto* b = new TessolColorPickerButton(row);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(50, 20);
    row->layout()->addWidget(b);
    return b;
}

} // namespace

// The widget and label names repeat the strings that setupUi and retranslateUi pass for these
// sliders, so a rename has to be made in both places. The colour buttons and the hue, saturation
// and brightness sliders are absent because the constructor connects them by hand.
QByteArray VXCoreStackPaneReplaceColor::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterReplaceColor", "item_type": "groupButtons"},
 {"widget": "rangeSlider", "label": "rangeLabel", "stack_item": "VXCoreFilterReplaceColor",
  "key": "ReplaceColorSourceColorRange", "item_type": "sliderFloat"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterReplaceColor",
  "key": "ReplaceColorAmount", "item_type": "sliderFloat"}
])");
}

// Creates the widgets from top to bottom, the order in which they join the layout. A name the pane
// already has is kept.
void VXCoreStackPaneReplaceColor::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneReplaceColor"));
    pane->resize(313, 289);
    photoLayout = new QVBoxLayout(pane);
    photoLayout->setObjectName(QStringLiteral("photoLayout"));
    photoLayout->setSpacing(1);
    photoLayout->setContentsMargins(10, 9, 10, 12);
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    // Each row points to a member of the form, so the loop both creates a button and stores it
    // there.
    const struct {
        TessolToolButtonItem** button;
        const char* name;
        const char* text;
        int width;
    } styles[] = {{&eightyFiveButton, "eightyFiveButton", "Yellow-Green", 43},
                  {&NDGradButton, "NDGradButton", "Yellow-Red", 46},
                  {&warmCoolButton, "warmCoolButton", "Blue-Purple", 60},
                  {&centerButton, "centerButton", "Brown-Blue", 46}};
    for (const auto& s : styles) {
        *s.button = styleButton(styleGroupWidget, s.name, QString::fromLatin1(s.text), true);
        (*s.button)->setMinimumSize(s.width, 40);
    }
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(moreButton, "MoreRound.png");
    // The button pointers are copied into this list, so it has to come after the loop that sets
    // them.
    vxeffectspane::setPresetIcons({{eightyFiveButton, "ReplaceColor/YG.png"},
                                   {NDGradButton, "ReplaceColor/YR.png"},
                                   {warmCoolButton, "ReplaceColor/BP.png"},
                                   {centerButton, "ReplaceColor/BB.png"}});
    moreButton->setMinimumSize(46, 40);
    moreButton->setCheckable(true);
    photoLayout->addWidget(styleGroupWidget);
    line = vxpaneform::line(pane, "line");
    line->setMinimumWidth(50);
    photoLayout->addWidget(line);

    // The dropper is added before the colour button, which places it to the left of it.
    targetColorWidget = colorRow(pane, "targetColorWidget", &mLabel, "mLabel");
    sourceColorDropperBtn = new TessolDropperToolButton(targetColorWidget);
    sourceColorDropperBtn->setObjectName(QStringLiteral("sourceColorDropperBtn"));
    sourceColorDropperBtn->setCheckable(true);
    targetColorWidget->layout()->addWidget(sourceColorDropperBtn);
    sourceColorPickerBtn = pickerButton(targetColorWidget, "sourceColorPickerBtn");
    photoLayout->addWidget(targetColorWidget);
    rangeSlider = slider<TessolGradientHSliderEditWidget>(pane, "rangeSlider");
    photoLayout->addWidget(rangeSlider);
    amountSlider = slider<TessolGradientHSliderEditWidget>(pane, "amountSlider");
    photoLayout->addWidget(amountSlider);
    line_2 = vxpaneform::line(pane, "line_2");
    line_2->setMinimumWidth(50);
    photoLayout->addWidget(line_2);

    colorChangeWidget = colorRow(pane, "colorChangeWidget", &mLabel_2, "mLabel_2");
    destColorPickerBtn = pickerButton(colorChangeWidget, "destColorPickerBtn");
    photoLayout->addWidget(colorChangeWidget);
    hueSlider = vxpaneform::hueSlider<TessolGradientHSliderEditWidget>(pane, "hueSlider");
    photoLayout->addWidget(hueSlider);
    satSlider = slider<TessolGradientHSliderEditWidget>(pane, "satSlider");
    satSlider->setRange(0, 100);
    photoLayout->addWidget(satSlider);
    brightnessSlider = slider<TessolGradientHSliderEditWidget>(pane, "brightnessSlider");
    // Brightness is converted with the saturation slider's range in showColors and
    // colorFromSliders, so the two ranges must stay equal.
    brightnessSlider->setRange(0, 100);
    // This gradient never changes; those of the saturation and amount sliders follow the
    // replacement's hue in showColors.
    brightnessSlider->setGradientColors(QList<QColor>{QColor(0, 0, 0), QColor(255, 255, 255)});
    photoLayout->addWidget(brightnessSlider);
    photoLayout->addStretch(1);
    // The texts come last because retranslateUi uses the widgets without checking for null.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneReplaceColor::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // The context is named explicitly and must match the one used for the reset texts in
    // bindComponentReset, since both serve the same pane.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneReplaceColor", text);
    };
    pane->setWindowTitle(tr("Replace Color"));
    eightyFiveButton->setToolTip(
        tr("Select yellow-hues and turns them green. Good for making grass greener"));
    NDGradButton->setToolTip(tr("Select yellow-hues and turns them red. Good for enhancing fall foliage"));
    warmCoolButton->setToolTip(
        tr("Select blue-hues and turns them purple. Good for cameras with low purple sensitivity"));
    centerButton->setToolTip(tr("Select brown-hues and turns them blue. Good for muddy water"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    mLabel->setText(tr("Target Color:"));
    sourceColorDropperBtn->setToolTip(tr("Select the color range to changeColor"));
    sourceColorPickerBtn->setToolTip(tr("Target Color"));
    sourceColorPickerBtn->setDialogTitle(tr("Target Color"));
    label(rangeSlider, tr("Range"), "rangeLabel", tr("Adjusts the range of similar colors to change"));
    label(amountSlider, tr("Amount"), "amountLabel", QString());
    mLabel_2->setText(tr("Color Change:"));
    destColorPickerBtn->setToolTip(tr("Changed Color"));
    destColorPickerBtn->setDialogTitle(tr("Changed Color"));
    label(hueSlider, tr("Hue"), "hueLabel", tr("Adjust the hue or color to replace with"));
    label(satSlider, tr("Saturation"), "satLabel", tr("Adjust the saturation of the color to replace with"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel",
          tr("Adjust the brightness of the color to replace with"));
}

VXCoreStackPaneReplaceColor::VXCoreStackPaneReplaceColor(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // Translated once and copied into the handlers below as the names of the undo entries.
    const QString target = tr("Target Color"), change = tr("Color Change");
    // Colour dialogs: live colours preview, the final one is the entry, a
    // cancel puts back the colour from before.
    for (auto [button, isTarget] :
         {std::pair{mForm->sourceColorPickerBtn, true}, std::pair{mForm->destColorPickerBtn, false}}) {
        // The flag is captured with an initializer because a structured binding cannot be captured
        // by its bare name before C++20.
        connect(button, &TessolColorPickerButton::colorChanging, this,
                [this, isTarget = isTarget](const QColor& c) {
                    if (!replaceBundle()) return;
                    // The gesture has to begin before the colour is written, so that it holds the
                    // colour from before the change.
                    mEdit.begin();
                    isTarget ? setSource(c) : setDest(c);
                    mEdit.live();
                    showColors();
                });
        connect(button, &TessolColorPickerButton::colorChanged, this,
                [this, isTarget = isTarget, target, change](const QColor& c) {
                    if (!replaceBundle()) return;
                    // A dialog may deliver its final colour with no live one before it, so the
                    // gesture is begun here too.
                    mEdit.begin();
                    isTarget ? setSource(c) : setDest(c);
                    mEdit.commit(isTarget ? target : change, QString());
                    showColors();
                });
        connect(button, &TessolColorPickerButton::colorPickerCanceled, this, [this] { mEdit.cancel(); });
    }
    // The three sliders share their handlers: the bundle stores one colour and not its components,
    // so moving any slider rebuilds the colour from all three.
    for (TessolGradientHSliderEditWidget* s : {mForm->hueSlider, mForm->satSlider, mForm->brightnessSlider}) {
        connect(s, &TessolHSliderEditWidgetBase::valueChanging, this, [this] {
            if (!replaceBundle()) return;
            mEdit.begin();
            setDest(colorFromSliders());
            mEdit.live();
            // Writes back to the slider being dragged as well; its signals are blocked there, so
            // this handler is not entered again.
            showColors();
        });
        connect(s, &TessolHSliderEditWidgetBase::valueChanged, this, [this, change] {
            if (!replaceBundle()) return;
            mEdit.begin();
            setDest(colorFromSliders());
            mEdit.commit(change, QString());
            showColors();
        });
    }
    // The numbers are the component numbers of withComponent. QT_TR_NOOP only marks the text; the
    // translation happens when the text is asked for.
    bindComponentReset(mForm->hueSlider, 0, QT_TR_NOOP("Reset Hue"));
    bindComponentReset(mForm->satSlider, 1, QT_TR_NOOP("Reset Saturation"));
    bindComponentReset(mForm->brightnessSlider, 2, QT_TR_NOOP("Reset Brightness"));
    mDropper.attach(mForm->sourceColorDropperBtn);
}

VXCoreStackPaneReplaceColor::~VXCoreStackPaneReplaceColor() {
    // Frees the form object; the widgets were created under the pane and go with it as its
    // children.
    delete mForm;
}

// Resets one component and keeps the other two: for component 0 the hue comes from the bundle's
// default colour, while saturation and value stay as they are. The text is kept as a bare pointer,
// so it has to be a string literal or live as long as the pane.
void VXCoreStackPaneReplaceColor::bindComponentReset(TessolGradientHSliderEditWidget* slider, int component,
                                                     const char* text) {
    mEdit.bindResetLabel(
        slider->label(), [this] { return replaceBundle() != nullptr; },
        [this, component] {
            if (VXCoreStackBundleReplaceColor* b = replaceBundle())
                setDest(withComponent(destColor(), fromVX(b->defaultDestColor()), component));
        },
        [text] { return QCoreApplication::translate("VXCoreStackPaneReplaceColor", text); });
}

// Null both when there is no bundle and when the bundle is of another type, so callers must test
// the result.
VXCoreStackBundleReplaceColor* VXCoreStackPaneReplaceColor::replaceBundle() const {
    return dynamic_cast<VXCoreStackBundleReplaceColor*>(bundle());
}

// Without a bundle the colour is white, which lets showColors run at any time.
QColor VXCoreStackPaneReplaceColor::sourceColor() const {
    VXCoreStackBundleReplaceColor* b = replaceBundle();
    return b ? fromVX(b->sourceColor()) : QColor(Qt::white);
}

QColor VXCoreStackPaneReplaceColor::destColor() const {
    VXCoreStackBundleReplaceColor* b = replaceBundle();
    return b ? fromVX(b->destColor()) : QColor(Qt::white);
}

// An invalid colour is ignored. This neither begins nor commits a gesture; callers do that around
// it.
void VXCoreStackPaneReplaceColor::setSource(const QColor& color) {
    if (VXCoreStackBundleReplaceColor* b = replaceBundle(); b && color.isValid())
        b->setSourceColor(toVX(color));
}

void VXCoreStackPaneReplaceColor::setDest(const QColor& color) {
    if (VXCoreStackBundleReplaceColor* b = replaceBundle(); b && color.isValid())
        b->setDestColor(toVX(color));
}

QColor VXCoreStackPaneReplaceColor::colorFromSliders() const {
    // The hue slider counts degrees and stops at 359, so 180 becomes 0.5 and a full turn of 1.0 is
    // never reached.
    const double h = std::clamp(mForm->hueSlider->value(), 0, 359) / 360.0;
    return QColor::fromHsvF(h, sliderFraction(mForm->satSlider, mForm->satSlider->value()),
                            sliderFraction(mForm->satSlider, mForm->brightnessSlider->value()));
}

// Keeps the replacement's hue but takes saturation and value from the sample, so the new colour is
// as strong and as light as the one it replaces. A pure green with a dull red sample of saturation
// 0.5 and value 0.6 gives the green 0.3, 0.6, 0.3.
QColor VXCoreStackPaneReplaceColor::replacementForSample(const QColor& replacement, const QColor& sample) {
    double h = 0, s = 0, v = 0, sh = 0, ss = 0, sv = 0;
    replacement.getHsvF(&h, &s, &v);
    sample.getHsvF(&sh, &ss, &sv);
    if (h < 0) return QColor::fromHsvF(0, 0, sv); // a grey replacement has no hue to keep
    return QColor::fromHsvF(h, ss, sv);
}

// Brings the colour buttons, sliders and gradients in line with the bundle. Signals are blocked
// throughout, as each of these widgets would otherwise report the update as a new edit.
void VXCoreStackPaneReplaceColor::showColors() {
    const QColor source = sourceColor(), dest = destColor();
    {
        const QSignalBlocker blocker(mForm->sourceColorPickerBtn);
        mForm->sourceColorPickerBtn->setColor(source);
    }
    const QSignalBlocker b1(mForm->destColorPickerBtn), b2(mForm->hueSlider), b3(mForm->satSlider),
        b4(mForm->brightnessSlider);
    double h = 0, s = 0, v = 0;
    dest.getHsvF(&h, &s, &v);
    // A grey keeps the hue the user last set on the slider.
    if (h >= 0) mForm->hueSlider->setValueAndBlockSignals(std::clamp(int(h * 360.0), 0, 359));
    mForm->satSlider->setValueAndBlockSignals(sliderValue(mForm->satSlider, s));
    mForm->brightnessSlider->setValueAndBlockSignals(sliderValue(mForm->satSlider, v));
    mForm->destColorPickerBtn->setColor(dest);
    // The gradient runs from a dark grey to the replacement's full hue; a grey replacement has
    // none and falls back to hue 0, which is red.
    const QGradientStops stops{{0.0, QColor(67, 66, 65)}, {1.0, QColor::fromHsvF(h < 0 ? 0 : h, 1.0, 1.0)}};
    mForm->satSlider->setGradientColors(stops);
    mForm->amountSlider->setGradientColors(stops);
}

// One live sample changes both colours within one gesture, so a single cancel or undo covers the
// pair.
void VXCoreStackPaneReplaceColor::onSampleChanging(const QColor& color) {
    if (!replaceBundle() || !color.isValid()) return;
    mEdit.begin();
    // Rebuilt from the three 8-bit channels, which makes the colour opaque and plain RGB.
    setSource(QColor(color.red(), color.green(), color.blue()));
    setDest(replacementForSample(destColor(), color));
    mEdit.live();
    showColors();
}

void VXCoreStackPaneReplaceColor::onSampleChanged(const QColor& color) {
    if (replaceBundle() && color.isValid()) {
        // A sample with no live one before it opens and ends in one step.
        mEdit.begin();
        setSource(QColor(color.red(), color.green(), color.blue()));
        setDest(replacementForSample(destColor(), color));
        mEdit.commit(tr("Target Color"), QString());
        showColors();
    }
    // Stands outside the test, so the dropper is finished even when there is no bundle or the
    // sample was invalid.
    mDropper.finish();
}

VXResult VXCoreStackPaneReplaceColor::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPaneReplaceColor::rebind(const VXCoreStackPaneBindInfo& info) {
    // No bundle counts as success and leaves the dropper and the current binding as they are.
    if (!info.bundle) return kVXNoErr;
    // The dropper is ended before the binding changes, so a pick begun on the earlier bundle does
    // not run on into the new one.
    mDropper.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The base class refreshes first, then the colours that the binding table does not list. The
// colours are shown even if the base reports an error, and its result is what the caller gets.
VXResult VXCoreStackPaneReplaceColor::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    showColors();
    return result;
}

#include "moc_vxcorestackpanereplacecolor.cpp"
