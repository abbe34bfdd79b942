/*
 * Builds the header of a filter stack and turns its clicks into calls on the pane controller and
 * the module controller. Form creates the widgets; bind then stores the mode flags and
 * controllers, may attach a bundle to the pane itself, and decides which of the two add buttons is
 * live. Some flags are read only at the first show event, so bind belongs before it. The add,
 * masking and blending buttons share one click handler, which leaves at most one of them checked,
 * retargets the module controller and opens the matching section. A filter chosen in the table
 * goes to the pane controller's addBundle, while the modal picker is handed the pane controller
 * itself.
 */
#include "vxcorestackpaneoverallsettings.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "pcmodalfilters.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackfilterstable.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanectrlr.h"
#include "vxmodulectrlr.h"

namespace {

// Looks the text up in this class's translation context; Qt returns the source text when no
// translation is installed. The kApplyTo entries in retranslateUi are marked with the same context
// name, so both have to change together.
QString headerText(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneOverallSettings", text);
}

QFrame* line(QWidget* parent, const char* name, QFrame::Shadow shadow) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(shadow);
    return frame;
}

// Makes one of the four mask buttons. The parent takes ownership but gives it no position, so the
// caller still has to put it in a grid cell.
TessolButton* gridButton(QWidget* parent, const char* name) {
    auto* button = new TessolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(20);
    return button;
}

} // namespace

// Takes the blending table from the shared options widget instead of listing the controls here.
// setup parses it against the bundle, so the blending widgets built in Form depend on what that
// table says.
QByteArray VXCoreStackPaneOverallSettings::bindingTable() {
    return VXCoreStackOptionsWidget::blendingBindingTable("VXCoreFilterBlendingOptions");
}

