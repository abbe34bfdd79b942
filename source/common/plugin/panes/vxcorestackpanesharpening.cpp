/*
 * Builds the sharpening pane and keeps its three alternative slider groups in step with the filter
 * that is enabled in the bundle. Sliders are tied to bundle values by a JSON table, which setup
 * parses once the base class has the bundle. The sharpening type is handled by hand: a choice in
 * the combo box enables one filter, records an undo command and refreshes the pane. In the other
 * direction, a show event reads the enabled filter and sets the combo box and the visible group,
 * with signals blocked so that showing a type is not taken for choosing one.
 */
#include "vxcorestackpanesharpening.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanestyleform.h"

// Ties each slider to a key of one of four stack items: progressive, unsharp mask, high pass and
// protect colors. The slider and label names are the object names set in Form::setupUi and
// retranslateUi, so a rename has to be made in both places. The type combo box is absent because a
// type change switches three filters at once, which onTypeComboBoxCurrentIndexChanged does.
QByteArray VXCoreStackPaneSharpening::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "pgAmountSlider", "label": "pgAmountLabel", "stack_item": "VXCoreFilterSharpenProgressive",
  "key": "SharpenProgressiveAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "pgDetailSlider", "label": "pgDetailLabel", "stack_item": "VXCoreFilterSharpenProgressive",
  "key": "SharpenProgressiveDetail", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "pgThresholdSlider", "label": "pgThresholdLabel", "stack_item": "VXCoreFilterSharpenProgressive",
  "key": "SharpenProgressiveSmoothing", "item_type": "sliderInt", "range": "Actual"},
 {"widget": "umHaloSlider", "label": "umHaloLabel", "stack_item": "VXCoreFilterUnsharpMask",
  "key": "UnsharpMaskRadius", "item_type": "sliderSteppedDouble", "range": "point1To60"},
 {"widget": "umAmountSlider", "label": "umAmountLabel", "stack_item": "VXCoreFilterUnsharpMask",
  "key": "UnsharpMaskStrength", "item_type": "sliderFloat", "range": "Automatic", "scale": 1},
 {"widget": "umThresholdSlider", "label": "umThresholdLabel", "stack_item": "VXCoreFilterUnsharpMask",
  "key": "UnsharpMaskThreshold", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "hpHaloSlider", "label": "hpHaloLabel", "stack_item": "VXCoreFilterSharpenHighPass",
  "key": "SharpenHighPassRadius", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "hpAmountSlider", "label": "hpAmountLabel", "stack_item": "VXCoreFilterSharpenHighPass",
  "key": "SharpenHighPassAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterProtectColors",
  "key": "ProtectColorsProtectDarks", "item_type": "sliderSteppedFloat",
  "gradient_colors": [[1,1,1],[79,79,79]], "range": "0To64"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterProtectColors",
  "key": "ProtectColorsProtectLites", "item_type": "sliderSteppedFloat",
  "gradient_colors": [[255,255,255],[175,175,175]], "range": "0To64"},
 {"widget": "skinSlider", "label": "skinLabel", "stack_item": "VXCoreFilterProtectColors",
  "key": "ProtectColorsProtectSkin", "item_type": "sliderSteppedFloat",
  "gradient_colors": [[167,120,70],[154,141,128]], "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterProtectColors", "item_type": "groupButtons"}
])");
}

namespace {

// Makes an empty group with its own form layout and hands the layout back through the pointer
// argument. The fixed vertical policy keeps a group at the height of its rows, so spare height in
// the pane does not stretch it. Adding the group to the pane's layout is left to the caller.
QWidget* section(QWidget* parent, const char* name, QFormLayout** layout, const char* layoutName) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    *layout = new QFormLayout(w);
    (*layout)->setObjectName(QLatin1String(layoutName));
    (*layout)->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    (*layout)->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    (*layout)->setHorizontalSpacing(2);
    (*layout)->setVerticalSpacing(1);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return w;
}

// The slider type is a template argument because the groups mix plain, stepped and gradient
// sliders that need the same name and width setup.
template <typename Slider> Slider* slider(QWidget* parent, const char* name) {
    auto* s = new Slider(parent);
    s->setObjectName(QLatin1String(name));
    s->setMinimumWidth(154);
    return s;
}

// Names the slider's inner label as well as setting the text. The binding table refers to these
// label names, so retranslateUi has to run before setup parses the table; the constructor sees to
// that.
void label(TessolHSliderEditWidgetBase* s, const QString& text, const char* name, const QString& tip) {
    s->setToolTip(tip);
    s->setLabelText(text);
    s->label()->setObjectName(QLatin1String(name));
}

} // namespace

