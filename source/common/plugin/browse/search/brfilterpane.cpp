/*
 * Builds the filter pane and turns its buttons, lists and criteria rows into a
 * VXExploreSearchNode, and a stored node back into widgets. A user action updates the stored
 * state, redraws the buttons with signals blocked and ends in notifyParamsChanged, which announces
 * the change; fillViewFilterNode or fillCatalogSearchNode, depending on the chosen scope, then
 * supplies the node. Button states are read from the widgets when a node is filled, while mRating,
 * mUserFlags and mLabels serve the next click. After construction, initialize has to run once to
 * add the first row and bind the search fields.
 */
#include "brfilterpane.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "brboundsearcheditwidgets.h"
#include "brdaterangedialog.h"
#include "brfiltersearchcriteriaeditor.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/VXTheme.h"

namespace {

constexpr const char* kLogStem = "brfilterpane.qt";

using ScopeEntry = BRSearchTypeItem;

// Packs a scope into the item data of the combo box. Separators carry no such data, so an invalid
// itemData marks a row that is not a scope.
QVariant scopeData(int32_t kind, const VXExploreKey& key = VXExploreKey(), const QString& text = QString()) {
    return QVariant::fromValue(BRSearchTypeItem{kind, text, key});
}

// Gives a default entry for missing data or data of another type. A default entry still has a
// kind, so code that searches by kind alone has to test isValid first.
ScopeEntry scopeOf(const QVariant& data) {
    return data.canConvert<BRSearchTypeItem>() ? data.value<BRSearchTypeItem>() : BRSearchTypeItem();
}

// Whether cloud sync is offered for this product (the suite's).
bool nimbrelOffered() {
    // Either pointer may be null; cloud sync then counts as not offered and rebuildScopeList
    // leaves its two scopes out.
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    VXNimbrelConfig* config = nimbrel ? nimbrel->config() : nullptr;
    return config && config->isEnabled();
}

// The catalog's object types a search of every kind of photo asks for.
const QList<int32_t>& photoTypes() {
    // The scopes that include cloud photos ask for these three together. addRowsFromParams knows
    // the same trio and makes no object-type row of it, so a change here has to be made there too.
    static const QList<int32_t> types = {kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo};
    return types;
}

// One label button of the quick filters. The name is the widget's object name; the label is the
// word stored in the search parameters, so unlike the tip it is data and not translated.
struct ColourButton {
    const char* name;
    const char* label;
    const char* tip;
    QColor normal, checked, disabled;
};

// The order is shared with Form::colours and with the colourSlots array in the constructor: index
// 2 is the green button, the label "Green" and colorGreenSlot. The slots spell these labels out
// again, so a changed label has to change there too. "None" is the pane's own word for photos
// without a label; quickFilterParams sends it as an empty string.
const ColourButton kColours[] = {
    {"colorRedButton",
     "Red",
     QT_TRANSLATE_NOOP("BRFilterPane", "Show red labeled photos"),
     {140, 80, 80},
     {255, 90, 90},
     {95, 50, 50}},
    {"colorYellowButton",
     "Yellow",
     QT_TRANSLATE_NOOP("BRFilterPane", "Show yellow labeled photos"),
     {140, 140, 70},
     {220, 220, 70},
     {95, 95, 45}},
    {"colorGreenButton",
     "Green",
     QT_TRANSLATE_NOOP("BRFilterPane", "Show green labeled photos"),
     {80, 125, 80},
     {90, 190, 95},
     {55, 90, 55}},
    {"colorBlueButton",
     "Blue",
     QT_TRANSLATE_NOOP("BRFilterPane", "Show blue labeled photos"),
     {80, 105, 140},
     {80, 140, 240},
     {50, 65, 95}},
    {"colorPurpleButton",
     "Purple",
     QT_TRANSLATE_NOOP("BRFilterPane", "Show purple labeled photos"),
     {99, 91, 126},
     {135, 100, 220},
     {65, 50, 95}},
    {"colorNoneButton",
     "None",
     QT_TRANSLATE_NOOP("BRFilterPane", "Show un-labeled photos"),
     {64, 64, 64},
     {166, 166, 166},
     {75, 75, 75}},
};

// The small checkable button shared by the flags, stars and labels. Its toggled signal drives a
// slot, so code that changes its checked state has to block signals first.
TessolToolButton* badgeButton(QWidget* parent, const QString& name, const QString& tip) {
    auto* b = new TessolToolButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFixedSize(15, 15);
    b->setIconSize(QSize(15, 15));
    b->setToolTip(tip);
    return b;
}

QFrame* verticalLine(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The comparison button's image of a comparison type (none for others).
QIcon compareIcon(int32_t type) {
    // These three values are the comparison types that the popup menu's slots hand to
    // setRatingCompareType. Another value gives an empty icon and so clears the button's picture.
    const char* image = type == 0   ? ":/VXWidgets/Browse/BrowseFilterEquals.png"
                        : type == 2 ? ":/VXWidgets/Browse/BrowseFilterLessThan.png"
                        : type == 4 ? ":/VXWidgets/Browse/BrowseFilterGreaterThan.png"
                                    : nullptr;
    if (!image) return QIcon();
    // One image serves for both the off and the on state, since this button is not checkable.
    return VXWidgetsLoadIcon(QLatin1String(image), QLatin1String(image));
}

// Index i is the tip of star i + 1. The strings are marked under the class's context so that
// tr(kStarTips[i]) in buildForm finds their translation.
const char* const kStarTips[] = {QT_TRANSLATE_NOOP("BRFilterPane", "Show one-star photos"),
                                 QT_TRANSLATE_NOOP("BRFilterPane", "Show two-star photos"),
                                 QT_TRANSLATE_NOOP("BRFilterPane", "Show three-star photos"),
                                 QT_TRANSLATE_NOOP("BRFilterPane", "Show four-star photos"),
                                 QT_TRANSLATE_NOOP("BRFilterPane", "Show five-star photos")};

} // namespace

// Pointers to the widgets the pane works with after buildForm. The widgets belong to their Qt
// parents, so deleting a Form frees only this struct. stars[i] stands for i + 1 stars, and
// colours[i] matches kColours[i].
struct BRFilterPane::Form {
    TessolToolButton* like = nullptr;
    TessolToolButton* notSet = nullptr;
    TessolToolButton* dislike = nullptr;
    TessolToolButton* ratingPopup = nullptr;
    TessolToolButton* stars[5] = {};
    TessolToolButton* colours[6] = {};
    QWidget* filterCategories = nullptr;
    TessolComboBox* dateRange = nullptr;
    TessolButton* calendar = nullptr;
    TessolSearchEdit* text = nullptr;
    TessolComboBox* scope = nullptr;
    TessolAdvancedWidget* advanced = nullptr;
    QWidget* advanceWidget = nullptr;
    TessolComboBox* operation = nullptr;
    QFrame* criteriaFrame = nullptr;
    TessolButton* add = nullptr;
};

// Creates the widgets and their layout but connects nothing, so filling a list here runs no slot.
// It has to run before the rest of the constructor touches mForm. Some object names are relied on
// elsewhere: the More button is looked up by its name, and the style sheet of the quick filters
// selects filterCategories by name.
void BRFilterPane::buildForm() {
    Form& f = *mForm;
    setObjectName(QStringLiteral("BRFilterPane"));
    setWindowTitle(tr("Advanced Search"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(0);
    form->setVerticalSpacing(5);
    form->setContentsMargins(6, 0, 6, 0);

    // Row 0 holds the saved filter styles; row 2 the quick filters.
    auto* styleGroup = new TessolToolButtonGroup(this);
    styleGroup->setObjectName(QStringLiteral("styleGroupWidget"));
    styleGroup->setMinimumSize(100, 50);
    auto* styleRow = new QHBoxLayout(styleGroup);
    styleRow->setSpacing(0);
    styleRow->setContentsMargins(0, 0, 0, 0);
    struct StyleButton {
        const char* name;
        const char* text;
        const char* icon;
        bool checkable;
    };
    static const StyleButton kStyleButtons[] = {
        {"style1", QT_TR_NOOP("Liked"), ":/Stratix/Liked.png", true},
        {"style2", QT_TR_NOOP("Five Stars"), ":/Stratix/5-Star.png", true},
        {"style3", QT_TR_NOOP("Recent"), ":/Stratix/Recent.png", false},
        {"style4", QT_TR_NOOP("Cataloged"), ":/Stratix/Cataloged.png", false},
        {"moreButton_2", QT_TR_NOOP("More"), ":/VXWidgets/PresetButtons/More.png", true},
    };
    // tr() is applied here and not in the static table, because the table is initialised only once
    // and holds just the marked source texts.
    for (const StyleButton& b : kStyleButtons) {
        auto* item = new TessolToolButtonItem(styleGroup);
        item->setObjectName(QLatin1String(b.name));
        item->setText(tr(b.text));
        // The images, else the widget library's glyphs for them.
        item->setIcon(VXWidgetsLoadIcon(QLatin1String(b.icon), QLatin1String(b.icon)));
        item->setMinimumSize(47, 40);
        item->setIconSize(QSize(20, 20));
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        item->setCheckable(b.checkable);
        item->setMouseTracking(b.checkable);
        styleRow->addWidget(item);
    }
    if (auto* more = styleGroup->findChild<TessolToolButtonItem*>(QStringLiteral("moreButton_2"))) {
        more->setPopupMode(QToolButton::InstantPopup);
        more->setToolTip(tr("More Styles..."));
    }
    form->setWidget(0, QFormLayout::SpanningRole, styleGroup);
    f.filterCategories = new QWidget(this);
    f.filterCategories->setObjectName(QStringLiteral("filterCategories"));
    auto* categories = new QVBoxLayout(f.filterCategories);
    categories->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QWidget(f.filterCategories);
    buttons->setObjectName(QStringLiteral("filterButtonsWidget"));
    buttons->setFixedHeight(30);
    auto* row = new QHBoxLayout(buttons);
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 0, 0);
    categories->addWidget(buttons);

    f.like = badgeButton(buttons, QStringLiteral("likeButton"), tr("Show liked photos"));
    f.notSet = badgeButton(buttons, QStringLiteral("notSetButton"), tr("Show photos that haven't been set"));
    f.dislike = badgeButton(buttons, QStringLiteral("dislikeButton"), tr("Show disliked photos"));
    for (TessolToolButton* b : {f.like, f.notSet, f.dislike}) {
        b->setButtonStyle(1);
        row->addWidget(b);
    }
    row->addWidget(verticalLine(buttons, "line_3"));
    f.ratingPopup = new TessolToolButton(buttons);
    f.ratingPopup->setObjectName(QStringLiteral("ratingFilterPopup"));
    f.ratingPopup->setFixedSize(15, 15);
    f.ratingPopup->setIconSize(QSize(15, 15));
    f.ratingPopup->setCheckable(false);
    f.ratingPopup->setPopupMode(QToolButton::InstantPopup);
    f.ratingPopup->setButtonStyle(3);
    row->addWidget(f.ratingPopup);
    for (int i = 0; i < 5; ++i) {
        f.stars[i] = badgeButton(buttons, QStringLiteral("star%1Button").arg(i + 1), tr(kStarTips[i]));
        f.stars[i]->setButtonStyle(TessolToolButton::kStyleBadge);
        row->addWidget(f.stars[i]);
    }
    row->addWidget(verticalLine(buttons, "line_4"));
    for (int i = 0; i < 6; ++i) {
        const ColourButton& c = kColours[i];
        f.colours[i] = badgeButton(buttons, QLatin1String(c.name), tr(c.tip));
        f.colours[i]->setSwatchColors(c.normal, c.checked, c.disabled);
        row->addWidget(f.colours[i]);
    }
    row->addStretch(1);
    form->setWidget(2, QFormLayout::SpanningRole, f.filterCategories);

    // Row 3: date range, text, scope.
    auto* lines = new QWidget(this);
    lines->setObjectName(QStringLiteral("widget_7"));
    auto* linesLayout = new QFormLayout(lines);
    linesLayout->setObjectName(QStringLiteral("formLayout_4"));
    linesLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    linesLayout->setHorizontalSpacing(2);
    linesLayout->setVerticalSpacing(4);
    linesLayout->setContentsMargins(0, 2, 0, 2);
    f.dateRange = new TessolComboBox(lines);
    f.dateRange->setObjectName(QStringLiteral("dateRangeComboBox"));
    f.dateRange->setMinimumHeight(22);
    f.dateRange->setToolTip(tr("Filter date by range"));
    f.dateRange->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    f.calendar = new TessolButton(QStringLiteral("C"), lines);
    f.calendar->setObjectName(QStringLiteral("calendarButton"));
    f.calendar->setMinimumSize(21, 21);
    f.calendar->setCheckable(false);
    linesLayout->addRow(f.dateRange, f.calendar);
    f.text = new TessolSearchEdit(lines);
    f.text->setObjectName(QStringLiteral("textFilterLineEdit"));
    linesLayout->addRow(f.text);
    f.scope = new TessolComboBox(lines);
    f.scope->setObjectName(QStringLiteral("mSearchTypeComboBox"));
    f.scope->setMinimumHeight(22);
    linesLayout->addRow(f.scope);
    form->setWidget(3, QFormLayout::SpanningRole, lines);

    // Rows 4 and 5: the advanced section.
    f.advanced = new TessolAdvancedWidget(this);
    f.advanced->setObjectName(QStringLiteral("filterAdv"));
    form->setWidget(4, QFormLayout::SpanningRole, f.advanced);
    f.advanceWidget = new QWidget(this);
    f.advanceWidget->setObjectName(QStringLiteral("advanceWidget"));
    auto* adv = new QFormLayout(f.advanceWidget);
    adv->setObjectName(QStringLiteral("formLayout_3"));
    adv->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    adv->setSpacing(2);
    adv->setContentsMargins(0, 0, 0, 0);
    f.operation = new TessolComboBox(f.advanceWidget);
    f.operation->setObjectName(QStringLiteral("searchOperationCombo"));
    f.operation->setMinimumHeight(22);
    f.operation->addItem(tr("Match All Criteria"));
    f.operation->addItem(tr("Match Any Criteria"));
    // The dynamic properties map a list index to a match operation: index 0 gives 1 (all) and
    // index 1 gives 2 (any). onSearchOperationCurrentIndexChanged reads them back by the name
    // MenuEntry plus the index, so a new item needs a property of its own.
    f.operation->setProperty("MenuEntry0", QStringLiteral("1"));
    f.operation->setProperty("MenuEntry1", QStringLiteral("2"));
    adv->addRow(f.operation);
    f.criteriaFrame = new QFrame(f.advanceWidget);
    f.criteriaFrame->setObjectName(QStringLiteral("criteriaEditorFrame"));
    f.criteriaFrame->setFrameShape(QFrame::NoFrame);
    f.criteriaFrame->setMinimumSize(20, 20);
    adv->addRow(f.criteriaFrame);
    f.add = new TessolButton(tr("Add"), f.advanceWidget);
    f.add->setObjectName(QStringLiteral("addButton"));
    f.add->setMinimumHeight(20);
    adv->addRow(f.add);
    form->setWidget(5, QFormLayout::SpanningRole, f.advanceWidget);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("widget_3"));
    form->setWidget(6, QFormLayout::SpanningRole, strip);
}

// The order matters. The form comes first, then the date list is filled and its default chosen
// before the connections are made, so none of this counts as a user's change. The pane starts
// switched off and disabled, and it has no criteria row until initialize runs.
BRFilterPane::BRFilterPane() : TessolPaneControlsWidget(nullptr), mForm(new Form) {
    // 1-2. The form; "Advanced" closed.
    buildForm();
    setHeaderName(tr("Filter"));
    mForm->advanced->setText(tr("Advanced"));
    mForm->advanced->setExpanded(false);
    // expandedChanged is not connected yet, so the section's body has to be hidden by hand to
    // match its closed header.
    mForm->advanceWidget->setVisible(false);

    // 3. The comparison menu and the date list.
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), mForm->ratingPopup);
    connect(menu->addAction(tr("Equal")), &QAction::triggered, this, &BRFilterPane::ratingFilterEqualSlot);
    connect(menu->addAction(tr("Less Than or Equal")), &QAction::triggered, this,
            &BRFilterPane::ratingFilterLessThanEqualSlot);
    connect(menu->addAction(tr("Greater Than or Equal")), &QAction::triggered, this,
            &BRFilterPane::ratingFilterGreaterThanEqualSlot);
    mForm->ratingPopup->setMenu(menu);
    const QPair<int32_t, QString> dates[] = {{kDateAllTime, tr("All Time")},
                                             {kDateToday, tr("Created Today")},
                                             {kDateLast7Days, tr("Created Last 7 Days")},
                                             {kDateLast30Days, tr("Created Last 30 Days")},
                                             {kDateThisYear, tr("Created This Year")}};
    for (const auto& d : dates) {
        // count() is read before addItem, so it is the index the new item will get: all time is 0
        // and this year is 4. The separator then takes 5 and Custom 6, and kCustomDateIndex has to
        // name that row.
        mDateTypeIndex.insert(d.first, mForm->dateRange->count());
        mForm->dateRange->addItem(d.second, d.first);
    }
    mForm->dateRange->insertSeparator(mForm->dateRange->count());
    mDateTypeIndex.insert(kDateCustom, mForm->dateRange->count());
    mForm->dateRange->addItem(tr("Custom"), kDateCustom);
    mForm->dateRange->setCurrentIndex(0);

    // 4. Focus and font.
    setTabFocusChildrenOnly(true);
    setFont(TessolFont::mainFont());

    // 5. Icons.
    const QString badges = QStringLiteral(":/VXWidgets/Browse/Badges/");
    auto badge = [&](const char* off, const char* on) {
        return VXWidgetsLoadIcon(badges + QLatin1String(off), badges + QLatin1String(on));
    };
    mForm->like->setIcon(badge("BrowseThumbLikeOffLight.png", "BrowseThumbLikeOnLight.png"));
    mForm->notSet->setIcon(badge("BrowseThumbUnlikeOffLight.png", "BrowseThumbUnlikeOnLight.png"));
    mForm->dislike->setIcon(badge("BrowseThumbDislikeOffLight.png", "BrowseThumbDislikeOnLight.png"));
    const QIcon star = badge("BrowseThumbStarOffLight.png", "BrowseThumbStarOnLight.png");
    for (TessolToolButton* b : mForm->stars)
        b->setIcon(star);
    const QString calendar = QStringLiteral(":/VXWidgets/Browse/BrowseCalendar.png");
    mForm->calendar->setIcon(VXWidgetsLoadIcon(calendar, calendar));
    // buildForm gave the button the text "C"; it goes now that the icon takes its place.
    mForm->calendar->setText(QString());

    // 6. The quick filters' frame lines.
    mForm->filterCategories->setStyleSheet(VXWidgetsReplaceThemedProperties(
        QStringLiteral("QWidget#filterCategories { border-top: 1px solid THEME_LINE_SEPARATOR_COLOR; "
                       "border-bottom: 1px solid THEME_LINE_SEPARATOR_COLOR; }")));

    // 7. Wiring (direct).
    connect(mForm->like, &QToolButton::toggled, this, &BRFilterPane::likeSlot);
    connect(mForm->notSet, &QToolButton::toggled, this, &BRFilterPane::notSetSlot);
    connect(mForm->dislike, &QToolButton::toggled, this, &BRFilterPane::dislikeSlot);
    // Index i handles star i + 1, in step with Form::stars. toggled passes the new checked state,
    // which setRatingFilter needs to tell a second click on the current star from a first one.
    void (BRFilterPane::*const starSlots[5])(bool) = {&BRFilterPane::star1Slot, &BRFilterPane::star2Slot,
                                                      &BRFilterPane::star3Slot, &BRFilterPane::star4Slot,
                                                      &BRFilterPane::star5Slot};
    for (int i = 0; i < 5; ++i)
        connect(mForm->stars[i], &QToolButton::toggled, this, starSlots[i]);
    void (BRFilterPane::*const colourSlots[6])(bool) = {
        &BRFilterPane::colorRedSlot,  &BRFilterPane::colorYellowSlot, &BRFilterPane::colorGreenSlot,
        &BRFilterPane::colorBlueSlot, &BRFilterPane::colorPurpleSlot, &BRFilterPane::colorNoneSlot};
    for (int i = 0; i < 6; ++i)
        connect(mForm->colours[i], &QToolButton::toggled, this, colourSlots[i]);
    connect(mForm->calendar, &QPushButton::clicked, this, &BRFilterPane::onCalendarButtonClicked);
    // activated comes only from the user's own choice, and also when the same entry is picked
    // again. So code can move the list without opening the date dialog, and picking Custom a
    // second time lets the user change the range.
    connect(mForm->dateRange, QOverload<int>::of(&QComboBox::activated), this,
            &BRFilterPane::dateRangeChangedSlot);
    connect(mForm->scope, QOverload<int>::of(&QComboBox::activated), this,
            &BRFilterPane::searchTypeChangedSlot);
    connect(mForm->add, &QPushButton::clicked, this, &BRFilterPane::onAddCriteriaButtonclicked);
    connect(mForm->advanced, &TessolAdvancedWidget::expandedChanged, this,
            &BRFilterPane::onAdvancedWidgetExpanded);
    // Unlike the two lists above, this one also reports index changes made by code, so
    // loadSearchNode and resetFilters block its signals.
    connect(mForm->operation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRFilterPane::onSearchOperationCurrentIndexChanged);
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &BRFilterPane::onOffChangedSlot);

    // The header's reset button.
    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("filterResetButton"));
    connect(reset, &QToolButton::clicked, this, &BRFilterPane::resetSlot);
    setRightHeaderWidget(reset);

    // The comparison button shows "greater than or equal".
    mForm->ratingPopup->setIcon(compareIcon(4));
    mForm->ratingPopup->setToolTip(tr("Greater Than or Equal To"));

    // 8-9. Off and disabled; the switch's tip names the shortcut.
    setOnOffVisible(true);
    // Signals are blocked because onOffChangedSlot is connected by now and would announce a change
    // while the pane is still being set up.
    setOnOffCheckedAndBlockSignals(false);
    setEnabled(false);
    setOnOffToolTip(tr("Turn all filters on or off (%1)")
                        .arg(VXKeySequence::kSearchAdvancedEnable.toString(QKeySequence::NativeText)));

    // 10. The text search timer.
    mTextSearchTimer = new QTimer(this);
    mTextSearchTimer->setObjectName(QStringLiteral("mTextSearchTimer"));
    connect(mTextSearchTimer, &QTimer::timeout, this, &BRFilterPane::onTextSearchTimer);
    // openForTextSearch restarts this single-shot timer at each edit, so the search runs once,
    // after typing has paused for kTextSearchMs.
    mTextSearchTimer->setInterval(kTextSearchMs);
    mTextSearchTimer->setSingleShot(true);

    // This first build finds no earlier selection, so the list starts on "Filter Current Photos".
    rebuildScopeList();
    applyAddButtonRule();
}