// Creates the sections from top to bottom as opacity, button row, filter table, blending and
// masking. The children belong to the pane through Qt parenting, and Form only keeps pointers to
// the ones that other code needs later. All sections start out in the layout; the first show event
// takes out those that should be closed.
void VXCoreStackPaneOverallSettings::Form::setupUi(VXCoreStackPane* pane) {
    // A name given by the creator before this call is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneOverallSettings"));
    pane->resize(252, 409);
    paneLayout = new QVBoxLayout(pane);
    paneLayout->setObjectName(QStringLiteral("paneLayout"));
    paneLayout->setSpacing(0);
    paneLayout->setContentsMargins(6, 4, 6, 4);

    boOpacityWidget = new QWidget(pane);
    boOpacityWidget->setObjectName(QStringLiteral("boOpacityWidget"));
    boOpacityWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* opacityLayout = new QFormLayout(boOpacityWidget);
    opacityLayout->setObjectName(QStringLiteral("boOpacityWidgetLayout"));
    opacityLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    opacityLayout->setHorizontalSpacing(2);
    opacityLayout->setVerticalSpacing(2);
    opacityLayout->setContentsMargins(0, 0, 0, 0);
    blendingOptionsOpacitySlider = new TessolHSliderEditWidget(boOpacityWidget);
    blendingOptionsOpacitySlider->setObjectName(QStringLiteral("blendingOptionsOpacitySlider"));
    // The slider may come without a label, so the name is set only when there is one.
    if (blendingOptionsOpacitySlider->label())
        blendingOptionsOpacitySlider->label()->setObjectName(QStringLiteral("blendingOptionsOpacityLabel"));
    opacityLayout->setWidget(0, QFormLayout::FieldRole, blendingOptionsOpacitySlider);
    paneLayout->addWidget(boOpacityWidget);

    addWidget = new QWidget(pane);
    addWidget->setObjectName(QStringLiteral("addWidget"));
    auto* addLayout = new QHBoxLayout(addWidget);
    addLayout->setObjectName(QStringLiteral("horizontalLayout"));
    addLayout->setSpacing(0);
    addLayout->setContentsMargins(0, 0, 0, 4);
    auto* leftWidget = new QWidget(addWidget);
    leftWidget->setObjectName(QStringLiteral("leftWidget"));
    // The left and right blocks share a minimum width of 55 so that the stretching button between
    // them sits in the middle. At the initial width of 252, the side margins of 6 leave 240, and
    // two blocks of 55 leave about 130 for the button.
    leftWidget->setMinimumSize(55, 0);
    auto* leftLayout = new QHBoxLayout(leftWidget);
    leftLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    leftLayout->setSpacing(2);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    savePresetButton = new TessolToolButton(leftWidget);
    savePresetButton->setObjectName(QStringLiteral("savePresetButton"));
    savePresetButton->setFixedSize(18, 22);
    savePresetButton->setIcon(QIcon(QStringLiteral(":/VXWidgets/Save.png")));
    leftLayout->addWidget(savePresetButton);
    maskingOptionsButton = new TessolMaskToolButton(leftWidget);
    maskingOptionsButton->setObjectName(QStringLiteral("maskingOptionsButton"));
    maskingOptionsButton->setCheckable(true);
    leftLayout->addWidget(maskingOptionsButton);
    leftLayout->addStretch(100);
    addLayout->addWidget(leftWidget);
    // Both this button and filterButton have stretch 1, but bind shows at most one of them, and a
    // hidden widget takes no room in the layout, so the visible one gets the whole middle.
    addButton = new TessolButton(addWidget);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setMinimumHeight(20);
    addButton->setCheckable(true);
    addButton->setFont(TessolFont::largeFont());
    addLayout->addWidget(addButton, 1);
    filterButton = new TessolButton(addWidget);
    filterButton->setObjectName(QStringLiteral("filterButton"));
    filterButton->setMinimumHeight(20);
    filterButton->setFont(TessolFont::largeFont());
    addLayout->addWidget(filterButton, 1);
    auto* rightWidget = new QWidget(addWidget);
    rightWidget->setObjectName(QStringLiteral("rightWidget"));
    rightWidget->setMinimumSize(55, 0);
    auto* rightLayout = new QHBoxLayout(rightWidget);
    rightLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addStretch(1);
    blendingOptionsButton = new TessolBlendToolButton(rightWidget);
    blendingOptionsButton->setObjectName(QStringLiteral("blendingOptionsButton"));
    blendingOptionsButton->setFixedSize(20, 22);
    blendingOptionsButton->setIconSize(QSize(16, 16));
    blendingOptionsButton->setCheckable(true);
    rightLayout->addWidget(blendingOptionsButton);
    resetButton = new TessolResetToolButton(rightWidget);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setFixedSize(20, 22);
    resetButton->setCheckable(false);
    resetButton->setProperty("textOnlyButtonStyle", false);
    resetButton->setText(QString());
    rightLayout->addWidget(resetButton);
    addLayout->addWidget(rightWidget);
    paneLayout->addWidget(addWidget);

    filtersTableView = new VXCoreStackFiltersTableView(pane);
    filtersTableView->setObjectName(QStringLiteral("filtersTableView"));
    filtersTableView->setMinimumHeight(30);
    paneLayout->addWidget(filtersTableView);

    boWidget = new QWidget(pane);
    boWidget->setObjectName(QStringLiteral("boWidget"));
    auto* boLayout = new QFormLayout(boWidget);
    boLayout->setObjectName(QStringLiteral("formLayout_4"));
    boLayout->setHorizontalSpacing(2);
    boLayout->setVerticalSpacing(1);
    // This label has no pointer in Form. retranslateUi finds it again by its object name, so the
    // name must be set before that call and match the string used there.
    auto* modeLabel = new TessolLabel(boWidget);
    modeLabel->setObjectName(QStringLiteral("blendingOptionsBlendingTypeLabel"));
    modeLabel->setMinimumWidth(78);
    modeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    blendingOptionsBlendingComboBox = new TessolBlendModeComboBox(boWidget);
    blendingOptionsBlendingComboBox->setObjectName(QStringLiteral("blendingOptionsBlendingComboBox"));
    blendingOptionsBlendingComboBox->setMinimumWidth(154);
    boLayout->addRow(modeLabel, blendingOptionsBlendingComboBox);
    boLayout->addRow(line(boWidget, "line1", QFrame::Sunken));
    blendingOptionsRangeDropperButton = new TessolDropperToolButton(boWidget);
    blendingOptionsRangeDropperButton->setObjectName(QStringLiteral("blendingOptionsRangeDropperButton"));
    auto* applyTo = new QWidget(boWidget);
    applyTo->setObjectName(QStringLiteral("blendingOptionsApplyToWidget"));
    applyTo->setMinimumWidth(154);
    auto* applyLayout = new QVBoxLayout(applyTo);
    applyLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    applyLayout->setSpacing(2);
    applyLayout->setContentsMargins(0, 0, 0, 0);
    auto* applyLabel = new TessolLabel(applyTo);
    applyLabel->setObjectName(QStringLiteral("blendingOptionsApplyToLabel"));
    applyLabel->setMinimumHeight(22);
    applyLayout->addWidget(applyLabel);
    blendingOptionsApplyToComboBox = new TessolComboBox(applyTo);
    blendingOptionsApplyToComboBox->setObjectName(QStringLiteral("blendingOptionsApplyToComboBox"));
    // High enough for the 13 entries filled in by retranslateUi to open without scrolling.
    blendingOptionsApplyToComboBox->setMaxVisibleItems(50);
    applyLayout->addWidget(blendingOptionsApplyToComboBox);
    boLayout->addRow(blendingOptionsRangeDropperButton, applyTo);
    // Appends the slider as the next form row at the moment of the call, so the order of the calls
    // below, mixed with the other addRow calls, is the order on screen.
    auto slider = [&](const char* name, const char* label) {
        auto* s = new TessolHSliderEditWidget(boWidget);
        s->setObjectName(QString::fromLatin1(name));
        if (s->label()) s->label()->setObjectName(QString::fromLatin1(label));
        boLayout->addRow(s);
        return s;
    };
    blendingOptionsRangeSlider = slider("blendingOptionsRangeSlider", "blendingOptionsRangeLabel");
    boLayout->addRow(line(boWidget, "line2", QFrame::Plain));
    blendingOptionsHighlightsSlider =
        slider("blendingOptionsHighlightsSlider", "blendingOptionsHighlightsLabel");
    blendingOptionsShadowsSlider = slider("blendingOptionsShadowsSlider", "blendingOptionsShadowsLabel");
    blendingOptionsSkinSlider = slider("blendingOptionsSkinSlider", "blendingOptionsSkinLabel");
    auto* resetRow = new QWidget(boWidget);
    resetRow->setObjectName(QStringLiteral("blendingOptionsResetButtonWidget"));
    auto* resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    resetLayout->setSpacing(0);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    resetLayout->addStretch(1);
    blendingOptionsResetButton = new TessolButton(resetRow);
    blendingOptionsResetButton->setObjectName(QStringLiteral("blendingOptionsResetButton"));
    blendingOptionsResetButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    resetLayout->addWidget(blendingOptionsResetButton);
    boLayout->addRow(resetRow);
    paneLayout->addWidget(boWidget);

    moWidget = new QWidget(pane);
    moWidget->setObjectName(QStringLiteral("moWidget"));
    auto* moLayout = new QGridLayout(moWidget);
    moLayout->setObjectName(QStringLiteral("gridLayout_2"));
    moLayout->setVerticalSpacing(2);
    maskingOptionsThumbnail = new QLabel(moWidget);
    maskingOptionsThumbnail->setObjectName(QStringLiteral("maskingOptionsThumbnail"));
    // optionsWidgetSize reports this size, so changing it here changes what the pane answers there
    // as well.
    maskingOptionsThumbnail->setFixedSize(64, 64);
    maskingOptionsThumbnail->setAlignment(Qt::AlignCenter);
    moLayout->addWidget(maskingOptionsThumbnail, 0, 0);
    auto* buttons = new QWidget(moWidget);
    buttons->setObjectName(QStringLiteral("maskingOptionsButtonsWidget"));
    auto* buttonsLayout = new QGridLayout(buttons);
    buttonsLayout->setObjectName(QStringLiteral("gridLayout"));
    buttonsLayout->setHorizontalSpacing(8);
    buttonsLayout->setVerticalSpacing(4);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    maskingOptionsResetButton = gridButton(buttons, "maskingOptionsResetButton");
    maskingOptionsCopyButton = gridButton(buttons, "maskingOptionsCopyButton");
    maskingOptionsInvertButton = gridButton(buttons, "maskingOptionsInvertButton");
    maskingOptionsPasteButton = gridButton(buttons, "maskingOptionsPasteButton");
    buttonsLayout->addWidget(maskingOptionsResetButton, 0, 0);
    buttonsLayout->addWidget(maskingOptionsCopyButton, 0, 1);
    buttonsLayout->addWidget(maskingOptionsInvertButton, 1, 0);
    buttonsLayout->addWidget(maskingOptionsPasteButton, 1, 1);
    moLayout->addWidget(buttons, 0, 1);
    paneLayout->addWidget(moWidget);
    // Runs last because it dereferences nearly every pointer set above and searches the finished
    // widget tree for the two labels that Form does not hold.
    retranslateUi(pane);
}

