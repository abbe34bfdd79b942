#pragma once
// Catalog searches: the criteria (VXExploreSearchParams), trees of them
// (VXExploreSearchNode), the order of a result (VXExploreSortParams) and the
// sorted result itself (VXExploreResultView).
//
// A node is compiled once into one parameterised SQL statement; every text a
// user typed reaches SQLite as a bound value (LIKE wildcards escaped, full
// text quoted as phrases), so no input can change the statement or make it
// fail. The membership test of one item (VXExploreFilter::matchAdvanced,
// VXExploreService::matchesSearchNode) runs that same statement restricted
// to the item, so a list and a test never disagree.
//
// Nodes are stored (smart albums, filter presets, settings) in a versioned
// JSON form (createData / loadJson). A stored node with a newer version or a
// field this build does not know is refused with a code and the node it was
// read into stays as it was.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreBaseItem;
class VXExploreService;
class IVXExploreToolsForFilter;

// The kinds of file a search can ask for, told by the file's extension. The
// numbers other than the two below are the image-format numbers of the
// format layer (2 JPEG, 3 TIFF, 4 PSD, 7 PSB, 8 PNG, 9 DNG, 10 vxphoto, 11
// HEIC).
enum VXExploreFileType : int32_t {
    kVXExploreFileTypeAny = 0,
    kVXExploreFileTypeRaw = 1,     // camera raw files
    kVXExploreFileTypeVideo = 100, // the video files the catalog keeps
};

// The fields of the advanced criteria rows, by their row number.
enum VXExploreSearchField : int32_t {
    kVXExploreFieldAperture = 1,
    kVXExploreFieldAuthor = 2,
    kVXExploreFieldCamera = 3,
    kVXExploreFieldDescription = 4,
    kVXExploreFieldEverything = 5,
    kVXExploreFieldFileName = 6,
    kVXExploreFieldFilePath = 7,
    kVXExploreFieldFileType = 8,
    kVXExploreFieldFocalLength = 9,
    kVXExploreFieldHeight = 10,
    kVXExploreFieldISO = 11,
    kVXExploreFieldKeyword = 12,
    kVXExploreFieldLens = 13,
    kVXExploreFieldOrientation = 14,
    kVXExploreFieldShutterSpeed = 15,
    kVXExploreFieldTimeOfDay = 16,
    kVXExploreFieldWidth = 17,
    kVXExploreFieldObjectType = 18,
    kVXExploreFieldSettings = 19,
    kVXExploreFieldPublished = 20,
};

// How a text criterion compares.
enum VXExploreTextMatch : int32_t {
    kVXExploreMatchEquals = 0, // the whole text, ignoring case
    kVXExploreMatchContains = 1,
    kVXExploreMatchStartsWith = 2,
    kVXExploreMatchEndsWith = 3,
    kVXExploreMatchNotContains = 4,
};

// How a number criterion (rating, width, height) compares; the values are
// those of the rating-comparison menu.
enum VXExploreCompare : int32_t {
    kVXExploreCompareEqual = 0,
    kVXExploreCompareLessOrEqual = 2,
    kVXExploreCompareGreaterOrEqual = 4,
};

// How a hierarchical keyword ("Animals|Dogs") matches a photo's keywords.
enum VXExploreKeywordOperator : int32_t {
    kVXExploreKeywordContains = 1, // a keyword contains the text
    kVXExploreKeywordExact = 2,    // a keyword is exactly the path
    kVXExploreKeywordOrBelow = 3,  // a keyword is the path or lies below it
};
// The separator of the levels of a hierarchical keyword.
constexpr QChar kVXExploreKeywordSeparator = QChar('|');

enum VXExploreOrientationFilter : int32_t {
    kVXExploreOrientationAny = 0,
    kVXExploreOrientationLandscape = 1,
    kVXExploreOrientationPortrait = 2,
    kVXExploreOrientationSquare = 3,
};

