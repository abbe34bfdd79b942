#pragma once
// The items of the catalog as callers read and write them: copies taken with
// VXExploreService::readCopy, changed by their setters and written back with
// VXExploreService::update. An item remembers which groups of fields its
// setters changed (changedMask), so an update with the item's own mask
// writes only those. Items are reference counted (one reference for whoever
// read or made them) and carry a lock for callers that share one copy
// between threads (VXExploreItemLocker).

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImagingTypes.h"

// Item types, the same numbers as the item type of VXExploreKey.
enum VXExploreItemType : int32_t {
    kVXExploreItemUnknown = 0,
    kVXExploreItemFolder = 1,
    kVXExploreItemPhoto = 2,
    kVXExploreItemStaticAlbum = 3,
    kVXExploreItemSmartAlbum = 5,
    kVXExploreItemVersion = 6,
    kVXExploreItemVideo = 7,
};

// The groups of fields an update writes (its field mask).
enum VXExploreWriteMask : uint32_t {
    kVXExploreWriteName = 1,           // the name shown to the user
    kVXExploreWriteLocation = 2,       // file path, parent folder, a version's source photo
    kVXExploreWriteDates = 4,          // creation, modification and file dates
    kVXExploreWriteDeleted = 8,        // the deleted mark
    kVXExploreWriteAlbum = 32,         // album members, album parent and smart-album query
    kVXExploreWriteCloud = 128,        // the cloud-sync fields
    kVXExploreWriteProperties = 256,   // metadata properties, edit-settings mask, blurhash, keywords
    kVXExploreWriteSidecar = 1024,     // the metadata properties, also written to the photo's XMP sidecar
    kVXExploreWriteDimensions = 16384, // pixel size and lens (they also change what searches find)
    kVXExploreWriteFileFacts = 64,     // processing state, photo kind, raw tier, layer count
    kVXExploreWriteFolder = 512,       // a folder's roots, counters, preview policy and photo, favourite
    kVXExploreWriteConflict = 2048,    // the sidecar-conflict mark
    kVXExploreWritePublish = 4096,     // the publish records added, and where the item was published
    kVXExploreWriteAll = 0xffffffffu,
};

// How far the catalog got with a photo's file.
enum EVXExploreProcessingState : int32_t {
    kVXExploreProcessingNew = 0,      // catalogued, file not read yet
    kVXExploreProcessingMetadata = 1, // metadata read
    kVXExploreProcessingPreview = 2,  // a preview was made
    kVXExploreProcessingCorrupt = 3,  // the file could not be decoded
};

// What kind of file a photo is.
enum EVXExplorePhotoKind : int32_t {
    kVXExplorePhotoKindUnknown = 0,
    kVXExplorePhotoKindRaster = 1,  // JPEG, TIFF, PNG, HEIF, ...
    kVXExplorePhotoKindRaw = 2,     // a camera raw file
    kVXExplorePhotoKindLayered = 3, // the product's own layered document (".vxphoto") or PSD
    kVXExplorePhotoKindVideo = 4,
};

// A catalogued folder's preview size chosen by the user; 0 none given.
enum EVXExploreCatalogPreviewPolicy : int32_t {
    kVXExploreCatalogPreviewNone = 0,
    kVXExploreCatalogPreviewMinimal = 1,
    kVXExploreCatalogPreviewMedium = 2,
    kVXExploreCatalogPreviewStandard = 3,
};

// The cloud-sync state of an item (getNimbrel).
enum EVXExploreNimbrelState : int32_t {
    kVXExploreNimbrelNone = 0,
    kVXExploreNimbrelPublished = 4,
};

// The metadata properties the catalog keeps per photo: what the file's
// EXIF, IPTC-IIM and XMP say (read through the image-format layer when the
// photo is catalogued or re-read, sidecar values over the file's) and the
// colour-profile and pixel-size facts the preview service adds. The README's
// "Photo metadata in the catalog" lists how each text is written.
struct VXExploreMetadataProperties {
    int32_t orientation = 0; // EXIF orientation 1..8, 0 unknown
    int32_t cameraOrientation = 0;
    QString make;
    QString model;
    QString lensMake;
    QString lensModel;
    int32_t width = 0;
    int32_t height = 0;
    QString colorProfile; // ICC name
    int32_t colorProfileEnum = 0;
    QStringList keywords;
    QDateTime captureDate;
    QDateTime changedDate;
    bool captureDateEmpty() const { return !captureDate.isValid(); }

