/*
 * Builds a modal form, runs it, and turns what the user entered into the search of a smart album.
 * The constructor creates every widget and hands the rating, label and date controls to one panel
 * and an empty frame to another; from then on the two panels own the translation between controls
 * and search parameters. execForSmartAlbum loads both panels, runs the dialog and, only when ok()
 * has set mAccepted, collects a new set of parameters from them. validate() asks the same panels
 * for a trial set first, so a search without criteria is turned down while the dialog is still
 * open.
 */
#include "brsmartalbumdialog.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "brsmartalbumfieldeditor.h"
#include "brsmartalbumpanels.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"

namespace {

// The name becomes the button's object name. The tip stays untranslated here, only marked for
// translation, and passes through trDialog when the button is made.
struct LabelColours {
    const char* name;
    const char* tip;
    QColor normal, checked, disabled;
};

// The position in this table is also the slot in the panel's labels array, so slot 0 is "no label"
// and slot 1 is red. A new entry needs its index in kLabelOrder as well, or no button is made for
// it.
const LabelColours kLabelButtons[] = {
    {"colorNoneButton",
     QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show un-labeled photos"),
     {64, 64, 64},
     {166, 166, 166},
     {75, 75, 75}},
    {"colorRedButton",
     QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show red labeled photos"),
     {140, 80, 80},
     {250, 48, 48},
     {95, 50, 50}},
    {"colorYellowButton",
     QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show yellow labeled photos"),
     {140, 140, 70},
     {255, 248, 55},
     {95, 95, 45}},
    {"colorGreenButton",
     QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show green labeled photos"),
     {80, 125, 80},
     {65, 251, 48},
     {55, 90, 55}},
    {"colorBlueButton",
     QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show blue labeled photos"),
     {80, 105, 140},
     {24, 154, 252},
     {50, 65, 95}},
    {"colorPurpleButton",
     QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show purple labeled photos"),
     {99, 91, 126},
     {149, 79, 251},
     {65, 50, 95}},
};
// The buttons' order in the group: red to purple, then none.
constexpr int kLabelOrder[] = {1, 2, 3, 4, 5, 0};

// Entry i belongs to star i + 1: the constructor reads kStarTips[0] for star1Button.
const char* const kStarTips[] = {QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show one-star photos"),
                                 QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show two-star photos"),
                                 QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show three-star photos"),
                                 QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show four-star photos"),
                                 QT_TRANSLATE_NOOP("BRSmartAlbumDialog", "Show five-star photos")};

// The parent given here is temporary for the grouped buttons: adding one to a group's layout makes
// it a child of that group's widget.
TessolToolButton* smallButton(QWidget* parent, const QString& name, const QString& tip,
                              bool checkable = true) {
    auto* b = new TessolToolButton(parent);
    b->setObjectName(name);
    b->setFixedSize(15, 15);
    b->setIconSize(QSize(15, 15));
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    b->setToolTip(tip);
    return b;
}

// Returns the layout, not the widget it sits on. The caller fills the layout and then places the
// group through parentWidget().
QHBoxLayout* buttonGroup(QWidget* parent, const char* name, int spacing) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(w);
    l->setSpacing(spacing);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

// The context must stay the one named in the QT_TRANSLATE_NOOP marks above, or the lookup falls
// back to the English source text.
QString trDialog(const char* text) {
    return QCoreApplication::translate("BRSmartAlbumDialog", text);
}

} // namespace

