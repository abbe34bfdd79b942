/*
 * Builds the controls for a glow filter and ties them to its stored settings by name. The
 * constructor has Form create the widgets, set their texts and fill the mode list; setup() then
 * hands the binding table and the pane to the shared binding helper. The pane handles no value
 * changes itself, so a new control needs a widget in setupUi() and an entry in the table.
 */
#include "vxcorestackpaneglow.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// The widget and label names must match the object names given in setupUi() and retranslateUi().
// The halo is bound as an integer under GlowRadius, the amount as a float. The style group has no
// key, as it stands for no single value.
QByteArray VXCoreStackPaneGlow::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterGlow",
  "key": "GlowAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "haloSlider", "label": "haloLabel", "stack_item": "VXCoreFilterGlow",
  "key": "GlowRadius", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "modeComboBox", "label": "modeLabel", "stack_item": "VXCoreFilterGlow",
  "key": "GlowStyle", "item_type": "combo"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterGlow", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneGlow::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneGlow"));
    pane->resize(218, 157);
    formLayout = paneLayout(pane, 2);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_2);
    horizontalLayout_2->setSpacing(2);
    // The style names passed here are fixed text; only the tooltips set in retranslateUi() are
    // translated.
    normalButton = styleButton(styleGroupWidget, "normalButton", QStringLiteral("Normal"), true);
    lighterButton = styleButton(styleGroupWidget, "lighterButton", QStringLiteral("Lighter"), true);
    darkerButton = styleButton(styleGroupWidget, "darkerButton", QStringLiteral("Darker"), true);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    // The member named line hides the helper of the same name inside Form, so the helper has to be
    // called with its namespace.
    line = vxpaneform::line(pane, "line");
    span(formLayout, row++, line);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    haloSlider = slider<TessolHSliderEditWidget>(pane, "haloSlider");
    span(formLayout, row++, haloSlider);
    widget = rowWidget(pane, "widget", &horizontalLayout, 2);
    modeLabel = new TessolLabel(widget);
    modeLabel->setObjectName(QStringLiteral("modeLabel"));
    horizontalLayout->addWidget(modeLabel);
    modeComboBox = new TessolComboBox(widget);
    modeComboBox->setObjectName(QStringLiteral("modeComboBox"));
    modeComboBox->setComboStyle(0);
    modeComboBox->setMinimumHeight(22);
    horizontalLayout->addWidget(modeComboBox);
    horizontalLayout->addStretch(1);
    span(formLayout, row++, widget);
    // Needs the widgets above to exist, since it sets texts on them through the pointers.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneGlow::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneGlow", text); };
    pane->setWindowTitle(tr("Glow"));
    normalButton->setToolTip(tr("Normal"));
    lighterButton->setToolTip(tr("Lighter"));
    darkerButton->setToolTip(tr("Darker"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(amountSlider, tr("Amount"), "amountLabel", tr("Set the glow amount"));
    label(haloSlider, tr("Halo"), "haloLabel", tr("Set the glow halo"));
    modeLabel->setText(tr("Mode"));
    modeLabel->setToolTip(tr("Set the glow mode"));
    modeComboBox->setToolTip(tr("Set the glow mode"));
    vxeffectspane::addGlowModes(modeComboBox);
}

VXCoreStackPaneGlow::VXCoreStackPaneGlow(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
}

VXCoreStackPaneGlow::~VXCoreStackPaneGlow() {
    // Frees only the struct of pointers. The widgets are children of the pane and go when the
    // QWidget base is destroyed.
    delete mForm;
}

VXResult VXCoreStackPaneGlow::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

#include "moc_vxcorestackpaneglow.cpp"