    // Camera and exposure.
    QString shutterSpeed;      // "1/250 s"
    QString apertureString;    // "f/5.6"
    QString focalLengthString; // "50 mm"
    QString exposureBias;      // "+0.7 EV"
    QString iso;               // "ISO 200"
    QString flash;
    QString exposureProgram;
    QString meteringMode;
    QString whiteBalance;
    double focusDistanceMetres = -1; // below 0: the file gives none
    // A video's running time in seconds (below 0: none known; photos have
    // none), as its container gives it.
    double durationSeconds = -1;
    // The running time as a clock shows it: "m:ss" under an hour, "h:mm:ss"
    // from an hour on, rounded to the second (a clip under half a second
    // shows "0:01"); an empty text when none is known.
    static QString formatDuration(double seconds);
    QString cameraSN; // the camera body's serial number
    QStringList artists;
    // Place.
    QString gps; // "48°51'24.0\"N 2°21'3.0\"E"
    QString gpsAltitude;
    QString gpsDirection;
    QString userComments;
    // Rating -1 (rejected) .. 5, colour label, like flag (VXMetaDataUserFlags).
    int32_t rating = 0;
    QString label;
    int32_t userFlag = 0;
    // IPTC Core: the creator's contact, then the image's content and place.
    QString jobTitle;
    QString contactAddress;
    QString contactCity;
    QString contactState;
    QString contactPostalCode;
    QString contactCountry;
    QString contactPhone;
    QString contactEmail;
    QString contactWebsite;
    QString headline;
    QString subjectCode;
    QString description;
    QString descriptionWriter;
    QString intellectualGenre;
    QString sceneCode;
    QString sublocation;
    QString locationCity;
    QString locationState;
    QString locationCountry;
    QString title;
    QString jobIdentifier;
    QString instructions;
    QString creditLine;
    QString source;
    QString copyright;
    QString usageTerms;
    QString copyrightURL;
    QString locationISOCountryCode;
    // Keywords as paths of levels ("Animals|Dogs"); keywords holds the
    // flat list files carry: each level on its own ("Animals", "Dogs") and
    // the keywords of no path.
    QStringList hierarchicalKeywords;
    // The metadata template (preset) last applied.
    std::string metadataTemplateGUID;

    // Markers of a record merged over several photos (VXExploreMetadataMerge)
    // for fields whose values differ: texts read kMixed, numbers
    // kMixedNumber, the capture date the instant 1 ms after the epoch, the
    // pixel size -1 by -1.
    static constexpr const char* kMixed = "<Mixed>";
    static constexpr int32_t kMixedNumber = -1000;
    // A rating that means "no rating given" in an edit.
    static constexpr int32_t kInvalidRating = -1001;
    static QDateTime mixedDate() { return QDateTime::fromMSecsSinceEpoch(1, Qt::UTC); }

    // The setters the edits use; the bool of the list setters says whether
    // entries are trimmed and emptied ones dropped.
    void setKeywords(const QStringList& list, bool clean);
    void setHierarchicalKeywords(const QStringList& list, bool clean);
    void setArtists(const QStringList& list, bool clean);
    void clearArtists() { artists.clear(); }
    void setRating(int32_t stars) { rating = stars; }
    void setLabel(const QString& text) { label = text; }
    void setLabelToNull() { label.clear(); }
    void setUserFlag(int32_t flag) { userFlag = flag; }
    void setCaptureDate(const QDateTime& date) { captureDate = date; }
    void setMetadataTemplateGUID(const std::string& guid) { metadataTemplateGUID = guid; }

    VXSize dimensions() const { return VXSize{width, height}; }
    // False when the file gives no focus distance.
    bool focusDistance(double* metres) const {
        if (focusDistanceMetres < 0) return false;
        if (metres) *metres = focusDistanceMetres;
        return true;
    }

    bool operator==(const VXExploreMetadataProperties& o) const;
    bool operator!=(const VXExploreMetadataProperties& o) const { return !(*this == o); }
};
// The name most of the catalog's callers know the record by.
using VXExploreMetadata = VXExploreMetadataProperties;

