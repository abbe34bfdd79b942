/*
 * Builds the pane that tints highlights and shadows separately, and ties its controls to the
 * VXCoreFilterSplitTone item. Two routes lead to that item: the amounts, balance, mode and style
 * buttons are listed in a JSON binding table handed over in setup, while each tone's colour button
 * and hue slider belong to a colour helper, mHilite or mShadow. The constructor therefore creates
 * the widgets first and attaches the helpers afterwards. Every updateFromBundle runs the base
 * class and then both helpers, so the two routes show the same state. Swapping the tones writes
 * through both helpers inside one mEdit step.
 */
#include "vxcorestackpanesplittone.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

namespace {

// A colour's row: its label and picker button (and the swap button).
QWidget* toneColorRow(QWidget* parent, const char* name, QHBoxLayout** layout, TessolLabel** label,
                      const char* labelName, TessolColorPickerButton** button, const char* buttonName) {
    // The label and the button get this row widget as their parent, so Qt deletes them with it;
    // the caller receives plain pointers through the out parameters and must not delete them.
    QWidget* w = vxpaneform::rowWidget(parent, name, layout, 2);
    w->setMinimumWidth(154);
    *label = new TessolLabel(w);
    (*label)->setObjectName(QLatin1String(labelName));
    (*label)->setLabelStyle(4);
    (*label)->setMinimumHeight(22);
    (*layout)->addWidget(*label);
    *button = new TessolColorPickerButton(w);
    (*button)->setObjectName(QLatin1String(buttonName));
    (*button)->setFixedSize(30, 20);
    (*layout)->addWidget(*button);
    return w;
}

} // namespace

// The "widget" names equal the object names set in setupUi, and the slider "label" names equal
// those passed to label() in retranslateUi, so a rename has to be made in both places. The colour
// buttons, hue sliders and swap button have no entry because mHilite, mShadow and swapColors serve
// them. The style group's entry carries no key, as it stands for a whole style and not one value.
QByteArray VXCoreStackPaneSplitTone::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "hiliteAmountSlider", "label": "hiliteAmountLabel", "stack_item": "VXCoreFilterSplitTone",
  "key": "SplitToneHiliteAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "balanceSlider", "label": "balanceLabel", "stack_item": "VXCoreFilterSplitTone",
  "key": "SplitToneBalance", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "shadowAmountSlider", "label": "shadowAmountLabel", "stack_item": "VXCoreFilterSplitTone",
  "key": "SplitToneShadowAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "modeComboBox", "label": "modeLabel", "stack_item": "VXCoreFilterSplitTone",
  "key": "SplitToneBlendStyle", "item_type": "combo"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterSplitTone", "item_type": "groupButtons"}
])");
}