// Stacks the type row, the high pass, progressive and unsharp mask groups, and the protect group.
// All three type groups are visible at first; syncType reduces them to one when the pane is shown
// with a bundle. The protect group is not part of that switch and stays in view for every type.
void VXCoreStackPaneSharpening::Form::setupUi(VXCoreStackPane* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSharpening"));
    pane->resize(212, 435);
    sharpeningLayout = new QVBoxLayout(pane);
    sharpeningLayout->setObjectName(QStringLiteral("sharpeningLayout"));
    sharpeningLayout->setSpacing(1);
    sharpeningLayout->setContentsMargins(10, 9, 10, 12);

    typeWidget = section(pane, "typeWidget", &formLayout_3, "formLayout_3");
    styleGroupWidget = vxpaneform::styleGroup(typeWidget, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    fixButton = vxpaneform::styleButton(styleGroupWidget, "fixButton", QStringLiteral("Fix Focus"), false);
    ScreenButton = vxpaneform::styleButton(styleGroupWidget, "ScreenButton", QStringLiteral("Screen"), false);
    printButton = vxpaneform::styleButton(styleGroupWidget, "printButton", QStringLiteral("Print"), false);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(fixButton, "Sharpening/FixFocus.png");
    vxpaneform::setPanePicture(ScreenButton, "Sharpening/Display.png");
    vxpaneform::setPanePicture(printButton, "Sharpening/Print.png");
    formLayout_3->setWidget(0, QFormLayout::SpanningRole, styleGroupWidget);
    line = vxpaneform::line(typeWidget, "line");
    formLayout_3->setWidget(1, QFormLayout::SpanningRole, line);
    widget = new QWidget(typeWidget);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(2);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    typeLabel = new TessolLabel(widget);
    typeLabel->setObjectName(QStringLiteral("typeLabel"));
    horizontalLayout_2->addWidget(typeLabel);
    typeComboBox = new TessolComboBox(widget);
    typeComboBox->setObjectName(QStringLiteral("typeComboBox"));
    typeComboBox->setComboStyle(0);
    // Three empty items are made here because setItemText in retranslateUi can only fill items
    // that exist. Their number must match the sections in syncType.
    typeComboBox->addItem(QString());
    typeComboBox->addItem(QString());
    typeComboBox->addItem(QString());
    horizontalLayout_2->addWidget(typeComboBox);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout_3->setWidget(2, QFormLayout::SpanningRole, widget);
    sharpeningLayout->addWidget(typeWidget);

    hpWidget = section(pane, "hpWidget", &formLayout_6, "formLayout_6");
    hpHaloSlider = slider<TessolHSliderEditWidget>(hpWidget, "hpHaloSlider");
    formLayout_6->setWidget(0, QFormLayout::SpanningRole, hpHaloSlider);
    hpAmountSlider = slider<TessolHSliderEditWidget>(hpWidget, "hpAmountSlider");
    formLayout_6->setWidget(1, QFormLayout::SpanningRole, hpAmountSlider);
    sharpeningLayout->addWidget(hpWidget);

    pgWidget = section(pane, "pgWidget", &formLayout_7, "formLayout_7");
    pgAmountSlider = slider<TessolHSliderEditWidget>(pgWidget, "pgAmountSlider");
    formLayout_7->setWidget(0, QFormLayout::SpanningRole, pgAmountSlider);
    pgDetailSlider = slider<TessolHSliderEditWidget>(pgWidget, "pgDetailSlider");
    formLayout_7->setWidget(1, QFormLayout::SpanningRole, pgDetailSlider);
    pgThresholdSlider = slider<TessolHSliderEditWidget>(pgWidget, "pgThresholdSlider");
    formLayout_7->setWidget(2, QFormLayout::SpanningRole, pgThresholdSlider);
    sharpeningLayout->addWidget(pgWidget);

    umWidget = section(pane, "umWidget", &formLayout_8, "formLayout_8");
    umHaloSlider = slider<TessolSteppedHSliderDoubleEditWidget>(umWidget, "umHaloSlider");
    umHaloSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    formLayout_8->setWidget(1, QFormLayout::SpanningRole, umHaloSlider);
    umAmountSlider = slider<TessolHSliderEditWidget>(umWidget, "umAmountSlider");
    formLayout_8->setWidget(2, QFormLayout::SpanningRole, umAmountSlider);
    umThresholdSlider = slider<TessolHSliderEditWidget>(umWidget, "umThresholdSlider");
    formLayout_8->setWidget(3, QFormLayout::SpanningRole, umThresholdSlider);
    sharpeningLayout->addWidget(umWidget);

    protectWidget = section(pane, "protectWidget", &formLayout, "formLayout");
    line_2 = vxpaneform::line(protectWidget, "line_2");
    formLayout->setWidget(1, QFormLayout::SpanningRole, line_2);
    protectLabel = new TessolLabel(protectWidget);
    protectLabel->setObjectName(QStringLiteral("protectLabel"));
    protectLabel->setLabelStyle(4);
    protectLabel->setMinimumHeight(22);
    protectLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->setWidget(3, QFormLayout::SpanningRole, protectLabel);
    shadowsSlider = slider<TessolGradientSteppedHSliderEditWidget>(protectWidget, "shadowsSlider");
    formLayout->setWidget(4, QFormLayout::SpanningRole, shadowsSlider);
    highlightsSlider = slider<TessolGradientSteppedHSliderEditWidget>(protectWidget, "highlightsSlider");
    formLayout->setWidget(5, QFormLayout::SpanningRole, highlightsSlider);
    skinSlider = slider<TessolGradientSteppedHSliderEditWidget>(protectWidget, "skinSlider");
    formLayout->setWidget(6, QFormLayout::SpanningRole, skinSlider);
    sharpeningLayout->addWidget(protectWidget);

    // The texts come last since they touch widgets from all groups, and the style group is
    // initialized only after its buttons have been created and labelled.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneSharpening::Form::retranslateUi(VXCoreStackPane* pane) {
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneSharpening", text); };
    pane->setWindowTitle(tr("Sharpening"));
    fixButton->setToolTip(tr("Fix Focus Style"));
    ScreenButton->setToolTip(tr("Screen Style"));
    printButton->setToolTip(tr("Print Style"));
    moreButton->setToolTip(tr("None"));
    moreButton->setText(tr("More"));
    typeLabel->setToolTip(tr("Set the sharpening type"));
    typeLabel->setText(tr("Type"));
    // The item order is a contract: index 0, 1 and 2 are compared with the kType constants and
    // also pick the group in syncType. Reordering the entries alone would enable a different
    // filter than the one named.
    typeComboBox->setItemText(0, tr("High Pass"));
    typeComboBox->setItemText(1, tr("Progressive"));
    typeComboBox->setItemText(2, tr("Unsharp Mask"));
    typeComboBox->setToolTip(tr("Set the sharpening type"));
    typeComboBox->setProperty("MenuEntry0", tr("0"));
    typeComboBox->setProperty("MenuEntry1", tr("1"));
    typeComboBox->setProperty("MenuEntry2", tr("2"));
    label(hpHaloSlider, tr("Halo"), "hpHaloLabel", tr("Set the sharpening radius"));
    label(hpAmountSlider, tr("Amount"), "hpAmountLabel", tr("Set the sharpening amount"));
    label(pgAmountSlider, tr("Amount"), "pgAmountLabel", tr("Set the sharpening amount"));
    label(pgDetailSlider, tr("Detail"), "pgDetailLabel", tr("Controls the amount of small details"));
    label(pgThresholdSlider, tr("Threshold"), "pgThresholdLabel", tr("Focuses sharpening on just the edges"));
    label(umHaloSlider, tr("Halo"), "umHaloLabel", tr("Set the sharpening radius"));
    label(umAmountSlider, tr("Amount"), "umAmountLabel", tr("Set the sharpening amount"));
    label(umThresholdSlider, tr("Threshold"), "umThresholdLabel", tr("Focuses sharpening on just the edges"));
    protectLabel->setText(tr("Protect:"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Removes the sharpening from the highlights"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Removes the sharpening from the shadows"));
    label(skinSlider, tr("Skin"), "skinLabel", tr("Removes the sharpening from the skin color ranges"));
}

// The combo box is connected only after setupUi, because adding the first item to an empty box
// already changes its index and would call the slot while the pane is half built.
VXCoreStackPaneSharpening::VXCoreStackPaneSharpening(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // This is the only slider given limits in code, and the only one whose table entry has the
    // range "Actual". They are in place before setup parses the table.
    mForm->pgThresholdSlider->setMinimum(0);
    mForm->pgThresholdSlider->setMaximum(64);
    mTypeConnection = connect(mForm->typeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                              &VXCoreStackPaneSharpening::onTypeComboBoxCurrentIndexChanged);
}

// The child widgets outlive this body and are destroyed by the QWidget destructor. Cutting the
// connection first keeps a late index change from reaching a slot that reads the deleted form.
VXCoreStackPaneSharpening::~VXCoreStackPaneSharpening() {
    disconnect(mTypeConnection);
    delete mForm;
}

// The base class has to go first, as bundle() is read right after it. Cancelling is passed on
// silently at each step, while other errors are logged. The last step fills the controls with the
// bundle's values.
VXResult VXCoreStackPaneSharpening::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Also brings the type row up to date, which the table does not cover. The result of the base
// class is returned unchanged, and the type is refreshed even if that result is an error.
VXResult VXCoreStackPaneSharpening::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // The type row and the sections follow once the event queue delivers the
    // show event, so a refresh from a style or an undo catches up too.
    if (isVisible()) QCoreApplication::postEvent(this, new QShowEvent(), Qt::NormalEventPriority);
    return result;
}

