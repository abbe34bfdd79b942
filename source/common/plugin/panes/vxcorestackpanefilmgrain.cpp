/*
 * Builds the film grain pane in code and ties its widgets to the filter's values through a JSON
 * table. The constructor creates the widgets, setup then binds them to a bundle and loads its
 * values, and rebind leaves the work to the base class. Object names are the link between form and
 * table, so the two have to change together.
 */
#include "vxcorestackpanefilmgrain.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

// The widget and label entries for the film list and both sliders repeat object names given in
// setupUi and retranslateUi. The entry for the style buttons has no key, as it stands for a group
// and not for a single value.
QByteArray VXCoreStackPaneFilmGrain::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "filmGrainComboBox", "label": "filmLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "sizeSlider", "label": "sizeLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainSize", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterFilmGrain", "item_type": "groupButtons"}
])");
}

// Stacks the style buttons, a line, the film row and the two sliders from top to bottom. Widgets
// get the pane or a widget inside it as parent, so Qt deletes them with the pane.
void VXCoreStackPaneFilmGrain::Form::setupUi(VXCoreStackPane* pane) {
    // A name set earlier is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneFilmGrain"));
    pane->resize(212, 250);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout = new QVBoxLayout(pane);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(10, 9, 10, 12);
    styleGroupWidget = vxpaneform::styleGroup(pane, &horizontalLayout_2);
    subtleButton = vxpaneform::styleButton(styleGroupWidget, "subtleButton", QStringLiteral("Subtle"), true);
    moderateButton =
        vxpaneform::styleButton(styleGroupWidget, "moderateButton", QStringLiteral("Moderate"), true);
    moderateButton->setMaximumHeight(40);
    strongButton = vxpaneform::styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), true);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(moreButton, "MoreRound.png");
    verticalLayout->addWidget(styleGroupWidget);
    line = vxpaneform::line(pane, "line");
    verticalLayout->addWidget(line);
    widget = new QWidget(pane);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    filmLabel = new TessolLabel(widget);
    filmLabel->setObjectName(QStringLiteral("filmLabel"));
    horizontalLayout->addWidget(filmLabel);
    filmGrainComboBox = new TessolComboBox(widget);
    filmGrainComboBox->setObjectName(QStringLiteral("filmGrainComboBox"));
    filmGrainComboBox->setComboStyle(0);
    horizontalLayout->addWidget(filmGrainComboBox);
    // The expanding spacer takes the spare width, which keeps the label and the film list together
    // at the left.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(widget);
    amountSlider = new TessolHSliderEditWidget(pane);
    amountSlider->setObjectName(QStringLiteral("amountSlider"));
    verticalLayout->addWidget(amountSlider);
    sizeSlider = new TessolHSliderEditWidget(pane);
    sizeSlider->setObjectName(QStringLiteral("sizeSlider"));
    verticalLayout->addWidget(sizeSlider);
    // Needed for more than texts: retranslateUi also names the slider labels that the binding
    // table refers to.
    retranslateUi(pane);
    // Comes last, when the buttons of the group exist and have their texts.
    styleGroupWidget->initialize();
}

// Can run again after a language change, since it sets texts and names and creates no widgets. The
// context string is the key for the translations, so changing it would lose them.
void VXCoreStackPaneFilmGrain::Form::retranslateUi(VXCoreStackPane* pane) {
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneFilmGrain", text); };
    pane->setWindowTitle(tr("Flim Grain"));
    subtleButton->setToolTip(tr("Subtle Style"));
    moderateButton->setToolTip(tr("Moderate Style"));
    strongButton->setToolTip(tr("Strong Style"));
    moreButton->setToolTip(tr("More Styles..."));
    moreButton->setText(tr("More"));
    filmLabel->setToolTip(tr("Select a film type"));
    filmLabel->setText(tr("Film"));
    filmGrainComboBox->setToolTip(tr("Select a film type"));
    amountSlider->setToolTip(tr("Set the amount of the film grain"));
    amountSlider->setLabelText(tr("Amount"));
    // Has to equal the label entry of amountSlider in the binding table.
    amountSlider->label()->setObjectName(QStringLiteral("amountLabel"));
    sizeSlider->setToolTip(tr("Set the size of the film grain"));
    sizeSlider->setLabelText(tr("Size"));
    sizeSlider->label()->setObjectName(QStringLiteral("sizeLabel"));
}

VXCoreStackPaneFilmGrain::VXCoreStackPaneFilmGrain(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
}

// Frees the struct of widget pointers; the widgets themselves go later, with the QWidget base.
VXCoreStackPaneFilmGrain::~VXCoreStackPaneFilmGrain() {
    delete mForm;
}

VXResult VXCoreStackPaneFilmGrain::setup(const VXCoreStackPaneBindInfo& info) {
    return setupWithTable(info, bindingTable());
}

// Takes the table as a parameter, so the same widgets can be bound through another one. On an
// error the pane is left partly set up, and the caller has to release it, as createPaneForBundle
// does.
VXResult VXCoreStackPaneFilmGrain::setupWithTable(const VXCoreStackPaneBindInfo& info,
                                                  const QByteArray& table) {
    // The film list is filled once, before anything else can fail.
    fillAssetComboBox(mForm->filmGrainComboBox);
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Follows the base setup because bundle() is read here, and the bundle arrives with the bind
    // info.
    if (VXResult err = parseBindingJson(bundle(), table))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Needs the parsed bindings to know which value belongs to which widget, so it comes last.
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// The film list isn't refilled and the table isn't parsed again; what setup prepared stays in use.
// Values aren't loaded here either: the controller's rebindPane calls updateFromBundle afterwards.
VXResult VXCoreStackPaneFilmGrain::rebind(const VXCoreStackPaneBindInfo& info) {
    return VXCoreStackPane::rebind(info);
}

#include "moc_vxcorestackpanefilmgrain.cpp"