// The switch is disconnected and mBound deleted before mForm goes, because both lead back into
// methods that use mForm. The options bar's search field is not created by the pane, so it could
// still send textChanged during destruction; with mBound gone nothing passes that on to the pane.
BRFilterPane::~BRFilterPane() {
    disconnect(this, &TessolPaneControlsWidget::onOffChanged, this, &BRFilterPane::onOffChangedSlot);
    delete mBound;
    mBound = nullptr;
    mTextSearchTimer->stop();
    delete mForm;
}

// Called once after construction; a further call returns at once, since a set mBound marks the
// work as done. The pane's own field is bound before the options bar's, so searchText() reads the
// pane's field as long as that exists. A null edit is simply not bound.
void BRFilterPane::initialize(QLineEdit* optionsBarSearchEdit) {
    if (mBound) return;
    // The saved filter styles are bound by BRFilterPaneStyles (row 0's
    // group), which the browse module attaches after this.
    BRFilterSearchCriteriaEditor* first = addCriteriaRow();
    first->setCriteria(BRSearchCriteriaData::kEverything, QString());
    applyAddButtonRule();
    mBound = new BRBoundSearchEditWidgets(this);
    mBound->addEdit(mForm->text);
    mBound->addEdit(optionsBarSearchEdit);
}

void BRFilterPane::showEvent(QShowEvent* event) {
    TessolPaneControlsWidget::showEvent(event);
    // The body's visibility is taken from the header's state again at each show, so a closed
    // section does not appear open.
    mForm->advanceWidget->setVisible(mForm->advanced->isExpanded());
}

