#pragma once
// The browse module's filter pane: quick filters (liked / not set /
// disliked, a star rating with its comparison, six colour labels), a date
// range, a text search shared with the options bar's search field, the
// search scope and, under "Advanced", up to eight criteria rows combined by
// match-all or match-any.
//
// The pane never searches by itself: it keeps the filter state, writes it
// into a catalog search node when asked and emits paramsChanged once per
// change, on which the browse controller runs the grid's search. Every
// text reaches the catalog inside the node's parameters, which the catalog
// binds as values; a text of one character never searches.
//
// The pane starts switched off and disabled; switching it on, typing into
// a bound search field or a keyword search enable it.
//
// GUI thread only.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolPanes.h"

class BRBoundSearchEditWidgets;
class BRDateRangeDialog;
class BRFilterSearchCriteriaEditor;
class QComboBox;
class QFrame;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class TessolAdvancedWidget;
class TessolButton;
class TessolComboBox;
class TessolSearchEdit;
class TessolToolButton;
class VXExploreSearchNode;
struct VXExploreSearchParams;

// One entry of the scope list (its item data): the kind, the entry's text
// (a folder's) and a cataloged folder's key.
struct BRSearchTypeItem {
    int32_t kind = 0;
    QString text;
    VXExploreKey key;
    bool operator==(const BRSearchTypeItem& o) const {
        return kind == o.kind && text == o.text && key == o.key;
    }
};
Q_DECLARE_METATYPE(BRSearchTypeItem)

// What the pane does to the shown photos.
enum BRFilterUserPerspective : int32_t {
    kBRFilterPerspectiveOff = 1,    // the pane is switched off
    kBRFilterPerspectiveFilter = 2, // filtering the current view
    kBRFilterPerspectiveSearch = 3, // searching beyond it
};

class BRFilterPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // The like flags (the catalog's user flags).
    enum UserFlag : int32_t { kFlagNotSet = 0, kFlagDisliked = 2, kFlagLiked = 4 };
    // The date-range types (the list's entries carry them).
    enum DateRange : int32_t {
        kDateToday = 0,
        kDateLast7Days = 1,
        kDateLast30Days = 2,
        kDateThisYear = 3,
        kDateAllTime = 4,
        kDateCustom = 5,
    };
    // The scope entries' kinds.
    // 2 and 3 are offered while cloud sync is: every photo (the cataloged
    // folders and the cloud-sync photos) and the cloud-sync photos alone.
    enum ScopeKind : int32_t {
        kScopeCurrentView = 0,
        kScopeCatalogedFolders = 1,
        kScopeAllPhotos = 2,
        kScopeNimbrel = 3,
        kScopeFolder = 10000,
    };
    static constexpr int kMaxCriteriaRows = 8;
    static constexpr int kTextSearchMs = 400;
    static constexpr int kCustomDateIndex = 6;

    BRFilterPane();
    ~BRFilterPane() override;

    // Binds the pane to the browse module: makes the first criteria row and
    // binds the pane's text field, then the options bar's search field
    // (null when there is none). The browse controller connects
    // expandedChanged and paramsChanged itself.
    void initialize(QLineEdit* optionsBarSearchEdit);
    bool isInitialized() const { return mBound != nullptr; }

    // --- Search nodes.
    // The whole state into a node: quick filters into its left parameters
    // (its own scope switches and criteria kept), the criteria rows as a
    // nested search, and the scope. 1016 for no node.
    VXResult fillSearchNode(VXExploreSearchNode* node) const;
    // When the pane is on and filters the current view (or searches
    // beyond it): fills the node and answers true; otherwise false.
    bool fillViewFilterNode(VXExploreSearchNode* node) const;
    bool fillCatalogSearchNode(VXExploreSearchNode* node) const;
    BRFilterUserPerspective filterPerspective() const;
    // The selected scope's kind (kScopeCurrentView when none).
    int32_t currentSearchType() const;
    // The scope entry of a cataloged folder; -1 when none.
    int comboIndexForCatalogedFolderKey(const VXExploreKey& key) const;
    // The quick filters as the buttons show them.
    VXExploreSearchParams quickFilterParams() const;
    // What the switched-on pane filters by, in words ("the text
    // \u201Charbour\u201D, 4 stars or more, label Red"); empty while it is off or
    // has no rule.
    Q_INVOKABLE QString activeRulesText() const;
    // The criteria rows as a chain of nodes (null without a row that holds
    // a criterion); one reference for the caller.
    VXExploreSearchNode* criteriaNode() const;
    // Sets the pane from a node as fillSearchNode writes it (a saved style,
    // settings): quick filters, rows, match operation and scope, without a
    // signal but the one paramsChanged at the end. A tree deeper than 64 is
    // refused (1005) with the pane untouched; null: 1016.
    VXResult loadSearchNode(VXExploreSearchNode* node);
    // A row per criterion of the parameters, in the field order; the number
    // of rows added.
    int addRowsFromParams(const VXExploreSearchParams& params);
    // Selects the scope the parameters (and a searched folder) name; the
    // current view when none fits.
    void selectScopeForParams(const VXExploreSearchParams& params,
                              const VXExploreKey& folder = VXExploreKey());
    // The start and end of a date-range type at a moment (invalid for all
    // time and for the custom range, which the pane keeps itself).
    static QPair<QDateTime, QDateTime> dateRangeFor(int32_t type, const QDateTime& now);

    // --- Quick filters (the buttons and the browse menus).
    void toggleUserFlagFilter(bool checked, int32_t flag);
    void toggleLabelFilter(bool checked, const QString& label);
    void setRatingFilter(bool checked, int32_t stars);
    void setRatingCompareType(int32_t type);
    void focusSearchText();
    // Everything back to its default; the scope too unless keepScope.
    void resetFilters(bool keepScope, bool notify);
    void notifyParamsChanged(bool markModified);
    // Typing in a bound search field: the pane opens, switches on and
    // (re)starts its text search.
    void openForTextSearch();

    // --- State (tests and the menus read it).
    int32_t rating() const { return mRating; }
    int32_t ratingCompareType() const { return mRatingCompare; }
    QList<int32_t> userFlagList() const { return mUserFlags; }
    QStringList labelList() const { return mLabels; }
    QDateTime customStart() const { return mCustomStart; }
    QDateTime customEnd() const { return mCustomEnd; }
    int32_t matchOperation() const { return mMatchOperation; }
    bool isTextSearchActive() const { return mTextSearchActive; }
    bool isStyleModified() const { return mStyleModified; }
    // The saved filter style shown (empty for none); resetting forgets it.
    QString currentStyleID() const { return mStyleUUID; }
    void setCurrentStyle(const QString& styleID, bool modified) {
        mStyleUUID = styleID;
        mStyleModified = modified;
    }
    QList<BRFilterSearchCriteriaEditor*> criteriaRows() const { return mRows; }
    BRFilterSearchCriteriaEditor* addCriteriaRow();
    BRBoundSearchEditWidgets* boundSearchEdits() const { return mBound; }
    QTimer* textSearchTimer() const { return mTextSearchTimer; }
    QString searchText() const;
    // --- Test route: the scope entries' texts, a scope chosen by its text
    // (as the user's choice, remembered), the state as a stored search and
    // back (the load's code).
    Q_INVOKABLE QStringList scopeEntries() const;
    Q_INVOKABLE bool chooseScope(const QString& text);
    Q_INVOKABLE QString currentScope() const;
    Q_INVOKABLE void showScopeList();
    Q_INVOKABLE QString searchNodeJson() const;
    Q_INVOKABLE int loadSearchNodeJson(const QString& json);

    // A form widget by object name.
    template <class T> T* formWidget(const QString& name) const { return findChild<T*>(name); }

    // The date-range dialog runs through this (the dialog seam by default:
    // BRDateRangeDialog::run); the answer is a QDialog::DialogCode.
    using DateRangeRunner = std::function<int(BRDateRangeDialog& dialog)>;
    void setDateRangeRunner(DateRangeRunner runner) { mDateRunner = std::move(runner); }