// Sets the texts in the current language. A further call after bind would undo later changes: the
// filter button would read "Filters" again instead of "Add Filter", a tip from setResetToolTip
// would go back to "Reset All", and the Apply To choice would return to its first entry.
void VXCoreStackPaneOverallSettings::Form::retranslateUi(VXCoreStackPane* pane) {
    pane->setWindowTitle(headerText("Overall Settings"));
    blendingOptionsOpacitySlider->setLabelText(headerText("Opacity"));
    blendingOptionsOpacitySlider->setToolTip(headerText("Adjusts the opacity of the combined filter stack"));
    savePresetButton->setToolTip(headerText("Save Preset"));
    addButton->setText(headerText("Add Adjustment"));
    filterButton->setText(headerText("Filters"));
    resetButton->setToolTip(headerText("Reset All"));
    auto* modeLabel = pane->findChild<TessolLabel*>(QStringLiteral("blendingOptionsBlendingTypeLabel"));
    if (modeLabel) {
        modeLabel->setText(headerText("Mode"));
        modeLabel->setToolTip(headerText("Set the layer blending mode"));
    }
    blendingOptionsBlendingComboBox->setToolTip(headerText("Set the layer blending mode"));
    blendingOptionsRangeDropperButton->setToolTip(
        headerText("Click to select a color you wish to limit the filter to"));
    if (auto* applyLabel = pane->findChild<TessolLabel*>(QStringLiteral("blendingOptionsApplyToLabel"))) {
        applyLabel->setText(headerText("Apply To:"));
        applyLabel->setToolTip(headerText("Limit the filter to certain color or tonal ranges"));
    }
    // Emptied first so that a repeated call does not append the entries a second time.
    blendingOptionsApplyToComboBox->clear();
    // The macro only marks the strings for extraction and leaves them in the source language. The
    // translation happens in the loop below, so the static table stays valid when the language
    // changes. The order fixes the item indices, from "All" at 0 to "Neutrals" at 12.
    static const char* const kApplyTo[] = {
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "All"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Highlights"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Midtones"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Shadows"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Reds"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Greens"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Blues"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Magentas"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Cyans"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Yellows"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Flesh Colors"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Vivid Colors"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneOverallSettings", "Neutrals"),
    };
    for (const char* entry : kApplyTo)
        blendingOptionsApplyToComboBox->addItem(headerText(entry));
    blendingOptionsApplyToComboBox->setToolTip(
        headerText("Limit the filter to certain color or tonal ranges"));
    blendingOptionsRangeSlider->setLabelText(headerText("Range"));
    blendingOptionsRangeSlider->setToolTip(headerText("Adjust the range of the color or tone to apply to"));
    blendingOptionsHighlightsSlider->setLabelText(headerText("Highlights"));
    blendingOptionsHighlightsSlider->setToolTip(headerText("Reduce the filter effect from the highlights"));
    blendingOptionsShadowsSlider->setLabelText(headerText("Shadows"));
    blendingOptionsShadowsSlider->setToolTip(headerText("Reduce the filter effect from the shadows"));
    blendingOptionsSkinSlider->setLabelText(headerText("Skin"));
    blendingOptionsSkinSlider->setToolTip(headerText("Reduce the filter effect from the skin colors"));
    blendingOptionsResetButton->setText(headerText("Reset"));
    blendingOptionsResetButton->setToolTip(headerText("Reset the Blending Options"));
    maskingOptionsResetButton->setText(headerText("Reset"));
    maskingOptionsCopyButton->setText(headerText("Copy"));
    maskingOptionsInvertButton->setText(headerText("Invert"));
    maskingOptionsPasteButton->setText(headerText("Paste"));
}