// ---------------------------------------------------------------- state into nodes

QPair<QDateTime, QDateTime> BRFilterPane::dateRangeFor(int32_t type, const QDateTime& now) {
    // The ranges are whole calendar days in the time spec of now, and they include today. With now
    // on 30 June, "today" starts on 30 June at 00:00, the last 7 days on 24 June (6 days back),
    // the last 30 days on 1 June (29 days back) and this year on 1 January. All of them end on 30
    // June at 23:59:59.999.
    const QDate today = now.date();
    const QDateTime endOfToday(today, QTime(23, 59, 59, 999), now.timeSpec());
    switch (type) {
    case kDateToday:
        return {QDateTime(today, QTime(0, 0), now.timeSpec()), endOfToday};
    case kDateLast7Days:
        return {QDateTime(today.addDays(-6), QTime(0, 0), now.timeSpec()), endOfToday};
    case kDateLast30Days:
        return {QDateTime(today.addDays(-29), QTime(0, 0), now.timeSpec()), endOfToday};
    case kDateThisYear:
        return {QDateTime(QDate(today.year(), 1, 1), QTime(0, 0), now.timeSpec()), endOfToday};
    default:
        // All time, Custom and unknown types give two invalid dates. For Custom, quickFilterParams
        // uses mCustomStart and mCustomEnd instead of calling this.
        return {};
    }
}

// Searches mDateTypeIndex backwards, from position to type. A position without an entry, such as
// the separator or -1, counts as Custom.
int BRFilterPane::dateTypeAt(int index) const {
    for (auto it = mDateTypeIndex.begin(); it != mDateTypeIndex.end(); ++it)
        if (it.value() == index) return it.key();
    return kDateCustom;
}

// Until initialize has run there is no bound set, and the pane's own field answers alone.
QString BRFilterPane::searchText() const {
    return mBound ? mBound->text() : mForm->text->text();
}

// Reads the widgets as they stand; only the comparison type and the custom dates come from
// members. Relative dates are worked out against the present time at each call, so "Created Today"
// asked for after midnight means the new day.
VXExploreSearchParams BRFilterPane::quickFilterParams() const {
    VXExploreSearchParams p;
    // 1. Flags, from the buttons.
    QList<int32_t> flags;
    if (mForm->like->isChecked()) flags << kFlagLiked;
    if (mForm->dislike->isChecked()) flags << kFlagDisliked;
    if (mForm->notSet->isChecked()) flags << kFlagNotSet;
    p.setUserFlags(flags);
    // 2. Rating: the highest lit star.
    int32_t stars = 0;
    // Counts down from the fifth star and stops at the first lit one: with stars 1 to 3 lit, i
    // gets to 2 and the rating is 3.
    for (int i = 4; i >= 0 && stars == 0; --i)
        if (mForm->stars[i]->isChecked()) stars = i + 1;
    if (stars > 0)
        p.setRating(stars, mRatingCompare);
    else
        p.clearRating();
    // Set even with no star lit, since loadSearchNode takes the comparison back whether or not
    // there is a rating.
    p.ratingCompare = mRatingCompare;
    // 3. Labels; "None" asks for photos without a label.
    QStringList labels;
    for (int i = 0; i < 6; ++i)
        if (mForm->colours[i]->isChecked())
            labels << (QLatin1String(kColours[i].label) == QLatin1String("None")
                           ? QStringLiteral("")
                           : QString::fromLatin1(kColours[i].label));
    p.setLabels(labels);
    // 4. Text: one character never searches.
    const QString text = searchText();
    // The length is tested without outer spaces, but the text is passed on as typed: " a " leaves
    // one character and is dropped, while " ab" is sent with its space.
    if (text.trimmed().size() >= 2) p.everything = text;
    // 5. Dates.
    const int32_t type = dateTypeAt(mForm->dateRange->currentIndex());
    if (type == kDateCustom) {
        p.setCaptureDateRange(mCustomStart, mCustomEnd);
    } else {
        const auto range = dateRangeFor(type, QDateTime::currentDateTime());
        p.setCaptureDateRange(range.first, range.second);
    }
    return p;
}