// The metadata edits by their edit code (0 keywords to add, 1 to remove, 2
// to set, 3 user comment ... 41 metadata template): the field of one code
// and its stored name.
enum VXExploreMetadataEditCode : int32_t {
    kVXMetadataEditKeywordsAdd = 0,
    kVXMetadataEditKeywordsRemove = 1,
    kVXMetadataEditKeywordsSet = 2,
    kVXMetadataEditArtists = 5,
    kVXMetadataEditRating = 24,
    kVXMetadataEditLabel = 25,
    kVXMetadataEditUserFlag = 26,
    kVXMetadataEditCaptureDate = 27,
    kVXMetadataEditCaptureDate2 = 28,
    kVXMetadataEditTemplate = 41,
    kVXMetadataEditLast = 41,
};
// Applies one edit to a record: code 0 adds keywords (paths condensed) to
// the hierarchical list, 2 replaces it, 1 takes the given keywords out of
// both lists; the flat list then holds the levels of the paths and the
// plain keywords (VXExploreMetadataNormalizeKeywords); 5 sets the artists from a text split at
// commas; every other code sets its field from the value (numbers and
// dates converted). False for a code outside 0..41 (the
// record is unchanged).
bool VXExploreMetadataApplyEdit(int32_t code, const QVariant& value, VXExploreMetadataProperties* properties);
// The value of one edit code's field in a record.
QVariant VXExploreMetadataEditValue(int32_t code, const VXExploreMetadataProperties& properties);
// The plain text fields edit codes set, each with its code (3, 4, 6 to 23
// and 29 to 40; the label, 25, is a text too but set apart).
struct VXExploreMetadataTextEdit {
    int32_t code;
    QString VXExploreMetadataProperties::*member;
};
const std::vector<VXExploreMetadataTextEdit>& VXExploreMetadataTextEdits();
// The record shared by several photos: each field that all of them agree on
// keeps its value; a field that differs carries the mixed marker. Keywords
// are those every photo has. An empty list gives an empty record.
VXExploreMetadataProperties VXExploreMetadataMerge(const QList<VXExploreMetadataProperties>& records);
// Writes the record's descriptive fields, rating, label, like flag,
// keywords and capture date into the XMP sidecar of the image at a path
// (merged into a sidecar that is there; written through a temporary file).
// With the record as it was before, the fields it had and this one lacks
// are removed from the sidecar.
VXResult VXExploreMetadataWriteSidecar(const std::string& imagePath,
                                       const VXExploreMetadataProperties& properties,
                                       const VXExploreMetadataProperties* previous = nullptr);
// The same written as the file `sidecarPath`, merged into the sidecar at
// `basePath` when one is there (none when it is empty): a writer that
// stages a sidecar (written, synced, then renamed into the image's sidecar
// place) names the staged file and the sidecar it will replace or carry on.
VXResult VXExploreMetadataWriteSidecarFile(const std::string& sidecarPath, const std::string& basePath,
                                           const VXExploreMetadataProperties& properties,
                                           const VXExploreMetadataProperties* previous = nullptr);
// The bytes that write makes, without writing them (the base is read): for
// a writer that makes them before the file may be written, then writes them
// with VXMetaDataWriteXMPSidecarPacket.
VXResult VXExploreMetadataSidecarPacket(const std::string& basePath,
                                        const VXExploreMetadataProperties& properties,
                                        const VXExploreMetadataProperties* previous, std::string* sidecar);
// The XMP packet of those fields (what the sidecar writer merges), for
// writers that put the record into a file of their own.
std::string VXExploreMetadataCreateXMPPacket(const VXExploreMetadataProperties& properties);

class VXExploreService;

// The keyword hierarchy: levels joined by "|". An instance is a snapshot of
// the catalog's master keyword list (VXExploreMetadataModel::
// getHierarchicalKeywordsModelCopy); add and remove change the catalog and
// the snapshot together.
class VXExploreHierarchicalKeywordsModel {
public:
    VXExploreHierarchicalKeywordsModel() = default;
    VXExploreHierarchicalKeywordsModel(VXExploreService* service, const QStringList& paths);

    // Every path of the list (no closing "|").
    const QStringList& hierarchicalKeywords() const { return mPaths; }
    // Adds a path to the catalog's list and the snapshot.
    VXResult add(const QString& path, bool notify);
    // Takes a path (a closing "|" ignored) out of the catalog's list and the
    // snapshot.
    VXResult remove(const QString& path);
    // True when the list holds the keyword (a closing "|" ignored), as a
    // path or as the ancestor of one; form is then the list's spelling
    // (another case counts as the same keyword). False: form is the keyword
    // condensed, the form it will be stored under.
    bool normalizeKeywordToMKL(const QString& keyword, QString* form) const;
    // Whether a path has more than one level.
    static bool isHierarchicalKeyword(const QString& path);

    // Levels trimmed, empty levels dropped: " Animals | | Dogs " gives
    // "Animals|Dogs".
    static QString condenseHierarchicalKeyword(const QString& keyword);
    // The last level ("Dogs" of "Animals|Dogs").
    static QString leaf(const QString& keyword);
    // Every path and its parents, each once, sorted ("Animals",
    // "Animals|Dogs", ...): the tree a keyword list shows.
    static QStringList expand(const QStringList& keywords);
    // The form shown to the user: the levels joined by " > " ("Animals >
    // Dogs").
    static QString formatHierarchicalKeyword(const QString& keyword);
    // Whether a plain keyword is one of the levels of the hierarchical
    // keywords (so a list of both need not show it twice); case counts.
    static bool keywordInHierarchicalList(const QString& keyword, const QStringList& hierarchicalKeywords);
    // A photo's keywords from its two lists: the paths (its hierarchical
    // list, and a flat entry holding a whole path, as lists written before
    // the flat list held single levels have it, with the words beside such
    // entries that are levels of them), condensed, each once; and the plain
    // keywords, the flat entries that are no level of a path (another
    // program's own keywords), trimmed, each once.
    static void splitPhotoKeywords(const QStringList& flat, const QStringList& hierarchical,
                                   QStringList* paths, QStringList* plain);
    // The flat list that goes with them, as files carry it for programs that
    // know no paths: every level of every path, then the plain keywords,
    // each once, at most kVXExploreMaxKeywords. Those an earlier flat list
    // (order) held come first, in its order.
    static QStringList flatKeywords(const QStringList& paths, const QStringList& plain,
                                    const QStringList& order = QStringList());
    // The keywords a photo carries as the keyword list knows them: its paths,
    // then its plain keywords.
    static QStringList photoKeywords(const QStringList& flat, const QStringList& hierarchical);

private:
    // Every path of the list and every ancestor of one, exactly and case
    // folded (the first spelling in the list's order), made at the first
    // lookup and kept in step by add: a lookup per keyword of a long
    // imported list stays cheap.
    void buildIndex() const;
    void indexPath(const QString& path) const;