// Makes only the connections that hold in every mode. The handler that actually adds a filter
// depends on the mode and is connected in bind.
VXCoreStackPaneOverallSettings::VXCoreStackPaneOverallSettings(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form) {
    mForm->setupUi(this);
    connect(mForm->filtersTableView, &VXCoreStackFiltersTableView::pressedBundleClassID, this,
            &VXCoreStackPaneOverallSettings::onAddFilter);
    // These connections exist before the one bind makes on an add button. Qt calls slots in
    // connection order, so a click on that button first closes the other tools and retargets, and
    // only then adds a filter or opens the picker.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{mForm->addButton, mForm->filterButton,
                                                 mForm->maskingOptionsButton, mForm->blendingOptionsButton})
        connect(b, &QAbstractButton::clicked, this,
                &VXCoreStackPaneOverallSettings::onAddOrMaskingOrBlendingButtonClicked);
    connect(mForm->savePresetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneOverallSettings::onSavePresetButtonClicked);
    connect(mForm->resetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneOverallSettings::onResetButtonClicked);
    connect(mForm->blendingOptionsResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPane::onBlendingOptionsResetButtonClicked);
    connect(mForm->blendingOptionsRangeDropperButton, &QAbstractButton::clicked, this,
            &VXCoreStackPane::onBlendingOptionsRangeDropperClicked);
    // The four mask actions look at mModuleCtrlr when clicked, not when connected, because it is
    // still null here and bind or rebindHeader may replace it. They pass no bundle: when the
    // section was opened by its button, the click handler has already set the module's target.
    connect(mForm->maskingOptionsInvertButton, &QAbstractButton::clicked, this, [this] {
        if (mModuleCtrlr) mModuleCtrlr->invertMask();
    });
    connect(mForm->maskingOptionsCopyButton, &QAbstractButton::clicked, this, [this] {
        if (mModuleCtrlr) mModuleCtrlr->copyMask();
    });
    connect(mForm->maskingOptionsPasteButton, &QAbstractButton::clicked, this, [this] {
        if (mModuleCtrlr) mModuleCtrlr->pasteMask();
    });
    connect(mForm->maskingOptionsResetButton, &QAbstractButton::clicked, this, [this] {
        if (mModuleCtrlr) mModuleCtrlr->resetAllMasks();
    });
    // No pane controller is known yet, so this starts the stack buttons and option sections
    // disabled.
    updateButtonsEnabled();
}