namespace {

// Object types are tested on their own, so a row that asks for nothing but an object type is kept
// as well.
bool holdsCriterion(const VXExploreSearchParams& p) {
    return !p.isUserCriteriaEmpty() || !p.itemTypes.isEmpty();
}

} // namespace

// Chains the usable rows to the right. Rows A, B and C give a first node with A and the match
// operation; its right node holds B and the operation, and that one's right node holds C and no
// operation. Rows without a criterion are dropped beforehand, so the chain has no empty links. The
// caller owns the returned node. With no usable row the result is null.
VXExploreSearchNode* BRFilterPane::criteriaNode() const {
    QList<VXExploreSearchParams> rows;
    for (BRFilterSearchCriteriaEditor* row : mRows) {
        VXExploreSearchParams p;
        if (row->criterionForSearch(p) && holdsCriterion(p)) rows.append(p);
    }
    if (rows.isEmpty()) return nullptr;
    // mMatchOperation is 1 for all and 2 for any and is cast directly to the node's enum, so the
    // two numberings have to agree.
    const auto op = static_cast<VXExploreSearchNode::SearchOperation>(mMatchOperation);
    VXExploreSearchNode* first = new VXExploreSearchNode();
    VXExploreSearchNode* cursor = first;
    for (int i = 0; i < rows.size(); ++i) {
        cursor->setLeftParams(rows.at(i));
        if (i + 1 == rows.size()) {
            cursor->setOperation(VXExploreSearchNode::kOperationNone);
            break;
        }
        cursor->setOperation(op);
        // The local owner goes out of scope at the end of each pass while cursor goes on using the
        // node, so the loop relies on setRightNode keeping it alive.
        VXExploreSearchNodeOwner next(new VXExploreSearchNode());
        cursor->setRightNode(next.get());
        cursor = next.get();
    }
    return first;
}

// Merges the pane into a node that the caller may already have filled. The quick filters go into
// the node's own left parameters, everything else hangs below its left node, and the scope is
// written last. With earlier criteria H and criteria rows R, the left node joins H and R with
// kOperationAll: both have to match, even if the user chose "Match Any Criteria" for the rows
// among themselves.
VXResult BRFilterPane::fillSearchNode(VXExploreSearchNode* node) const {
    if (!node) return VXLogEvent(kVXErrNullObject, kLogStem, __LINE__);
    // 1. The quick filters become the left parameters; the node's own scope
    // switches stay, and criteria it held already move into a nested
    // search, so they still hold.
    const VXExploreSearchParams own = node->getLeftParams();
    VXExploreSearchParams q = quickFilterParams();
    q.itemTypes = own.itemTypes;
    q.catalog = own.catalog;
    q.persistSearch = own.persistSearch;
    q.groupRawPlusJpg = own.groupRawPlusJpg;
    VXExploreSearchNodeOwner nested;
    if (!own.isUserCriteriaEmpty() || node->leftNode()) {
        nested.reset(new VXExploreSearchNode());
        VXExploreSearchParams kept = own;
        // The object types stay on the outer node, where q has just received them, so the nested
        // one does not repeat them.
        kept.itemTypes.clear();
        nested.get()->setLeftParams(kept);
        // The old left node has to be handed over here, before setLeftNode further down replaces
        // it on the outer node.
        nested.get()->setLeftNode(node->leftNode());
    }
    node->setLeftParams(q);
    // 2. The criteria rows, as a nested search beside what the node held.
    VXExploreSearchNodeOwner criteria(criteriaNode());
    if (criteria && nested) {
        VXExploreSearchNodeOwner both(new VXExploreSearchNode());
        both.get()->setLeftNode(nested.get());
        both.get()->setOperation(VXExploreSearchNode::kOperationAll);
        both.get()->setRightNode(criteria.get());
        node->setLeftNode(both.get());
    } else if (criteria) {
        node->setLeftNode(criteria.get());
    } else {
        node->setLeftNode(nested.get());
    }
    // 3. The scope.
    const ScopeEntry scope = scopeOf(mForm->scope->currentData());
    // Without a selection the node keeps the scope its caller gave it. The current view does the
    // same by way of the default branch.
    if (mForm->scope->currentIndex() >= 0) {
        switch (scope.kind) {
        case kScopeCatalogedFolders:
            node->setCatalog(true);
            break;
        case kScopeAllPhotos:
            // The cataloged folders or the cloud-sync photos.
            node->setCatalog(true);
            // Written straight into the left parameters, so this has to come after
            // setLeftParams(q), which replaces them as a whole.
            node->leftParams().setNimbrelState(kVXExploreNimbrelStateSynced);
            // loadSearchNode reads search type 1 on the root as a sign that the object types came
            // from the scope, and makes no criteria row for them.
            node->leftParams().setSearchType(1);
            // Object types the caller already asked for are respected; the trio is filled in only
            // when there are none.
            if (node->leftParams().itemTypes.isEmpty()) node->leftParams().setTypes(photoTypes());
            break;
        case kScopeNimbrel:
            node->leftParams().setNimbrelState(kVXExploreNimbrelStateSynced);
            node->leftParams().setSearchType(1);
            if (node->leftParams().itemTypes.isEmpty()) node->leftParams().setTypes(photoTypes());
            break;
        case kScopeFolder:
            if (scope.key.isValid()) {
                // These three calls belong together: loadSearchNode takes the first parent for the
                // chosen folder only if the catalog and subfolder switches are both set. An
                // invalid key leaves the node's scope as it was.
                node->setCatalog(true);
                node->setParent(scope.key);
                node->setIncludeSubfolders(true);
            }
            break;
        default:
            break;
        }
    }
    return kVXNoErr;
}

// With nothing selected the pane acts as a filter on the current view.
int32_t BRFilterPane::currentSearchType() const {
    if (mForm->scope->currentIndex() < 0) return kScopeCurrentView;
    return scopeOf(mForm->scope->currentData()).kind;
}

// This and fillCatalogSearchNode divide the work by scope, so for a given state at most one of
// them fills a node. Both return false and leave the node alone while the pane is switched off. A
// null node gives false too, through the error from fillSearchNode.
bool BRFilterPane::fillViewFilterNode(VXExploreSearchNode* node) const {
    if (!isOnOffChecked() || currentSearchType() != kScopeCurrentView) return false;
    return fillSearchNode(node) == kVXNoErr;
}

// The counterpart for the scopes that reach beyond the current view: the cataloged folders, the
// cloud photos or a single folder.
bool BRFilterPane::fillCatalogSearchNode(VXExploreSearchNode* node) const {
    if (!isOnOffChecked() || currentSearchType() == kScopeCurrentView) return false;
    return fillSearchNode(node) == kVXNoErr;
}

// Relies on rebuildScopeList putting "Filter Current Photos" at index 0: a higher index is a
// search, while 0 or no selection is a filter.
BRFilterUserPerspective BRFilterPane::filterPerspective() const {
    if (!isOnOffChecked()) return kBRFilterPerspectiveOff;
    return mForm->scope->currentIndex() > 0 ? kBRFilterPerspectiveSearch : kBRFilterPerspectiveFilter;
}

// ---------------------------------------------------------------- scope list

bool BRFilterPane::rebuildScopeList() {
    // The selection is kept by its text, since positions shift when folders come or go. The result
    // is true only if the earlier text is still listed; otherwise index 0 is selected. An empty
    // earlier text, as on the first build, counts as not found.
    QList<QPair<QString, VXExploreKey>> folders;
    if (VXExploreService* service = VXExploreService::sharedInstance()) {
        QList<VXExploreFolder*> roots;
        if (VXResult err = service->getRootCatalogedFolders(&roots)) {
            // A cancelled listing is not logged as an error. Either way the list is built with
            // whatever folders came back, perhaps none.
            if (err != kVXErrCancelled) VXLogEvent(err, kLogStem, __LINE__);
        }
        for (VXExploreFolder* folder : roots) {
            // The name and the key are taken before Release gives up this method's reference to
            // the folder.
            folders.append({folder->name(), folder->key()});
            folder->Release();
        }
        // Upper and lower case count as equal, so "alps" comes before "Beach".
        std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
    }
    TessolComboBox* box = mForm->scope;
    // Clearing and refilling moves the current index several times; the blocker keeps that from
    // being reported.
    const QSignalBlocker block(box);
    const QString current = box->currentText();
    box->clear();
    box->addItem(tr("Filter Current Photos"), scopeData(kScopeCurrentView));
    box->addItem(tr("Search Cataloged Folders"), scopeData(kScopeCatalogedFolders));
    // The cloud-sync scopes while cloud sync is offered (the suite).
    if (nimbrelOffered()) {
        box->addItem(tr("Search All Photos"), scopeData(kScopeAllPhotos));
        box->addItem(tr("Search %1").arg(VXNimbrel::displayName()), scopeData(kScopeNimbrel));
    }
    if (!folders.isEmpty()) box->insertSeparator(box->count());
    for (const auto& folder : folders) {
        const QString text = tr("Search %1").arg(folder.first);
        box->addItem(text, scopeData(kScopeFolder, folder.second, text));
    }
    const int found = current.isEmpty() ? -1 : box->findText(current);
    box->setCurrentIndex(found >= 0 ? found : 0);
    updateScopeToolTip();
    return found >= 0;
}