// The order matters: the panels come last because they receive pointers to widgets that have to
// exist by then.
BRSmartAlbumDialog::BRSmartAlbumDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // 1. The form.
    setObjectName(QStringLiteral("BRSmartAlbumDialog"));
    resize(296, 385);
    setWindowTitle(tr("Smart Album"));
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("verticalLayout_4"));
    top->setSpacing(0);
    top->setContentsMargins(6, 0, 6, 6);
    // The window is held at the layout's size hint, so the user cannot resize it and it follows
    // its content when rule rows come and go. This constraint takes over from the size set above.
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto* filterName = new QWidget(this);
    filterName->setObjectName(QStringLiteral("filterName"));
    auto* nameLayout = new QVBoxLayout(filterName);
    nameLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Only the top margin changes; the other three are read back from the style's defaults.
    nameLayout->setContentsMargins(nameLayout->contentsMargins().left(), 12,
                                   nameLayout->contentsMargins().right(),
                                   nameLayout->contentsMargins().bottom());
    mLabel = new QLabel(
        tr("Smart Albums search all of your Cataloged Folders based on the criteria you define below."),
        filterName);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setWordWrap(true);
    mLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameLayout->addWidget(mLabel);
    mName = new TessolLineEdit(filterName);
    mName->setObjectName(QStringLiteral("mPresetName"));
    mName->setMinimumSize(32, 22);
    nameLayout->addWidget(mName);
    auto* searchWidget = new QWidget(filterName);
    searchWidget->setObjectName(QStringLiteral("searchWidget"));
    auto* searchLayout = new QHBoxLayout(searchWidget);
    searchLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    searchLayout->setSpacing(0);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(searchWidget);
    top->addWidget(filterName);

    auto* panels = new QWidget(this);
    panels->setObjectName(QStringLiteral("panels"));
    auto* panelsLayout = new QVBoxLayout(panels);
    panelsLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    panelsLayout->setSpacing(2);

    // Collects the controls the ratings and date panel will drive. Each pointer is filled in while
    // the form is built, and the whole set is passed on once it is complete.
    BRSmartAlbumMetaDataPanel::Widgets w;
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    auto* ratings = new QGroupBox(tr("Ratings && Labels"), panels);
    ratings->setObjectName(QStringLiteral("groupBox"));
    auto* ratingsLayout = new QVBoxLayout(ratings);
    ratingsLayout->setObjectName(QStringLiteral("verticalLayout_6"));
    ratingsLayout->setContentsMargins(6, 6, 6, 6);
    auto* buttons = new QWidget(ratings);
    buttons->setObjectName(QStringLiteral("filterButtonsWidget"));
    buttons->setMaximumSize(300, 40);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setObjectName(QStringLiteral("horizontalLayout_8"));
    buttonsLayout->setSpacing(2);
    buttonsLayout->setContentsMargins(2, 4, 2, 4);
    QHBoxLayout* flags = buttonGroup(buttons, "mFlagButtons", 0);
    w.like = smallButton(buttons, QStringLiteral("likeButton"), tr("Show liked photos"));
    w.notSet = smallButton(buttons, QStringLiteral("notSetButton"), tr("Show photos that haven't been set"));
    w.dislike = smallButton(buttons, QStringLiteral("dislikeButton"), tr("Show disliked photos"));
    for (TessolToolButton* b : {w.like, w.notSet, w.dislike})
        flags->addWidget(b);
    buttonsLayout->addWidget(flags->parentWidget());
    buttonsLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QHBoxLayout* stars = buttonGroup(buttons, "mRatingsButtons", 0);
    w.ratingPopup = smallButton(buttons, QStringLiteral("ratingFilterPopup"), QString(), false);
    w.ratingPopup->setButtonStyle(3);
    stars->addWidget(w.ratingPopup);
    for (int i = 0; i < 5; ++i) {
        // The names run from star1Button to star5Button. answerField finds a star by this name, so
        // renaming one means changing the lookup there too.
        w.stars[i] = smallButton(buttons, QStringLiteral("star%1Button").arg(i + 1), trDialog(kStarTips[i]));
        stars->addWidget(w.stars[i]);
    }
    buttonsLayout->addWidget(stars->parentWidget());
    buttonsLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QHBoxLayout* colours = buttonGroup(buttons, "mColorButtons", 1);
    // Display order and storage slot differ: the first pass takes i = 1, makes the red button and
    // stores it in labels[1], while the last takes i = 0 and puts "no label" at the right end.
    for (int i : kLabelOrder) {
        const LabelColours& c = kLabelButtons[i];
        TessolToolButton* b = smallButton(buttons, QLatin1String(c.name), trDialog(c.tip));
        b->setSwatchColors(c.normal, c.checked, c.disabled);
        w.labels[i] = b;
        colours->addWidget(b);
    }
    buttonsLayout->addWidget(colours->parentWidget());
    ratingsLayout->addWidget(buttons);
    panelsLayout->addWidget(ratings);

    auto* dates = new QGroupBox(tr("Date Range"), panels);
    dates->setObjectName(QStringLiteral("groupBox_2"));
    auto* datesLayout = new QHBoxLayout(dates);
    datesLayout->setObjectName(QStringLiteral("horizontalLayout_6"));
    datesLayout->setContentsMargins(6, 6, 6, 6);
    w.dateRange = new QComboBox(dates);
    w.dateRange->setObjectName(QStringLiteral("dateRangeComboBox"));
    w.dateRange->setMinimumHeight(26);
    w.dateRange->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    datesLayout->addWidget(w.dateRange);
    w.calendar = new TessolToolButton(dates);
    w.calendar->setObjectName(QStringLiteral("mCalendarButton"));
    w.calendar->setCheckable(false);
    datesLayout->addWidget(w.calendar);
    panelsLayout->addWidget(dates);

    auto* search = new QGroupBox(tr("Search"), panels);
    search->setObjectName(QStringLiteral("searchFields"));
    auto* searchFieldsLayout = new QHBoxLayout(search);
    searchFieldsLayout->setObjectName(QStringLiteral("horizontalLayout_7"));
    // Left empty here; the search fields panel receives this frame when it is created below.
    mSearchFieldsFrame = new QFrame(search);
    mSearchFieldsFrame->setObjectName(QStringLiteral("searchFieldsFrame"));
    mSearchFieldsFrame->setMinimumSize(20, 20);
    mSearchFieldsFrame->setFrameShape(QFrame::NoFrame);
    searchFieldsLayout->addWidget(mSearchFieldsFrame);
    panelsLayout->addWidget(search);
    top->addWidget(panels);

    auto* resetRow = new QWidget(this);
    resetRow->setObjectName(QStringLiteral("widget"));
    auto* resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setObjectName(QStringLiteral("horizontalLayout"));
    resetLayout->setSpacing(0);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    resetLayout->addItem(new QSpacerItem(277, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mResetButton = new QPushButton(tr("Reset"), resetRow);
    mResetButton->setObjectName(QStringLiteral("mResetButton"));
    mResetButton->setMinimumHeight(22);
    // A click on Reset leaves the keyboard focus in the field where the user was typing.
    mResetButton->setFocusPolicy(Qt::NoFocus);
    mResetButton->setAutoDefault(true);
    mResetButton->setDefault(false);
    resetLayout->addWidget(mResetButton);
    resetLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    top->addWidget(resetRow);

    auto* boxRow = new QWidget(this);
    boxRow->setObjectName(QStringLiteral("resetButtonWidget"));
    auto* boxLayout = new QHBoxLayout(boxRow);
    boxLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    boxLayout->setSpacing(0);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mButtonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, boxRow);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    boxLayout->addWidget(mButtonBox);
    boxLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    top->addWidget(boxRow);

    // 2. Look.
    const QString sheet =
        VXWidgetsGetStyleSheet(QStringLiteral(":/Stratix/Stylesheets/BRSmartAlbumDialog.stylesheet"));
    // An empty sheet means there is nothing to apply, and the dialog keeps the look it inherits.
    if (!sheet.isEmpty()) setStyleSheet(sheet);
    setFont(TessolFont::mainFont());
    mLabel->setFont(TessolFont::largeFont());

    // 3.-5. Wiring, the name edit.
    connect(mResetButton, &QPushButton::clicked, this, &BRSmartAlbumDialog::reset);
    mName->setPlaceholderText(tr("ALBUM NAME"));
    mName->setValidator(new TessolFilePathValidator(mName));
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &BRSmartAlbumDialog::ok);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &BRSmartAlbumDialog::cancel);

    // 6. The panels.
    mMetaDataPanel = new BRSmartAlbumMetaDataPanel(w);
    // Parenting the panel to the dialog ties its lifetime to it; the destructor therefore has
    // nothing to delete.
    mMetaDataPanel->setParent(this);
    mSearchFieldsPanel = new BRSmartAlbumSearchFieldsPanel(mSearchFieldsFrame);
    mSearchFieldsPanel->setParent(this);
    connect(mSearchFieldsPanel, &BRSmartAlbumSearchFieldsPanel::autoResizeHeightIncrement, this,
            &BRSmartAlbumDialog::onAutoResizeHeightIncrement);
}

