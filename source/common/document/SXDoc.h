#pragma once
// The application's open layered document. It is an item of the layer tree
// (kind 1, its layers are its children) and the module framework's document
// (KMFDoc), through which modules, tools and the framework read and change
// it. Underneath it holds one document of the document library, which owns
// the pixels, the library layers, the metadata and the colour profile; the
// document keeps beside it one SXLayer per library layer, in the same order.
//
// Threads: everything runs on the GUI thread except pixel access
// (layerPixels), which renderers and tools call from other threads. The
// layer mutex serialises pixel access, and every change of the layer list
// takes it too, so a pixel request never walks a list that another thread is
// changing. Images handed out carry a reference for the caller.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SXDocSaveOptions.h"
#include "SXEmitter.h"
#include "SXLayer.h"
#include "SXTreeItem.h"
#include "vx/core/VXOrientation.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXBookmark.h"
// The view controller's header uses the view's type inline.
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFDoc.h"

class KMFHost;
class VXNDPresetWrapper;
class LayerUndoObject;
class SXToolManager;

class SXDoc : public SXTreeItem, public KMFDoc {
public:
    // --- Seams the application fills in ---------------------------------------
    // The document manager's target document (null when none).
    static void setTargetDocumentProvider(std::function<SXDoc*()> provider);
    static SXDoc* targetDocument();
    // The main window's module host, handed to every tool manager.
    static void setModuleHost(KMFHost* host);
    // The catalog's GUID of a photo, by key or (when the catalog does not
    // have the key) by path; empty when unknown. Without a catalog service
    // documents answer no GUID.
    using PhotoGuidResolver = std::function<QString(const VXExploreKey& key, const VXQtPath& path)>;
    static void setPhotoGuidResolver(PhotoGuidResolver resolver);
    // The lens database's name for a camera and lens (raw processing); 0 and
    // an empty name when nothing matched.
    struct LensQuery {
        std::string cameraMake, cameraModel, lensMake, lensModel;
        float cropFactor = 0;
    };
    using LensMatcher = std::function<VXResult(const LensQuery& query, std::string* lensName)>;
    static void setLensMatcher(LensMatcher matcher);

    SXDoc();

    // --- Tree item -----------------------------------------------------------------
    int32_t childCount() const override;
    SXTreeItem* childAt(int32_t index) const override;
    // The document's name (see nameText).
    QString name() const override;
    bool isDocumentItem() const override { return true; }
    int32_t indexOfChild(const SXTreeItem* child, bool* found) const override;
    // Crops the library document; logged as "SXDoc::cropImage failed".
    virtual VXResult cropImage(const VXRect& rect, int32_t ignored, int32_t option);
    // maskChanged with the mip level the rectangle is given at.
    virtual VXResult maskChangedAtLevel(int32_t layerId, int32_t maskId, const VXRect& rect, int32_t level,
                                        int32_t kind);
    virtual bool handlesOwnUndo() const { return false; }
    virtual bool isProxyDocument() const { return false; }

    // --- Layer list ---------------------------------------------------------------
    SXLayer* layerAtIndex(int32_t index) const; // null outside 0 ... count-1
    SXLayer* layerForId(int32_t id) const;
    SXLayer* targetLayer() const { return mTargetLayer; }
    void setTargetLayerIndex(int32_t index);
    // Inserts the layer at the index (appends for an index outside the list)
    // with a name unique among the document's layer names; notify sends the
    // hub's layer-insertion pair. The library's code when it refuses the
    // layer, which is then not inserted.
    VXResult insertLayer(SXLayer* layer, int32_t index, bool notify, int32_t addFlags);
    VXResult removeLayer(SXLayer* layer, int32_t index);
    // The name the layer would get: unchanged when empty or not taken,
    // otherwise "<base> <n>" with the first free n (a trailing " <digits>" is
    // the base's number to start from).
    static QString uniqueLayerName(const QString& name, const QList<QString>& taken);
    QList<QString> layerNames() const;

