#pragma once
// The module framework's document interface: how modules, tools and the
// framework itself read and change an open layered document. The
// application's document implements it.
//
// Ids: layers and masks are named by their int32 ids; an id the document
// does not hold gives 1016 in the operations that change something and -1 in
// the pixel and mask look-ups (see each operation).
//
// Images: every image an operation hands out (layer pixels, mask pixels,
// combined masks) carries one reference for the caller, who releases it with
// VXImageRelease. Pixel requests come from rendering and tool threads while
// the GUI thread changes the document; an image held by reference stays
// valid when its layer or level is replaced meanwhile.
//
// Everything but the pixel operations runs on the GUI thread.

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXOrientation.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class KMFToolManager;
class QWidget;
class VXCoreViewController;

// Four-character codes: the characters read as a big-endian 32-bit number.
constexpr uint32_t KMFFourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Zoom stops of a document view.
constexpr uint32_t kKMFZoomStopFit = KMFFourCharCode("zFit");
constexpr uint32_t kKMFZoomStop100 = KMFFourCharCode("z100");
constexpr uint32_t kKMFZoomStop50 = KMFFourCharCode("z50p");
constexpr uint32_t kKMFZoomStop25 = KMFFourCharCode("z25p");
constexpr uint32_t kKMFZoomStopOther = KMFFourCharCode("zOth");

// Pixel access modes of layerPixels and maskPixels.
enum : int32_t {
    kKMFPixelsRead = 0,
    kKMFPixelsWrite = 1, // the pixels are made private to the layer and marked dirty
    kKMFPixelsCopy = 2,  // masks: a copy of the level image
};

// What changed in layerChanged and maskChanged.
enum : int32_t {
    kKMFChangeThumbnail = 1, // layers: the thumbnail only; masks: pixels inside the rectangle
    kKMFChangeAll = 2,       // every reduced level is stale
};

// Mask types.
enum : int32_t { kKMFMaskBrush = 0, kKMFMaskBug = 1, kKMFMaskHidden = 2 };

// Flags of createNewLayer.
enum : int32_t {
    kKMFNewLayerKeepImage = 0x02,   // an image given without one: do not clear it
    kKMFNewLayerFilter = 0x04,      // the layer is a filter layer
    kKMFNewLayerPlainMask = 0x08,   // masks the layer makes are plain, never three-state
    kKMFNewLayerTransparent = 0x10, // the layer has transparency
};

// Camera and lens of the document's photo.
struct KMFLensInfo {
    std::string cameraMake;
    std::string cameraModel;
    std::string lensMake;
    std::string lensModel;
    float aperture = 0;
    float focalLength = 0;
    float focalLength35mm = 0;
};

// The context of the host request a document answers (an edit handed over
// by another application), or of the view a module opened the document
// from: that view's name and its kind (KMFViewIndex values; -1 none). Kept
// by reference.
class KMFDocContext : public CBaseCore {
public:
    KMFDocContext() = default;
    KMFDocContext(const QString& originatingView, int32_t viewType)
        : mOriginatingView(originatingView), mViewType(viewType) {}
    QString originatingView() const { return mOriginatingView; }
    int32_t viewType() const { return mViewType; }

protected:
    ~KMFDocContext() override = default;

private:
    QString mOriginatingView;
    int32_t mViewType = -1;
};

// A drawing notice of a document's view: what to redraw.
struct KMFDrawMsg {
    int32_t kind = 0;
    int32_t docId = 0;
    VXRect rect;
};
Q_DECLARE_METATYPE(KMFDrawMsg)

class KMFDoc {
public:
    virtual ~KMFDoc();
    // The interface's own empty operation; documents keep it.
    virtual void interfaceDefault() {}

    // --- Identity ---------------------------------------------------------
    virtual QString photoGuid() const = 0;
    virtual VXExploreKey exploreKey() const = 0;
    // "<name> @ <magnification>% <depth>-bit".
    virtual QString titleText() const = 0;
    virtual QString nameText() const = 0;
    virtual QString name() const = 0;
    virtual VXQtPath path() const = 0;
    virtual VXQtPath sourcePath() const = 0;
    virtual VXResult lensInfo(KMFLensInfo* info) const = 0;
    virtual bool lensCorrectionBurned() const = 0;
    virtual void setLensCorrectionBurned(bool burned) = 0;
    virtual VXDocRef document() const = 0; // not retained
    virtual void* rawData() const = 0;
    virtual bool hasRawData() const = 0;
    virtual VXColorProfileRef colorProfile() const = 0; // not retained

    // --- View -------------------------------------------------------------
    virtual float fitMagnification() const = 0;
    virtual uint32_t zoomStop() const = 0;
    virtual uint32_t zoomStopForMagnification(float magnification) const = 0;
    virtual void zoomToMagnification(float magnification) = 0;
    virtual float currentMagnification() const = 0;