    VXExploreService* mService = nullptr;
    QStringList mPaths;
    mutable bool mIndexed = false;
    mutable QSet<QString> mWhole;
    mutable QSet<QString> mHeads;
    mutable QHash<QString, QString> mFoldedHeads;
};

// The like flag of a photo.
enum VXMetaDataUserFlags : int32_t {
    kVXMetaDataUserFlagNotSet = 0,
    kVXMetaDataUserFlagDisliked = 2,
    kVXMetaDataUserFlagLiked = 4,
};

struct VXMetaData;
// The catalog's properties of an image's metadata block (orientation,
// camera and lens texts, pixel size, colour-profile code, capture and change
// dates, keywords); fields the block lacks stay empty.
VXResult VXExploreMetadataFromVXMetaData(VXMetaData* metadata, VXExploreMetadata* properties);
// The catalog's properties of the XMP sidecar that stands beside the image
// at `imagePath` (the image itself need not exist).
VXResult VXExploreMetadataReadSidecar(const std::string& imagePath, VXExploreMetadata* properties);
// The same from the sidecar file at its own path (one named otherwise
// than the image's own, as a card's "IMG_0001.XMP"), for that image.
VXResult VXExploreMetadataReadSidecarFile(const std::string& sidecarPath, const std::string& imagePath,
                                          VXExploreMetadata* properties);
// The most keywords (and hierarchical keywords) one photo keeps when its
// metadata is read. Real photos carry tens; a file with very many would make
// every selection, search and edit of that photo slow for nothing.
constexpr int kVXExploreMaxKeywords = 10000;
// Drops repeated keywords (the first of each stays, in order) and cuts each
// keyword list at kVXExploreMaxKeywords, in time linear in the keywords. When
// anything beyond the limit is left out, one log line names `photo` and how
// many were left out. The lists are then normalized
// (VXExploreMetadataNormalizeKeywords): every file read goes through here.
void VXExploreMetadataLimitKeywords(VXExploreMetadata* properties, const std::string& photo);
// Puts a record's keyword lists into the form the catalog stores and writes:
// the hierarchical list holds every path (one a flat entry held whole goes
// there), the flat list the single levels of those paths and the plain
// keywords (see splitPhotoKeywords). True when a list changed.
bool VXExploreMetadataNormalizeKeywords(VXExploreMetadata* properties);
// What a sidecar says over the catalog's properties: its orientation, its
// camera and lens texts, its keywords and every descriptive field it has
// replace those in `properties`.
void VXExploreMetadataMergeSidecar(const VXExploreMetadata& sidecar, VXExploreMetadata* properties);
// A sidecar under a file's own blocks (`properties`), for a photo that is
// no raw file and was saved after its sidecar was written: what the file
// says stays (another program changed it there), the sidecar gives what
// the file does not say, the catalog's own rating, like state and colour
// label stay the sidecar's as a read of the file keeps them, and the
// keywords of both are united.
void VXExploreMetadataMergeSidecarUnder(const VXExploreMetadata& sidecar, VXExploreMetadata* properties);
// A new metadata block (one reference for the caller) holding what a file
// written from a catalogued photo takes from the catalog: the camera and
// lens texts. Pixel size and orientation are left out, since a written
// file's are those of the pixels it holds.
VXResult VXExploreMetadataCreateVXMetaData(const VXExploreMetadata& properties, VXMetaData** out);

class VXExploreMetadataCopy;

// One upload of an item to an outside photo-sharing service, as the catalog
// keeps it: the service's own name of the uploaded item, the service (the
// catalog's published-to-service value: 1 SmugMug), the address where
// people see it and when it was published.
struct VXExplorePublishData {
    QString remoteId;
    int32_t service = 0;
    QString webAddress;
    QDateTime date;
};

class VXExploreBaseItem : public CBaseCore {
public:
    // A new item that is not in the catalog yet; update stores it. A new item
    // gets a fresh GUID.
    static VXExploreBaseItem* create(VXExploreItemType type);
    // The same under a GUID the caller names (a client folder is known by
    // the client's GUID); an empty one gives a fresh GUID.
    static VXExploreBaseItem* create(VXExploreItemType type, const QString& guid);