// Hours of the local capture time, as the criteria rows label them:
// morning 6:00-11:59, afternoon 12:00-17:59, evening 18:00-23:59, night
// 0:00-5:59.
enum VXExploreTimeOfDay : int32_t {
    kVXExploreTimeAny = 0,
    kVXExploreTimeMorning = 1,
    kVXExploreTimeAfternoon = 2,
    kVXExploreTimeEvening = 3,
    kVXExploreTimeNight = 4,
};

// The edit-settings criterion: single bits of an item's settings mask.
// "None" finds items without any kind of setting, "Any" items with some,
// each other bit items with that kind.
enum VXExploreSettingsBit : int32_t {
    kVXExploreSettingsNone = 2,
    kVXExploreSettingsAny = 4,
    kVXExploreSettingsDevelop = 8,
    kVXExploreSettingsEffects = 16,
    kVXExploreSettingsPortrait = 32,
    kVXExploreSettingsCrop = 64,
    kVXExploreSettingsRetouching = 128,
    kVXExploreSettingsLocal = 256,
    kVXExploreSettingsText = 512,
};
// The kinds of setting an item's mask notes (every bit from "Any" up).
constexpr int32_t kVXExploreSettingsKinds = 0x3fc;

// Where an item was published (the catalog's published-to-service value).
enum VXExplorePublishedService : int32_t {
    kVXExplorePublishedAny = -1, // no criterion
    kVXExplorePublishedNot = 0,
    kVXExplorePublishedSmugMug = 1,
};

// The cloud-sync state of the items the cloud-sync service keeps.
constexpr int32_t kVXExploreNimbrelStateSynced = 4;

// One set of criteria; all criteria that are set must hold. The public
// members are the criteria; the setters are the names callers use.
struct VXExploreSearchParams {
    // Item kinds (kVXExploreItemPhoto, ...); empty: photos, versions and
    // videos.
    QList<int32_t> itemTypes;
    int32_t fileType = kVXExploreFileTypeAny;

    // Texts: pairs of (text, VXExploreTextMatch); an empty text is no
    // criterion.
    QList<QPair<QString, int32_t>> names; // the item's name
    QList<QPair<QString, int32_t>> filePaths;
    QString description; // contained in the description
    QString everything;  // full text over names, keywords and descriptive texts
    QString focalLength; // contained in the focal-length text
    // Option texts, compared whole (ignoring case).
    QString aperture;
    QString author;
    QString camera;
    QString iso;
    QString lens;
    QString shutterSpeed;
    // Numbers; below 0: no criterion.
    int32_t width = -1;
    int32_t widthCompare = kVXExploreCompareGreaterOrEqual;
    int32_t height = -1;
    int32_t heightCompare = kVXExploreCompareGreaterOrEqual;
    int32_t orientation = kVXExploreOrientationAny;
    int32_t timeOfDay = kVXExploreTimeAny;
    int32_t ndeSettings = 0; // VXExploreSettingsBit values, every one must hold; 0: no criterion
    int32_t publishedToService = kVXExplorePublishedAny;
    QStringList hierarchicalKeywords;
    int32_t keywordOperator = kVXExploreKeywordOrBelow;
    // Quick filters.
    bool hasRating = false;
    int32_t rating = 0; // -1 rejected .. 5
    int32_t ratingCompare = kVXExploreCompareEqual;
    QList<int32_t> userFlags;                   // like flags (0 not set, 2 disliked, 4 liked); empty: any
    QStringList labels;                         // colour labels; "" stands for "no label"; empty list: any
    QDateTime captureDateStart, captureDateEnd; // inclusive; invalid: open
    // How the capture-date range was chosen (5: a fixed range from first to
    // last day, as the date albums use); kept for the panes, no criterion.
    int32_t dateRangeType = 0;
    QDateTime modifiedDateStart, modifiedDateEnd;
    bool favoriteOnly = false; // folders marked favourite
    // Scope switches.
    bool catalog = false; // only items inside catalogued folders
    // The cloud-sync state asked for (4: synced, the items the cloud-sync
    // service keeps; 0: no criterion).
    int32_t nimbrelState = 0;
    // How the scope switches combine: 0 each must hold, 1 any of them
    // (catalogued folders or cloud-sync items: "all photos").
    int32_t searchType = 0;
    bool persistSearch = true;    // kept with a smart album
    bool groupRawPlusJpg = false; // a RAW and its JPEG of one folder and stem show once (the RAW)

