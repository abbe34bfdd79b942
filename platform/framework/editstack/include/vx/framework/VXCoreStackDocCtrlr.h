#pragma once
// The edit stack's document controller: the layers of one open photo, each
// with its own stack controller, the target layer (the one the modules edit)
// and the document's canvas rectangle at 100 %. Reference counted; a module
// switch lends it to the module entered and hands it back when the module is
// left. Image and rectangle queries go to the target layer's stack; a turn
// turns every layer.

#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXLayerTransform.h"
#include "vx/framework/VXQtPath.h"

struct VXMetaData;
class VXCoreStackBundleLayer;

// A layer of the document: a node with a name and its image stack
// controller (retained).
class VXCoreStackLayer : public VXCoreStackNode {
public:
    VXCoreStackLayer();
    int32_t nodeKind() const override { return kVXCoreStackNodeLayer; }
    const QString& name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    VXCoreStackCtrlr* imageStackCtrlr() const { return mImageStackCtrlr; }
    void setImageStackCtrlr(VXCoreStackCtrlr* ctrlr);
    // How the layer mixes over the ones below: the document library's blend
    // code (0 normal), opacity 0 ... 1, and its top-left corner on the
    // canvas.
    int32_t blendMode() const { return mBlendMode; }
    void setBlendMode(int32_t mode) { mBlendMode = mode; }
    float opacity() const { return mOpacity; }
    void setOpacity(float opacity) { mOpacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity); }
    int32_t originX() const { return mOrigin.x(); }
    int32_t originY() const { return mOrigin.y(); }
    const QPoint& origin() const { return mOrigin; }
    void setOrigin(int32_t x, int32_t y) { mOrigin = QPoint(x, y); }
    // The layer covers the whole canvas (a layered save of one such layer
    // needs no layers).
    bool wholeCanvas() const { return mWholeCanvas; }
    void setWholeCanvas(bool on) { mWholeCanvas = on; }
    // Scale, turn, flip and move of the layer about its centre, applied
    // after the origin by every composite of the document (identity by
    // default). An invalid one (see VXLayerTransform::isValid) is ignored.
    const VXLayerTransform& layerTransform() const { return mLayerTransform; }
    void setLayerTransform(const VXLayerTransform& o) {
        if (o.isValid()) mLayerTransform = o;
    }
    // The layer's own mask (a layered file's layer mask): one grey plane
    // over the layer's base image as stored, white showing the layer and
    // black hiding it; it turns, moves and transforms with the layer. Null
    // when the layer has none; a disabled mask is kept but hides nothing.
    VXImageRef layerMask() const { return mLayerMask; }
    // Retains `mask` (null removes it); 1005 for an image that is not one
    // plane or whose size differs from the layer's base.
    VXResult setLayerMask(VXImageRef mask);
    bool layerMaskEnabled() const { return mLayerMaskEnabled; }
    void setLayerMaskEnabled(bool on) { mLayerMaskEnabled = on; }
    // The mask that acts on the layer's renders: the mask when enabled, else
    // null.
    VXImageRef activeLayerMask() const { return mLayerMaskEnabled ? mLayerMask : nullptr; }
    // The layer's own bundle in its stack (VXCoreStackBundleLayer.h): its
    // blending options and mask; borrowed, null while the stack has none.
    VXCoreStackBundleLayer* layerBundle() const;
    // A colour-fill layer: its pixels are one colour (0xAARRGGBB) that the
    // user may change (VXCoreStackDocBuilder makes and recolours them).
    bool isColorFillLayer() const { return mColorFill; }
    uint32_t fillColor() const { return mFillColor; }
    void setColorFill(bool colorFill, uint32_t argb) {
        mColorFill = colorFill;
        mFillColor = colorFill ? argb : 0;
    }

protected:
    ~VXCoreStackLayer() override;
    QString mName;
    VXCoreStackCtrlr* mImageStackCtrlr = nullptr;
    int32_t mBlendMode = 0;
    float mOpacity = 1.0f;
    QPoint mOrigin;
    bool mWholeCanvas = true;
    VXLayerTransform mLayerTransform;
    VXImageRef mLayerMask = nullptr;
    bool mLayerMaskEnabled = true;
    bool mColorFill = false;
    uint32_t mFillColor = 0;
};
using VXCoreStackLayerOwner = VXHandle<VXCoreStackLayer*, VXCoreRelease<VXCoreStackLayer>>;

class VXCoreStackDocCtrlr : public CBaseCore {
public:
    VXCoreStackDocCtrlr() = default;