    VXExploreItemType type() const { return mType; }
    QString guid() const { return mGuid; }
    // Its catalog key (origin catalog, the GUID as text).
    VXExploreKey key() const;
    QString name() const { return mName; }
    VXQtPath path() const { return mPath; }
    QString parentGuid() const { return mParentGuid; }
    bool deleted() const { return mDeleted; }
    int32_t ndeSettings() const { return mNdeSettings; }
    QString blurhash() const { return mBlurhash; }
    bool isNimbrelObject() const { return mNimbrel; }
    QDateTime dateCreated() const { return mDateCreated; }
    QDateTime dateModified() const { return mDateModified; }
    QDateTime fileModified() const { return mFileModified; }
    const VXExploreMetadata& metadata() const { return mMetadata; }
    bool hasMetadata() const { return mHasMetadata; }
    // A snapshot of the item's metadata that a reader on another thread can
    // keep while the item changes (one reference for the caller, released
    // with VXExploreMetadataCopyRelease); null when the item has none. Taken
    // under the item's lock, which may already be held by the caller.
    VXExploreMetadataCopy* metadataCopy();
    // True when the item is stored in the catalog (read, or written once).
    bool isStored() const { return mStored; }

    // Cloud-sync fields (kVXExploreWriteCloud): the state (0 none, 4
    // published), the policy (1 previews, 2 originals), the client that
    // syncs it and whether it is the root of a synced tree.
    int32_t getNimbrel() const { return mNimbrelState; }
    int32_t getNimbrelPolicy() const { return mNimbrelPolicy; }
    QString nimbrelClientGUID() const { return mNimbrelClient; }
    bool isNimbrelRoot() const { return mNimbrelRoot; }
    // The names the cloud-sync views use for the same fields.
    QString getNimbrelClientGuid() const { return mNimbrelClient; }
    bool getNimbrelRoot() const { return mNimbrelRoot; }
    void setNimbrelState(int32_t state);
    void setNimbrelPolicy(int32_t policy);
    void setNimbrelClientGUID(const QString& guid);
    void setNimbrelRoot(bool root);
    // Where the item was last published (0 nowhere; the service of its last
    // publish record). addPublishData adds a record, which update writes
    // with kVXExploreWritePublish; VXExploreService::publishRecords reads
    // them back. 1005 for a record without a service or remote name.
    int32_t publishedService() const { return mPublishedService; }
    VXResult addPublishData(const VXExplorePublishData& record);
    // Whether the photo's XMP sidecar was changed outside the catalog and
    // disagrees with it (kVXExploreWriteConflict).
    bool sidecarConflict() const { return mSidecarConflict; }
    void setSidecarConflict(bool conflict);
    // The keys of a folder's sub-folders and photos (folders first, then
    // in natural name order) or of an album's members, as read; read them
    // under VXExploreItemLocker when the copy is shared.
    QList<VXExploreKey> getChildren() const { return mChildren; }
    void setChildren(const QList<VXExploreKey>& children) { mChildren = children; }
    // The name a virtual folder shows for this item among its children in
    // place of its own (kept in memory by the service, never stored).
    QString alternateName() const { return mAlternateName; }
    void setAlternateName(const QString& name) { mAlternateName = name; }
    // A container's child order: the user's own order of a folder's photos
    // and folders, or an album's order of its members, as a position per
    // child key (0, 1, 2, ...). Read with the item; update writes it
    // whenever it was changed, whatever the field mask (a folder's order is
    // replaced whole; an album's members take their new positions, other
    // keys are ignored). Change it under VXExploreItemLocker when the copy
    // is shared. 1005 for an item that holds no children.
    VXResult getChildrenOrder(QMap<VXExploreKey, int32_t>& order) const;
    VXResult clearChildrenOrder();
    VXResult setChildOrder(const VXExploreKey& key, int32_t position);
    bool childOrderChanged() const { return mChildOrderChanged; }

    // --- Albums: memberships, the existence mark, cloud-sync references
    // The static albums the item belongs to. A photo or video may be a
    // member of many albums; an album sits inside at most one (the album it
    // is nested in, its parent). Read with the item by the single reads
    // (readCopy of one key, readPhotoCopy, readAlbumCopy); the list form of
    // readCopy leaves it empty. The changes are kept as steps and written by
    // update with kVXExploreWriteAlbum (a photo's membership rows: the album
    // gains the photo as its last member, or loses it) or, for an album, by
    // its parent (kVXExploreWriteLocation), so a copy read without its
    // memberships still writes only what was changed on it.
    QList<VXExploreKey> albumMembership() const { return mAlbums; }
    // 1005 for an empty album key or GUID. An album's membership is its
    // parent: adding replaces the one there was.
    VXResult addAlbumMembership(const VXExploreKey& album, const QString& guid);
    // false when the item was not in that album.
    bool removeAlbumMembership(const VXExploreKey& album, const QString& guid);
    void clearAlbumMembership();
    // Whether the item's file was found on disk when it was last checked
    // (kVXExploreWriteFileFacts); true for a new item.
    bool exists() const { return !mMissing; }
    void setExists(bool exists);
    // How many published albums hold the photo (kVXExploreWriteCloud).
    int32_t nimbrelRefCount() const { return mNimbrelRefs; }
    void setNimbrelRefCount(int32_t count);
    void incrementNimbrelRefCount() { setNimbrelRefCount(mNimbrelRefs + 1); }
    void decrementNimbrelRefCount() { setNimbrelRefCount(mNimbrelRefs - 1); }