// Form is a plain struct of pointers, so this frees only the struct. The widgets are children of
// the pane and go with it in the QWidget destructor.
VXCoreStackPaneOverallSettings::~VXCoreStackPaneOverallSettings() {
    delete mForm;
}

// Stores the flags and the module controller first, so they take effect even when there is no pane
// controller and the call ends early. A failing setup also ends it early, before the add buttons
// are arranged for the new mode.
VXResult VXCoreStackPaneOverallSettings::bind(const VXCoreStackPaneOverallSettingsBindInfo& info) {
    mUsesFilterPicker = info.usesFilterPicker;
    mShowsSavePreset = info.showsSavePreset;
    mShowsMasking = info.showsMasking;
    // Both the request and a bundle are needed. A request with a null bundle counts as no own
    // bundle, and the blending, masking and opacity controls are then put away at the first show.
    mBindsOwnBundle = info.bindsOwnBundle && info.bundle;
    mShowsFiltersButton = info.showsFiltersButton;
    mModuleCtrlr = info.moduleCtrlr;
    mFilterIdProvider = info.filterIdProvider;
    if (!info.paneCtrlr) {
        updateButtonsEnabled();
        return kVXNoErr;
    }
    mPaneCtrlr = info.paneCtrlr;
    mForm->filtersTableView->loadFilters(mPaneCtrlr);
    if (mBindsOwnBundle) {
        VXCoreStackPaneBindInfo own;
        own.bundle = info.bundle;
        own.stackCtrlr = info.stackCtrlr;
        own.undoStack = info.undoStack;
        own.host = info.moduleCtrlr;
        if (VXResult err = setup(own)) return err;
    }
    mForm->addButton->setFont(TessolFont::largeFont());
    mForm->filterButton->setFont(TessolFont::largeFont());
    // Replaces the "Filters" text that retranslateUi gave the button.
    mForm->filterButton->setText(headerText("Add Filter"));
    // Drops the handler of an earlier bind. Without this, binding twice in the single-filter mode
    // would run onAddSingleFilter twice for one click and add two filters. On the first call the
    // connection is empty and the disconnect does nothing.
    disconnect(mAddConnection);
    if (mUsesFilterPicker) {
        mAddConnection = connect(mForm->filterButton, &QAbstractButton::clicked, this,
                                 &VXCoreStackPaneOverallSettings::onFiltersButtonClicked);
        mForm->filterButton->setVisible(mShowsFiltersButton);
        mForm->addButton->setVisible(false);
    } else {
        mAddConnection = connect(mForm->addButton, &QAbstractButton::clicked, this,
                                 &VXCoreStackPaneOverallSettings::onAddSingleFilter);
        mForm->filterButton->setVisible(false);
        mForm->addButton->setVisible(true);
    }
    // A replacement takes the place of the whole header content, so every section is hidden first,
    // including the button row.
    if (info.replacement) {
        for (QWidget* w : {mForm->addWidget, mForm->boOpacityWidget, mForm->boWidget,
                           static_cast<QWidget*>(mForm->filtersTableView), mForm->moWidget})
            w->setVisible(false);
        // Adding the widget to the layout also makes it a child of the pane, which from then on
        // owns it.
        mForm->paneLayout->addWidget(info.replacement);
    }
    updateButtonsEnabled();
    return kVXNoErr;
}

