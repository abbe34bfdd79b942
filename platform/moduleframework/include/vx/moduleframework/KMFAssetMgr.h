#pragma once
// Assets a module's panes choose from (borders, colour tables, skies, sun
// flares, textures, watermark logos): counted collections of asset files grouped in
// categories, handed out by the application's asset manager. The manager
// creates a kind's collection on the first request and forgets it when its
// last reference is given back; the collection fills combo boxes and finds
// assets by category and name.
//
// A module reaches the manager through its host (KMFHost::assetManager);
// without one, KMFAssetMgrCopyCollection logs 1026 and hands out nothing,
// so the caller leaves its lists as they are.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class QComboBox;
class QImage;
class QStandardItemModel;

enum class KMFAssetKind : int {
    kTextures = 0,
    kBorders,
    kLuts,
    kSunFlares,
    kSkies,
    kWatermarks,
    kBrushShapes,
    kBackgrounds,
    kCount
};

// The support types of a kind's files: the standard size and the small
// copy (0 when the kind keeps none); false for a kind that is no extra.
bool KMFAssetSupportTypes(KMFAssetKind kind, int* standard, int* small);

// One asset message: an extra or a category was added or removed.
struct KMFAssetMessage {
    enum : int32_t { kAssetAdded = 1, kAssetRemoved = 2, kCategoryAdded = 3, kCategoryRemoved = 4 };
    int32_t kind = 0;
    int32_t assetType = 0; // the standard support type of the extra's kind (3 for presets)
    VXQtPath path;         // the extra's file, or the category's folder
    bool user = false;
    // For the message bus's listener masks: one bit per message kind.
    uint32_t categories() const { return kind > 0 && kind < 32 ? 1u << kind : 0u; }
};

// One asset file: its display name, path, category and whether the user
// added it (extras of his own) or it came with the product.
class KMFAsset : public CBaseCore {
public:
    KMFAsset(const QString& category, const QString& displayName, const VXQtPath& path, bool user)
        : mCategory(category), mName(displayName), mPath(path), mUser(user) {}
    QString displayName() const { return mName; }
    VXQtPath assetPath() const { return mPath; }
    bool user() const { return mUser; }
    // The display name of the category (the asset's parent).
    QString parentDisplayName() const { return mCategory; }
    // The asset's picture (null when unreadable), and its small copy: the
    // file of the same name in the category's "Small" folder, or in the
    // kind's "Small" tree beside "Large", else the picture cut to 256
    // pixels a side.
    QImage createStandardImage() const;
    QImage createSmallImage() const;

protected:
    ~KMFAsset() override = default;

private:
    QString mCategory;
    QString mName;
    VXQtPath mPath;
    bool mUser;
};

class KMFAssetCollection : public CBaseCore {
public:
    explicit KMFAssetCollection(KMFAssetKind kind) : mKind(kind) {}
    KMFAssetKind kind() const { return mKind; }