    void setTypes(const QList<int32_t>& types) { itemTypes = types; }
    QList<int32_t> types() const { return itemTypes; }
    void setFileType(int32_t type) { fileType = type; }
    void addName(const QString& text, int32_t match = kVXExploreMatchContains) {
        names.append({text, match});
    }
    void setName(const QString& text, int32_t match = kVXExploreMatchContains) {
        names.clear();
        addName(text, match);
    }
    void setFilePath(const QString& text, int32_t match = kVXExploreMatchContains) {
        filePaths.clear();
        filePaths.append({text, match});
    }
    void addHierarchicalKeyword(const QString& path) { hierarchicalKeywords.append(path); }
    void setHierarchicalKeywordOperator(int32_t op) { keywordOperator = op; }
    void setRating(int32_t stars, int32_t compare) {
        hasRating = true;
        rating = stars;
        ratingCompare = compare;
    }
    void clearRating() { hasRating = false; }
    void setUserFlags(const QList<int32_t>& flags) { userFlags = flags; }
    void setLabels(const QStringList& texts) { labels = texts; }
    void setCaptureDateRange(const QDateTime& start, const QDateTime& end) {
        captureDateStart = start;
        captureDateEnd = end;
    }
    void setCaptureDate(const QDateTime& start, const QDateTime& end) { setCaptureDateRange(start, end); }
    void setTimeOfDay(int32_t time) { timeOfDay = time; }
    int32_t getTimeOfDay() const { return timeOfDay; }
    void setNdeSettings(int32_t bits) { ndeSettings = bits; }
    void setPublishedToService(int32_t service) { publishedToService = service; }
    void clearHierarchicalKeywords() { hierarchicalKeywords.clear(); }
    void setDateRangeType(int32_t type) { dateRangeType = type; }
    int32_t getDateRangeType() const { return dateRangeType; }
    QDateTime getCaptureDateStart() const { return captureDateStart; }
    QDateTime getCaptureDateEnd() const { return captureDateEnd; }
    void setCatalog(bool on) { catalog = on; }
    void setNimbrelState(int32_t state) { nimbrelState = state; }
    bool isNimbrelStateSynced() const { return nimbrelState == kVXExploreNimbrelStateSynced; }
    void setSearchType(int32_t type) { searchType = type; }
    void setPersistSearch(bool on) { persistSearch = on; }
    void setGroupRawPlusJpg(bool on) { groupRawPlusJpg = on; }
    void setFavoriteOnly(bool on) { favoriteOnly = on; }
    // Every criterion back to "none"; the kinds and scope switches too.
    void clear() { *this = VXExploreSearchParams(); }
    // True when no criterion a user sets (texts, options, numbers, quick
    // filters) is set; kinds and scope switches do not count.
    bool isUserCriteriaEmpty() const;
    // True when a rating passes the rating criterion (always without one).
    bool ratingSatisfied(int32_t stars) const;

    bool operator==(const VXExploreSearchParams& o) const;
    bool operator!=(const VXExploreSearchParams& o) const { return !(*this == o); }
};

// A search: criteria (the left parameters), a left node that must hold as
// well (a nested search: a group of criteria with their own all/any), the
// two optionally combined with a right node by all (1) or any (2), and the
// scope of the whole search (parent folders or an album), which the root
// node carries. Reference counted; created with one reference for the
// creator.
class VXExploreSearchNode : public CBaseCore {
public:
    enum SearchOperation : int32_t { kOperationNone = 0, kOperationAll = 1, kOperationAny = 2 };
    // The version createData writes; loadJson reads this and older ones
    // (version 1 noted edit settings and publishing as yes/no).
    static constexpr int32_t kDataVersion = 2;

    VXExploreSearchNode() = default;