// Code moves the scope with signals blocked, so it has to call this afterwards to keep the tip in
// step. A folder scope keeps the general tip, as does a list without a selection.
void BRFilterPane::updateScopeToolTip() {
    QString tip = tr("Search photos in this catalog");
    if (mForm->scope->currentIndex() >= 0) {
        switch (scopeOf(mForm->scope->currentData()).kind) {
        case kScopeCurrentView:
            tip = tr("Filter photos in the current view");
            break;
        case kScopeCatalogedFolders:
            tip = tr("Search photos across all catalogs");
            break;
        case kScopeAllPhotos:
            tip = tr("Search photos in all catalogs and %1").arg(VXNimbrel::displayName());
            break;
        case kScopeNimbrel:
            tip = tr("Search photos in %1").arg(VXNimbrel::displayName());
            break;
        default:
            break;
        }
    }
    mForm->scope->setToolTip(tip);
}

// The list is rebuilt first, because a remembered folder can only be selected once it is listed.
// Listeners are told only if the earlier scope survived the rebuild and no restore took place.
void BRFilterPane::onUpdateFilterSearchTypeSlot() {
    const bool kept = rebuildScopeList();
    // A restore notifies nobody.
    if (restorePendingFolderScope()) return;
    if (kept) notifyParamsChanged(true);
}

// Finishes what restoreSavedScope could not do while the remembered folder was not listed yet. If
// the folder is still absent, the flag stays set, and the next folder update or reset tries again.
// The wait ends when the folder appears, or when the user or a loaded search settles the scope.
// Returns true only if this call selected the folder.
bool BRFilterPane::restorePendingFolderScope() {
    if (!mScopeRestorePending) return false;
    SXSettings* settings = SXSettings::sharedInstance();
    const int index = settings ? comboIndexForCatalogedFolderKey(settings->filterPaneCatalogFolderKey()) : -1;
    if (index < 0) return false;
    mScopeRestorePending = false;
    mForm->scope->setCurrentIndexAndBlockSignals(index);
    updateScopeToolTip();
    return true;
}

// Compares keys and not labels, since a label is made of a translated text and the folder's name.
// Returns -1 if the folder is not listed.
int BRFilterPane::comboIndexForCatalogedFolderKey(const VXExploreKey& key) const {
    for (int i = 0; i < mForm->scope->count(); ++i) {
        const ScopeEntry e = scopeOf(mForm->scope->itemData(i));
        if (e.kind == kScopeFolder && e.key == key) return i;
    }
    return -1;
}

// A separator or a missing selection saves nothing. The folder key is written only for a folder
// scope, so choosing another scope leaves the last key in the settings; the saved kind decides
// whether it is used.
void BRFilterPane::saveScope() {
    if (mForm->scope->currentIndex() < 0 || !mForm->scope->currentData().isValid()) return;
    const ScopeEntry e = scopeOf(mForm->scope->currentData());
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setFilterPaneSearchType(e.kind);
    if (e.kind == kScopeFolder) settings->setFilterPaneCatalogFolderKey(e.key);
}

// Selects the scope named in the settings without telling listeners. A folder is looked up by its
// key, the other scopes by their kind. A kind that is not offered at present is not looked up or
// not found.
void BRFilterPane::restoreSavedScope() {
    SXSettings* settings = SXSettings::sharedInstance();
    const int32_t kind = settings->filterPaneSearchType();
    int index = -1;
    // The cloud-sync photos alone only while the service is there.
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    const bool nimbrelActive = nimbrel && nimbrel->isServiceAvailable();
    if (kind == kScopeCurrentView || kind == kScopeCatalogedFolders || kind == kScopeAllPhotos ||
        (kind == kScopeNimbrel && nimbrelActive)) {
        // isValid keeps the separator out, whose missing data scopeOf would turn into a default
        // entry.
        for (int i = 0; i < mForm->scope->count() && index < 0; ++i)
            if (mForm->scope->itemData(i).isValid() && scopeOf(mForm->scope->itemData(i)).kind == kind)
                index = i;
    } else if (kind == kScopeFolder) {
        index = comboIndexForCatalogedFolderKey(settings->filterPaneCatalogFolderKey());
        // Not listed yet: the catalog may not have listed its folders.
        mScopeRestorePending = index < 0 && settings->filterPaneCatalogFolderKey().isValid();
    }
    // Never saved, a folder no longer cataloged or a scope this platform
    // does not offer (cloud sync): the scope stays.
    if (index < 0) return;
    mForm->scope->setCurrentIndexAndBlockSignals(index);
    updateScopeToolTip();
}

// The reverse of the scope part of fillSearchNode. Cloud state with the catalog switch means all
// photos, and cloud state alone the cloud photos. The catalog switch with a valid folder means
// that folder, and without one all cataloged folders. Neither means the current view. If the
// matching entry is not listed, the box is left without a selection, which currentSearchType
// reports as the current view.
void BRFilterPane::selectScopeForParams(const VXExploreSearchParams& params, const VXExploreKey& folder) {
    // A loaded search settles the scope, so a folder still waited for must not replace it later.
    mScopeRestorePending = false;
    TessolComboBox* box = mForm->scope;
    if (box->count() == 0) return;
    int32_t kind = kScopeCurrentView;
    if (params.isNimbrelStateSynced())
        kind = params.catalog ? kScopeAllPhotos : kScopeNimbrel;
    else if (params.catalog)
        kind = folder.isValid() ? kScopeFolder : kScopeCatalogedFolders;
    int index = -1;
    for (int i = 0; i < box->count() && index < 0; ++i) {
        if (!box->itemData(i).isValid()) continue;
        const ScopeEntry e = scopeOf(box->itemData(i));
        if (e.kind == kind && (kind != kScopeFolder || e.key == folder)) index = i;
    }
    box->setCurrentIndexAndBlockSignals(index);
    updateScopeToolTip();
}

// Makes a criteria row for each field that is set and returns how many were made. Rows are added
// behind those already there, so loadSearchNode clears the list first and can then call this for
// one node after another. Empty strings and zero numbers mean "not set" and give no row.
int BRFilterPane::addRowsFromParams(const VXExploreSearchParams& p) {
    using D = BRSearchCriteriaData;
    int added = 0;
    auto row = [&](int32_t field, const QVariant& value) {
        BRFilterSearchCriteriaEditor* editor = addCriteriaRow();
        if (!editor) return;
        // addCriteriaRow has already connected the row, so without the block a filled field could
        // announce a change while the tree is only half loaded.
        const QSignalBlocker block(editor);
        // The variant's type picks the overload of setCriteria: text fields pass a string, the
        // others an integer.
        if (value.type() == QVariant::String)
            editor->setCriteria(field, value.toString());
        else
            editor->setCriteria(field, int32_t(value.toInt()));
        ++added;
    };
    auto text = [&](int32_t field, const QString& value) {
        if (!value.isEmpty()) row(field, value);
    };
    if (const int32_t id = D::fileTypeIdOf(p)) row(D::kFileType, id);
    for (const QString& k : p.hierarchicalKeywords)
        row(D::kKeyword, VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(k));
    text(D::kDescription, p.description);
    text(D::kAuthor, p.author);
    text(D::kCamera, p.camera);
    text(D::kFocalLength, p.focalLength);
    text(D::kLens, p.lens);
    text(D::kAperture, p.aperture);
    text(D::kShutterSpeed, p.shutterSpeed);
    text(D::kISO, p.iso);
    text(D::kEverything, p.everything);
    // In a video search, names matched by their ending are not shown as file names. The first
    // other name fills the row and ends the loop.
    for (const auto& n : p.names)
        if (!(p.fileType == kVXExploreFileTypeVideo && n.second == kVXExploreMatchEndsWith)) {
            text(D::kFileName, n.first);
            break;
        }
    if (!p.filePaths.isEmpty()) text(D::kFilePath, p.filePaths.first().first);
    if (p.width > 0) row(D::kWidth, p.width);
    if (p.height > 0) row(D::kHeight, p.height);
    if (p.orientation) row(D::kOrientation, p.orientation);
    if (p.timeOfDay) row(D::kTimeOfDay, p.timeOfDay);
    // Photo, version and video together are what photoTypes() asks for, meaning every kind of
    // photo, so the trio gives no row. A shorter list is shown by its first type: a list with only
    // the version type gives a row for versions.
    if (!p.itemTypes.isEmpty() &&
        !(p.itemTypes.contains(kVXExploreItemPhoto) && p.itemTypes.contains(kVXExploreItemVersion) &&
          p.itemTypes.contains(kVXExploreItemVideo)))
        row(D::kObjectType, p.itemTypes.first());
    if (p.ndeSettings) row(D::kSettings, p.ndeSettings);
    if (p.publishedToService != kVXExplorePublishedAny) row(D::kPublished, p.publishedToService);
    return added;
}