BRSmartAlbumDialog::~BRSmartAlbumDialog() = default;

// Works in three steps: load the panels, run the dialog, write the result. The album is not
// changed before the accepted check, which is what keeps it untouched on cancel.
bool BRSmartAlbumDialog::execForSmartAlbum(VXExploreSmartAlbum*& album) {
    if (album) {
        mOriginalName = album->name();
        mName->setText(mOriginalName);
        // An album that has no name yet starts with the cursor in the name field.
        if (mOriginalName.isEmpty()) mName->setFocus();
        VXExploreSearchParams params;
        // An album without a search node leaves params as constructed, and both panels then load
        // from those defaults.
        if (VXRefOwner<VXExploreSearchNode> node{album->searchNode()}) params = node->getLeftParams();
        mMetaDataPanel->loadFromSearchParams(params);
        mSearchFieldsPanel->loadFromSearchParams(params, mOriginalName);
    } else {
        // mOriginalName is not set on this path. In a fresh dialog it is empty, so whatever name
        // the user types differs from it and goes through the uniqueness check.
        mSearchFieldsPanel->loadFromSearchParams(VXExploreSearchParams(), QString());
    }
    exec();
    // The flag decides, not the result of exec(). Only ok() sets it to true, after validate() has
    // passed.
    if (!mAccepted) return false;
    // The cast is unchecked, so the kind passed to create() has to remain the smart album kind.
    // The pointer is a reference to the caller's, which is how the new album gets back to it.
    if (!album)
        album = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
    album->setName(mName->text());
    VXExploreSearchParams params;
    // The search is rebuilt from nothing rather than edited: a criterion the album had before
    // survives only if a panel writes it again.
    params.clear();
    // The item types and the catalog flag are the same for each album saved here; the panels then
    // add the user's own criteria on top.
    params.setTypes({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo});
    params.setCatalog(true);
    mMetaDataPanel->applyToSearchParams(params);
    mSearchFieldsPanel->applyToSearchParams(params);
    VXRefOwner<VXExploreSearchNode> node(album->searchNode());
    // An existing node is reused and gets new left parameters; a new one is made only when the
    // album had none.
    if (!node) node.reset(new VXExploreSearchNode());
    node->setLeftParams(params);
    album->setSearchNode(node.get());
    return true;
}