// Points the existing header at other controllers and another bundle while the mode flags, the
// visible add button and its connection stay as bind left them. A null pane controller is accepted
// and leaves the stack buttons disabled.
VXResult VXCoreStackPaneOverallSettings::rebindHeader(const VXCoreStackPaneOverallSettingsBindInfo& info) {
    mPaneCtrlr = info.paneCtrlr;
    // A missing module controller keeps the current one, so the header's buttons go on working.
    mModuleCtrlr = info.moduleCtrlr ? info.moduleCtrlr : mModuleCtrlr;
    if (mPaneCtrlr) mForm->filtersTableView->loadFilters(mPaneCtrlr);
    // Follows the choice made in bind: a header that was bound without its own bundle does not
    // gain one here, even if the info carries a bundle.
    if (mBindsOwnBundle && info.bundle) {
        VXCoreStackPaneBindInfo own;
        own.bundle = info.bundle;
        own.stackCtrlr = info.stackCtrlr;
        own.undoStack = info.undoStack;
        own.host = info.moduleCtrlr;
        if (VXResult err = rebind(own)) return err;
    }
    updateButtonsEnabled();
    return kVXNoErr;
}

// The base class binds first, then the table connects the controls to the bundle, and last the
// controls take their values from it. Each step builds on the one before, so the first error ends
// the sequence.
VXResult VXCoreStackPaneOverallSettings::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err;
    // A cancelled bind is passed on without a log entry; other errors are logged on the way out.
    if (VXResult err = parseBindingJson(info.bundle, bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// The thumbnail has a fixed size from setupUi, so this answers 64 by 64 even before the pane is
// laid out.
QSize VXCoreStackPaneOverallSettings::optionsWidgetSize() const {
    return mForm->maskingOptionsThumbnail->size();
}

// The add and filter buttons are left out on purpose of the list: with 0 panes they are the way to
// get the first filter into the stack. Nothing here watches the pane count, so this has to be
// called again after panes come or go.
void VXCoreStackPaneOverallSettings::updateButtonsEnabled() {
    const bool enabled = mPaneCtrlr && mPaneCtrlr->paneCount() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{
             mForm->resetButton, mForm->savePresetButton, mForm->blendingOptionsButton,
             mForm->maskingOptionsButton, mForm->moWidget, mForm->boOpacityWidget, mForm->boWidget})
        w->setEnabled(enabled);
}

// Opens or closes a section by moving it in and out of the layout. The widget stays a child of the
// pane all the while, so closing it loses neither its state nor its ownership.
void VXCoreStackPaneOverallSettings::showSection(QWidget* section, bool visible) {
    if (visible) {
        // Taking the section out and adding it again puts it at the bottom, below the button row,
        // whatever order the sections were opened in. Removing a widget that is not in the layout
        // does nothing.
        mForm->paneLayout->removeWidget(section);
        mForm->paneLayout->addWidget(section);
        if (!section->isVisible()) section->show();
    } else {
        // Hiding matters as much as the removal: a widget that has left the layout but is still
        // visible would stay at its old place and cover its neighbours.
        section->hide();
        mForm->paneLayout->removeWidget(section);
    }
}

// Closing also unchecks the masking button, so the button and the section agree when other code
// closes it.
void VXCoreStackPaneOverallSettings::setMaskingOptionsVisible(bool visible) {
    showSection(mForm->moWidget, visible);
    if (!visible) {
        // Blocked so that listeners to the button's toggled signal do not take this for a user
        // action. The earlier blocking state is put back, not simply cleared.
        const bool blocked = mForm->maskingOptionsButton->blockSignals(true);
        mForm->maskingOptionsButton->setChecked(false);
        mForm->maskingOptionsButton->blockSignals(blocked);
    }
}

// Leaves the checked state of the blending button alone; the shared click handler takes care of
// it.
void VXCoreStackPaneOverallSettings::setBlendingOptionsVisible(bool visible) {
    showSection(mForm->boWidget, visible);
}

// Opening the table can change the stack: with the filters button in use and a pane controller
// present, every call with true adds a "PCBundleEmpty" bundle, also when the table is open
// already.
void VXCoreStackPaneOverallSettings::setAddFilterTableVisible(bool visible) {
    showSection(mForm->filtersTableView, visible);
    if (visible && mShowsFiltersButton && mPaneCtrlr)
        mPaneCtrlr->addBundle(QStringLiteral("PCBundleEmpty"), nullptr, nullptr);
}

// Has the table act out a press on its cell at row 0, column 0 instead of adding a bundle here, so
// which filter comes first is decided by the table's contents.
void VXCoreStackPaneOverallSettings::addFirstFilter() {
    mForm->filtersTableView->simulateItemPressed(0, 0);
}

// The prefix is translated together with its trailing space and the name is appended as given:
// "Crop" gives "Reset Crop" in the source language.
void VXCoreStackPaneOverallSettings::setResetToolTip(const QString& name) {
    mForm->resetButton->setToolTip(headerText("Reset ") + name);
}

void VXCoreStackPaneOverallSettings::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    // Show events come again whenever the pane is hidden and shown, so the flag keeps this block
    // from closing sections the user has opened since. It also means that flags passed to a later
    // bind no longer change these buttons.
    if (mFirstShowPending) {
        mFirstShowPending = false;
        setHeaderVisible(false);
        showSection(mForm->filtersTableView, false);
        showSection(mForm->boWidget, false);
        setMaskingOptionsVisible(false);
        // With its own bundle the opacity row stays in place; it is never moved to the bottom like
        // the other sections.
        if (!mBindsOwnBundle) showSection(mForm->boOpacityWidget, false);
        mForm->savePresetButton->setVisible(mShowsSavePreset);
        mForm->blendingOptionsButton->setVisible(mBindsOwnBundle);
        mForm->maskingOptionsButton->setVisible(mShowsMasking && mBindsOwnBundle);
    }
    // Done at every show, since the picture may have changed while the pane was hidden.
    if (bundle()) updateHeaderThumbnail();
}

