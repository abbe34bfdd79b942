/*
 * Keeps two groups of smart album widgets in step with a VXExploreSearchParams. In the metadata
 * panel, the rating, its comparison and the custom dates live in members, while like flags, labels
 * and the date row are read from the widgets when criteria are written. In the fields panel, the
 * row list drives everything: adding or removing a row changes the layout, the list and the
 * container height together, then emits the height change. Loading turns stored criteria into rows
 * by way of addRow, and writing asks the rows to add their own part. Programmatic changes to stars
 * and date list block signals so that they don't pass for clicks.
 */
#include "brsmartalbumpanels.h"

#include <QComboBox>
#include <QFrame>
#include <QMenu>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <set>

#include "brdaterangedialog.h"
#include "brfilterpane.h"
#include "brsmartalbumfieldeditor.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// Rows of the date-range list and their types (-1: the separator).
constexpr int32_t kDateRowTypes[] = {4, 0, 1, 2, 3, -1, 5};
// Index of kCustomType in kDateRowTypes. The separator takes up row 5, so Custom sits at 6;
// inserting a range before it means moving this number too.
constexpr int kCustomRow = 6;
constexpr int32_t kCustomType = 5;

// Runs parallel to kDateRowTypes, entry by entry. The null entry becomes the separator, which
// counts as a row of the list and so keeps later indexes aligned.
const char* const kDateRowTexts[] = {
    QT_TRANSLATE_NOOP("BRSmartAlbumMetaDataPanel", "All Time"),
    QT_TRANSLATE_NOOP("BRSmartAlbumMetaDataPanel", "Created Today"),
    QT_TRANSLATE_NOOP("BRSmartAlbumMetaDataPanel", "Created Last 7 Days"),
    QT_TRANSLATE_NOOP("BRSmartAlbumMetaDataPanel", "Created Last 30 Days"),
    QT_TRANSLATE_NOOP("BRSmartAlbumMetaDataPanel", "Created This Year"),
    nullptr,
    QT_TRANSLATE_NOOP("BRSmartAlbumMetaDataPanel", "Custom"),
};

// The like flags in the order they are written: like, not set, dislike.
constexpr int32_t kFlagValues[] = {4, 0, 2};

} // namespace

// The order must match Widgets::labels, since both are walked with one index. Entry 0 is special:
// applyToSearchParams writes an empty label in its place.
const char* const BRSmartAlbumMetaDataPanel::kLabelKeys[6] = {"None",  "Red",  "Yellow",
                                                              "Green", "Blue", "Purple"};

// Row 0 gives 4 and row 3 gives 2. The separator, and an index outside the table such as -1 for no
// selection, count as custom.
int32_t BRSmartAlbumMetaDataPanel::dateTypeOfRow(int row) {
    if (row < 0 || row >= int(std::size(kDateRowTypes)) || kDateRowTypes[row] < 0) return kCustomType;
    return kDateRowTypes[row];
}

// The inverse lookup: type 2 is found at row 3, and a type the table lacks, such as 9, falls back
// to the Custom row.
int BRSmartAlbumMetaDataPanel::rowOfDateType(int32_t type) {
    for (int row = 0; row < int(std::size(kDateRowTypes)); ++row)
        if (kDateRowTypes[row] == type) return row;
    return kCustomRow;
}

