#pragma once
// The model base of the thumbnail browser. A browser controller asks its
// model, key by key, what to show: the items a container holds (a scene),
// each item's type, label, tooltip, overlay badge and path, and the image of
// its cell. The base answers empty values; a subclass (the browse module's
// catalog model, a test model) answers from its data. Image lookups run on
// the GUI thread and must answer at once: what a cache holds, a placeholder
// or nothing, with the work queued elsewhere.
//
// Also here: the scene (the ordered items of one container), its item kinds,
// the preview parameters of a photo override, and the path filter that
// folder scans use.

#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

class TessolBrowserRenderContext;
class TessolBrowserController;
class VXSharedSelection;
struct VXProgress;

// A hash of catalog keys for the engine's own tables.
struct TessolExploreKeyHash {
    size_t operator()(const VXExploreKey& key) const noexcept;
};

// File extensions (without the dot) and whether hidden files count. As a
// drop's filter, accepts takes the files of those extensions (compared
// without case; empty: every file); a folder scan (explorePath) leaves the
// files of those extensions out instead (compared with case).
class VXQtPathFilter {
public:
    VXQtPathFilter() = default;
    explicit VXQtPathFilter(const QStringList& extensions) : mExtensions(extensions) {}
    QStringList extensions() const { return mExtensions; }
    void setExtensions(const QStringList& extensions) { mExtensions = extensions; }
    bool showHidden() const { return mShowHidden; }
    void setShowHidden(bool on) { mShowHidden = on; }
    // Whether a file of this path passes (folders always pass).
    bool accepts(const VXQtPath& path) const;
    // The extensions of the video files the catalog keeps (lower case,
    // without the dot).
    static QStringList videoExtensions();

private:
    QStringList mExtensions;
    bool mShowHidden = false;
};

// One item of a scene. The kinds tell the controller how to draw it.
class TessolBrowserModelItem : public CBaseCore {
public:
    enum Kind : int32_t { kFile = 0, kFolder = 1, kAlbum = 2, kSimilarGroup = 3 };
    explicit TessolBrowserModelItem(Kind kind) : mKind(kind) {}
    Kind kind() const { return mKind; }
    bool isContainer() const { return mKind != kFile; }
    VXExploreKey key() const { return mKey; }
    void setKey(const VXExploreKey& key) { mKey = key; }
    // The text a header shows for the item (a group's name).
    QString label() const { return mLabel; }
    void setLabel(const QString& label) { mLabel = label; }
    // Whether the grid shows the item (a group the user skipped is hidden).
    bool isVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }

protected:
    ~TessolBrowserModelItem() override = default;

private:
    const Kind mKind;
    VXExploreKey mKey;
    QString mLabel;
    bool mVisible = true;
};

class TessolBrowserModelItemFile : public TessolBrowserModelItem {
public:
    TessolBrowserModelItemFile() : TessolBrowserModelItem(kFile) {}
    // A cell with a check box (the marks of find similar).
    bool isCheckboxEnabled() const { return mCheckbox; }
    void setCheckboxEnabled(bool enabled) { mCheckbox = enabled; }

private:
    bool mCheckbox = false;
};

// A group of photos found alike: a header with the group's label over its
// photos (file items, each holding one reference kept by the group).
class TessolBrowserModelItemSimilarGroup : public TessolBrowserModelItem {
public:
    TessolBrowserModelItemSimilarGroup() : TessolBrowserModelItem(kSimilarGroup) {}
    // Takes a reference to the child.
    void addChild(TessolBrowserModelItem* child);
    int32_t childCount() const { return int32_t(mChildren.size()); }
    TessolBrowserModelItem* childAt(int32_t index) const;

protected:
    ~TessolBrowserModelItemSimilarGroup() override;

private:
    std::vector<TessolBrowserModelItem*> mChildren;
};
class TessolBrowserModelItemFolder : public TessolBrowserModelItem {
public:
    TessolBrowserModelItemFolder() : TessolBrowserModelItem(kFolder) {}
};
class TessolBrowserModelItemAlbum : public TessolBrowserModelItem {
public:
    TessolBrowserModelItemAlbum() : TessolBrowserModelItem(kAlbum) {}
};

// The ordered items of one container, as a model built them. Reference
// counted; the scene keeps its own reference to each item.
class TessolBrowserControllerScene : public CBaseCore {
public:
    TessolBrowserControllerScene() = default;
    void push_back(TessolBrowserModelItem* item);
    int32_t count() const { return int32_t(mItems.size()); }
    TessolBrowserModelItem* itemAt(int32_t index) const;
    QList<VXExploreKey> keys() const;
    // A copy holding the same items (for a linked grid).
    TessolBrowserControllerScene* copy() const;

protected:
    ~TessolBrowserControllerScene() override;

private:
    std::vector<TessolBrowserModelItem*> mItems;
};