// Shows a stored search in the pane. The root's left parameters set the quick filters and the
// scope, then the whole tree supplies the criteria rows. The widgets are set with signals blocked,
// and listeners are told at the end. A null node or too deep a tree returns an error before
// anything has been changed.
VXResult BRFilterPane::loadSearchNode(VXExploreSearchNode* node) {
    if (!node) return VXLogEvent(kVXErrNullObject, kLogStem, __LINE__);
    // The whole tree first: a tree from outside too deep to be ours changes
    // nothing.
    std::function<bool(const VXExploreSearchNode*, int)> shallow = [&](const VXExploreSearchNode* n,
                                                                       int depth) {
        if (!n) return true;
        // The root has depth 0, so nodes down to depth 64 pass and one at depth 65 refuses the
        // whole tree. The walk further down recurses in the same way and relies on this limit.
        if (depth > 64) return false;
        return shallow(n->rightNode(), depth + 1) && shallow(n->leftNode(), depth + 1);
    };
    if (!shallow(node, 0)) return VXLogEvent(kVXErrBadArgument, kLogStem, __LINE__);
    const VXExploreSearchParams& q = node->getLeftParams();
    // 1. Quick filters, signals blocked.
    mCustomStart = q.captureDateStart;
    mCustomEnd = q.captureDateEnd;
    {
        const QSignalBlocker b1(mForm->like), b2(mForm->dislike), b3(mForm->notSet);
        mForm->like->setChecked(q.userFlags.contains(kFlagLiked));
        mForm->dislike->setChecked(q.userFlags.contains(kFlagDisliked));
        mForm->notSet->setChecked(q.userFlags.contains(kFlagNotSet));
    }
    for (int k = 0; k < 5; ++k) {
        const QSignalBlocker block(mForm->stars[k]);
        // A rating of 3 lights the buttons at index 0, 1 and 2, the same picture that showStars
        // gives.
        mForm->stars[k]->setChecked(q.hasRating && q.rating >= k + 1);
    }
    mRatingCompare = q.ratingCompare;
    if (mForm->ratingPopup) mForm->ratingPopup->setIcon(compareIcon(q.ratingCompare));
    mLabels.clear();
    for (int i = 0; i < 6; ++i) {
        const QString key = QLatin1String(kColours[i].label);
        bool on = false;
        // An empty label and the word "None" both light the last button; quickFilterParams writes
        // the empty form.
        for (const QString& l : q.labels)
            on = on || l == key || (key == QLatin1String("None") && l.isEmpty());
        const QSignalBlocker block(mForm->colours[i]);
        mForm->colours[i]->setChecked(on);
        if (on) mLabels.append(key);
    }
    // The stored state follows the buttons, so the next click on a star or
    // a flag starts from what the pane shows.
    mRating = q.hasRating ? std::clamp<int32_t>(q.rating, 0, 5) : 0;
    mUserFlags.clear();
    for (int32_t flag : {kFlagLiked, kFlagNotSet, kFlagDisliked})
        if (q.userFlags.contains(flag)) mUserFlags.append(flag);
    {
        // The pane's own nodes note no type (0) for all time: a node without
        // a type or dates is all time, one with dates and no type custom.
        int32_t type = q.dateRangeType;
        // For example, a node with no type and only a start date is shown as Custom, and
        // mCustomStart already holds that date.
        if (type == 0 && !q.captureDateStart.isValid() && !q.captureDateEnd.isValid())
            type = kDateAllTime;
        else if (type == 0)
            type = kDateCustom;
        const QSignalBlocker block(mForm->dateRange);
        // A type that has no entry in the list falls back to Custom.
        mForm->dateRange->setCurrentIndex(mDateTypeIndex.value(type, kCustomDateIndex));
    }
    if (mBound) mBound->setText(q.everything);
    // The folder counts only with the catalog and subfolder switches set, which is how
    // fillSearchNode writes a folder scope. value(0) gives a default key if the node has no
    // parents.
    selectScopeForParams(q,
                         q.catalog && node->includeSubfolders() ? node->parents().value(0) : VXExploreKey());
    // 2. The rows from the whole tree: each node's own parameters, then its
    // right node, then its left node.
    removeAllCriteriaRows();
    int added = 0;
    int32_t operation = 0;
    // Going right before left brings the chain made by criteriaNode back in its own order: A, B,
    // C. The pane has a single match setting, so the first operation found below the root is taken
    // for the whole list.
    std::function<void(const VXExploreSearchNode*, bool)> walk = [&](const VXExploreSearchNode* n,
                                                                     bool root) {
        if (!n) return;
        VXExploreSearchParams p = n->getLeftParams();
        // The root's text is the text field's; its object types the scope's.
        if (root) {
            if (p.searchType == 1) p.itemTypes.clear();
        } else if (!operation && n->operation() != VXExploreSearchNode::kOperationNone) {
            operation = n->operation();
        }
        added += addRowsFromParams(p);
        walk(n->rightNode(), false);
        walk(n->leftNode(), false);
    };
    walk(node, true);
    // Opens the advanced section so that the restored rows can be seen; expandedChanged then shows
    // its body.
    if (added > 0) mForm->advanced->setExpanded(true);
    // 3. The match operation the criteria chain carries (0 counts as all).
    mMatchOperation = operation == VXExploreSearchNode::kOperationAny ? 2 : 1;
    {
        const QSignalBlocker block(mForm->operation);
        // The list index is one less than the operation: 2 (any) selects index 1.
        mForm->operation->setCurrentIndex(mMatchOperation - 1);
    }
    // Loading a search does not by itself count as a change to the chosen style, hence false.
    notifyParamsChanged(false);
    return kVXNoErr;
}

// Separators have no item data and are left out, so a position in the result need not be an index
// of the combo box.
QStringList BRFilterPane::scopeEntries() const {
    QStringList out;
    for (int i = 0; i < mForm->scope->count(); ++i)
        if (mForm->scope->itemData(i).isValid()) out << mForm->scope->itemText(i);
    return out;
}

// The text has to match an entry exactly, case included. An unknown text changes nothing and
// returns false.
bool BRFilterPane::chooseScope(const QString& text) {
    const int index = mForm->scope->findText(text);
    if (index < 0) return false;
    // As the user's choice from the list: remembered, and the pane notifies.
    mForm->scope->setCurrentIndexAndBlockSignals(index);
    // The list was moved without a signal, so the slot has to be called by hand.
    searchTypeChangedSlot(index);
    return true;
}

QString BRFilterPane::currentScope() const {
    return mForm->scope->currentText();
}

void BRFilterPane::showScopeList() {
    mForm->scope->showPopup();
}

// Fills a fresh node, so the text describes the pane alone, without scope or criteria from a
// caller. The on/off switch is not consulted. If the node cannot be filled the result is empty.
QString BRFilterPane::searchNodeJson() const {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (fillSearchNode(node.get())) return QString();
    return QString::fromUtf8(node.get()->createData());
}

// Parses into a separate node first, so text that does not parse leaves the pane as it is. Returns
// the error of the step that failed, or kVXNoErr.
int BRFilterPane::loadSearchNodeJson(const QString& json) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (VXResult err = node.get()->loadJson(json.toUtf8())) return err;
    return loadSearchNode(node.get());
}

void BRFilterPane::searchTypeChangedSlot(int index) {
    Q_UNUSED(index);
    // The user's choice ends the wait for a remembered folder; otherwise a later rebuild could
    // move the list away from it.
    mScopeRestorePending = false;
    // Saved before the notification, so listeners already find the new scope in the settings.
    saveScope();
    updateScopeToolTip();
    notifyParamsChanged(true);
}

// ---------------------------------------------------------------- notification

void BRFilterPane::notifyParamsChanged(bool markModified) {
    emit paramsChanged();
    // The flag only goes from false to true here, so a later call with false cannot hide an
    // earlier change; resetFilters sets it back. Listeners of paramsChanged run before this line
    // and before the style group is updated.
    if (!mStyleModified) mStyleModified = markModified;
    if (auto* group = findChild<TessolToolButtonGroup*>()) group->setSelectedID(mStyleUUID, mStyleModified);
}

// ---------------------------------------------------------------- text search

void BRFilterPane::openForTextSearch() {
    // The flag is set while the text is put back below, so an edit that reports that change cannot
    // start all this again.
    if (mOpeningForText) return;
    if (!isExpanded()) setExpanded(true);
    if (!mForm->advanced->isExpanded()) mForm->advanced->setExpanded(true);
    if (!isEnabled()) {
        // The rules of a switched-off pane are not in force and may not be
        // in sight (another tab, the pane closed): a search typed into the
        // window's field starts from none of them, only its text, so no
        // hidden star, keyword or date rule narrows it.
        const QString text = searchText();
        mOpeningForText = true;
        // The text had to be read before this, because the reset empties the search fields. The
        // scope is kept and nobody is notified, as the timer below brings the search.
        resetFilters(true, false);
        if (mBound)
            mBound->setText(text);
        else
            mForm->text->setText(text);
        mOpeningForText = false;
        setEnabled(true);
        // Switched on without the signal, or onOffChangedSlot would notify at once instead of
        // after the typing pause.
        setOnOffCheckedAndBlockSignals(true);
    }
    // This comes last because resetFilters stops the timer. Starting a running timer begins the
    // wait anew, so quick typing leads to one search.
    mTextSearchTimer->start(kTextSearchMs);
}