// The icons are keyed by comparison type (0 equal, 2 at most, 4 at least) and must be in place
// before updateCompareButton runs below. The widgets are used without null checks, so the caller
// has to fill the whole struct.
BRSmartAlbumMetaDataPanel::BRSmartAlbumMetaDataPanel(const Widgets& widgets) : mW(widgets) {
    mCompareIcons.insert(0,
                         VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/BrowseFilterEqualsDark.png"),
                                           QStringLiteral(":/VXWidgets/Browse/BrowseFilterEqualsDark.png")));
    mCompareIcons.insert(
        4, VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/BrowseFilterGreaterThanDark.png"),
                             QStringLiteral(":/VXWidgets/Browse/BrowseFilterGreaterThanDark.png")));
    mCompareIcons.insert(
        2, VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/BrowseFilterLessThanDark.png"),
                             QStringLiteral(":/VXWidgets/Browse/BrowseFilterLessThanDark.png")));

    // 1. Icons and the stars' wiring.
    const QString badges = QStringLiteral(":/VXWidgets/Browse/Badges/");
    auto badge = [&](const char* off, const char* on) {
        return VXWidgetsLoadIcon(badges + QLatin1String(off), badges + QLatin1String(on));
    };
    mW.like->setIcon(badge("BrowseThumbLikeOffDark.png", "BrowseThumbLikeOnDark.png"));
    mW.notSet->setIcon(badge("BrowseThumbUnlikeOffDark.png", "BrowseThumbUnlikeOnDark.png"));
    mW.dislike->setIcon(badge("BrowseThumbDislikeOffDark.png", "BrowseThumbDislikeOnDark.png"));
    const QIcon star = badge("BrowseThumbStarOffDark.png", "BrowseThumbStarOnDark.png");
    // toggled carries just the new state and not which star sent it, hence one slot per star to
    // supply the number.
    void (BRSmartAlbumMetaDataPanel::*const starSlots[5])(bool) = {
        &BRSmartAlbumMetaDataPanel::star1Slot, &BRSmartAlbumMetaDataPanel::star2Slot,
        &BRSmartAlbumMetaDataPanel::star3Slot, &BRSmartAlbumMetaDataPanel::star4Slot,
        &BRSmartAlbumMetaDataPanel::star5Slot};
    for (int i = 0; i < 5; ++i) {
        mW.stars[i]->setIcon(star);
        connect(mW.stars[i], &QToolButton::toggled, this, starSlots[i]);
    }
    const QString calendar = QStringLiteral(":/VXWidgets/Browse/BrowseCalendarDark.png");
    mW.calendar->setIcon(VXWidgetsLoadIcon(calendar, calendar));
    connect(mW.calendar, &QToolButton::clicked, this, &BRSmartAlbumMetaDataPanel::onCalendar);

    // 2. The comparison button and its menu.
    auto* menu = new QMenu(QString(), mW.ratingPopup);
    menu->setObjectName(QStringLiteral("ratingFilterMenu"));
    menu->addAction(tr("Equal"), this, &BRSmartAlbumMetaDataPanel::ratingFilterEqualSlot);
    menu->addAction(tr("Less Than or Equal"), this,
                    &BRSmartAlbumMetaDataPanel::ratingFilterLessThanEqualSlot);
    menu->addAction(tr("Greater Than or Equal"), this,
                    &BRSmartAlbumMetaDataPanel::ratingFilterGreaterThanEqualSlot);
    mW.ratingPopup->setMenu(menu);
    // With InstantPopup a press opens the menu at once, so the comparison changes through the
    // menu's actions and not through a click on the button.
    mW.ratingPopup->setPopupMode(QToolButton::InstantPopup);
    updateCompareButton();

    // 3. The date ranges.
    for (const char* text : kDateRowTexts) {
        if (text)
            mW.dateRange->addItem(tr(text));
        else
            mW.dateRange->insertSeparator(mW.dateRange->count());
    }
    mW.dateRange->setCurrentIndex(0);
    // activated fires on a user's choice, even of the entry already shown, and not on
    // setCurrentIndex. Choosing Custom again therefore reopens the dialog, while loading or
    // resetting doesn't open it.
    connect(mW.dateRange, QOverload<int>::of(&QComboBox::activated), this,
            &BRSmartAlbumMetaDataPanel::dateRangeChangedSlot);
}

void BRSmartAlbumMetaDataPanel::updateCompareButton() {
    const QSignalBlocker block(mW.ratingPopup);
    mW.ratingPopup->setIcon(mCompareIcons.value(mRatingCompareType));
    switch (mRatingCompareType) {
    case 0:
        mW.ratingPopup->setToolTip(tr("Equal To"));
        break;
    case 2:
        mW.ratingPopup->setToolTip(tr("Less Than or Equal To"));
        break;
    case 4:
        mW.ratingPopup->setToolTip(tr("Greater Than or Equal To"));
        break;
    default:
        break;
    }
}