    const VXExploreSearchParams& getLeftParams() const { return mLeft; }
    VXExploreSearchParams& leftParams() { return mLeft; }
    void setLeftParams(const VXExploreSearchParams& params) { mLeft = params; }
    SearchOperation operation() const { return mOperation; }
    void setOperation(SearchOperation op) { mOperation = op; }
    // The next node of a chain (retained; null removes it).
    VXExploreSearchNode* rightNode() const { return mRight; }
    void setRightNode(VXExploreSearchNode* node);
    // A nested search that holds together with the left parameters
    // (retained; null removes it). Its scope fields are not used.
    VXExploreSearchNode* leftNode() const { return mLeftNode; }
    void setLeftNode(VXExploreSearchNode* node);

    // Scope: the folders searched (empty: the whole catalog) and whether
    // their sub-folders count; or an album (with or without its
    // sub-albums). Compared by whole path components.
    QList<VXExploreKey> parents() const { return mParents; }
    void setParents(const QList<VXExploreKey>& parents) { mParents = parents; }
    void setParent(const VXExploreKey& parent) {
        mParents = parent.isValid() ? QList<VXExploreKey>{parent} : QList<VXExploreKey>{};
    }
    bool includeSubfolders() const { return mSubfolders; }
    void setIncludeSubfolders(bool on) { mSubfolders = on; }
    VXExploreKey album() const { return mAlbum; }
    void setAlbum(const VXExploreKey& album) { mAlbum = album; }
    bool includeSubAlbums() const { return mSubAlbums; }
    void setIncludeSubAlbums(bool on) { mSubAlbums = on; }
    void setCatalog(bool on) { mLeft.catalog = on; }
    bool catalog() const { return mLeft.catalog; }
    // A hint for searches that can use several threads.
    void setThreadCount(int32_t count) { mThreads = count; }
    int32_t threadCount() const { return mThreads; }

    // True when no node of the tree has user criteria.
    bool isUserCriteriaEmpty() const;
    // True when the rating passes the rating criterion of the left params.
    bool ratingSatisifed(int32_t stars) const { return mLeft.ratingSatisfied(stars); }

    // A copy of the whole chain (one reference for the caller).
    VXExploreSearchNode* deepCopy() const;
    // The stored form: versioned JSON.
    QByteArray createData() const;
    // Reads a stored form into this node. Refused, leaving the node as it
    // was: 1005 for data that is not a node, names a field this build does
    // not know or holds a value out of its range (a comparison outside 0, 2,
    // 4, a date-range type outside 0-5, an operation outside 0-2, a negative
    // size, an object type other than photo, version, video or smart album,
    // a tree deeper than 64), 1071 for a newer version.
    VXResult loadJson(const QByteArray& data);
    // The same, saying in words why a refused form cannot be read (empty
    // when it is read): the rule this build does not know or whose value
    // it does not read, a newer version, or no search at all.
    VXResult loadJson(const QByteArray& data, QString* why);

    bool operator==(const VXExploreSearchNode& o) const;

protected:
    ~VXExploreSearchNode() override;

private:
    VXExploreSearchParams mLeft;
    SearchOperation mOperation = kOperationNone;
    VXExploreSearchNode* mRight = nullptr;
    VXExploreSearchNode* mLeftNode = nullptr;
    QList<VXExploreKey> mParents;
    bool mSubfolders = false;
    VXExploreKey mAlbum;
    bool mSubAlbums = false;
    int32_t mThreads = 1;
};

inline void VXExploreSearchNodeRelease(VXExploreSearchNode* node) {
    if (node) node->Release();
}
using VXExploreSearchNodeOwner = VXHandle<VXExploreSearchNode*, VXExploreSearchNodeRelease>;

// The order of a result: a sort column, then the natural order of names,
// then the catalog's id, so equal values keep a stable order.
class VXExploreSortParams {
public:
    enum SortType : int32_t {
        kSortLabel = 0,
        kSortDateCreated = 1,
        kSortDateModified = 2,
        kSortDateCaptured = 3,
        kSortFileName = 4,
        kSortFileSize = 5,
        kSortFileType = 6,
        kSortRating = 7,
        kSortCustom = 8, // an album's own order
    };
    VXExploreSortParams() = default;
    VXExploreSortParams(SortType type, bool ascending) : mType(type), mAscending(ascending) {}