// Puts the rules in force into words, joined by commas; empty when the pane is switched off or has
// no rule. The text comes from quickFilterParams, so it follows the same two-character limit as
// the search. Three lit stars with comparison 4 and the red label, for instance, give "3 stars or
// more, label Red".
QString BRFilterPane::activeRulesText() const {
    if (!isOnOffChecked()) return QString();
    QStringList rules;
    const VXExploreSearchParams p = quickFilterParams();
    if (!p.everything.isEmpty()) rules << tr("the text \u201C%1\u201D").arg(p.everything);
    int32_t stars = 0;
    for (int i = 4; i >= 0 && stars == 0; --i)
        if (mForm->stars[i]->isChecked()) stars = i + 1;
    if (stars > 0) {
        const QString count = stars == 1 ? tr("1 star") : tr("%1 stars").arg(stars);
        rules << (mRatingCompare == 0   ? tr("%1 exactly").arg(count)
                  : mRatingCompare == 2 ? tr("%1 or fewer").arg(count)
                                        : tr("%1 or more").arg(count));
    }
    if (!p.labels.isEmpty()) {
        QStringList labels;
        for (const QString& l : p.labels)
            labels << (l.isEmpty() ? tr("no label") : l);
        rules << tr("label %1").arg(labels.join(tr(" or ")));
    }
    if (!p.userFlags.isEmpty()) rules << tr("a like or dislike mark");
    // Index 0 is all time, which limits nothing.
    if (mForm->dateRange->currentIndex() > 0) rules << tr("taken %1").arg(mForm->dateRange->currentText());
    for (BRFilterSearchCriteriaEditor* row : mRows) {
        const QString value = row->valueText().trimmed();
        // The length test passes over a row left empty, such as the one a reset leaves behind.
        if (value.size() < 2 || !row->fieldComboBox()) continue;
        rules << QStringLiteral("%1 \u201C%2\u201D").arg(row->fieldComboBox()->currentText(), value);
    }
    return rules.join(QStringLiteral(", "));
}

void BRFilterPane::searchSlot(const QString& text) {
    Q_UNUSED(text);
    openForTextSearch();
}

// mTextSearchActive remembers whether the last run searched for a text. Typing "ab" runs a search
// and sets it; cutting back to "a" runs one more without the text and clears it; emptying the
// field after that returns without notifying anyone.
void BRFilterPane::onTextSearchTimer() {
    const QString text = searchText();
    const int length = text.trimmed().size();
    if (length >= 2) {
        mTextSearchActive = true;
    } else if (mTextSearchActive) {
        // Emptied, or cut to one character (which never searches): the
        // search runs once more without the text.
        mTextSearchActive = false;
    } else {
        return;
    }
    if (mBound) mBound->setText(text);
    notifyParamsChanged(true);
}

void BRFilterPane::focusSearchText() {
    // With the old text selected, the next key typed replaces it.
    if (!mForm->text->text().isEmpty()) mForm->text->selectAll();
    mForm->text->setFocus();
}

// ---------------------------------------------------------------- on / off

void BRFilterPane::onOffChangedSlot(bool on) {
    setEnabled(on);
    // Sets the switch with signals blocked, so a direct call to this slot moves it too and does
    // not come back here.
    setOnOffCheckedAndBlockSignals(on);
    // Switching the filters on or off does not alter the style's rules, hence false.
    notifyParamsChanged(false);
}

// ---------------------------------------------------------------- quick filters

void BRFilterPane::showFlagButtons() {
    // Without the blocks, setChecked could emit toggled and lead back into toggleUserFlagFilter.
    const QSignalBlocker b1(mForm->like), b2(mForm->notSet), b3(mForm->dislike);
    mForm->like->setChecked(mUserFlags.contains(kFlagLiked));
    mForm->notSet->setChecked(mUserFlags.contains(kFlagNotSet));
    mForm->dislike->setChecked(mUserFlags.contains(kFlagDisliked));
}

// Flags add up, so liked and disliked photos can be asked for together. The list is changed first
// and the three buttons are then drawn from it.
void BRFilterPane::toggleUserFlagFilter(bool checked, int32_t flag) {
    if (checked)
        mUserFlags.append(flag);
    else
        mUserFlags.removeAll(flag);
    showFlagButtons();
    notifyParamsChanged(true);
}

void BRFilterPane::likeSlot(bool checked) {
    toggleUserFlagFilter(checked, kFlagLiked);
}
void BRFilterPane::notSetSlot(bool checked) {
    toggleUserFlagFilter(checked, kFlagNotSet);
}
void BRFilterPane::dislikeSlot(bool checked) {
    toggleUserFlagFilter(checked, kFlagDisliked);
}

// Lights the stars up to the rating: 4 lights the first four, 0 none. This overrides the single
// toggle that a click has just made.
void BRFilterPane::showStars(int32_t rating) {
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker block(mForm->stars[i]);
        mForm->stars[i]->setChecked(rating >= i + 1);
    }
}

// The stars work as a scale, not as separate switches. With a rating of 4, clicking star 4
// unchecks it and stars equals mRating, so the rating becomes 0. Clicking star 2 also arrives
// unchecked, but 2 differs from 4, so the rating becomes 2 and star 2 is lit again. Clicking star
// 5 arrives checked and gives 5.
void BRFilterPane::setRatingFilter(bool checked, int32_t stars) {
    const int32_t rating = (!checked && stars == mRating) ? 0 : std::clamp(stars, 0, 5);
    showStars(rating);
    mRating = rating;
    notifyParamsChanged(true);
}

void BRFilterPane::star1Slot(bool checked) {
    setRatingFilter(checked, 1);
}
void BRFilterPane::star2Slot(bool checked) {
    setRatingFilter(checked, 2);
}
void BRFilterPane::star3Slot(bool checked) {
    setRatingFilter(checked, 3);
}
void BRFilterPane::star4Slot(bool checked) {
    setRatingFilter(checked, 4);
}
void BRFilterPane::star5Slot(bool checked) {
    setRatingFilter(checked, 5);
}

// The type is 0 for equal, 2 for at most and 4 for at least. Another value keeps the old tip,
// while compareIcon supplies no picture for it. Listeners are told even with no star lit, as the
// comparison is part of the parameters.
void BRFilterPane::setRatingCompareType(int32_t type) {
    QString tip = mForm->ratingPopup->toolTip();
    switch (type) {
    case 0:
        tip = tr("Equal To");
        break;
    case 2:
        tip = tr("Less Than or Equal To");
        break;
    case 4:
        tip = tr("Greater Than or Equal To");
        break;
    default:
        break;
    }
    mForm->ratingPopup->setIcon(compareIcon(type));
    mForm->ratingPopup->setToolTip(tip);
    mRatingCompare = type;
    notifyParamsChanged(true);
}

void BRFilterPane::ratingFilterEqualSlot() {
    setRatingCompareType(0);
}
void BRFilterPane::ratingFilterLessThanEqualSlot() {
    setRatingCompareType(2);
}
void BRFilterPane::ratingFilterGreaterThanEqualSlot() {
    setRatingCompareType(4);
}

void BRFilterPane::showLabelButtons() {
    for (int i = 0; i < 6; ++i) {
        // Without the block, setChecked could lead back into toggleLabelFilter.
        const QSignalBlocker block(mForm->colours[i]);
        const QString label = QLatin1String(kColours[i].label);
        mForm->colours[i]->setChecked(mLabels.contains(label) ||
                                      (label == QLatin1String("None") && mLabels.contains(QString())));
    }
}

// Labels combine, so red and green can be asked for together. showLabelButtons then draws the
// buttons from mLabels, and quickFilterParams reads those buttons.
void BRFilterPane::toggleLabelFilter(bool checked, const QString& label) {
    // An empty name and "None" both mean no label.
    const QString name = label.isEmpty() ? QStringLiteral("None") : label;
    if (checked)
        mLabels.append(name);
    else
        mLabels.removeAll(name);
    showLabelButtons();
    notifyParamsChanged(true);
}

void BRFilterPane::colorNoneSlot(bool checked) {
    toggleLabelFilter(checked, QStringLiteral("None"));
}
void BRFilterPane::colorRedSlot(bool checked) {
    toggleLabelFilter(checked, QStringLiteral("Red"));
}
void BRFilterPane::colorYellowSlot(bool checked) {
    toggleLabelFilter(checked, QStringLiteral("Yellow"));
}
void BRFilterPane::colorGreenSlot(bool checked) {
    toggleLabelFilter(checked, QStringLiteral("Green"));
}
void BRFilterPane::colorBlueSlot(bool checked) {
    toggleLabelFilter(checked, QStringLiteral("Blue"));
}
void BRFilterPane::colorPurpleSlot(bool checked) {
    toggleLabelFilter(checked, QStringLiteral("Purple"));
}

// ---------------------------------------------------------------- dates

void BRFilterPane::onCalendarButtonClicked() {
    // The index has to be noted before the list moves to Custom, since a cancelled dialog returns
    // to it: with "Created Today" (1) showing, cancelling goes back to 1.
    mPrevDateIndex = mForm->dateRange->currentIndex();
    mForm->dateRange->setCurrentIndexAndBlockSignals(kCustomDateIndex);
    // The list was moved without a signal, so the slot is called directly to open the dialog.
    dateRangeChangedSlot(kCustomDateIndex);
}

// A fixed range applies at once and becomes the position to fall back to. Custom asks for the
// dates first and takes effect only when the dialog is accepted with a valid range; until then
// mCustomStart and mCustomEnd keep their values. On any other outcome the list returns to
// mPrevDateIndex and nobody is notified.
void BRFilterPane::dateRangeChangedSlot(int index) {
    const int32_t type = dateTypeAt(index);
    if (type != kDateCustom) {
        mPrevDateIndex = index;
        notifyParamsChanged(true);
        return;
    }
    BRDateRangeDialog dialog(window());
    const QDateTime now = QDateTime::currentDateTimeUtc().toLocalTime();
    dialog.setStartDate(now);
    dialog.setEndDate(now);
    // mDateRunner, if set, takes the place of the dialog's own run and has to answer with the same
    // result codes.
    const int answer = mDateRunner ? mDateRunner(dialog) : dialog.run();
    // Whoever answered, a range out of order is never taken.
    if (answer == QDialog::Accepted && dialog.isRangeValid()) {
        mCustomStart = dialog.startDate();
        mCustomEnd = dialog.endDate();
        mPrevDateIndex = index;
        notifyParamsChanged(true);
        return;
    }
    mForm->dateRange->setCurrentIndexAndBlockSignals(mPrevDateIndex);
}