// A value other than 0, 2 or 4 is ignored and the previous comparison stays, so the button has an
// icon and a tooltip for whatever is stored.
void BRSmartAlbumMetaDataPanel::setRatingCompareType(int32_t type) {
    if (type != 0 && type != 2 && type != 4) return;
    mRatingCompareType = type;
    updateCompareButton();
}

void BRSmartAlbumMetaDataPanel::ratingFilterEqualSlot() {
    setRatingCompareType(0);
}
void BRSmartAlbumMetaDataPanel::ratingFilterLessThanEqualSlot() {
    setRatingCompareType(2);
}
void BRSmartAlbumMetaDataPanel::ratingFilterGreaterThanEqualSlot() {
    setRatingCompareType(4);
}

// The button has already toggled itself when this runs, so the whole row is set again from the
// number. With rating 3, a click on star 2 arrives as (2, false); 2 is not the rating, so stars 1
// and 2 are lit and the rating becomes 2. A click on star 3 arrives as (3, false) and clears all.
void BRSmartAlbumMetaDataPanel::setStars(int32_t stars, bool checked) {
    // Clicking the highest lit star clears the rating.
    if (!checked && stars == mRating) stars = 0;
    stars = qBound(0, stars, 5);
    for (int i = 0; i < 5; ++i) {
        // Without the block, setChecked would emit toggled, call the star slots and enter setStars
        // again halfway through the loop.
        const QSignalBlocker block(mW.stars[i]);
        mW.stars[i]->setChecked(i < stars);
    }
    mRating = stars;
}

void BRSmartAlbumMetaDataPanel::star1Slot(bool checked) {
    setStars(1, checked);
}
void BRSmartAlbumMetaDataPanel::star2Slot(bool checked) {
    setStars(2, checked);
}
void BRSmartAlbumMetaDataPanel::star3Slot(bool checked) {
    setStars(3, checked);
}
void BRSmartAlbumMetaDataPanel::star4Slot(bool checked) {
    setStars(4, checked);
}
void BRSmartAlbumMetaDataPanel::star5Slot(bool checked) {
    setStars(5, checked);
}

void BRSmartAlbumMetaDataPanel::selectDateRow(int row) {
    const QSignalBlocker block(mW.dateRange);
    mW.dateRange->setCurrentIndex(row);
}

// An ordinary range is just remembered as the row to return to; the dates are worked out when the
// criteria are written. Custom is remembered only once its dialog is accepted.
void BRSmartAlbumMetaDataPanel::dateRangeChangedSlot(int row) {
    if (dateTypeOfRow(row) != kCustomType) {
        mLastDateRangeIndex = row;
        return;
    }
    BRDateRangeDialog dialog(nullptr);
    const QDateTime now = QDateTime::currentDateTime();
    dialog.setStartDate(now);
    dialog.setEndDate(now);
    if (dialog.run() == QDialog::Accepted) {
        mCustomStart = dialog.startDate();
        mCustomEnd = dialog.endDate();
        mLastDateRangeIndex = row;
    } else {
        // The list already shows Custom at this point, so cancelling has to put back the last row
        // that was taken.
        selectDateRow(mLastDateRangeIndex);
    }
}

// Unlike choosing Custom in the list, this opens on the stored dates where they are valid, so an
// existing range can be adjusted. Cancelling changes nothing; accepting also moves the list to
// Custom, whichever row was shown.
void BRSmartAlbumMetaDataPanel::onCalendar() {
    BRDateRangeDialog dialog(nullptr);
    const QDateTime now = QDateTime::currentDateTime();
    dialog.setStartDate(mCustomStart.isValid() ? mCustomStart : now);
    dialog.setEndDate(mCustomEnd.isValid() ? mCustomEnd : now);
    if (dialog.run() != QDialog::Accepted) return;
    mCustomStart = dialog.startDate();
    mCustomEnd = dialog.endDate();
    mLastDateRangeIndex = kCustomRow;
    selectDateRow(kCustomRow);
}

