#pragma once
// One layer of an open document: the application-side companion of one layer
// of the document library. It holds the library layer, a mip-mapped data
// source over the layer's pixels (views, tools and renders read reduced
// levels through it), up to three masks (brush, bug, hidden), a cached
// thumbnail icon and, for a smart layer, one smart item per settings entry
// stored in the library layer.
//
// GUI thread, except imageAtLevel and makePixelsMutable, which the
// document's layerPixels calls from rendering threads under its layer mutex.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SXMask.h"
#include "SXTreeItem.h"
#include "VXImageDataSource.h"
#include "vx/core/VXOrientation.h"
#include "vx/document/VXLayer.h"

class KMFPreset;

class SXLayer;

// A QObject of every layer, without signals of its own.
class SXLayerEmitter : public QObject {
    Q_OBJECT
public:
    explicit SXLayerEmitter(QObject* parent = nullptr) : QObject(parent) {}
};

// One non-destructive settings entry of a smart layer (tree kind 3).
class SXLayerSmartItem : public SXTreeItem {
public:
    // What an entry's archived settings hold. The edit module installs the
    // reader (it loads the archive into a stack controller); without one an
    // entry counts as develop settings.
    using SettingsReader =
        std::function<void(const std::vector<uint8_t>& data, bool* hasDevelop, bool* hasEffects)>;
    static void setSettingsReader(SettingsReader reader);

    SXLayerSmartItem();

    int32_t childCount() const override { return 0; }
    SXTreeItem* childAt(int32_t) const override { return nullptr; }
    QString name() const override { return mName; }
    bool isVisible() const override;

    // Retains the handle, releases the old one, takes its plug-in id and
    // refreshes the shown name.
    void setItemHandle(VXLayerSmartItemRef handle);
    VXLayerSmartItemRef itemHandle() const { return mItemHandle; }
    void setVisible(bool visible);
    // A new library item for a module's preset (its settings and extended
    // data, visible) becomes the handle. 1005 without a preset or module id.
    VXResult initFromPreset(const QString& pluginId, const KMFPreset* preset);
    // The handle takes the preset's settings and extended data. 1026
    // without a handle, 1005 without a preset.
    VXResult setPresetData(const KMFPreset* preset);
    // A new preset (one reference for the caller) holding the handle's data
    // and extended data; null without a handle.
    KMFPreset* presetFromItem() const;
    // "Develop", "Effects" or "Develop / Effects", with the identifier of the
    // module whose settings the entry holds (the effects module when both).
    void refreshDisplay();
    QString pluginId() const { return mPluginId; }
    QString itemPluginId() const { return mItemPluginId; }

protected:
    ~SXLayerSmartItem() override;

private:
    VXLayerSmartItemRef mItemHandle = nullptr;
    QString mName;
    QString mPluginId;
    QString mItemPluginId;
};

class SXLayer : public SXTreeItem, public VXImageDataSourceEvents {
public:
    SXLayer();

    // --- Tree item ----------------------------------------------------------
    int32_t childCount() const override;
    SXTreeItem* childAt(int32_t index) const override;
    QString name() const override;
    int32_t indexOfChild(const SXTreeItem* child, bool* found) const override;
    bool isVisible() const override;
    bool isSmart() const override { return isSmartLayer(); }
    void imageDataSourceChanged(VXImageDataSource*, int32_t) override {}

    // --- Life cycle -----------------------------------------------------------
    // Takes the library layer (retained): makes its image when it has none,
    // the data source over it (adopting and dropping the mips the layer
    // carried), the brush mask when the library layer has a mask, and the
    // smart items. 1005 without a library layer; failures are logged.
    VXResult Initialize(VXLayerRef docLayer, bool keepMaskPlain, int32_t ignored = 0);
    // A copy of the layer (new id, copies of its masks, the same name until a
    // document makes it unique). *out holds one reference; null on failure.
    VXResult CreateCopy(SXLayer** out) const;

    // --- Properties -----------------------------------------------------------
    int32_t id() const { return mId; }
    // Also writes the id into the library layer.
    void setId(int32_t id);
    VXLayerRef documentLayer() const { return mDocLayer; } // not retained
    std::string layerName() const;
    void setName(const char* text);
    int32_t blend() const;
    void setBlend(int32_t blend, bool live);
    // Changes the library layer only when not live and the source is 25 or -1.
    void setVisible(bool visible, int32_t source, bool live);
    int32_t opacity() const; // 0 ... 255
    // Integer part of opacity / 255 x 100 (double precision).
    int32_t opacityPercent() const;
    // Integer part of opacity / 2.55 + 0.5 (single precision).
    int32_t opacityPercentRounded() const;
    // Unless live: stores the integer part of percent x 2.55 + 0.5 (single
    // precision), so 50 % is stored as 128 and read back as 50 %.
    void setOpacity(float percent, bool ignored, bool live);
    static int32_t opacityFromPercent(float percent);
    static int32_t percentFromOpacity(int32_t opacity);
    VXRect imageBounds() const;
    VXRect bounds() const { return mBounds; }
    bool filterFlag() const { return mFilterFlag; }
    void setFilterFlag(bool on) { mFilterFlag = on; }