// Derives the type from the enabled filters, as the bundle is not asked for a type as such. The
// first match wins: with both progressive and unsharp mask enabled, the answer is progressive.
// High pass is also the fallback when no filter is enabled, an item is missing, or the bundle is
// of another class, so the result can always be used as an index.
int VXCoreStackPaneSharpening::bundleType() const {
    auto* sharpening = dynamic_cast<VXCoreStackBundleSharpening*>(bundle());
    if (!sharpening) return kTypeHighPass;
    if (sharpening->highPassStackItem() && sharpening->highPassStackItem()->enabled()) return kTypeHighPass;
    if (sharpening->progressiveStackItem() && sharpening->progressiveStackItem()->enabled())
        return kTypeProgressive;
    if (sharpening->unsharpMaskStackItem() && sharpening->unsharpMaskStackItem()->enabled())
        return kTypeUnsharpMask;
    return kTypeHighPass;
}

// Reached by real show events and by those that updateFromBundle posts. Without a bundle the
// groups are left as they are.
void VXCoreStackPaneSharpening::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    if (bundle()) syncType();
}

void VXCoreStackPaneSharpening::syncType() {
    const int type = bundleType();
    {
        // Without the blocker, setting the index would call the change slot, and merely showing a
        // bundle or undoing a change would push a new undo command. The inner scope lifts the
        // block as soon as the index is set.
        const QSignalBlocker blocker(mForm->typeComboBox);
        mForm->typeComboBox->setCurrentIndex(type);
    }
    // The order has to follow the type constants and the combo box items. Type 1 shows pgWidget
    // and hides the other two.
    QWidget* sections[3] = {mForm->hpWidget, mForm->pgWidget, mForm->umWidget};
    for (int i = 0; i < 3; ++i) {
        const bool show = i == type;
        // isVisibleTo asks whether the group would show if the pane did, so the comparison also
        // holds while a parent is hidden. Groups already in the right state are not touched, which
        // avoids needless layout work.
        if (sections[i]->isVisibleTo(this) != show) sections[i]->setVisible(show);
    }
}