    // --- Layers -----------------------------------------------------------
    // Source 25 or -1 changes the visibility; any source marks the document
    // modified.
    virtual void setLayerVisible(int32_t layerId, bool visible, int32_t source) = 0;
    virtual bool isLayerVisible(int32_t layerId) const = 0;
    virtual int32_t layerBlend(int32_t layerId) const = 0;
    // Percent 0 ... 100, stored as 0 ... 255 (50 is stored as 128).
    virtual void setLayerOpacity(int32_t layerId, float percent, bool live) = 0;
    virtual int32_t layerOpacity(int32_t layerId) const = 0;
    virtual int32_t targetLayerId() const = 0;
    virtual void setTargetLayer(int32_t layerId) = 0;
    // The layer's image at a mip level, made writable first for access 1.
    // -1 for an id the document does not hold.
    virtual VXResult layerPixels(int32_t layerId, int32_t level, int32_t access, VXImageRef* image) = 0;
    virtual VXResult layerPixels(int32_t layerId, int32_t level, int32_t access, int32_t sourceFlag,
                                 VXImageRef* image) = 0;
    virtual bool setModified(bool modified) = 0;
    virtual VXResult layerChanged(int32_t layerId, const VXRect& rect, int32_t kind) = 0;
    virtual VXResult maskChanged(int32_t layerId, int32_t maskId, const VXRect& rect, int32_t kind) = 0;
    virtual VXRect layerBounds(int32_t layerId) const = 0;
    virtual VXRect layerBoundsAtLevel(int32_t layerId, int32_t level) const = 0;
    virtual VXResult createNewLayer(const std::string& name, int32_t index, int32_t flags, VXImageRef image,
                                    const VXRect* bounds, int32_t* layerId) = 0;
    virtual VXResult createNewLayer(const QString& name, int32_t index, int32_t flags, VXImageRef image,
                                    const VXRect* bounds, int32_t* layerId) = 0;
    virtual VXResult setLayerImage(int32_t layerId, VXImageRef image, const VXRect& bounds) = 0;
    virtual VXResult deleteLayer(int32_t layerId) = 0;
    // Copies of the listed layers, all inserted at the first listed layer's
    // index; the copy of the first becomes the target.
    virtual VXResult duplicateLayers(const std::deque<int32_t>& layerIds, std::deque<int32_t>* newIds) = 0;
    virtual VXResult duplicateLayers(const QList<int>& layerIds, QList<int>* newIds) = 0;
    virtual VXResult duplicateLayer(int32_t layerId, int32_t* newId) = 0;
    virtual VXResult setLayerId(int32_t layerId, int32_t newId) = 0;
    virtual VXOrientation layerOrientation(int32_t layerId) const = 0;
    // Layers are never turned: no change; true when the layer exists.
    virtual bool setLayerOrientation(int32_t layerId, const VXOrientation& orientation) = 0;
    virtual QString layerNameText(int32_t layerId) const = 0;
    virtual void setLayerName(int32_t layerId, const char* name) = 0; // null leaves the name
    virtual void setLayerName(int32_t layerId, const QString& name) = 0;
    virtual std::string layerName(int32_t layerId) const = 0;
    virtual int32_t layerCount() const = 0;
    virtual int32_t layerIdAtIndex(int32_t index) const = 0; // 0 past the end
    virtual int32_t layerIndex(int32_t layerId) const = 0;   // -1 when absent
    virtual bool isSmartLayer(int32_t layerId) const = 0;

    // --- Tools ------------------------------------------------------------
    virtual void beginBusyCursor(int32_t delay) = 0;
    virtual QObject* queryTool(uint32_t code) = 0;
    virtual void endBusyCursor() = 0;
    virtual KMFToolManager* toolManager() = 0;

    // --- Masks ------------------------------------------------------------
    virtual VXResult ensureMask(int32_t layerId, int32_t maskType, VXImageRef image, int32_t* maskId,
                                bool trimask) = 0;
    virtual bool isMaskTrimask(int32_t layerId, int32_t maskId) const = 0;
    virtual VXResult setMaskId(int32_t layerId, int32_t maskId, int32_t newId) = 0;
    virtual VXResult maskPixels(int32_t layerId, int32_t maskId, int32_t level, int32_t access,
                                VXImageRef* image) = 0;
    // The bug and brush masks of the layer at a level, cut to `rect` and
    // merged; success with no image when the layer has neither.
    virtual VXResult combinedMaskPixels(int32_t layerId, int32_t level, const VXRect& rect,
                                        VXImageRef* image) = 0;
    virtual VXResult deleteMask(int32_t layerId, int32_t maskType) = 0;
    virtual VXResult deleteAllMasks(int32_t layerId) = 0;
    virtual QList<int> maskIds(int32_t layerId) const = 0;
    virtual std::deque<int32_t> maskIdQueue(int32_t layerId) const = 0;
    virtual int32_t maskType(int32_t layerId, int32_t maskId) const = 0;
    virtual int32_t maskId(int32_t layerId, int32_t maskType) const = 0;

    // --- Document ---------------------------------------------------------
    virtual VXRect bounds() const = 0; // (0, 0, width, height)
    virtual bool showDebug() const = 0;
    virtual QWidget* viewWidget() const = 0;
    virtual VXCoreViewController* viewController() const = 0; // not retained
    virtual void setViewController(VXCoreViewController* controller) = 0;
};