    // --- Document -----------------------------------------------------------------
    int32_t docId() const { return mDocId; }
    void documentSize(int32_t* width, int32_t* height) const;
    int32_t depth() const;
    int32_t originalDepth() const { return mOriginalDepth; }
    void setOriginalDepth(int32_t depth) { mOriginalDepth = depth; }
    bool isPromotedEightBit() const;
    int32_t fileFormatType() const;
    VXDocRef copyDocument() const; // the caller releases it; null on failure
    // A document holding this one's very layers (not copies): what a module
    // reads without paying for a copy. The caller releases it; null on
    // failure.
    VXDocRef shallowCopyDocument() const;
    // The visible layers flattened (blend modes, opacity, masks) into a new
    // image of the document's bounds and depth; one reference for the caller.
    VXResult createCompositePixels(VXProgress* progress, VXImageRef* out) const;
    // Lays the other document's metadata over this one's: values the other
    // has replace this one's, values only this one has stay. -1 without the
    // other document; 0 and nothing changed when either has no metadata.
    VXResult mergeMetadataFrom(const SXDoc* other);
    bool hasSmartLayers() const;
    VXResult convertTargetLayerToSmart();
    void setDocument(VXDocRef document);
    void setExploreKey(const VXExploreKey& key) { mExploreKey = key; }
    void setSourceKey(const VXExploreKey& key) { mSourceKey = key; }
    VXExploreKey sourceKey() const { return mSourceKey; }
    void setBookmark(VXBookmark* bookmark);
    VXBookmark* bookmark() const { return mBookmark; }
    void setDocContext(KMFDocContext* context);
    KMFDocContext* docContext() const { return mDocContext; }
    void setDocumentPath(const VXQtPath& path);
    void setSourcePath(const VXQtPath& path) { mSourcePath = path; }
    VXQtPath sourcePathCopy() const { return mSourcePath; }
    void setDocState(int32_t value) { mModified = value; }
    int32_t isModified() const { return mModified; }
    bool isUntitled() const { return mUntitled; }
    void setUntitled(bool untitled) { mUntitled = untitled; }
    bool isWindowDocument() const { return mWindowDocument; }
    void setWindowDocument(bool on) { mWindowDocument = on; }
    bool isTransient() const { return mTransient; }
    void setTransient(bool on) { mTransient = on; }
    bool defaultTrimask() const { return mDefaultTrimask; }
    void setDefaultTrimask(bool on) { mDefaultTrimask = on; }
    bool singlePhotoMode() const { return mSinglePhotoMode; }
    int32_t savedCount() const { return mSavedCount; }
    void setSavedCount(int32_t count) { mSavedCount = count; }
    int32_t editReturnMode() const { return mEditReturnMode; }
    void setEditReturnMode(int32_t mode) { mEditReturnMode = mode; }
    QString returnPluginId() const { return mReturnPluginId; }
    void setReturnPluginId(const QString& id) { mReturnPluginId = id; }
    // First byte: the photo's colour was converted when it was opened, so a
    // save does not convert its composite to the catalog's profile again.
    uint8_t keepProfile() const { return mKeepProfile[0]; }
    void setKeepProfile(uint8_t value) { mKeepProfile[0] = value; }
    // Second byte: the document is written in its own colour profile,
    // embedded (set on the documents open around a hand-off to an external
    // editor, which must get the pixels as the user saw them).
    bool keepOwnProfile() const { return mKeepProfile[1] != 0; }
    void setKeepOwnProfile(bool on) { mKeepProfile[1] = on ? 1 : 0; }
    // The pixels are already turned as the photo is shown (a render of its
    // saved edit settings, whose metadata says orientation 1): neither the
    // file's nor the catalog's orientation turns them again.
    bool pixelsTurnedAsShown() const { return mPixelsTurnedAsShown; }
    void setPixelsTurnedAsShown(bool on) { mPixelsTurnedAsShown = on; }
    // Turns every layer and the composite as the photo is shown (the
    // catalog's orientation of its key, or of the photo it was copied
    // from, else its metadata's), so sizes, crops and placements made on it
    // are the ones the user sees; the metadata then says orientation 1.
    // Pixels already turned (a render of saved settings, a raw decode) stay.
    // `shown` receives the orientation they were turned from (1: none).
    // Every turned image is made before the document changes: a failure
    // leaves it as it was.
    VXResult turnPixelsAsShown(int32_t* shown = nullptr);
    // A layer smaller than (or off) the canvas as a transparent canvas-sized
    // image holding it at its offset (named `name` when given); a layer of
    // the canvas's bounds stays as it is.
    static VXResult placeOnCanvas(const VXRect& canvas, const char* name, VXImageOwner* pixels);
    // Raw sensor data kept for the non-destructive settings; released with
    // the document through the given function.
    void setRawData(void* data, void (*release)(void*));
    // An object kept for the document's life under a key (retained; a later
    // object under the key replaces it).
    void setContextObject(int32_t key, CBaseCore* object);
    CBaseCore* contextObject(int32_t key) const;
    SXDocEmitter* emitter() const { return mEmitter.get(); }
    std::recursive_mutex& layerMutex() { return mLayerMutex; }