    SortType sortType() const { return mType; }
    void setSortType(SortType type) { mType = type; }
    void setSortType(int32_t type);
    bool ascending() const { return mAscending; }
    void setAscending(bool on) { mAscending = on; }
    // True: folders mixed with files; false: folders first.
    bool macStyle() const { return mMacStyle; }
    void setMacStyle(bool on) { mMacStyle = on; }
    VXExploreKey parentViewKey() const { return mParentView; }
    void setParentViewKey(const VXExploreKey& key) { mParentView = key; }
    VXExploreKey parentView() const { return mParentView; } // other name of parentViewKey
    // True for orders by what the catalog reads from the files (capture
    // date, rating, colour label): the folder's entries must be up to date.
    bool requiresMetadata() const {
        return mType == kSortDateCaptured || mType == kSortRating || mType == kSortLabel;
    }

    bool operator==(const VXExploreSortParams& o) const {
        return mType == o.mType && mAscending == o.mAscending && mMacStyle == o.mMacStyle &&
               mParentView == o.mParentView;
    }
    bool operator!=(const VXExploreSortParams& o) const { return !(*this == o); }

private:
    SortType mType = kSortFileName;
    bool mAscending = true;
    bool mMacStyle = false;
    VXExploreKey mParentView;
};

// One row of a result: the key and what it is sorted by.
struct VXExploreResultRow {
    VXExploreKey key;
    qint64 id = 0;      // the catalog's row id
    QVariant sortValue; // the sort column's value (null sorts first)
    QString name;       // empty until the view needs it (see setRows)
    bool folder = false;
    VXExploreKey partner; // a RAW's JPEG of the same folder and stem, when grouped
};

// The rows of a search as the catalog reads them, in their order: each
// row's catalog id, item type and the place of its GUID in one text for
// the whole result. A key per row (a string each) is most of the cost of a
// large result, so a view makes keys only when asked for them.
struct VXExploreSearchRows {
    struct Row {
        qint64 id = 0;
        uint32_t guidOffset = 0;
        uint16_t guidLength = 0;
        int16_t itemType = 0;
    };
    std::vector<Row> rows;
    std::string guids;
    QHash<int32_t, VXExploreKey> partners; // by row index: a RAW's JPEG, when grouped

    VXExploreKey keyAt(size_t index) const;
    // Whether the row at index has this key.
    bool hasKey(size_t index, const VXExploreKey& key) const;
};

// The sorted result of a search. Reference counted; thread-safe (one lock
// per view).
class VXExploreResultView : public CBaseCore {
public:
    VXExploreResultView() = default;

    int32_t count() const;
    VXExploreKey keyAt(int32_t index) const;
    QList<VXExploreKey> keys() const;
    // -1 when the key is not in the view.
    int32_t indexOf(const VXExploreKey& key) const;
    bool contains(const VXExploreKey& key) const { return indexOf(key) >= 0; }
    // A copy of the item at an index, read from the shared catalog (one
    // reference for the caller). 1005 for an index out of range; 1063
    // without a catalog.
    VXResult itemAtCopy(int32_t index, VXExploreBaseItem** item) const;
    VXExploreSortParams sortParams() const;

    // Puts an item in its sorted place (for the view's sort parameters, or
    // the ones given, which become the view's). added is false when the key
    // was there already; then its row moves to its new place and displaced
    // tells its old index.
    VXResult add(VXExploreBaseItem* item, const VXExploreSortParams& params, bool* added, int32_t* displaced);
    // Removes a key (and a grouped partner's entry); false when absent.
    bool remove(const VXExploreKey& key);
    // A key changed (rename, move): the row keeps its place.
    bool rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    // The JPEG grouped with a RAW (empty when none); the RAW of a JPEG.
    VXExploreKey groupedJpgKeyForRawKey(const VXExploreKey& raw) const;
    VXExploreKey groupedRawKeyForJpgKey(const VXExploreKey& jpg) const;
    // Sorts again with other parameters (flags reserved, 0).
    VXResult sort(const VXExploreSortParams& params, uint32_t flags);
    // Takes the rows as they are, in this order (an album's order, a stack).
    void setSortedResultList(const QList<VXExploreKey>& keys);

