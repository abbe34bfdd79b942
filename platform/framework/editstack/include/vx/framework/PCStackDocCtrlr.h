#pragma once
// The edit module's document controller: the layers of one photo opened for
// editing, each with its own edit stack (PCStackCtrlr), the photo's stored
// orientations, and the roads out of it: a copy for a save that runs while
// the user goes on editing, the native (layered) document a save writes,
// a reduced proxy of it, and the settings archive the settings service
// keeps.
//
// It also builds photo settings without the photo's pixels (one layer with
// an empty stack over the photo's rectangle and orientation, into which
// presets are merged), which the preset processor and the browse commands
// use on any thread (such a controller shares nothing).
//
// Layers carry a name, blend mode, opacity (0 ... 1), origin (the layer's
// top-left corner on the canvas) and whether the layer covers the whole
// canvas. The composite of several layers is the layers rendered bottom
// first, each mixed over the ones below by its opacity and blend mode (a
// layer's transparency counts).
//
// Threads: GUI thread for edits, like the stacks; a copy may be rendered
// and written on a pool thread while the original goes on being edited.

#include <vector>

#include <QString>
#include <QStringList>

#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/imaging/VXImagingTypes.h"

class PCStackCtrlr;
class PCStackDocSnapShot;
class PCStackSettings;
class VXPhotoSettingsCacheMgr;
struct VXDoc;

class PCStackDocCtrlr : public VXCoreStackDocCtrlr {
public:
    PCStackDocCtrlr() = default;

    // ---- photo settings without pixels ----
    // Replaces the layers with one empty layer (its own stack, no groups)
    // over `rect` at `orientation` (EXIF 1..8; 0, the catalog's "unknown",
    // is taken as 1). 1005 for an empty rectangle or another orientation.
    VXResult initializeWithEmptyLayer(const VXRect& rect, int32_t orientation);
    // Merges an archive (a preset's settings) into the target layer's
    // stack: each group of the archive replaces the stack's group of the same
    // class or is appended; other groups stay. The stack keeps its own
    // orientation and dimensions: those of the photo, not of the photo the
    // preset was saved from. mode 0 is the only merge so far (1005
    // otherwise); 1005 for null data, 1026 without a target layer, 1003 for
    // data that is not an archive (the stack then stays as it was).
    VXResult mergeArchive(int32_t mode, CFDataRef archive);
    // A preset applied to `layer` as a click in a preset browser applies
    // it, by its usage (VXNDUsage): a style (3) is one filter, which the
    // layer's effects group then holds alone (replaceFilterArchive); any
    // other usage merges as mergeArchive does (into the target layer). A
    // style's data holds no groups: merged, it would change nothing. Codes
    // as those two give.
    VXResult applyArchive(int32_t layer, CFDataRef archive, int32_t usage);