    // --- Loading and saving ---------------------------------------------------------
    // Puts the layers of a decoded document into this one. mode 0: the file
    // becomes this document; 1: its layers replace this document's (reload);
    // 2: its layers are added at insertIndex (-1 after the last). rawOnly 1
    // with raw data already present refreshes only the raw data.
    // takeComposite (mode 0): the source's composite becomes this one's.
    VXResult loadNativeDoc(VXDocRef source, int32_t mode, int32_t insertIndex, int32_t rawOnly,
                           bool takeComposite);
    VXResult loadLayers(VXDocRef source, int32_t mode, int32_t insertIndex, int32_t addFlags);
    // The document rendered through a photo's edit stack with `settings`
    // (VXCoreDocExporter::createDocWithSettings: refused with its code, the
    // document untouched, for settings that cannot be read or hold filters
    // this build lacks), flat or as layers, in place of its layers; the key
    // and source path stay. Batch and the edit module's apply use it.
    VXResult applyEditSettings(CFDataRef settings, int32_t threads, bool useGPU, bool layered,
                               VXProgress* progress);
    // The same document at this document's bit depth (*out holds one reference).
    VXResult CreateNormalizedBitDepthDoc(VXDocRef source, VXDocRef* out);
    // Writes the document to a temporary file in the target's folder and
    // moves it over the target. Only once the move has succeeded does the
    // document take the new path and become clean and titled; any failure
    // leaves the old file as it was, the document modified and no temporary
    // file behind. A quality below 0 (a cancelled format-options dialog) is
    // a cancel: 1007 and nothing written.
    VXResult save(const VXQtPath& path, const SXDocSaveOptions& options, VXProgress* progress);
    // The entry point of file operations and batches: save (directSave) or
    // the layered exporter over the document's layers.
    VXResult exportToPath(const VXQtPath& path, SXDocSaveOptions& options, VXProgress* progress);
    // A new document of the listed layers at a reduced mip level. flags 0x01:
    // no background layer; 0x02: a transparent rather than checkerboard one.
    VXResult createDocAtMipLevel(const QList<int>& layerIds, int32_t level, int32_t flags, VXDocRef* out);
    // The colour profile the catalog records for the document's photo
    // ('srgb' when it records none or there is no catalog); *out holds one
    // reference. Code 1 names the edit options' profile, which the settings
    // answer through the provider.
    VXResult catalogColorProfile(VXColorProfileRef* out) const;
    static void setDocEditProfileNameProvider(QString (*provider)());
    // The catalog's metadata of the document's photo (by its source key,
    // else the path it came from) as a metadata block; null with 0 when the
    // photo is not catalogued or there is no catalog. *out holds one reference.
    VXResult catalogMetadataCopy(VXMetaDataRef* out) const;
    // Lays the catalog's metadata of the document's photo over a document
    // about to be written (it gets a metadata block when it has none).
    VXResult mergeCatalogMetadata(VXDocRef document) const;
    // Makes a document's layer bounds match their images and gives it
    // upright metadata and a 160 x 120 thumbnail.
    static VXResult prepareFlatDocument(VXDocRef document);
    // Tells the catalog about a written file (no catalog service: nothing).
    static VXResult updateCatalog(const VXQtPath& path, VXDocRef written);
    // How a written temporary file is moved over the target (a rename in
    // the same folder); tests put a failing one in place. Null restores it.
    using FileReplacer = VXResult (*)(const QString& temp, const QString& target);
    static void setFileReplacer(FileReplacer replacer);

    // --- View -----------------------------------------------------------------------
    void setViewState(int32_t value);
    int32_t viewState() const { return mViewState; }
    void makeViewCurrent();
    bool setDisplayMode(VXPreviewDisplayMode mode);
    // Attaches the preview widget and makes the document's tool manager.
    void createToolManager(QWidget* widget);