// Makes the three checkable buttons exclusive while still letting a second click switch the active
// one off. Clicking masking while blending is open unchecks blending, targets the pane's own
// bundle, closes the blending section and opens the masking one. Called directly instead of by a
// signal, sender is null, so all three are unchecked and the sections close.
void VXCoreStackPaneOverallSettings::onAddOrMaskingOrBlendingButtonClicked() {
    QObject* from = sender();
    // The filter button only opens the picker: the target and the tool in
    // use stay until a filter is picked, which targets the new filter.
    if (from == mForm->filterButton) return;
    QAbstractButton* toggles[] = {mForm->addButton, mForm->maskingOptionsButton,
                                  mForm->blendingOptionsButton};
    for (QAbstractButton* b : toggles)
        if (b != from && from != mForm->filterButton) {
            // setChecked does not emit clicked, so this handler would not run again, but it does
            // emit toggled, which is held back here.
            const bool blocked = b->blockSignals(true);
            b->setChecked(false);
            b->blockSignals(blocked);
        }
    const bool masking = mForm->maskingOptionsButton->isChecked();
    const bool blending = mForm->blendingOptionsButton->isChecked();
    if (mModuleCtrlr) {
        VXCoreStackBundle* target = nullptr;
        // Masking and blending work on the header's own bundle if it has one. In the other cases,
        // such as after switching a tool off, the target goes back to the selected pane's bundle,
        // or to null when no pane is selected.
        if ((masking || blending) && bundle())
            target = bundle();
        else if (mPaneCtrlr && mPaneCtrlr->selectedPane())
            target = mPaneCtrlr->selectedPane()->bundle();
        mModuleCtrlr->setTargetBundle(target);
    }
    setAddFilterTableVisible(mUsesFilterPicker && mForm->addButton->isChecked());
    setBlendingOptionsVisible(blending);
    setMaskingOptionsVisible(masking);
    // Comes after the module has its new target and the section is open, and is skipped without an
    // own bundle, as there is nothing to put a mask on.
    if (masking && bundle()) ensureMaskAndSelectTool(bundle());
    updatePasteMaskEnabled();
}