    // ---- settings of one layer (`layer`: its index in the document) ----
    // The same merges into the stack of a given layer; 1005 for a layer the
    // document does not have.
    // Only the archive's groups of the listed classes (an empty list: all
    // of them) are merged; the stack's other groups stay.
    VXResult mergeArchiveFiltered(int32_t layer, const QStringList& groupIDs, CFDataRef archive);
    // The layer's settings become the archive's: every group of the stack
    // goes, those of the archive come in. The stack keeps its orientation
    // and dimensions (the photo's own).
    VXResult syncArchive(int32_t layer, CFDataRef archive);
    // mergeArchiveFiltered of every group, with snapshots of the groups it
    // changes before and after (each optional; one reference each). The
    // archive is a preset's: the groups it brings are preset groups
    // (VXCoreStackGroup::isPreset).
    VXResult mergeArchive(int32_t layer, CFDataRef archive, PCStackDocSnapShot** before,
                          PCStackDocSnapShot** after);
    // Resets a part of the layer's settings (PCStackDocCtrlr::groupIDsForPart:
    // 1 every group, 4 the retouch and healing-brush groups, 5 the crop, 9
    // the layer's groups, the others one group each): the part's groups go, the crop bundle alone for part 5.
    // 1005 for part 0 or one outside 1 ... 10. `keepOrientation` is accepted for callers that pass it; the
    // stack's orientation always stays.
    VXResult reset(int32_t layer, int32_t part, bool keepOrientation);
    // The group classes a part covers (empty for every group: parts 1 and
    // 9; the crop's group for 5).
    static QStringList groupIDsForPart(int32_t part);
    // Appends the class identifiers of the layer's stack's groups, in
    // order.
    VXResult getGroupIDs(int32_t layer, QStringList& groupIDs) const;
    // A snapshot of the listed groups of the layer's stack (a class the
    // stack has no group of is recorded as absent); an empty list records
    // every group. `outShot` receives one reference.
    VXResult createSnapShot(int32_t layer, const QStringList& groupIDs, PCStackDocSnapShot** outShot);
    // The same for what a reset of the part changes (every group for parts
    // 1 and 9).
    VXResult createSnapShotForPart(int32_t layer, int32_t part, PCStackDocSnapShot** outShot);
    // Puts the recorded groups back as they were: the recorded group and
    // bundle objects themselves in their places with their settings, the
    // bundles added since taken out, a group recorded as absent removed;
    // groups not recorded are left alone. The stack is told of the change.
    // 1005 for a null snapshot or a layer the document does not have.
    VXResult applySnapShot(int32_t layer, PCStackDocSnapShot* shot);
    // A single filter (a style preset: an archive whose first bundle is the
    // filter, or one bundle's settings) inserted into the layer's effects
    // group at `index` (-1 or past the end: last), made when the stack has
    // none; it becomes the target bundle. 1003 for data that holds no
    // filter this build can make.
    VXResult insertFilterArchive(int32_t layer, CFDataRef filter, int32_t index);
    // The layer's effects group holds only that filter afterwards, with
    // snapshots of the effects group before and after (each optional).
    VXResult replaceFilterArchive(int32_t layer, CFDataRef filter, PCStackDocSnapShot** before,
                                  PCStackDocSnapShot** after);
    // The filters of the effects group a snapshot recorded (of another
    // document, which gives them up) inserted in order into the layer's
    // effects group from `index` (-1 or past the end: last), made when the
    // stack has none; the first becomes the target bundle. A snapshot
    // without effects inserts nothing.
    VXResult insertEffectsGroupFromSnapShot(int32_t layer, PCStackDocSnapShot* shot, int32_t index);
    // Loads a preset by its usage (VXNDUsage): a style (3) becomes the
    // target layer's effects group holding its filter; any other the
    // target layer's settings as loadArchive does.
    VXResult loadArchiveWithUsage(CFDataRef archive, int32_t usage);
    // Drops what the photo-settings cache keeps for the stacks of this
    // document (by their model and node identifiers). 1005 for a null
    // cache.
    VXResult removeCacheRefs(VXPhotoSettingsCacheMgr* cache);

    // ---- settings archives ----
    // The target layer's archive (`data` receives new data the caller
    // releases); 1026 without a target layer.
    VXResult createArchive(IVXCoreStackCreateArchiveDelegate* delegate, CFDataRef& data);
    // Loads the archive into the target layer's stack; a controller without
    // layers first gets one empty edit-stack layer. 1005 for null data, 1003
    // for data that is not an archive.
    VXResult loadArchive(CFDataRef archive) override;
    // A copy of a settings archive whose stack and nodes carry new model
    // identifiers (`unique` receives new data the caller releases). 1005 for
    // null data, 1003 for data that is not an archive. Any thread.
    static VXResult createUniqueArchive(CFDataRef archive, CFDataRef& unique);
    // What saved settings leave of a photo: `rect` comes in as the photo's
    // rectangle (orientation 1) and goes out as the area after the settings'
    // turn and crop. `outSettings` (optional) receives the parsed settings
    // (one reference). 1005 for null data, 1003 for data that is not an
    // archive (`rect` unchanged). Any thread.
    static VXResult availableSettings(CFDataRef settings, VXRect& rect,
                                      PCStackSettings** outSettings = nullptr);
    // Settings of a layer stack handed over from elsewhere (a smart item's)
    // brought to this build's groups; nothing to migrate yet: 0.
    VXResult migrateSettings(VXCoreStackCtrlr* layerCtrlr);
    // Whether any layer's stack holds groups or bundles this build cannot
    // make (kept as they were read and written back; an output render of
    // the document answers 1025).
    bool hasUnknownNodes() const;
    // 1025 (logged once per call site) when hasUnknownNodes, else 0: what
    // every output render asks first.
    VXResult checkOutputRenderable() const;

    // ---- layers ----
    // Appends a layer named `name` carrying `ctrlr` (retained), or a new
    // empty edit stack when null. The first layer becomes the target layer;
    // an empty canvas takes the layer's rectangle at 100 %. `outLayer`
    // (optional) borrows the new layer.
    VXResult addLayer(const QString& name, PCStackCtrlr* ctrlr = nullptr,
                      VXCoreStackLayer** outLayer = nullptr);
    // The target layer's edit stack (borrowed), or null.
    PCStackCtrlr* targetPCStackCtrlr() const;
    // True when every layer's stack holds its pixels (a base image).
    bool hasPixels() const;