    // --- KMFDoc ---------------------------------------------------------------------
    QString photoGuid() const override;
    VXExploreKey exploreKey() const override { return mExploreKey; }
    QString titleText() const override;
    QString nameText() const override;
    VXQtPath path() const override;
    VXQtPath sourcePath() const override { return mSourcePath; }
    VXResult lensInfo(KMFLensInfo* info) const override;
    bool lensCorrectionBurned() const override;
    void setLensCorrectionBurned(bool burned) override;
    VXDocRef document() const override { return mDocument; }
    void* rawData() const override { return mRawData; }
    bool hasRawData() const override { return mRawData != nullptr; }
    VXColorProfileRef colorProfile() const override;
    float fitMagnification() const override;
    uint32_t zoomStop() const override;
    uint32_t zoomStopForMagnification(float magnification) const override;
    void zoomToMagnification(float magnification) override;
    float currentMagnification() const override { return fitMagnification(); }
    void setLayerVisible(int32_t layerId, bool visible, int32_t source) override;
    bool isLayerVisible(int32_t layerId) const override;
    int32_t layerBlend(int32_t layerId) const override;
    void setLayerOpacity(int32_t layerId, float percent, bool live) override;
    int32_t layerOpacity(int32_t layerId) const override;
    int32_t targetLayerId() const override;
    void setTargetLayer(int32_t layerId) override;
    VXResult layerPixels(int32_t layerId, int32_t level, int32_t access, VXImageRef* image) override;
    VXResult layerPixels(int32_t layerId, int32_t level, int32_t access, int32_t sourceFlag,
                         VXImageRef* image) override;
    bool setModified(bool modified) override;
    VXResult layerChanged(int32_t layerId, const VXRect& rect, int32_t kind) override;
    VXResult maskChanged(int32_t layerId, int32_t maskId, const VXRect& rect, int32_t kind) override;
    VXRect layerBounds(int32_t layerId) const override { return layerBoundsAtLevel(layerId, 0); }
    VXRect layerBoundsAtLevel(int32_t layerId, int32_t level) const override;
    VXResult createNewLayer(const std::string& name, int32_t index, int32_t flags, VXImageRef image,
                            const VXRect* bounds, int32_t* layerId) override;
    VXResult createNewLayer(const QString& name, int32_t index, int32_t flags, VXImageRef image,
                            const VXRect* bounds, int32_t* layerId) override;
    VXResult setLayerImage(int32_t layerId, VXImageRef image, const VXRect& bounds) override;
    VXResult deleteLayer(int32_t layerId) override;
    VXResult duplicateLayers(const std::deque<int32_t>& layerIds, std::deque<int32_t>* newIds) override;
    VXResult duplicateLayers(const QList<int>& layerIds, QList<int>* newIds) override;
    VXResult duplicateLayer(int32_t layerId, int32_t* newId) override;
    VXResult setLayerId(int32_t layerId, int32_t newId) override;
    VXOrientation layerOrientation(int32_t) const override { return VXOrientationIdentity; }
    bool setLayerOrientation(int32_t layerId, const VXOrientation&) override {
        return layerForId(layerId) != nullptr;
    }
    QString layerNameText(int32_t layerId) const override;
    void setLayerName(int32_t layerId, const char* name) override;
    void setLayerName(int32_t layerId, const QString& name) override;
    std::string layerName(int32_t layerId) const override;
    int32_t layerCount() const override { return int32_t(mLayers.size()); }
    int32_t layerIdAtIndex(int32_t index) const override;
    int32_t layerIndex(int32_t layerId) const override;
    bool isSmartLayer(int32_t layerId) const override;
    void beginBusyCursor(int32_t delay) override;
    QObject* queryTool(uint32_t code) override;
    void endBusyCursor() override;
    KMFToolManager* toolManager() override;
    VXResult ensureMask(int32_t layerId, int32_t maskType, VXImageRef image, int32_t* maskId,
                        bool trimask) override;
    bool isMaskTrimask(int32_t layerId, int32_t maskId) const override;
    VXResult setMaskId(int32_t layerId, int32_t maskId, int32_t newId) override;
    VXResult maskPixels(int32_t layerId, int32_t maskId, int32_t level, int32_t access,
                        VXImageRef* image) override;
    VXResult combinedMaskPixels(int32_t layerId, int32_t level, const VXRect& rect,
                                VXImageRef* image) override;
    VXResult deleteMask(int32_t layerId, int32_t maskType) override;
    VXResult deleteAllMasks(int32_t layerId) override;
    QList<int> maskIds(int32_t layerId) const override;
    std::deque<int32_t> maskIdQueue(int32_t layerId) const override;
    int32_t maskType(int32_t layerId, int32_t maskId) const override;
    int32_t maskId(int32_t layerId, int32_t maskType) const override;
    VXRect bounds() const override;
    bool showDebug() const override;
    QWidget* viewWidget() const override { return mViewWidget; }
    VXCoreViewController* viewController() const override;
    void setViewController(VXCoreViewController* controller) override;