// The comparison is written even when no star is lit, so that loading can restore it; the rating
// itself is written only above 0.
void BRSmartAlbumMetaDataPanel::applyToSearchParams(VXExploreSearchParams& params) const {
    params.ratingCompare = mRatingCompareType;
    if (mRating > 0) params.setRating(mRating, mRatingCompareType);
    QList<int32_t> flags;
    // The order must follow kFlagValues, because the index of a button picks its flag: like and
    // dislike checked give the list 4, 2.
    TessolToolButton* const flagButtons[] = {mW.like, mW.notSet, mW.dislike};
    for (int i = 0; i < 3; ++i)
        if (flagButtons[i]->isChecked()) flags << kFlagValues[i];
    params.setUserFlags(flags);
    QStringList labels;
    for (int i = 0; i < 6; ++i)
        // "None" is the catalog's empty label.
        if (mW.labels[i]->isChecked()) labels << (i == 0 ? QStringLiteral("") : QLatin1String(kLabelKeys[i]));
    params.setLabels(labels);
    const int32_t type = dateTypeOfRow(mW.dateRange->currentIndex());
    // Relative ranges are resolved against the current time on every call. The type is stored
    // beside the dates so that loading can find the row again.
    QPair<QDateTime, QDateTime> range = type == kCustomType
                                            ? qMakePair(mCustomStart, mCustomEnd)
                                            : BRFilterPane::dateRangeFor(type, QDateTime::currentDateTime());
    params.setDateRangeType(type);
    params.setCaptureDate(range.first, range.second);
}

void BRSmartAlbumMetaDataPanel::loadFromSearchParams(const VXExploreSearchParams& params) {
    setRatingCompareType(params.ratingCompare);
    // Passing true keeps the clearing rule of setStars out of play: with false, loading a rating
    // equal to the current one would erase it. Values outside 0 to 5 are clamped there.
    setStars(params.hasRating ? params.rating : 0, true);
    TessolToolButton* const flagButtons[] = {mW.like, mW.notSet, mW.dislike};
    for (int i = 0; i < 3; ++i)
        flagButtons[i]->setChecked(params.userFlags.contains(kFlagValues[i]));
    for (int i = 0; i < 6; ++i) {
        const QString key = i == 0 ? QString() : QLatin1String(kLabelKeys[i]);
        bool on = false;
        // The first button accepts both spellings of no label, empty or "None"; the others need an
        // exact match with their key.
        for (const QString& l : params.labels)
            on = on || (i == 0 ? (l.isEmpty() || l == QLatin1String("None")) : l == key);
        mW.labels[i]->setChecked(on);
    }
    // The dates are taken over for relative ranges too, so the calendar button then opens on the
    // loaded range.
    mCustomStart = params.captureDateStart;
    mCustomEnd = params.captureDateEnd;
    selectDateRow(rowOfDateType(params.dateRangeType));
}

void BRSmartAlbumMetaDataPanel::reset() {
    setRatingCompareType(4);
    setStars(0, true);
    for (TessolToolButton* b : {mW.like, mW.notSet, mW.dislike})
        b->setChecked(false);
    for (TessolToolButton* b : mW.labels)
        b->setChecked(false);
    selectDateRow(0);
}

// ---------------------------------------------------------------- rule rows

BRSmartAlbumSearchFieldsPanel::BRSmartAlbumSearchFieldsPanel(QFrame* container) : mContainer(container) {}