    // ---- stored orientations (EXIF codes; 1 until set) ----
    // The file's own orientation, the orientation of the raw data, and the
    // one the settings were made at. A save sets all three to 1 on its copy.
    int32_t originalOrientation() const { return mOriginalOrientation; }
    void setOriginalOrientation(int32_t o) { mOriginalOrientation = o; }
    int32_t rawDataOrientation() const { return mRawDataOrientation; }
    void setRawDataOrientation(int32_t o) { mRawDataOrientation = o; }
    int32_t settingsOrientation() const { return mSettingsOrientation; }
    void setSettingsOrientation(int32_t o) { mSettingsOrientation = o; }

    // After a load of pixels as the file stores them: every stack renders
    // its orientation, the document takes its target stack's (the
    // one its settings name, 1 without), the canvas turned with it; then,
    // when `orientation` (how the catalog shows the photo, EXIF code; 0 for
    // none) differs, the document turns to it as a rotate does, so a photo
    // shows in the edit module as it does in browse. Failures of the turn
    // are passed up; nothing is half turned.
    VXResult orientAsCatalog(int32_t orientation);

    // The photo's catalog GUID (empty for a photo outside the catalog); the
    // backups and the export cache are named by it.
    const QString& exploreGlobalID() const { return mExploreGlobalID; }
    void setExploreGlobalID(const QString& guid) { mExploreGlobalID = guid; }

    // ---- copies and documents ----
    // A copy that shares no node with this one: every layer (name, blend
    // mode, opacity, origin, flags) with a copy of its stack (same pixels,
    // same settings), the target layer, canvas, orientations and the photo's
    // path, key, metadata, profile, depth and density. `outCtrlr` receives
    // one reference.
    VXResult createCopy(PCStackDocCtrlr** outCtrlr) const;
    VXResult createCopy(VXCoreStackDocCtrlr** outCtrlr) const;
    // The native document of the layers (what a layered save writes): one
    // document layer per stack layer, holding that layer's base image at the
    // document's depth, with its name, blend mode, opacity, origin and
    // visibility; the photo's metadata (copy), profile and densities; no
    // composite (the saver sets one). flags: kPCNativeDocAsStored keeps
    // each base as it lies (what the document's own settings turn again:
    // backups, proxies); kPCNativeDocAsShown writes every layer as it shows
    // on the turned canvas, with orientation 1 in the metadata, so the file
    // opens as it was seen (a layered save), each document layer carrying
    // its stack's settings archive. Other flags 1005; 1026 for a
    // layer without pixels. `outDoc` receives one reference.
    enum : int32_t { kPCNativeDocAsStored = 0, kPCNativeDocAsShown = 1 };
    VXResult createNativeDoc(int32_t flags, VXDoc** outDoc) const;
    // The same for a proxy: the document turned to `orientation` (1 keeps
    // it).
    VXResult createNativeDocProxy(int32_t flags, int32_t orientation, VXDoc** outDoc) const;

    // ---- the document's crop (see VXCoreStackDocCtrlr) ----
    // A document that renders its canvas is cropped as a whole. Its crop
    // stack: a layer's that has a crop bundle (the target's when it lies on
    // the canvas, else the first canvas layer's, else the first layer's),
    // else the target's or the first canvas layer's (a layer added since
    // has no crop bundle yet and takes the crop from the others); the
    // target layer's when the document does not render its canvas. The
    // crop lies over the canvas either way.
    VXCoreStackCtrlr* cropStackCtrlr() override;
    bool cropsAsWhole() override;
    VXRectF cropFrameRectAt100() override;
    VXRectF croppedFrameRectAt100() override;
    VXRectF croppedCanvasRectAt100() override;
    // Turns the document; a crop kept by a layer placed off the canvas's
    // corner turns over the canvas.
    VXResult rotate(int32_t orientation, bool keepCrop, bool flag) override;
    // Gives the crop of `from` (a layer's stack) to every other canvas
    // layer, their own orientation kept, and asks the module to render
    // again through the target layer's stack.
    void cropDidChange(VXCoreStackCtrlr* from) override;
    // Pixels of the document as its crop leaves it (a merge's composite, at
    // 100 %) laid back on the whole canvas where the crop took them from,
    // transparent elsewhere: a layer of them on the canvas shows them where
    // they were once it carries the crop. The image itself (retained) while
    // the crop does not lie over the canvas or keeps all of it. One
    // reference in `outImage`.
    VXResult createUncroppedImage(VXCoreImage* cropped, VXCoreImage** outImage);
    // A layer about to lie on the canvas (a merge's, a filter's, a photo's
    // added as a layer) takes the document's crop, its stack's own
    // orientation kept; without one, a crop the layer brought goes.
    // Nothing while the crop does not lie over the canvas.
    void giveCropTo(VXCoreStackLayer* layer);