    // --- Pixels ---------------------------------------------------------------
    // The layer's image at a mip level, with one reference for the caller.
    VXResult imageAtLevel(int32_t level, int32_t flags, VXImageRef* image) const;
    VXImageDataSource* dataSource() const { return mDataSource; }
    VXResult setOrigin(int32_t x, int32_t y);
    // The library layer's top-left corner in document pixels ((0, 0) without
    // one), and a document point in the layer's own pixels.
    QPoint origin() const;
    QPoint toLayerPoint(const QPoint& documentPoint) const { return documentPoint - origin(); }
    // Layers of this version are never turned: the record is always the
    // identity and setting another one changes nothing.
    VXOrientation orientation() const { return VXOrientationIdentity; }
    void setOrientation(const VXOrientation&) {}
    // The library layer takes the image and bounds, level 0 the image (the
    // reduced levels are dropped), the icon is dropped.
    VXResult setImage(VXImageRef image, const VXRect& bounds);
    // Private pixels for painting: the library layer's pixels are unshared and
    // level 0 takes the new image (the reduced levels stay).
    VXResult makePixelsMutable();
    // Drops the reduced levels and the icon.
    void invalidatePixels();
    // White fills with 255; any other colour with its fractions per plane.
    VXResult fillWithColor(const QColor& color);

    // --- Thumbnail ------------------------------------------------------------
    void setCachedIcon(const QIcon& icon);
    bool hasCachedIcon() const { return mIcon != nullptr; }
    void dropIcon();

    // --- Masks ----------------------------------------------------------------
    SXMask* maskOfType(int32_t type) const;
    SXMask* maskForId(int32_t id) const;
    int32_t maskCount() const;
    QList<int> maskIds() const;
    std::deque<int32_t> maskIdQueue() const;
    // The layer's mask of the type, made when missing. *mask is the layer's
    // (not retained for the caller); -1 for a type other than 0, 1, 2.
    VXResult CreateMaskWithType(int32_t type, VXImageRef image, SXMask** mask, bool trimask);
    VXResult CreateBrushMask(VXImageRef image, bool trimask);
    VXResult CreateBugMask(const VXRect& rect, int32_t depth);
    VXResult CreateHiddenMask(const VXRect& rect, int32_t depth);
    // Makes the given mask the brush mask, giving the library layer a mask of
    // its image when it has none.
    VXResult attachBrushMask(SXMask* mask);
    // The mask image has the layer image's depth and bounds.
    bool matchesLayerImage(const SXMask* mask) const;
    VXResult setMaskImage(int32_t type, VXImageRef image);
    void maskRegionChanged(const VXRect& rect, int32_t maskId, int32_t level = 0);
    void invalidateMask(int32_t maskId);
    VXResult removeMask(int32_t type);
    VXResult RemoveAllMasks(bool removeLibraryMask);
    // A four-plane picture of the layer's combined masks at a level: the mask
    // value in the three colour samples, opaque. No image when the layer has
    // no mask. *image holds one reference.
    VXResult maskPreviewImage(int32_t level, VXImageRef* image) const;

    // --- Smart layers ---------------------------------------------------------
    bool isSmartLayer() const;
    VXResult convertToSmart();
    VXResult rebuildSmartItems(VXLayerSmartInfoRef info);
    int32_t smartItemCount() const { return int32_t(mSmartItems.size()); }
    SXLayerSmartItem* smartItemAt(int32_t index) const;
    SXLayerSmartItem* firstSmartItem() const { return smartItemAt(0); }
    // Only the tree: the library layer is not changed.
    void insertSmartItem(SXLayerSmartItem* item, int32_t index);
    // The tree and the library layer.
    VXResult insertSmartItemAt(SXLayerSmartItem* item, int32_t index);
    VXResult removeSmartItemAt(int32_t index);
    void setSmartItemVisibleAt(int32_t index, bool visible);
    VXLayerSmartInfoRef smartInfoCopy() const;
    VXResult setSmartInfo(VXLayerSmartInfoRef info);
    VXImageRef smartImage() const;
    VXResult resetWithSmartImage();

protected:
    ~SXLayer() override;

private:
    void clearSmartItems();

    int32_t mId;
    VXImageDataSource* mDataSource = nullptr;
    VXLayerRef mDocLayer = nullptr;
    SXMask* mMasks[SXMask::kTypeCount] = {nullptr, nullptr, nullptr};
    std::unique_ptr<SXLayerEmitter> mEmitter;
    VXImageRef mMutableImage = nullptr;
    VXRect mBounds;
    std::unique_ptr<QIcon> mIcon;
    bool mFilterFlag = false;
    std::vector<SXLayerSmartItem*> mSmartItems;
};