    void setName(const QString& name);
    void setPath(const VXQtPath& path);
    void setParentGuid(const QString& guid);
    void setDeleted(bool deleted);
    void setNdeSettings(int32_t mask);
    void setBlurhash(const QString& hash);
    void setNimbrel(bool nimbrel);
    void setDates(const QDateTime& created, const QDateTime& modified, const QDateTime& fileModified);
    void setMetadata(const VXExploreMetadata& metadata);
    // Lens and pixel size answer whether they changed anything.
    bool setLens(const QString& make, const QString& model);
    bool setDimensions(int32_t width, int32_t height);

    bool isChanged() const { return mChanged != 0; }
    uint32_t changedMask() const { return mChanged; }
    void clearChanged() { mChanged = 0; }

    QMutex* itemLock() { return &mLock; }

protected:
    explicit VXExploreBaseItem(VXExploreItemType type) : mType(type) {}
    void markChanged(uint32_t groups) { mChanged |= groups; }
    // Stores `value` in `field` and marks `groups` changed, when it differs.
    template <typename T> void changeField(T& field, const T& value, uint32_t groups) {
        if (field == value) return;
        field = value;
        markChanged(groups);
    }
    ~VXExploreBaseItem() override = default;

private:
    friend class VXExploreService;
    friend class VXExploreStore;
    // An empty item of the class for `type` (null for a type the catalog
    // does not keep).
    static VXExploreBaseItem* newOfType(VXExploreItemType type);

    VXExploreItemType mType;
    QString mGuid;
    QString mName;
    VXQtPath mPath;
    QString mParentGuid;
    bool mDeleted = false;
    int32_t mNdeSettings = 0;
    QString mBlurhash;
    bool mNimbrel = false;
    QDateTime mDateCreated;
    QDateTime mDateModified;
    QDateTime mFileModified;
    VXExploreMetadata mMetadata;
    bool mHasMetadata = false;
    bool mStored = false;
    uint32_t mChanged = 0;
    int32_t mNimbrelState = 0;
    int32_t mNimbrelPolicy = 0;
    QString mNimbrelClient;
    bool mNimbrelRoot = false;
    bool mSidecarConflict = false;
    QList<VXExploreKey> mChildren;
    QString mAlternateName;
    QMap<VXExploreKey, int32_t> mChildOrder;
    bool mChildOrderChanged = false;
    // Album memberships as read and changed, and the steps update writes.
    struct MembershipStep {
        enum Kind { kAdd, kRemove, kClear } kind;
        VXExploreKey album;
        QString guid;
    };
    QList<VXExploreKey> mAlbums;
    QList<MembershipStep> mMembershipSteps;
    bool mMissing = false;
    int32_t mNimbrelRefs = 0;
    int32_t mPublishedService = 0;
    QList<VXExplorePublishData> mNewPublishData;

protected:
    // Photo facts (kVXExploreWriteFileFacts), kept here so a version reads
    // and writes them as its photo does.
    int32_t mProcessingState = 0;
    int32_t mPhotoKind = 0;
    int32_t mRawTier = 0;
    int32_t mLayerCount = 0;
    double mLrMatchScore = 0;
    int32_t mLrMatchGenerations = 0;
    bool mMeetsCatalogSize = true;
    friend struct VXExploreFieldsAccess;

private:
    // Recursive: a holder of the item's lock may take a metadata copy, and
    // a metadata locker sits on this same lock.
    QMutex mLock{QMutex::Recursive};
};

inline void VXExploreBaseItemRelease(VXExploreBaseItem* item) {
    if (item) item->Release();
}
// Holds the reference of an item read from the catalog.
using VXExploreBaseItemOwner = VXHandle<VXExploreBaseItem*, VXExploreBaseItemRelease>;

// What VXExploreBaseItem::metadataCopy hands out. It keeps a reference to its
// item, and its lock is the item's lock, so one locker discipline covers
// both.
class VXExploreMetadataCopy : public CBaseCore {
public:
    const VXExploreMetadataProperties& properties() const { return mProperties; }
    QMutex* metadataLock() { return mItem->itemLock(); }

private:
    friend class VXExploreBaseItem;
    VXExploreMetadataCopy(VXExploreBaseItem* item, const VXExploreMetadataProperties& properties);
    ~VXExploreMetadataCopy() override;
    VXExploreBaseItem* mItem;
    VXExploreMetadataProperties mProperties;
};