// A photo override: an edited image shown in place of the photo's own
// preview, with the colour profile it is in (empty: already in the display's
// space).
class TessolBrowserPreviewParams : public CBaseCore {
public:
    QImage overrideImage;
    QString colorProfile;

protected:
    ~TessolBrowserPreviewParams() override = default;
};

class TessolBrowserModel : public QObject {
    Q_OBJECT
public:
    explicit TessolBrowserModel(QObject* parent = nullptr);
    ~TessolBrowserModel() override;

    // Fills the model's catalog from a folder (the folder scan command's
    // work). The base does not scan: 1025 (logged once).
    virtual VXResult explorePath(const VXQtPath& path, const VXQtPathFilter& filter, int32_t a, bool b,
                                 int32_t c, bool withFilterCallback, int32_t limit, VXProgress* progress,
                                 VXExploreKey* outKey);
    virtual void clearLocalResizedImageCache() {}
    virtual void removeFromLocalResizedImageCache(const VXExploreKey& key) { Q_UNUSED(key); }
    virtual bool isContainer(const VXExploreKey& key) {
        return key.itemType() == 1 || key.itemType() == 3 || key.itemType() == 5;
    }
    // The catalog type code of a key (the base: the key's own type).
    virtual int32_t getTypeByID(const VXExploreKey& key) { return key.itemType(); }
    // The items of a container as a new scene (one reference for the
    // caller). The base has no data: 1025 (logged once) and no scene.
    virtual VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene);
    virtual VXExploreKey parent(const VXExploreKey& key) {
        Q_UNUSED(key);
        return {};
    }
    virtual VXExploreKey getObjectIDByPath(const VXQtPath& path) {
        Q_UNUSED(path);
        return {};
    }
    // The cell image of a key for a render context and cell size (logical
    // pixels). Must answer at once. anySize: any cached size will do.
    virtual QImage imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                const QSize& cellSize, bool anySize);
    virtual QImage overlayForItem(const VXExploreKey& key) {
        Q_UNUSED(key);
        return {};
    }
    virtual QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type);
    virtual VXQtPath getObjectPathByID(const VXExploreKey& key) {
        Q_UNUSED(key);
        return {};
    }
    virtual QString getTooltipByID(const VXExploreKey& key) {
        Q_UNUSED(key);
        return {};
    }
    virtual void clearThumbnailProcessing() {}
    virtual void invalidateFullThumbnail(const VXExploreKey& key) { Q_UNUSED(key); }
    // The preview image of a container's cell (a photo that stands for it).
    virtual QImage previewForFolder(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                    const QSize& cellSize, int32_t unused);
    virtual void activate() { mActive = true; }
    virtual void deactivate() { mActive = false; }
    // Sets (params not null) or removes (null) a photo override. True when
    // the table changed.
    virtual bool setPhotoThumbnail(const VXExploreKey& key, TessolBrowserPreviewParams* params);
    // Whether a check mark shows on the item (pickers).
    virtual bool isChecked(const VXExploreKey& key) {
        Q_UNUSED(key);
        return false;
    }

    bool isActive() const { return mActive; }

    // Photo overrides, read under the override lock.
    bool doesPhotoHaveOverride(const VXExploreKey& key) const;
    // The key's override (one reference for the caller), or null.
    TessolBrowserPreviewParams* photoOverrideCopy(const VXExploreKey& key) const;
    QMutex* overrideLock() const { return &mOverrideLock; }

    // Marks the model as the data of a browser grid (not of a picker).
    void setIsBrowser(bool on) { mIsBrowser = on; }
    bool isBrowser() const { return mIsBrowser; }
    int32_t sortType() const { return mSortType; }
    void setSortType(int32_t type) { mSortType = type; }
    VXExploreSortParams sortParams() const;
    void setSortParams(const VXExploreSortParams& params);
    // Whether paths are hidden from the user (asset pickers).
    bool isHidePathSet() const { return mHidePath; }
    void setHidePath(bool on) { mHidePath = on; }
    // The selection the grids over this model share (made on first use,
    // owned by the model).
    VXSharedSelection* sharedSelection();

signals:
    // The model's data of a key changed; the controllers redraw its cell.
    void modelItemChanged(const VXExploreKey& key);

private:
    mutable QMutex mOverrideLock;
    QMap<VXExploreKey, TessolBrowserPreviewParams*> mOverrides;
    mutable QMutex mSortLock;
    VXExploreSortParams mSortParams;
    int32_t mSortType = 0;
    bool mIsBrowser = false;
    bool mHidePath = false;
    bool mActive = false;
    VXSharedSelection* mSharedSelection = nullptr;
};