    // Layers, bottom first. insertLayerAtIndex retains the layer (index -1
    // appends); 1005 for null or a layer already held.
    int32_t layerCount() const { return int32_t(mLayers.size()); }
    VXCoreStackLayer* layerAtIndex(int32_t index) const;
    int32_t indexOfLayer(const VXCoreStackLayer* layer) const;
    VXResult insertLayerAtIndex(VXCoreStackLayer* layer, int32_t index);
    VXResult removeLayer(VXCoreStackLayer* layer);
    // The listed layers go and `single` takes their place at `index` (an
    // index of the document as it is without them; -1 or past the end:
    // on top), as a merge leaves the document. 1005 for a null layer, one
    // already held or a listed layer the document does not hold: nothing
    // changes then. The target layer becomes `single` when it was one of
    // the listed ones.
    VXResult replaceLayersWithSingleLayer(const std::vector<VXCoreStackLayer*>& layers,
                                          VXCoreStackLayer* single, int32_t index);
    // The target layer (borrowed) or null; setting one not held is ignored.
    VXCoreStackLayer* targetLayer() const { return mTargetLayer; }
    void setTargetLayer(VXCoreStackLayer* layer);
    VXCoreStackCtrlr* targetStackCtrlr() const;

    const VXRectF& canvasRectAt100() const { return mCanvasRect; }
    // The canvas at 100 % in whole pixels (each side rounded to nearest).
    QSize canvasSize() const;
    // What the document takes once written out without compression: every
    // layer as colour and transparency plus the flattened colour composite,
    // over the canvas at the document's depth. Saves use it to steer large
    // documents to the large-document format.
    virtual uint64_t calcUncompressedSize() const;
    void setCanvasRectAt100(const VXRectF& rect) { mCanvasRect = rect; }
    // Tells each layer's stack where the canvas lies in its pixels
    // (VXCoreStackCtrlr::setCanvasRect): empty for a layer at the canvas's
    // corner with the canvas's size, else the canvas shifted by the layer's
    // origin. Renders call it first.
    void placeCanvasOnLayers();
    int32_t orientation() const { return mOrientation; }

