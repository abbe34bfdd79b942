#pragma once
// The two regions of the smart album dialog that run themselves:
// BRSmartAlbumMetaDataPanel (like flags, stars with their comparison,
// colour labels, the capture-date range) and BRSmartAlbumSearchFieldsPanel
// (the rule rows: at most 15, never fewer than one, a field shown by one row
// only except Keyword). Each resets itself, loads itself from search
// parameters and writes itself into them. Both work on widgets the dialog
// owns.
//
// GUI thread only.

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class BRSmartAlbumFieldEditor;
class QComboBox;
class QFrame;
class QToolButton;
class TessolComboBoxBase;
class TessolToolButton;
struct VXExploreSearchParams;

class BRSmartAlbumMetaDataPanel : public QObject {
    Q_OBJECT
public:
    // The widgets of the "Ratings & Labels" and "Date Range" groups.
    struct Widgets {
        TessolToolButton* like = nullptr;
        TessolToolButton* notSet = nullptr;
        TessolToolButton* dislike = nullptr;
        TessolToolButton* ratingPopup = nullptr;
        TessolToolButton* stars[5] = {};
        // In the order None, Red, Yellow, Green, Blue, Purple.
        TessolToolButton* labels[6] = {};
        QComboBox* dateRange = nullptr;
        TessolToolButton* calendar = nullptr;
    };
    // The colour-label keys the criteria hold, in the buttons' order.
    static const char* const kLabelKeys[6];
    // The date-range rows' types (the separator row has none).
    static int32_t dateTypeOfRow(int row);
    static int rowOfDateType(int32_t type);

    explicit BRSmartAlbumMetaDataPanel(const Widgets& widgets);

    void applyToSearchParams(VXExploreSearchParams& params) const;
    void loadFromSearchParams(const VXExploreSearchParams& params);
    void reset();

    int32_t ratingCompareType() const { return mRatingCompareType; }
    int32_t rating() const { return mRating; }
    QDateTime customStart() const { return mCustomStart; }
    QDateTime customEnd() const { return mCustomEnd; }

public slots:
    void onCalendar();
    void star1Slot(bool checked);
    void star2Slot(bool checked);
    void star3Slot(bool checked);
    void star4Slot(bool checked);
    void star5Slot(bool checked);
    void ratingFilterEqualSlot();
    void ratingFilterLessThanEqualSlot();
    void ratingFilterGreaterThanEqualSlot();
    void dateRangeChangedSlot(int row);
    // The comparison as the menu's actions set it (0, 2 or 4).
    void setRatingCompareType(int32_t type);

private:
    void setStars(int32_t stars, bool checked);
    void updateCompareButton();
    void selectDateRow(int row);

    Widgets mW;
    int32_t mRatingCompareType = 4;
    int32_t mRating = 0;
    QHash<int32_t, QIcon> mCompareIcons;
    int mLastDateRangeIndex = 0;
    QDateTime mCustomStart, mCustomEnd;
};

class BRSmartAlbumSearchFieldsPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 15;

    explicit BRSmartAlbumSearchFieldsPanel(QFrame* container);

    // A new row at a position (negative: the end).
    BRSmartAlbumFieldEditor* addRow(int position = -1);
    void applyToSearchParams(VXExploreSearchParams& params) const;
    void loadFromSearchParams(const VXExploreSearchParams& params, const QString& albumName);
    void reset();
    void removeRowAt(int position);

    QList<BRSmartAlbumFieldEditor*> rows() const { return mRows; }
    // The field list's availability rule, run before a list opens.
    void updateFieldAvailability(TessolComboBoxBase* fieldList) const;

signals:
    void autoResizeHeightIncrement(int pixels);

public slots:
    void searchFieldChanged();

private:
    void onInsertAfter(BRSmartAlbumFieldEditor* row);
    void onRemove(BRSmartAlbumFieldEditor* row);

    QFrame* mContainer = nullptr;
    QList<BRSmartAlbumFieldEditor*> mRows;
    bool mVideosRowAdded = false;
};