// The cheap name checks come first, and the first failure ends the method, so the user sees one
// complaint at a time.
bool BRSmartAlbumDialog::validate() {
    const QString name = mName->text();
    if (name.isEmpty()) {
        QApplication::beep();
        return false;
    }
    // The callback is tested before it is called, because calling an empty std::function throws.
    // With no callback set, any name that is not empty passes this step.
    if (name != mOriginalName && mIsUniqueNameFunc && !mIsUniqueNameFunc(name)) {
        TessolMessageBox::critical(this, tr("Duplicate Album Name"),
                                   tr("An album named '%1' already exists.").arg(name), TessolMessageBox::Ok);
        return false;
    }
    // This trial set holds just what the panels write. The types and catalog flag that
    // execForSmartAlbum adds are left out, so the test below looks at the user's input alone.
    VXExploreSearchParams params;
    mMetaDataPanel->applyToSearchParams(params);
    mSearchFieldsPanel->applyToSearchParams(params);
    if (params.isUserCriteriaEmpty()) {
        TessolMessageBox::warning(TessolMainWindow::activeWindow(), tr("Missing search criteria"),
                                  tr("Please enter at least one search criteria."), TessolMessageBox::Ok);
        return false;
    }
    return true;
}

// Shared by the OK button and the Return and Enter keys, so both go through the same checks.
// Calling accept() without setting mAccepted would close the dialog but write nothing.
void BRSmartAlbumDialog::ok() {
    if (!validate()) return;
    mAccepted = true;
    accept();
}