    // Adds an asset (categories appear in the order first seen).
    void addAsset(const QString& category, const QString& displayName, const VXQtPath& path, bool user);
    // Every file with one of the extensions in the folder's subfolders (one
    // category each, by folder name); 1016 when the folder does not exist.
    VXResult loadFolder(const VXQtPath& folder, bool user, const QStringList& extensions);
    int assetCount() const;
    // The files of one category of the product's (user false) or the
    // user's assets, in order.
    QList<VXQtPath> assetPaths(const QString& category, bool user) const;
    // Forgets every asset (before a reload).
    void clear();
    QStringList categories(bool user) const;
    // Every asset in one flat list, the product's first, then the user's:
    // display name shown, the full path under Qt::UserRole, the user flag
    // under Qt::UserRole + 1, the category as tool tip. The model is
    // emptied first.
    void loadFlatStandardItemModel(QStandardItemModel* model) const;
    // The icon picker's rows (the asset tree view's model): per category,
    // the product's first, a header row with the category's name and its
    // user flag under Qt::UserRole + 1, and below it rows of up to
    // `columns` assets, each its display name, a thumbnail of its file as
    // icon (at most 64 x 64 points; an unreadable file gets an empty
    // square, so the asset stays choosable), its file name under
    // Qt::UserRole + 1 and its display name as tool tip. Rows are appended;
    // columns below 1 count as 1.
    void loadStandardItemModel(QStandardItemModel* model, int columns) const;
    // Selects the combo row whose path (Qt::UserRole) is `path`, with the
    // combo's signals blocked; false (and no row selected) when no row
    // holds it.
    static bool setPathForComboBox(QComboBox* combo, const VXQtPath& path);
    // The path of the combo's current row; empty without one.
    static VXQtPath getPathFromComboBox(const QComboBox* combo);
    // The folder that holds the files of the product's (stock) or the
    // user's category, in standard path form; empty when the kind keeps
    // none. The watermark logos are the files of two such folders.
    VXQtPath categoryFolder(bool user) const { return mFolders[user ? 1 : 0]; }
    void setCategoryFolder(bool user, const VXQtPath& folder) { mFolders[user ? 1 : 0] = folder; }

    // The product's categories, then, when the user has categories of his
    // own, a disabled heading userTitle and his categories. Item data: the
    // category name; the item's user role + 1 holds the user flag.
    void loadCategoryComboWithFileData(QComboBox* combo, const QString& userTitle) const;
    // The assets of a category: display name shown, file name as data.
    void loadItemComboWithFileData(const QString& category, bool user, QComboBox* combo) const;
    // The asset of a category whose file name or display name is item; one
    // reference for the caller, or null.
    KMFAsset* itemWithCategoryCopy(const QString& category, const QString& item, bool user) const;
    // The first asset of the first category that has one (product's first);
    // one reference for the caller, or null.
    KMFAsset* firstCategoryWithItemCopy() const;
    // The first asset of that display name in any category (product's
    // first); one reference for the caller, or null.
    KMFAsset* firstItemWithNameCopy(const QString& name) const;
    // The display name of a category's first asset; empty when it has none.
    QString firstItemNameInCategory(const QString& category, bool user) const;
    // Positions in the category list (product's categories, then the
    // user's) and in a category's assets; -1 when absent.
    int categoryIndex(const QString& category, bool user) const;
    int itemIndex(const QString& category, const QString& item, bool user) const;

protected:
    ~KMFAssetCollection() override;

private:
    KMFAssetKind mKind;
    QList<KMFAsset*> mAssets;
    VXQtPath mFolders[2];
};

// The application's asset manager (the module framework's side of it). The
// collections are made by loadCollection, which an application overrides
// to read its asset folders; the base leaves a collection empty.
class KMFAssetMgr : public QObject {
    Q_OBJECT
public:
    explicit KMFAssetMgr(QObject* parent = nullptr);
    ~KMFAssetMgr() override;

    // A kind's collection with one reference added, created on the first
    // request. Under the manager's lock; any thread.
    KMFAssetCollection* copyCollection(KMFAssetKind kind);
    // Gives one reference back; the manager forgets the collection with the
    // last one. A collection the manager does not hold is left alone.
    void releaseCollection(KMFAssetKind kind, KMFAssetCollection* collection);
    // References the manager itself counts for a kind (0: none held).
    int heldReferences(KMFAssetKind kind) const;
    // Reads a kind's live collection again (after its files changed on
    // disk) and emits assetsChanged(); any thread.
    void reloadCollection(KMFAssetKind kind);