    // Through the target layer's stack: 1026 (logged) without one; the
    // rectangles are then empty.
    virtual VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage);
    // One layer's own render: its pixels with its settings only, no other
    // layer, at the layer's own size (the filters that follow the canvas
    // told where it lies), as a layer's thumbnail shows it. 1005 for a
    // layer the document does not hold.
    VXResult createSingleLayerImage(const VXCoreStackCreateImageParams& params, VXCoreStackLayer* layer,
                                    VXCoreImage** outImage);
    virtual VXRectF origImageRectAt100();
    virtual VXRectF filteredImageRectAt100();
    // Whether a render of the whole document is its layers over the canvas
    // rather than the target layer's own render: here when it has several
    // layers.
    virtual bool rendersCanvas() const { return mLayers.size() > 1; }
    // What a render of the whole document covers at 100 %: the canvas (as
    // the document's crop leaves it) when it renders the canvas, else the
    // target layer as its crop leaves it.
    VXRectF outputRectAt100() {
        return rendersCanvas() ? croppedCanvasRectAt100() : filteredImageRectAt100();
    }
    // The canvas as the document's crop leaves it while the document is
    // cropped as a whole, else the canvas.
    virtual VXRectF croppedCanvasRectAt100() { return mCanvasRect; }

    // The document's crop. A document of one layer on its canvas keeps it in
    // that layer's stack. A document that renders its canvas (several
    // layers) is cropped as a whole, over its canvas: every layer that lies
    // exactly on the canvas (its corner at the canvas's, its size the
    // canvas's, not transformed) carries the same crop in its stack, so its
    // masks and strokes keep their places, and the other layers are placed
    // on the canvas and then straightened and cut with it. The crop stack
    // controller is the stack the crop tool edits: here the target layer's.
    virtual VXCoreStackCtrlr* cropStackCtrlr() { return targetStackCtrlr(); }
    // What the crop tool frames at 100 %: the crop stack's image, or the
    // canvas of a document cropped as a whole; and that frame as the crop
    // leaves it.
    virtual VXRectF cropFrameRectAt100() {
        VXCoreStackCtrlr* stack = cropStackCtrlr();
        return stack ? stack->origImageRectAt100() : VXRectF{};
    }
    virtual VXRectF croppedFrameRectAt100() {
        VXCoreStackCtrlr* stack = cropStackCtrlr();
        return stack ? stack->filteredImageRectAt100() : VXRectF{};
    }
    // Whether the layer lies exactly on the canvas (see above).
    bool isCanvasLayer(const VXCoreStackLayer* layer) const;
    // Whether the document is cropped as a whole (it renders its canvas).
    // Not here.
    virtual bool cropsAsWhole() { return false; }
    // Whether the layer's own render already holds the document's crop:
    // every layer of a document not cropped as a whole, else the canvas
    // layers.
    bool layerCarriesCrop(const VXCoreStackLayer* layer) { return !cropsAsWhole() || isCanvasLayer(layer); }
    // Tells the document that the crop of `from` (a layer's stack) changed:
    // a document cropped as a whole gives the crop to its other canvas
    // layers. Nothing here.
    virtual void cropDidChange(VXCoreStackCtrlr* from) { (void)from; }
    // The crop's state as the crop stack holds it: turned by `angle`, cut to
    // `cropRect` (empty keeps all); disabled or without a crop bundle: off.
    VXCoreStackCropState cropState();
    // Whether the crop lies over the canvas: the document is cropped as a
    // whole, or its crop stack is a canvas layer's (a photo of one layer).
    bool cropLiesOverCanvas();
    // Where the document's crop moves a point of the canvas at `mag` in a
    // render at `mag`: turned about the canvas's centre, then shifted to the
    // crop's corner. The identity unless the crop lies over the canvas and
    // turns or cuts.
    VXEffectsHomography canvasToCroppedOutput(double mag);
    // Loads the archive into the target layer's stack (1005 for null data,
    // 1026 without a target layer).
    virtual VXResult loadArchive(CFDataRef archive);
    // Gives every layer's stack a new model identifier (a copy of settings
    // that must not share identifiers with the stack it came from, e.g. a
    // photo version's); the first failure is passed up.
    virtual VXResult makeUnique();
    // Turns every layer's stack; the first failure is passed up.
    virtual VXResult rotate(int32_t orientation, bool keepCrop, bool flag);
    virtual VXResult rotateDirection(int32_t direction, bool keepCrop, bool flag);
    // A new, empty document controller of the same kind (one reference).
    virtual VXCoreStackDocCtrlr* makeNewInstance() const;

    // The photo the document stands for, as whoever built the controller
    // read it: path, catalog key, metadata and colour profile (both
    // retained), depth, resolution and its unit (the document library's
    // density unit). Exports and saves take them from here.
    const VXQtPath& docPath() const { return mDocPath; }
    void setDocPath(const VXQtPath& path) { mDocPath = path; }
    const VXExploreKey& docKey() const { return mDocKey; }
    void setDocKey(const VXExploreKey& key) { mDocKey = key; }
    VXMetaData* docMetaData() const { return mDocMetaData; }
    void setDocMetaData(VXMetaData* metaData);
    VXColorProfileRef docColorProfile() const { return mDocProfile; }
    void setDocColorProfile(VXColorProfileRef profile);
    int32_t docDepth() const { return mDocDepth; }
    void setDocDepth(int32_t depth) { mDocDepth = depth; }
    float docResolutionX() const { return mDocResolutionX; }
    float docResolutionY() const { return mDocResolutionY; }
    void setDocResolution(float x, float y) {
        mDocResolutionX = x;
        mDocResolutionY = y;
    }
    int32_t docDensityUnits() const { return mDocDensityUnits; }
    void setDocDensityUnits(int32_t unit) { mDocDensityUnits = unit; }

    // Counts the changes that reach every layer's pixels at once (a turn of
    // the document, its crop given to the other layers): whoever shows each
    // layer (the layers panel's thumbnails) renders them all again when it
    // moved.
    uint64_t layersRevision() const { return mLayersRevision; }

    // Marks the controller complete once its layers are in; a controller
    // without layers cannot be finalised (1026, logged).
    virtual VXResult finalize();
    bool isFinalized() const { return mFinalized; }

protected:
    ~VXCoreStackDocCtrlr() override;

    std::vector<VXCoreStackLayer*> mLayers;
    VXCoreStackLayer* mTargetLayer = nullptr;
    VXRectF mCanvasRect;
    int32_t mOrientation = 1;
    VXQtPath mDocPath;
    VXExploreKey mDocKey;
    VXMetaData* mDocMetaData = nullptr;
    VXColorProfileRef mDocProfile = nullptr;
    int32_t mDocDepth = 16;
    float mDocResolutionX = 72.0f;
    float mDocResolutionY = 72.0f;
    int32_t mDocDensityUnits = 1;
    bool mFinalized = false;
    uint64_t mLayersRevision = 0;
};
using VXCoreStackDocCtrlrOwner = VXHandle<VXCoreStackDocCtrlr*, VXCoreRelease<VXCoreStackDocCtrlr>>;