void BRSmartAlbumDialog::cancel() {
    mAccepted = false;
    reject();
}

// mOriginalName is kept, so after a reset the album's old name can be typed again without being
// reported as taken.
void BRSmartAlbumDialog::reset() {
    mName->clear();
    mMetaDataPanel->reset();
    mSearchFieldsPanel->reset();
}

// The pixel count is not needed: the top layout's fixed-size constraint works out the new height
// from the content.
void BRSmartAlbumDialog::onAutoResizeHeightIncrement(int) {
    updateGeometry();
}

// Return and Enter are taken before QDialog sees them, since its own handling would click the
// default button instead. Other keys go on to the base class, where Escape rejects the dialog.
void BRSmartAlbumDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ok();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BRSmartAlbumDialog::answerField(const QString& name, const QVariant& value) {
    using D = BRSearchCriteriaData;
    if (name == QLatin1String("ratingCompare")) {
        mMetaDataPanel->setRatingCompareType(value.toInt());
        return true;
    }
    if (name == QLatin1String("stars")) {
        // A click as the user's: a star of another number lights up to it,
        // the highest lit star again clears the rating.
        const int stars = value.toInt();
        // Zero stands for "clear", which is done by clicking the star that matches the present
        // rating. With a rating of 3, a request for 0 clicks star3Button and one for 4 clicks
        // star4Button. A request for 3 returns true without a click, because that click would
        // clear the rating; 7 returns false.
        const int wanted = stars == 0 ? mMetaDataPanel->rating() : stars;
        if (stars < 0 || stars > 5 || wanted == 0 || (stars > 0 && stars == mMetaDataPanel->rating()))
            return stars >= 0 && stars <= 5;
        if (auto* star = findChild<QAbstractButton*>(QStringLiteral("star%1Button").arg(wanted)))
            star->click();
        return true;
    }
    if (name == QLatin1String("rules")) {
        // Resetting first drops the rules already there; the first new rule then goes into the row
        // that is left, and later ones get rows of their own.
        mSearchFieldsPanel->reset();
        const QVariantList rules = value.toList();
        for (int i = 0; i < rules.size(); ++i) {
            const QVariantList rule = rules.at(i).toList();
            // A rule has to be a pair of field and value; anything else is skipped and the rest
            // still apply.
            if (rule.size() != 2) continue;
            BRSmartAlbumFieldEditor* row =
                i == 0 ? mSearchFieldsPanel->rows().value(0) : mSearchFieldsPanel->addRow();
            if (!row) row = mSearchFieldsPanel->addRow();
            const int32_t field = rule.at(0).toInt();
            const QVariant v = rule.at(1);
            // An option list without a fixed table takes the text route, where setFieldAndText
            // picks the entry by its wording.
            const bool number = !D::valueTable(field).isEmpty() || D::editorKind(field) == D::kNumberEditor;
            if (number)
                row->setFieldAndValue(field, v.toInt());
            else
                row->setFieldAndText(field, v.toString());
        }
        return true;
    }
    if (name == QLatin1String("addRule")) {
        // value() gives a null pointer for a position that has no row, and the answer is then
        // false.
        BRSmartAlbumFieldEditor* row = mSearchFieldsPanel->rows().value(value.toInt());
        if (row) row->addButton()->click();
        return row != nullptr;
    }
    if (name == QLatin1String("reset")) {
        // Clicking the real button runs the same connection a user's click does.
        mResetButton->click();
        return true;
    }
    if (name == QLatin1String("grab")) {
        // Rows added just now show once their queued show ran.
        QCoreApplication::processEvents();
        // Brings the dialog to the size its current rows need before the picture is taken.
        adjustSize();
        // The answer is whether the image was written, so a path that cannot be saved to gives
        // false for a known name too.
        return grab().save(value.toString());
    }
    return false;
}