    // ---- rendering ----
    // Several layers, or one that does not cover the whole canvas (a canvas
    // made larger or smaller than the photo, a layered file's smaller
    // layer), render over the canvas.
    bool rendersCanvas() const override;
    // "full_stack" (or empty) of a document that renders its canvas is the
    // composite described above; the others and the other kinds go to the
    // target layer's stack.
    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    // The composite of the listed layers (bottom first; hidden ones left
    // out) over the canvas at the request's magnification, each by its
    // opacity and blend mode; transparent where no layer covers it.
    VXResult createCompositeImage(const VXCoreStackCreateImageParams& params,
                                  const std::vector<VXCoreStackLayer*>& layers, VXCoreImage** outImage);

    // The retouch group's cache; nothing to flush until that group exists.
    void flushRetouchCache() {}

    VXCoreStackDocCtrlr* makeNewInstance() const override;

protected:
    ~PCStackDocCtrlr() override = default;

private:
    // The crop of `from` given to the other canvas layers; with
    // `onlyMissing`, only to those without a crop bundle. Answers whether
    // any layer changed.
    bool syncCanvasLayerCrops(VXCoreStackCtrlr* from, bool onlyMissing);
    // The crop of `source` given to `stack` (made when it has none); whether
    // it changed.
    static bool copyCrop(const VXCoreStackBundleCrop* source, VXCoreStackCtrlr* stack, bool onlyMissing);
    // The edit stack of the layer at `index`, or null (logged 1005).
    PCStackCtrlr* layerStack(int32_t index) const;

    int32_t mOriginalOrientation = 1;
    int32_t mRawDataOrientation = 1;
    int32_t mSettingsOrientation = 1;
    QString mExploreGlobalID;
};
using PCStackDocCtrlrOwner = VXHandle<PCStackDocCtrlr*, VXCoreRelease<PCStackDocCtrlr>>;

// Saved settings as read without a stack: the archive and what it says about
// the photo's geometry.
class PCStackSettings : public CBaseCore {
public:
    PCStackSettings() = default;
    // Parses an archive; 1005 for null data, 1003 for one that is not an
    // archive of a known version.
    VXResult load(CFDataRef archive);
    CFDataRef archive() const { return mArchive.get(); } // not retained
    // The stack model's orientation and dimensions as saved (0 when not).
    int32_t orientation() const { return mOrientation; }
    int32_t modelWidth() const { return mModelWidth; }
    int32_t modelHeight() const { return mModelHeight; }
    // Whether the settings hold a crop bundle, and its state.
    bool hasCrop() const { return mHasCrop; }
    int32_t cropOrientation() const { return mCropOrientation; }
    float cropAngle() const { return mCropAngle; }
    const VXRectF& cropRect() const { return mCropRect; }
    // The group class identifiers in order.
    const QStringList& groupClassIDs() const { return mGroups; }
    // The kinds of settings the stack holds, as the catalog's bits: 8
    // develop, 16 effects, 32 portrait, 64 crop, 256 local adjustments
    // (a group counts when it holds an enabled bundle; the crop when it
    // turns or cuts the photo); 0 for a stack without any.
    uint32_t settingsFlags() const { return mKindBits; }
    // The area the settings leave of a photo of `rect` (orientation 1):
    // turned by the crop's orientation, then cut to the crop rectangle when
    // it has one.
    VXRect availableRect(const VXRect& rect) const;

protected:
    ~PCStackSettings() override = default;

private:
    CFRef<CFDataRef> mArchive;
    int32_t mOrientation = 0;
    int32_t mModelWidth = 0;
    int32_t mModelHeight = 0;
    bool mHasCrop = false;
    int32_t mCropOrientation = 1;
    float mCropAngle = 0;
    VXRectF mCropRect;
    QStringList mGroups;
    uint32_t mKindBits = 0;
};
using PCStackSettingsOwner = VXHandle<PCStackSettings*, VXCoreRelease<PCStackSettings>>;