inline void VXExploreMetadataCopyRelease(VXExploreMetadataCopy* copy) {
    if (copy) copy->Release();
}
using VXExploreMetadataCopyOwner = VXHandle<VXExploreMetadataCopy*, VXExploreMetadataCopyRelease>;

// A photo or a video.
class VXExplorePhoto : public VXExploreBaseItem {
public:
    explicit VXExplorePhoto(VXExploreItemType type = kVXExploreItemPhoto) : VXExploreBaseItem(type) {}
    void setColorProfile(const QString& iccName);

    // File facts (kVXExploreWriteFileFacts).
    int32_t processingState() const { return mProcessingState; } // EVXExploreProcessingState
    int32_t photoKind() const { return mPhotoKind; }             // EVXExplorePhotoKind
    // The raw tier: 0 not raw, 1 a raw the converter reads, 2 one it reads
    // only as its embedded preview.
    int32_t rawTier() const { return mRawTier; }
    int32_t layerCount() const { return mLayerCount; }
    // A layered document of the product's own with more than one layer.
    bool isMultiLayerVarnel() const { return mPhotoKind == kVXExplorePhotoKindLayered && mLayerCount > 1; }
    // The file could not be decoded the last time it was read.
    bool corrupt() const { return mProcessingState == kVXExploreProcessingCorrupt; }
    void setProcessingState(int32_t state);
    void setPhotoKind(int32_t kind);
    void setRawTier(int32_t tier);
    void setLayerCount(int32_t count);

    // How closely the conversion of the develop settings the catalog
    // application handed over matched its rendering: the tone match's
    // score (0 ... 1; 0 when none was made) and the matcher's generations
    // (kVXExploreWriteFileFacts).
    struct LrMatchData {
        double score = 0;
        int32_t generations = 0;
    };
    LrMatchData lrMatchData() const { return LrMatchData{mLrMatchScore, mLrMatchGenerations}; }
    // A score that is not a finite number is stored as 0.
    void setLrMatchData(const LrMatchData& data);
    // Whether the photo's previews reach the size its catalogued folder's
    // policy asks for; false once the whole file, loaded as it is, came out
    // smaller (no larger preview can be made of it, so none is asked for
    // again until the file changes). True for a new photo
    // (kVXExploreWriteFileFacts).
    bool meetsCatalogSize() const { return mMeetsCatalogSize; }
    void setMeetsCatalogSize(bool meets);
};

// A version of a photo: its own name, settings and metadata over the file of
// its source photo (original()).
class VXExploreVersion : public VXExplorePhoto {
public:
    VXExploreVersion() : VXExplorePhoto(kVXExploreItemVersion) {}
    QString original() const { return mOriginal; }
    void setOriginal(const QString& guid);

private:
    friend class VXExploreStore;
    QString mOriginal;
};

// A folder. A catalogued folder (catalog root) is one the user added; its
// counters say how many times it was added and watched (adding a folder
// that lies inside another catalogued one counts again), and the catalog
// watches it on disk while it is a watched root. All of these are written
// with kVXExploreWriteFolder.
class VXExploreFolder : public VXExploreBaseItem {
public:
    VXExploreFolder() : VXExploreBaseItem(kVXExploreItemFolder) {}

    bool catalog() const { return mCatalogRoot; } // the catalog-root flag
    bool watched() const { return mWatchedRoot; } // the watched-root flag
    int32_t catalogCount() const { return mCatalogCount; }
    int32_t watchCount() const { return mWatchCount; }
    int32_t previewPolicy() const { return mPreviewPolicy; } // EVXExploreCatalogPreviewPolicy
    VXExploreKey previewPhoto() const { return mPreviewPhoto; }
    bool isFavorite() const { return mFavorite; }
    // The colour label the user gave the folder (a label text as photos
    // carry; empty for none).
    QString displayColor() const { return mDisplayColor; }

    void setCatalog(bool root);
    void setWatched(bool root);
    void setCatalogCount(int32_t count);
    void setWatchCount(int32_t count);
    // The counters never go below 0.
    void incrementCatalogCount() { setCatalogCount(mCatalogCount + 1); }
    void decrementCatalogCount() { setCatalogCount(mCatalogCount > 0 ? mCatalogCount - 1 : 0); }
    void incrementWatchCount() { setWatchCount(mWatchCount + 1); }
    void decrementWatchCount() { setWatchCount(mWatchCount > 0 ? mWatchCount - 1 : 0); }
    // False (nothing changes) for a value outside 0..3.
    bool setPreviewPolicy(int32_t policy);
    void setPreviewPhoto(const VXExploreKey& photo);
    void setFavorite(bool favorite);
    void setDisplayColor(const QString& color);