// ---------------------------------------------------------------- criteria rows

BRFilterSearchCriteriaEditor* BRFilterPane::addCriteriaRow() {
    // The layout is made with the first row and reused afterwards. The row keeps the field its
    // editor starts with, so callers choose one. The limit kMaxCriteriaRows is checked in the Add
    // button's slot and not here, so a loaded search may show more rows than the button allows.
    if (!mCriteriaLayout) {
        mCriteriaLayout = new QVBoxLayout(mForm->criteriaFrame);
        mCriteriaLayout->setContentsMargins(0, 0, 0, 0);
        mCriteriaLayout->setSpacing(0);
    }
    auto* row = new BRFilterSearchCriteriaEditor(mForm->criteriaFrame);
    connect(row, &BRFilterSearchCriteriaEditor::removeCriteriaEditor, this,
            &BRFilterPane::onRemoveCriteriaEditor);
    connect(row, &BRFilterSearchCriteriaEditor::criteriaChanged, this, &BRFilterPane::onCriteriaChanged);
    mCriteriaLayout->addWidget(row);
    mRows.append(row);
    return row;
}

void BRFilterPane::applyAddButtonRule() {
    // At kMaxCriteriaRows rows the button is off; with one fewer it is on again.
    mForm->add->setEnabled(mRows.size() < kMaxCriteriaRows);
}

void BRFilterPane::onAddCriteriaButtonclicked() {
    // The button is meant to be off at the limit; this test also covers a call that does not come
    // from the button.
    if (mRows.size() >= kMaxCriteriaRows) {
        applyAddButtonRule();
        return;
    }
    BRFilterSearchCriteriaEditor* row = addCriteriaRow();
    row->setCriteria(BRSearchCriteriaData::kEverything, QString());
    applyAddButtonRule();
}

// An editor that is not in mRows, such as one already removed and waiting for deletion, is
// ignored. If only one row is left it is reset and not removed, so the user still has a row to
// fill in.
void BRFilterPane::onRemoveCriteriaEditor(BRFilterSearchCriteriaEditor* editor) {
    if (!editor || !mRows.contains(editor)) return;
    if (mRows.size() == 1) {
        editor->resetToEverything();
    } else {
        mRows.removeAll(editor);
        mCriteriaLayout->removeWidget(editor);
        editor->hide();
        // The editor may be the sender of the signal being handled, so it is only hidden now and
        // deleted once control is back in the event loop.
        editor->deleteLater();
    }
    notifyParamsChanged(true);
    applyAddButtonRule();
}

void BRFilterPane::removeAllCriteriaRows() {
    // mCriteriaLayout exists whenever there are rows, since addCriteriaRow makes the layout first.
    // The list ends up with no row at all; resetFilters adds an empty one afterwards.
    for (BRFilterSearchCriteriaEditor* row : mRows) {
        mCriteriaLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    mRows.clear();
}

void BRFilterPane::onCriteriaChanged(BRFilterSearchCriteriaEditor* editor) {
    Q_UNUSED(editor);
    notifyParamsChanged(true);
    applyAddButtonRule();
}

void BRFilterPane::onSearchOperationCurrentIndexChanged(int index) {
    // Index 1 reads the property MenuEntry1, which buildForm set to "2". An index without a
    // property is itself taken as the operation.
    const QVariant entry =
        mForm->operation->property(QStringLiteral("MenuEntry%1").arg(index).toLatin1().constData());
    const int32_t op = entry.isValid() ? entry.toInt() : index;
    // An index change that agrees with the stored operation is not announced.
    if (op == mMatchOperation) return;
    mMatchOperation = op;
    applyAddButtonRule();
    notifyParamsChanged(true);
}

void BRFilterPane::onAdvancedWidgetExpanded(bool expanded) {
    mForm->advanceWidget->setVisible(expanded);
}

// ---------------------------------------------------------------- reset

void BRFilterPane::resetFilters(bool keepScope, bool notify) {
    // Returns the pane to no flags, stars or labels, all time, no text, match all and a single
    // row. keepScope leaves the chosen scope in place. notify is false for callers that go on
    // changing the pane and see to the notification themselves.
    mRating = 0;
    mRatingCompare = 4;
    mUserFlags.clear();
    mLabels.clear();
    mCustomStart = QDateTime();
    mCustomEnd = QDateTime();
    mPrevDateIndex = 0;
    // The buttons are drawn from the members cleared above, so these calls have to come after the
    // clearing.
    showFlagButtons();
    showStars(0);
    mForm->ratingPopup->setIcon(compareIcon(4));
    mForm->ratingPopup->setToolTip(tr("Greater Than or Equal To"));
    showLabelButtons();
    mForm->dateRange->setCurrentIndexAndBlockSignals(0);
    if (mBound)
        mBound->setText(QString());
    else
        mForm->text->clear();
    mTextSearchActive = false;
    // A search still waiting for the typing pause would otherwise run on the emptied pane.
    mTextSearchTimer->stop();
    // Runs whether or not the scope is kept, so the entries match the folders cataloged now.
    rebuildScopeList();
    if (!keepScope) {
        mForm->scope->setCurrentIndexAndBlockSignals(0);
        updateScopeToolTip();
    }
    // The reset that finds this flag set uses it up and puts the remembered scope back, even when
    // keepScope is false. Later resets only complete a folder restore that is still waiting.
    if (mRestoreSavedScopeOnce) {
        mRestoreSavedScopeOnce = false;
        restoreSavedScope();
    } else {
        restorePendingFolderScope();
    }
    mStyleUUID.clear();
    mStyleModified = false;
    mMatchOperation = 1;
    mForm->operation->setCurrentIndexAndBlockSignals(0);
    removeAllCriteriaRows();
    BRFilterSearchCriteriaEditor* row = addCriteriaRow();
    row->resetToEverything();
    if (notify) notifyParamsChanged(true);
    applyAddButtonRule();
}

// Replaces the present filters by a search of the cataloged folders for the given keywords, one
// row each. The reset leaves Match All and one empty row, which the first keyword takes over: two
// keywords give two rows, and both have to match. An empty list leaves the empty row and still
// notifies.
void BRFilterPane::onSearchForKeywords(const QStringList& keywords) {
    if (!mForm) return;
    if (!isExpanded()) setExpanded(true);
    setEnabled(true);
    setOnOffCheckedAndBlockSignals(true);
    // Has to come before the scope and the rows are set below, since it rebuilds both.
    resetFilters(true, false);
    mForm->advanced->setExpanded(true);
    for (int i = 0; i < mForm->scope->count(); ++i) {
        if (mForm->scope->itemData(i).value<BRSearchTypeItem>().kind == kScopeCatalogedFolders) {
            mForm->scope->setCurrentIndexAndBlockSignals(i);
            break;
        }
    }
    updateScopeToolTip();
    // A scope chosen meanwhile wins over a remembered folder still waited for.
    mScopeRestorePending = false;
    for (int i = 0; i < keywords.size(); ++i) {
        BRFilterSearchCriteriaEditor* row = i == 0 && !mRows.isEmpty() ? mRows.first() : addCriteriaRow();
        row->setCriteria(BRSearchCriteriaData::kKeyword,
                         VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(keywords.at(i)));
    }
    applyAddButtonRule();
    emit paramsChanged();
    mStyleModified = true;
    if (auto* group = findChild<TessolToolButtonGroup*>()) group->setSelectedID(mStyleUUID, mStyleModified);
}

void BRFilterPane::onUpdateKeywordSearch(const QString& oldKeyword, const QString& newKeyword) {
    // Follows a changed keyword only in the first row, and only while that row still shows the old
    // one. A row that has been given another field or value stays as it is, and so does a disabled
    // pane.
    if (!isEnabled() || mRows.isEmpty()) return;
    // The keywords pane names stored paths ("Food|Fruit|"), the row shows
    // them as the search does ("Food > Fruit").
    using Model = VXExploreHierarchicalKeywordsModel;
    BRFilterSearchCriteriaEditor* row = mRows.first();
    if (row->currentField() != BRSearchCriteriaData::kKeyword ||
        row->valueText() != Model::formatHierarchicalKeyword(oldKeyword))
        return;
    row->setCriteria(BRSearchCriteriaData::kKeyword, Model::formatHierarchicalKeyword(newKeyword));
    notifyParamsChanged(true);
}

void BRFilterPane::resetSlot() {
    // Cleared first, or resetFilters would select the awaited folder again.
    mScopeRestorePending = false;
    resetFilters(false, true);
    // Saved after the reset, so the settings hold the scope the reset arrived at and not the one
    // before it.
    saveScope();
}

void BRFilterPane::viewOpenedSlot(int32_t viewType, const VXExploreKey& key) {
    Q_UNUSED(viewType);
    // Opening the same location again keeps the filters; another location clears them.
    if (key == mLastOpened) return;
    // The first location's reset comes right after the one that restored
    // the remembered scope (the controller resets on every open): it keeps
    // that scope.
    resetFilters(!mLastOpened.isValid(), true);
    // Stored only now, because the call above asks whether there was an earlier location.
    mLastOpened = key;
}

#include "moc_brfilterpane.cpp"