// Adds the pick to the stack and closes the table. The closing steps also run when the id turns
// out empty, so a pick that adds nothing does not leave the table open.
void VXCoreStackPaneOverallSettings::onAddFilter(const QString& classID) {
    if (!mPaneCtrlr) return;
    // A provider set in bind overrules the class that was pressed, and an empty answer from it
    // cancels the insert.
    const QString id = mFilterIdProvider ? mFilterIdProvider() : classID;
    if (!id.isEmpty()) mPaneCtrlr->addBundle(id, nullptr, nullptr);
    // The add button is checkable, so a click leaves it down; this releases it once the filter is
    // added.
    mForm->addButton->setChecked(false);
    if (mForm->filtersTableView->isVisible()) showSection(mForm->filtersTableView, false);
}

void VXCoreStackPaneOverallSettings::onAddSingleFilter() {
    addFirstFilter();
}

// Runs the modal picker on the current pane controller. The flag turns away a click that arrives
// while run has not returned yet, so a second picker cannot open over the first.
void VXCoreStackPaneOverallSettings::onFiltersButtonClicked() {
    if (!mModuleCtrlr || mPickerOpen || !mPaneCtrlr) return;
    mPickerOpen = true;
    auto* picker = new PCModalFilters(mForm->filterButton);
    picker->run(mPaneCtrlr);
    mPickerOpen = false;
    // The picker is needed for one run only. Deleting it here keeps closed pickers from piling up
    // for as long as the header lives.
    delete picker;
}

void VXCoreStackPaneOverallSettings::onSavePresetButtonClicked() {
    if (mModuleCtrlr) mModuleCtrlr->savePreset();
}

void VXCoreStackPaneOverallSettings::onResetButtonClicked() {
    if (!mModuleCtrlr) return;
    if (mUsesFilterPicker)
        mModuleCtrlr->currentPersonaInfo();
    else
        mModuleCtrlr->resetCrop();
}

#include "moc_vxcorestackpaneoverallsettings.cpp"