    // The search fills the view through these. Rows of a search come
    // without names and sort values: the view reads them from the shared
    // catalog, all at once, the first time it orders rows itself (and
    // makes its rows' keys then).
    void setRows(std::vector<VXExploreResultRow> rows, const VXExploreSortParams& params);
    void setRows(VXExploreSearchRows rows, const VXExploreSortParams& params);
    std::vector<VXExploreResultRow> rows() const;
    // Orders two rows as the parameters ask (true when a comes first).
    static bool rowLess(const VXExploreResultRow& a, const VXExploreResultRow& b,
                        const VXExploreSortParams& p);

protected:
    ~VXExploreResultView() override = default;

private:
    // Reads the rows' names (and with params, or while the rows have none
    // yet, the values of their sort column) from the shared catalog; under
    // mLock.
    void readRowsLocked(const VXExploreSortParams* params);
    // The rows of a search become rows with keys (before any change to
    // the rows). Under mLock.
    void makeRowsLocked();
    // The first row with this key, or -1; under mLock. Large views look the
    // key's text up in an index made on first use after a change (the grid
    // asks for every visible cell on every scroll step).
    int32_t indexOfLocked(const VXExploreKey& key) const;
    // The rows changed: the index is made again when next needed.
    void rowsChangedLocked();

    mutable QMutex mLock;
    mutable QHash<QString, int32_t> mIndex; // key text -> first row with it
    mutable bool mIndexValid = false;
    // A search's rows as it read them (mFromSearch) or rows with keys.
    VXExploreSearchRows mSearch;
    bool mFromSearch = false;
    std::vector<VXExploreResultRow> mRows;
    VXExploreSortParams mParams;
    bool mNamesRead = true;
    bool mValuesRead = true;
};

inline void VXExploreResultViewRelease(VXExploreResultView* view) {
    if (view) view->Release();
}
using VXExploreResultViewOwner = VXHandle<VXExploreResultView*, VXExploreResultViewRelease>;

// Compares names the way people count: "IMG_2" before "IMG_10", case
// ignored, then case as a tie-breaker. Negative, 0 or positive.
int VXExploreNaturalCompare(const QString& a, const QString& b);
// The same order over UTF-8 texts, without making strings for ASCII ones.
int VXExploreNaturalCompareUtf8(std::string_view a, std::string_view b);
// The name of that order in the catalog's SQL ("ORDER BY name COLLATE ...").
constexpr const char* kVXExploreNaturalCollation = "VXNATURAL";

// A caller's handle on a series of catalog calls. The catalog serves every
// call at once, so a session carries no state; it is passed along so
// callers keep one habit.
class VXExploreServiceSession : public CBaseCore {
protected:
    ~VXExploreServiceSession() override = default;
};

class VXExploreFilter {
public:
    // Whether an item belongs to the search of a node: the node's statement
    // run for the one item on the shared catalog. False for a null node or
    // item and without a catalog. The two flags and the tools are accepted
    // for callers that pass them; the answer comes from the catalog.
    static bool matchAdvanced(VXExploreSearchNode* node, VXExploreBaseItem* item, bool checkScope,
                              bool checkCriteria, IVXExploreToolsForFilter* tools);
    // The same, with why no answer could be had: a search that cannot be
    // checked (a rule naming a folder or album the catalog no longer has,
    // a database error) is no "no match". *error is 0 when the answer is
    // one, else the failure's code; the answer is then false. Both forms log
    // the failure.
    static bool matchAdvanced(VXExploreSearchNode* node, VXExploreBaseItem* item, bool checkScope,
                              bool checkCriteria, IVXExploreToolsForFilter* tools, VXResult* error);
};