    // --- Layer-list conveniences ----------------------------------------------------
    void clearTargetLayer() { setTargetLayerPointer(nullptr); }
    void setTargetLayerPointer(SXLayer* layer);
    int32_t layerBlendAtIndex(int32_t index) const;
    int32_t layerOpacityAtIndex(int32_t index) const;
    bool isLayerVisibleAtIndex(int32_t index) const;
    void setLayerBlendAtIndex(int32_t index, int32_t blend, bool live);
    void setLayerOpacityAtIndex(int32_t index, float percent, bool live);
    void setLayerOpacitiesAtIndices(const QList<int>& indices, const QList<float>& percents, bool live);
    void setLayerVisibleAtIndex(int32_t index, bool visible, int32_t source);
    // The layer ids as 32-bit numbers; the caller releases the array.
    CFArrayRef layerIdArray() const;
    int32_t layerIdIfPresent(int32_t id) const { return layerForId(id) ? id : -1; }
    int32_t indexOfLayer(const SXLayer* layer) const;
    const std::vector<SXLayer*>& layerArray() const { return mLayers; }
    bool isLayeredFileType() const;
    QString fileExtension() const;
    // A document of the same properties holding a copy of the layer at the
    // index. *out holds one reference.
    VXResult copyLayerAsDocument(int32_t index, VXDocRef* out) const;
    VXOrientation orientation() const { return mOrientation; }
    static VXAffineTransform orientationTransform(const VXOrientation& o);
    static bool transformsEqual(const VXAffineTransform& a, const VXAffineTransform& b) {
        return VXAffineTransformEqualToTransform(a, b);
    }
    int32_t maskIdOfType(int32_t layerId, int32_t type) const;
    // Copies of the layers of the records, all inserted at `index`; their
    // ids appended to newIds. notify: one insertion notice for all of them.
    VXResult duplicateLayerRecords(const std::vector<LayerUndoObject*>& records, int32_t index, bool notify,
                                   std::deque<int32_t>* newIds);
    void rebuildLayerOrientations();
    const std::map<int32_t, VXOrientation>& layerOrientations() const { return mLayerOrientations; }
    void clearLayerFilterFlags();
    void removeAllLayersQuietly();
    // Gives the layer a brush mask: the pending mask when it fits the layer
    // image, a new one otherwise.
    VXResult ensureBrushMask(SXLayer* layer);
    void setPendingMask(SXMask* mask);
    // A single-plane image of the layer's enabled library mask (or a blank
    // one for a layer with a bug mask); none when neither. *out holds one
    // reference.
    VXResult layerMaskImage(SXLayer* layer, VXImageRef* out) const;
    LayerUndoObject* makeLayerUndo(int32_t index);
    LayerUndoObject* makeLayerUndoWithGrayCopy(int32_t index);
    CBaseCore* heldObject() const { return mHeldObject; }
    void setHeldObject(CBaseCore* object);
    void dumpLayers() const;

protected:
    ~SXDoc() override;

private:
    // Renders settings into the composite through the settings service and
    // answers the photo's orientation. Any failure to render (no service,
    // a render that fails or gives nothing, a cancel) is the result, so the
    // save writes nothing rather than the photo without its settings.
    VXResult applyPreset(const VXNDPresetWrapper& preset, VXImageRef composite, VXImageRef* out,
                         int32_t* photoOrientation) const;
    VXResult duplicateCopies(const std::vector<int32_t>& sourceIds, int32_t target,
                             std::deque<int32_t>* newIds);

    VXExploreKey mExploreKey;
    std::vector<SXLayer*> mLayers; // one reference each
    VXBookmark* mBookmark = nullptr;
    VXDocRef mDocument = nullptr;
    int32_t mDocId;
    int32_t mModified = 0;
    SXLayer* mTargetLayer = nullptr;
    VXOrientation mOrientation = VXOrientationIdentity;
    bool mUntitled = true;
    std::unique_ptr<SXDocEmitter> mEmitter;
    mutable std::recursive_mutex mLayerMutex;
    std::mutex mAuxMutex;
    int32_t mOriginalDepth = 0;
    void* mRawData = nullptr;
    void (*mRawDataRelease)(void*) = nullptr;
    bool mTransient = false;
    std::map<int32_t, VXOrientation> mLayerOrientations;
    bool mDefaultTrimask = false;
    SXMask* mPendingMask = nullptr;
    SXToolManager* mToolManager = nullptr;
    QString mReturnPluginId;
    VXQtPath mSourcePath;
    VXExploreKey mSourceKey;
    int32_t mSavedCount = 0;
    int32_t mEditReturnMode = 1;
    KMFDocContext* mDocContext = nullptr;
    std::map<int32_t, CBaseCore*> mContextObjects;
    QPointer<QWidget> mViewWidget;
    QPointer<VXCoreViewController> mViewController;
    bool mSinglePhotoMode = true;
    int32_t mViewState = 0;
    uint8_t mKeepProfile[2] = {0, 0};
    CBaseCore* mHeldObject = nullptr;
    bool mWindowDocument = false;
    bool mPixelsTurnedAsShown = false;
};