    // A virtual folder has no path and no place in the folder tree: its
    // children are the items added to it (each keeping its own parent), and
    // the service keeps it in memory for the life of the process. update
    // registers it; readCopy, childFolders, getChildren and pathForKey
    // (an empty path) answer for it.
    bool isVirtual() const { return mVirtual; }
    void setVirtual(bool on) { mVirtual = on; }
    // Adds a child (with its alternate name, when it has one); read the
    // children with getChildren.
    void addChild(VXExploreBaseItem* child);
    QString childAlternateName(const VXExploreKey& child) const;

private:
    friend struct VXExploreFieldsAccess;
    friend class VXExploreService;
    bool mVirtual = false;
    QList<QPair<VXExploreKey, QString>> mChildNames;
    bool mCatalogRoot = false;
    bool mWatchedRoot = false;
    int32_t mCatalogCount = 0;
    int32_t mWatchCount = 0;
    int32_t mPreviewPolicy = 0;
    VXExploreKey mPreviewPhoto;
    bool mFavorite = false;
    QString mDisplayColor;
};

// A static album (members listed) or a smart album (members found by its
// query). Albums nest: the parent GUID is the enclosing album's.
class VXExploreAlbum : public VXExploreBaseItem {
public:
    explicit VXExploreAlbum(VXExploreItemType type = kVXExploreItemStaticAlbum) : VXExploreBaseItem(type) {}
    QList<VXExploreKey> items() const { return mItems; }
    void setItems(const QList<VXExploreKey>& items);
    void addItem(const VXExploreKey& key);
    // Takes a member out by its key or, when the key is empty, its GUID;
    // false when it was not a member.
    bool removeItem(const VXExploreKey& key, const QString& guid);
    QString query() const { return mQuery; }
    void setQuery(const QString& query);
    // How many members and sub-albums it holds (as read with its children,
    // else its members).
    int32_t itemCount() const;
    // The published mark (kVXExploreWriteAlbum).
    bool published() const { return mPublished; }
    void setPublished(bool published);
    // The photo shown for the album; empty for none (kVXExploreWriteAlbum).
    VXExploreKey previewPhotoKey() const { return mPreviewPhoto; }
    void setPreviewPhotoKey(const VXExploreKey& photo);

private:
    friend class VXExploreStore;
    friend struct VXExploreFieldsAccess;
    QList<VXExploreKey> mItems;
    QString mQuery;
    bool mPublished = false;
    VXExploreKey mPreviewPhoto;
};

class VXExploreSearchNode;

// A smart album: its members are those its stored search node finds. The
// node is kept in its versioned stored form (the album's query) and is not
// evaluated by the catalog.
class VXExploreSmartAlbum : public VXExploreAlbum {
public:
    VXExploreSmartAlbum() : VXExploreAlbum(kVXExploreItemSmartAlbum) {}
    // A new node read from the stored form (one reference for the caller),
    // or null when the album has none or it cannot be read (logged).
    VXExploreSearchNode* searchNode() const;
    // Stores a copy of the node's stored form (null clears it).
    void setSearchNode(const VXExploreSearchNode* node);
    // What the album panes make of it: 2 a date album (the "Date" album and
    // its years, months and days), 0 any other smart album. Never stored.
    int32_t kind() const { return mKind; }
    void setKind(int32_t kind) { mKind = kind; }
    // A virtual album lives in memory for the life of the process and is
    // never written to the catalog file.
    bool isVirtual() const { return mVirtualAlbum; }
    void setVirtual(bool on) { mVirtualAlbum = on; }

private:
    int32_t mKind = 0;
    bool mVirtualAlbum = false;
};
// The name the album panes use for a smart album item.
using VXExploreSmartAlbumProxy = VXExploreSmartAlbum;

// Holds an item's lock for a scope.
class VXExploreItemLocker {
public:
    explicit VXExploreItemLocker(VXExploreBaseItem* item) : mItem(item) {
        if (mItem) mItem->itemLock()->lock();
    }
    ~VXExploreItemLocker() {
        if (mItem) mItem->itemLock()->unlock();
    }
    VXExploreItemLocker(const VXExploreItemLocker&) = delete;
    VXExploreItemLocker& operator=(const VXExploreItemLocker&) = delete;

private:
    VXExploreBaseItem* mItem;
};

// Holds a metadata copy's lock (its item's lock) for a scope.
class VXExploreMetadataLocker {
public:
    explicit VXExploreMetadataLocker(VXExploreMetadataCopy* copy) : mCopy(copy) {
        if (mCopy) mCopy->metadataLock()->lock();
    }
    ~VXExploreMetadataLocker() {
        if (mCopy) mCopy->metadataLock()->unlock();
    }
    VXExploreMetadataLocker(const VXExploreMetadataLocker&) = delete;
    VXExploreMetadataLocker& operator=(const VXExploreMetadataLocker&) = delete;

private:
    VXExploreMetadataCopy* mCopy;
};