// The row is built without a parent and the layout hands it to the container. Its callback
// captures this panel, so the panel must live as long as a row's field list can open.
BRSmartAlbumFieldEditor* BRSmartAlbumSearchFieldsPanel::addRow(int position) {
    auto* row = new BRSmartAlbumFieldEditor(
        nullptr, [this](TessolComboBoxBase* list) { updateFieldAvailability(list); });
    const int height = row->sizeHint().height();
    // Taken before the row enters the layout, so the new height is the old one plus exactly one
    // row.
    const QSize size = mContainer->size();
    connect(row, &BRSmartAlbumFieldEditor::insertAfterNameEditor, this,
            &BRSmartAlbumSearchFieldsPanel::onInsertAfter);
    connect(row, &BRSmartAlbumFieldEditor::removeNameEditor, this, &BRSmartAlbumSearchFieldsPanel::onRemove);
    connect(row, &BRSmartAlbumFieldEditor::searchFieldChanged, this,
            &BRSmartAlbumSearchFieldsPanel::searchFieldChanged);
    auto* layout = qobject_cast<QVBoxLayout*>(mContainer->layout());
    if (!layout) {
        layout = new QVBoxLayout(mContainer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The same position serves the layout and mRows, so the two must hold the rows in the same
    // order. A position at or past the end appends.
    if (position < 0 || position >= mRows.size()) {
        layout->addWidget(row);
        mRows.append(row);
    } else {
        layout->insertWidget(position, row);
        mRows.insert(position, row);
    }
    mContainer->resize(size.width(), size.height() + height);
    row->update();
    emit autoResizeHeightIncrement(height);
    return row;
}

void BRSmartAlbumSearchFieldsPanel::onInsertAfter(BRSmartAlbumFieldEditor* row) {
    if (mRows.size() >= kMaxRows) return;
    // A sender that isn't in the list gives -1, which makes addRow append.
    const int at = mRows.indexOf(row);
    BRSmartAlbumFieldEditor* added = addRow(at < 0 ? -1 : at + 1);
    // The first field no row shows (the new row counts, on Aperture), or
    // Keyword once every field is shown.
    std::set<int32_t> shown;
    for (BRSmartAlbumFieldEditor* r : mRows)
        shown.insert(r->currentFieldId());
    int32_t field = BRSearchCriteriaData::kKeyword;
    // Follows the order of the field table: if the rows show its first and third fields, the new
    // row gets the second.
    for (const auto& f : added->fieldList())
        if (!shown.count(f.first)) {
            field = f.first;
            break;
        }
    added->setFieldTypeSilently(field);
}

// The last row stays, so there is always one with a "+" button to go on from. removeRowAt has no
// such check of its own.
void BRSmartAlbumSearchFieldsPanel::onRemove(BRSmartAlbumFieldEditor* row) {
    if (mRows.size() <= 1) return;
    const int at = mRows.indexOf(row);
    if (at >= 0) removeRowAt(at);
}

void BRSmartAlbumSearchFieldsPanel::removeRowAt(int position) {
    if (position < 0 || position >= mRows.size()) return;
    BRSmartAlbumFieldEditor* row = mRows.at(position);
    // Read before the row leaves the layout and is hidden. A row that has no height yet is counted
    // by its size hint.
    const int height = row->height() > 0 ? row->height() : row->sizeHint().height();
    const QSize size = mContainer->size();
    if (QLayout* layout = mContainer->layout()) layout->removeWidget(row);
    // The row is hidden and not deleted: onRemove gets here from the row's own signal, so the
    // row's code is still running.
    row->hide();
    mRows.removeAt(position);
    mContainer->resize(size.width(), qMax(0, size.height() - height));
    mContainer->update();
    emit autoResizeHeightIncrement(-height);
}

// Runs before a list opens and rewrites the flags of all its entries, so a field freed by another
// row becomes selectable again. The row's own field stays enabled, and Keyword does too, since
// several rows may show it.
void BRSmartAlbumSearchFieldsPanel::updateFieldAvailability(TessolComboBoxBase* fieldList) const {
    std::set<int32_t> shown;
    const BRSmartAlbumFieldEditor* own = nullptr;
    for (BRSmartAlbumFieldEditor* r : mRows) {
        shown.insert(r->currentFieldId());
        if (r->fieldComboBox() == fieldList) own = r;
    }
    auto* model = qobject_cast<QStandardItemModel*>(fieldList->model());
    if (!model) return;
    for (int i = 0; i < fieldList->count(); ++i) {
        const int32_t field = fieldList->itemData(i).toInt();
        const bool free = !shown.count(field) || (own && own->currentFieldId() == field) ||
                          field == BRSearchCriteriaData::kKeyword;
        if (QStandardItem* item = model->item(i))
            item->setFlags(free ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    }
}

void BRSmartAlbumSearchFieldsPanel::applyToSearchParams(VXExploreSearchParams& params) const {
    // Cleared once ahead of the loop, not per row, because more than one row can hold a keyword.
    params.clearHierarchicalKeywords();
    for (BRSmartAlbumFieldEditor* row : mRows)
        row->applyToSearchParams(params);
}

// Adds rows after those already present and removes none. Empty texts and zero numbers mean that a
// criterion is unset and get no row.
void BRSmartAlbumSearchFieldsPanel::loadFromSearchParams(const VXExploreSearchParams& p,
                                                         const QString& name) {
    using D = BRSearchCriteriaData;
    auto text = [&](int32_t field, const QString& value) {
        if (!value.isEmpty()) addRow()->setFieldAndText(field, value);
    };
    if (const int32_t id = D::fileTypeIdOf(p)) addRow()->setFieldAndValue(D::kFileType, id);
    for (const QString& k : p.hierarchicalKeywords)
        addRow()->setFieldAndText(D::kKeyword,
                                  VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(k));
    text(D::kDescription, p.description);
    text(D::kAuthor, p.author);
    text(D::kCamera, p.camera);
    text(D::kFocalLength, p.focalLength);
    text(D::kLens, p.lens);
    text(D::kAperture, p.aperture);
    text(D::kShutterSpeed, p.shutterSpeed);
    text(D::kISO, p.iso);
    text(D::kEverything, p.everything);
    // A video file type's name ending is no File Name rule of its own.
    for (const auto& n : p.names)
        if (!(p.fileType == kVXExploreFileTypeVideo && n.second == kVXExploreMatchEndsWith)) {
            text(D::kFileName, n.first);
            break;
        }
    if (!p.filePaths.isEmpty()) text(D::kFilePath, p.filePaths.first().first);
    if (p.width > 0) addRow()->setFieldAndValue(D::kWidth, p.width);
    if (p.height > 0) addRow()->setFieldAndValue(D::kHeight, p.height);
    if (p.orientation) addRow()->setFieldAndValue(D::kOrientation, p.orientation);
    if (p.getTimeOfDay()) addRow()->setFieldAndValue(D::kTimeOfDay, p.getTimeOfDay());
    if (!p.itemTypes.isEmpty()) {
        // All three types together restrict nothing, so they get no row; otherwise the first type
        // stands for the list.
        const bool all = p.itemTypes.contains(kVXExploreItemPhoto) &&
                         p.itemTypes.contains(kVXExploreItemVersion) &&
                         p.itemTypes.contains(kVXExploreItemVideo);
        if (!all) addRow()->setFieldAndValue(D::kObjectType, p.itemTypes.first());
        // The member flag limits this extra row to one for the panel's lifetime, however often
        // criteria are loaded.
        if (name == QLatin1String("Videos") && !mVideosRowAdded) {
            addRow()->setFieldAndValue(D::kObjectType, kVXExploreItemVideo);
            mVideosRowAdded = true;
        }
    }
    if (p.ndeSettings) addRow()->setFieldAndValue(D::kSettings, p.ndeSettings);
    if (p.publishedToService != kVXExplorePublishedAny)
        addRow()->setFieldAndValue(D::kPublished, p.publishedToService);
    // Keeps the minimum of one row when the criteria produced none.
    if (mRows.isEmpty()) addRow()->setFieldTypeSilently(D::kAperture);
}

void BRSmartAlbumSearchFieldsPanel::reset() {
    // Goes from the end down because removing a row shifts those after it. Row 0 is kept and set
    // back to the first field.
    for (int i = mRows.size() - 1; i > 0; --i)
        removeRowAt(i);
    if (!mRows.isEmpty()) mRows.first()->resetToFirstField();
}

void BRSmartAlbumSearchFieldsPanel::searchFieldChanged() {}