signals:
    void paramsChanged();
    void filterTypeChanged(BRFilterUserPerspective perspective);

public slots:
    void onTextSearchTimer();
    void onOffChangedSlot(bool on);
    void searchSlot(const QString& text);
    void likeSlot(bool checked);
    void notSetSlot(bool checked);
    void dislikeSlot(bool checked);
    void star1Slot(bool checked);
    void star2Slot(bool checked);
    void star3Slot(bool checked);
    void star4Slot(bool checked);
    void star5Slot(bool checked);
    void colorNoneSlot(bool checked);
    void colorRedSlot(bool checked);
    void colorYellowSlot(bool checked);
    void colorGreenSlot(bool checked);
    void colorBlueSlot(bool checked);
    void colorPurpleSlot(bool checked);
    void ratingFilterEqualSlot();
    void ratingFilterLessThanEqualSlot();
    void ratingFilterGreaterThanEqualSlot();
    void searchTypeChangedSlot(int index);
    void onCalendarButtonClicked();
    void dateRangeChangedSlot(int index);
    void resetSlot();
    void viewOpenedSlot(int32_t viewType, const VXExploreKey& key);
    void onSearchOperationCurrentIndexChanged(int index);
    void onRemoveCriteriaEditor(BRFilterSearchCriteriaEditor* editor);
    void onAdvancedWidgetExpanded(bool expanded);
    void onAddCriteriaButtonclicked();
    void onCriteriaChanged(BRFilterSearchCriteriaEditor* editor);
    // The cataloged folders changed: the scope list is built again.
    void onUpdateFilterSearchTypeSlot();
    // The keywords pane asks for the cataloged photos carrying keywords: the
    // pane opens and switches on, resets (the scope kept, then "Search
    // Cataloged Folders" chosen without remembering it) and shows one
    // Keyword row per keyword, then searches.
    void onSearchForKeywords(const QStringList& keywords);
    // A keyword renamed: a first row searching the old path follows it.
    void onUpdateKeywordSearch(const QString& oldKeyword, const QString& newKeyword);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Form;
    void buildForm();
    void showFlagButtons();
    void showStars(int32_t rating);
    void showLabelButtons();
    void applyAddButtonRule();
    void removeAllCriteriaRows();
    bool rebuildScopeList();
    void updateScopeToolTip();
    // The chosen scope is remembered in the settings and restored once, by
    // the first reset.
    void saveScope();
    void restoreSavedScope();
    // The remembered folder scope once its folder is listed (the first
    // reset can come before the catalog lists its folders): true when it
    // was selected.
    bool restorePendingFolderScope();
    int dateTypeAt(int index) const;

    Form* mForm = nullptr;
    BRBoundSearchEditWidgets* mBound = nullptr;
    QTimer* mTextSearchTimer = nullptr;
    QVBoxLayout* mCriteriaLayout = nullptr;
    QList<BRFilterSearchCriteriaEditor*> mRows;
    QMap<int32_t, int> mDateTypeIndex;
    DateRangeRunner mDateRunner;

    bool mTextSearchActive = false;
    // A text search is switching the pane on (its reset touches the fields).
    bool mOpeningForText = false;
    int mPrevDateIndex = 0;
    int32_t mRatingCompare = 4;
    int32_t mRating = 0;
    QList<int32_t> mUserFlags;
    QStringList mLabels;
    QDateTime mCustomStart;
    QDateTime mCustomEnd;
    int32_t mMatchOperation = 1;
    bool mStyleModified = false;
    QString mStyleUUID; // the saved filter style shown; empty for none
    VXExploreKey mLastOpened;
    bool mRestoreSavedScopeOnce = true;
    // The remembered folder was not listed at the restore: it is selected
    // when it comes, unless a scope was chosen meanwhile.
    bool mScopeRestorePending = false;
};