    KMFAssetCollection* copyTextures() { return copyCollection(KMFAssetKind::kTextures); }
    KMFAssetCollection* copyBorders() { return copyCollection(KMFAssetKind::kBorders); }
    KMFAssetCollection* copyLuts() { return copyCollection(KMFAssetKind::kLuts); }
    KMFAssetCollection* copySunFlares() { return copyCollection(KMFAssetKind::kSunFlares); }
    KMFAssetCollection* copySkies() { return copyCollection(KMFAssetKind::kSkies); }
    KMFAssetCollection* copyWatermarks() { return copyCollection(KMFAssetKind::kWatermarks); }
    void releaseTextures(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kTextures, c); }
    void releaseBorders(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kBorders, c); }
    void releaseLuts(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kLuts, c); }
    void releaseSunFlares(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kSunFlares, c); }
    void releaseSkies(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kSkies, c); }
    void releaseWatermarks(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kWatermarks, c); }
    // Other names callers use for the same operations.
    KMFAssetCollection* borderCollection() { return copyBorders(); }
    void releaseBorderCollection(KMFAssetCollection* c) { releaseBorders(c); }
    KMFAssetCollection* colorTableCollection() { return copyLuts(); }
    void releaseColorTableCollection(KMFAssetCollection* c) { releaseLuts(c); }
    KMFAssetCollection* skyCollection() { return copySkies(); }
    void releaseSkyCollection(KMFAssetCollection* c) { releaseSkies(c); }

    // The application's manager, for code without a host (the legacy
    // preset converter); set by the application once, null until then.
    static KMFAssetMgr* applicationManager();
    static void setApplicationManager(KMFAssetMgr* manager);

    // Receivers of assetsChanged() / assetsDlgClosed() by slot signature
    // (SLOT(...)); 0, or -1 when the connection cannot be made (or, for a
    // disconnect, did not exist).
    int connectAssetsChanged(QObject* receiver, const char* slot);
    int disconnectAssetsChanged(QObject* receiver, const char* slot);
    int connectAssetsDlgClosed(QObject* receiver, const char* slot);
    int disconnectAssetsDlgClosed(QObject* receiver, const char* slot);
    // The same under the listener names the panes use.
    int addAssetsChangedListener(QObject* receiver, const char* slot) {
        return connectAssetsChanged(receiver, slot);
    }
    int removeAssetsChangedListener(QObject* receiver, const char* slot) {
        return disconnectAssetsChanged(receiver, slot);
    }
    int addAssetsDlgClosedListener(QObject* receiver, const char* slot) {
        return connectAssetsDlgClosed(receiver, slot);
    }
    int removeAssetsDlgClosedListener(QObject* receiver, const char* slot) {
        return disconnectAssetsDlgClosed(receiver, slot);
    }

    // The extras folder of the product (false) or of the user (true); empty
    // when there is none.
    virtual VXQtPath extrasFolder(bool user);
    // The product whose support folders the manager answers (the host
    // configuration's); none until it is set.
    void setProduct(VXProductRef product) { mProduct = product; }
    VXProductRef product() const { return mProduct; }
    // The product's watermark folder: the factory's (false) or the user's
    // (true), the very folders the watermark preset reads logos from;
    // empty without a product.
    virtual VXQtPath watermarkFolder(bool user);
    // The extras dialog; not built here: logs 1025 and emits
    // assetsDlgClosed().
    virtual void runAssetDialog(QWidget* parent, int request);

signals:
    void assetsChanged();
    void assetsDlgClosed();

protected:
    // Re-reads every live collection in place (under the lock); the
    // collections handed out stay valid and show the new contents.
    void reloadLiveCollections(const QList<KMFAssetKind>& kinds);
    // Fills a new collection of a kind. Called under the manager's lock.
    // The base fills the watermark collection: the categories of the two
    // watermark folders, and the logos lying directly in them. An
    // override calls it for the kinds it leaves to the base.
    virtual void loadCollection(KMFAssetKind kind, KMFAssetCollection* collection);

private:
    mutable QMutex mLock;
    KMFAssetCollection* mCollections[int(KMFAssetKind::kCount)] = {};
    int mRefs[int(KMFAssetKind::kCount)] = {};
    VXProductRef mProduct = nullptr;
};

// A kind's collection from a manager: 1026 (logged) without a manager or
// when it gives none, and *collection stays null.
VXResult KMFAssetMgrCopyCollection(KMFAssetMgr* manager, KMFAssetKind kind, KMFAssetCollection** collection);