// Turns a choice by the user into one undoable change. Choosing index 1 disables high pass,
// enables progressive and disables unsharp mask, so exactly one filter stays on. An index of -1,
// which an empty combo box reports, and a bundle of another class are ignored.
void VXCoreStackPaneSharpening::onTypeComboBoxCurrentIndexChanged(int index) {
    auto* sharpening = dynamic_cast<VXCoreStackBundleSharpening*>(bundle());
    if (!sharpening || index < 0) return;
    auto* cmd =
        new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(sharpening), sharpening);
    // The old state must be read before the three setters and the new state after them; otherwise
    // undo or redo would restore the wrong filter.
    cmd->loadOrigInfoFromBundle();
    sharpening->setHighPassFilterEnabled(index == kTypeHighPass);
    sharpening->setProgressiveFilterEnabled(index == kTypeProgressive);
    sharpening->setUnsharpMaskFilterEnabled(index == kTypeUnsharpMask);
    // The combo box already shows the new entry when this slot runs, so the undo text gets the
    // type that was chosen, such as "Type" with "Progressive".
    cmd->setValueTextCombo(mForm->typeLabel->text(), mForm->typeComboBox->currentText());
    cmd->loadInfoFromBundle();
    // The bundle holds the new type already: the push must not apply it again.
    cmd->setApplied(true);
    // With no undo stack to take the command it is deleted here. The change itself stays, since
    // the setters have already altered the bundle.
    if (undoStack())
        undoStack()->push(cmd);
    else
        delete cmd;
    // Reloads the sliders for the new filter and, on a visible pane, posts the event that swaps
    // the groups. The stack controller is told last, when the bundle and the undo stack are both
    // up to date.
    updateFromBundle();
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
}

#include "moc_vxcorestackpanesharpening.cpp"