// Creates the widgets from top to bottom and stores each in its field. Texts are left to
// retranslateUi, which dereferences nearly all of these fields and so can run only once they are
// set.
void VXCoreStackPaneSplitTone::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSplitTone"));
    pane->resize(252, 280);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    // Each tuple holds the address of a Form field, so the assignment through `button` fills
    // coolButton and the others. The icon list further down copies the pointers' values and has to
    // stay after this loop.
    for (auto [button, name, text] :
         {std::tuple{&coolButton, "coolButton", "Cool"}, std::tuple{&oatsButton, "oatsButton", "Oats"},
          std::tuple{&oceanButton, "oceanButton", "Ocean"}, std::tuple{&tealButton, "tealButton", "Teal"},
          std::tuple{&warmButton, "warmButton", "Warm"}}) {
        *button = styleButton(styleGroupWidget, name, QString::fromLatin1(text), true);
        (*button)->setMinimumSize(40, 40);
    }
    // The namespace must be spelled out here, and for line() below, because the Form fields of the
    // same name hide the functions inside this method.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxeffectspane::setPresetIcons({{coolButton, "SplitTone/Cool.png"},
                                   {oatsButton, "SplitTone/Oats.png"},
                                   {oceanButton, "SplitTone/Ocean.png"},
                                   {tealButton, "SplitTone/Teal.png"},
                                   {warmButton, "SplitTone/Warm.png"}});
    moreButton->setMinimumSize(40, 40);
    moreButton->setCheckable(true);
    // The post-increment gives each call the next free row: the style group takes 0, its separator
    // 1, and so on to the mode row at 12. A new row can be put between two others without
    // renumbering.
    span(formLayout, row++, styleGroupWidget);
    line = vxpaneform::line(pane, "line");
    span(formLayout, row++, line);

    widget = toneColorRow(pane, "widget", &horizontalLayout_2, &hiliteLabel, "hiliteLabel",
                          &hiliteColorButton, "hiliteColorButton");
    swapColorsButton = new TessolButton(widget);
    swapColorsButton->setObjectName(QStringLiteral("swapColorsButton"));
    swapColorsButton->setMinimumHeight(20);
    horizontalLayout_2->addWidget(swapColorsButton);
    horizontalLayout_2->addStretch(1);
    span(formLayout, row++, widget);
    hiliteHueSlider = hueSlider<TessolGradientHSliderEditWidget>(pane, "hiliteHueSlider");
    span(formLayout, row++, hiliteHueSlider);
    hiliteAmountSlider = slider<TessolGradientHSliderEditWidget>(pane, "hiliteAmountSlider");
    span(formLayout, row++, hiliteAmountSlider);
    line_2 = vxpaneform::line(pane, "line_2");
    span(formLayout, row++, line_2);
    balanceSlider = slider<TessolHSliderEditWidget>(pane, "balanceSlider");
    span(formLayout, row++, balanceSlider);
    line_3 = vxpaneform::line(pane, "line_3");
    span(formLayout, row++, line_3);

    widget_2 = toneColorRow(pane, "widget_2", &horizontalLayout_3, &mLabel_7, "mLabel_7", &shadowColorButton,
                            "shadowColorButton");
    horizontalLayout_3->addStretch(1);
    span(formLayout, row++, widget_2);
    shadowHueSlider = hueSlider<TessolGradientHSliderEditWidget>(pane, "shadowHueSlider");
    span(formLayout, row++, shadowHueSlider);
    shadowAmountSlider = slider<TessolGradientHSliderEditWidget>(pane, "shadowAmountSlider");
    span(formLayout, row++, shadowAmountSlider);
    line_4 = vxpaneform::line(pane, "line_4");
    span(formLayout, row++, line_4);

    widget_3 = rowWidget(pane, "widget_3", &horizontalLayout_4, 2);
    modeLabel = new TessolLabel(widget_3);
    modeLabel->setObjectName(QStringLiteral("modeLabel"));
    horizontalLayout_4->addWidget(modeLabel);
    modeComboBox = new TessolComboBox(widget_3);
    modeComboBox->setObjectName(QStringLiteral("modeComboBox"));
    modeComboBox->setComboStyle(0);
    modeComboBox->setMinimumHeight(22);
    // Items start blank and get their text by index in retranslateUi, so this count and the
    // `modes` array there must change together. The combo box itself, not the item, also gets a
    // dynamic property per entry: for i = 3, "MenuEntry3" holds "3".
    for (int i = 0; i < 7; ++i) {
        modeComboBox->addItem(QString());
        modeComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(),
                                  QString::number(i));
    }
    horizontalLayout_4->addWidget(modeComboBox);
    horizontalLayout_4->addStretch(1);
    span(formLayout, row++, widget_3);
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneSplitTone::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneSplitTone", text); };
    pane->setWindowTitle(tr("Split Tone"));
    coolButton->setToolTip(tr("Cool Style"));
    oatsButton->setToolTip(tr("Oats Style"));
    oceanButton->setToolTip(tr("Ocean Style"));
    tealButton->setToolTip(tr("Teal Style"));
    warmButton->setToolTip(tr("Warm Style"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    hiliteLabel->setText(tr("Highlights:"));
    hiliteLabel->setToolTip(tr("Select the highlight color"));
    hiliteColorButton->setToolTip(tr("Select the highlight color"));
    hiliteColorButton->setDialogTitle(tr("Highlight Color"));
    swapColorsButton->setText(tr("Swap"));
    label(hiliteHueSlider, tr("Hue"), "hiliteHueLabel", tr("Set the highlights hue angle"));
    label(hiliteAmountSlider, tr("Amount"), "hiliteAmountLabel", tr("Set the highlight color amount"));
    label(balanceSlider, tr("Balance"), "balanceLabel", tr("Adjust the highlight and shadow color balance"));
    mLabel_7->setText(tr("Shadows:"));
    mLabel_7->setToolTip(tr("Select the shadow color"));
    shadowColorButton->setToolTip(tr("Select the shadow color"));
    shadowColorButton->setDialogTitle(tr("Shadow Color"));
    label(shadowHueSlider, tr("Hue"), "shadowHueLabel", tr("Set the shadow hue angle"));
    label(shadowAmountSlider, tr("Amount"), "shadowAmountLabel", tr("Set the shadow color amount"));
    modeLabel->setText(tr("Mode"));
    modeLabel->setToolTip(tr("Set the Split Tone blending mode"));
    modeComboBox->setToolTip(tr("Set the Split Tone blending mode"));
    // The position in this array is the item's index and so matches its MenuEntry number:
    // "Multiply" stands at 4, beside MenuEntry4 = "4". Reordering the names would attach them to
    // other numbers.
    const char* modes[] = {"Normal", "Color", "Lighten", "Darken", "Multiply", "Screen", "Classic"};
    for (int i = 0; i < 7; ++i)
        modeComboBox->setItemText(i, tr(modes[i]));
}

VXCoreStackPaneSplitTone::VXCoreStackPaneSplitTone(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mHilite.attach(mForm->hiliteColorButton, mForm->hiliteHueSlider);
    mShadow.attach(mForm->shadowColorButton, mForm->shadowHueSlider);
    mHilite.setAmountTrack(mForm->hiliteAmountSlider, QColor(67, 66, 65));
    mShadow.setAmountTrack(mForm->shadowAmountSlider, QColor(64, 65, 65));
    // QT_TRANSLATE_NOOP only marks the text for extraction and passes the untranslated literal on;
    // a later lookup has to use the same "VXCoreStackPane" context to find it.
    mHilite.bindHueLabelReset(QT_TRANSLATE_NOOP("VXCoreStackPane", "Reset Highlight Color"));
    mShadow.bindHueLabelReset(QT_TRANSLATE_NOOP("VXCoreStackPane", "Reset Shadow Color"));
    connect(mForm->swapColorsButton, &QAbstractButton::clicked, this, [this] { swapColors(); });
}

VXCoreStackPaneSplitTone::~VXCoreStackPaneSplitTone() {
    // Deletes the struct of pointers; the widgets themselves go with their Qt parents.
    delete mForm;
}

// Adds the hue fields, which the binding table doesn't list, in front of their amounts. With
// highlight amount, balance, shadow amount coming in, the first insert shifts all by one, so index
// 3 is then the shadow amount's place: hue, amount, balance, hue, amount. The size check keeps
// index 3 inside the list; shorter lists pass unchanged.
void VXCoreStackPaneSplitTone::setTabFocusList(const QList<QWidget*>& widgets) {
    QList<QWidget*> list = widgets;
    if (list.size() > 2) {
        list.insert(0, mForm->hiliteHueSlider->lineEdit());
        list.insert(3, mForm->shadowHueSlider->lineEdit());
    }
    VXCoreStackPane::setTabFocusList(list);
}

void VXCoreStackPaneSplitTone::swapColors() {
    // Both colours are read before either is written, since the first write replaces the shadow
    // colour that the second one needs.
    const QColor hilite = mHilite.color(), shadow = mShadow.color();
    if (!bundle()) return;
    // The hues are taken from the sliders because a grey colour has none to recover once the
    // refresh below has run.
    const int hiliteHue = mForm->hiliteHueSlider->value(), shadowHue = mForm->shadowHueSlider->value();
    mEdit.begin();
    mShadow.write(hilite);
    mHilite.write(shadow);
    mEdit.commit(tr("Swap Colors"), QString());
    // Has to precede the two slider calls, as its refresh of the helpers would otherwise replace
    // the hues put there. With highlights at 40 and shadows at 220, the sliders end at 220 and 40;
    // signals stay blocked so that this doesn't count as a new hue movement.
    updateFromBundle();
    // The hues travel with their colours, also a hue chosen for a grey.
    mForm->hiliteHueSlider->setValueAndBlockSignals(shadowHue);
    mForm->shadowHueSlider->setValueAndBlockSignals(hiliteHue);
}

VXResult VXCoreStackPaneSplitTone::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPaneSplitTone::rebind(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The helpers refresh whatever the base class returned, and its result alone is passed on.
VXResult VXCoreStackPaneSplitTone::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mHilite.refresh();
    mShadow.refresh();
    return result;
}

#include "moc_vxcorestackpanesplittone.cpp"
