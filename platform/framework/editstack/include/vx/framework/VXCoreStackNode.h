#pragma once
// The nodes of an edit stack. A stack controller holds groups in order; a
// group holds bundles in order (the order of processing); a bundle holds
// stack items, each one filter with its parameters, and renders its input
// through them. Groups and bundles are nodes: they have a class identifier
// (what they are, e.g. PCModel::kBundleSharpening), a unique identifier
// (which one they are), an enabled flag and flags.
//
// Node classes are made by class identifier from a process-wide registry of
// factories (registerNode / createNodeOfType), which archives and the bundle
// infos of a group use to recreate nodes. The registry is locked: the first
// controller may be made on any thread (a document loaded on a job's thread
// makes one), so registration must not race.
//
// Threads: nodes are built and changed on the GUI thread; a render reads them
// on the thread that renders (one render thread per controller). A bundle's
// cached output is guarded by the bundle's own lock.
//
// Settings ("info") are property-list dictionaries: createInfo writes the
// common state ("ClassID", "UniqueID", "Enabled", "Opacity", "BlendMode",
// "PresetStyleID", "Items" and, with a mask, "Mask") and a derived class adds
// its own keys after it; loadInfo/reloadInfo read them back.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vx/core/VXHandle.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"

class VXCoreStackBundle;
class VXCoreStackCtrlr;
struct VXEffectsMaskSettings;
class VXCoreStackGroup;
class VXCoreStackNode;

// Asked while an archive is loaded: which nodes to insert, and told of every
// node made. The defaults insert everything.
class IVXCoreStackLoadArchiveDelete {
public:
    virtual ~IVXCoreStackLoadArchiveDelete() = default;
    virtual void didLoadNode(VXCoreStackNode* node) { (void)node; }
    virtual bool shouldInsertNode(VXCoreStackNode* parent, VXCoreStackNode* node) {
        (void)parent;
        (void)node;
        return true;
    }
    virtual bool shouldLoadModelSettings() { return true; }
};

// Asked while an archive is written: which nodes to keep. The defaults keep
// everything.
class IVXCoreStackCreateArchiveDelegate {
public:
    virtual ~IVXCoreStackCreateArchiveDelegate() = default;
    virtual bool shouldCreateInfo(VXCoreStackNode* node) {
        (void)node;
        return true;
    }
    virtual bool modelSettings() { return true; }
};

// Node kinds.
enum : int32_t {
    kVXCoreStackNodeGroup = 1,
    kVXCoreStackNodeBundle = 2,
    kVXCoreStackNodeLayer = 3,
    kVXCoreStackNodeMaskGroup = 4,
};

// Node flags.
enum : uint32_t {
    kVXCoreStackFlagFixed = 1u << 0,      // cannot be removed (permanent in snapshots)
    kVXCoreStackFlagResettable = 1u << 1, // a group reset resets it
    kVXCoreStackFlagHidden = 1u << 2,     // not shown in stack lists
    // A layer of a document that has none (a new canvas): transparent
    // pixels that stand in until the user adds a layer.
    kVXCoreStackFlagPlaceholder = 1u << 3,
};

class VXCoreStackNode : public CBaseCore {
public:
    using Factory = std::function<VXCoreStackNode*()>;

    // Registers the factory of a node class (a later registration of the same
    // class replaces it). Locked; any thread.
    static VXResult registerNode(const QString& classID, Factory factory);
    static bool isNodeRegistered(const QString& classID);
    // Runs `registrar` once per process for `key`, under the registration
    // lock: a caller arriving while another registers waits for it. Success
    // (0) is remembered; a failure is returned and the next call tries again.
    static VXResult registerOnce(const QString& key, const std::function<VXResult()>& registrar);
    // A new node of the class (one reference for the caller). 1016 (logged)
    // for an unregistered class; 1002 when the factory makes nothing; 1005
    // when the node made is not of `kind`.
    static VXResult createNodeOfType(int32_t kind, const QString& classID, VXCoreStackNode** outNode);

    virtual int32_t nodeKind() const = 0;
    const QString& classID() const { return mClassID; }
    void setClassID(const QString& classID) { mClassID = classID; }
    const QString& uniqueID() const { return mUniqueID; }
    void setUniqueID(const QString& id) { mUniqueID = id; }
    const QString& displayName() const { return mDisplayName; }
    void setDisplayName(const QString& name) { mDisplayName = name; }
    // Replaces `oldID` where it starts the node's unique identifier (the
    // stack's model identifier prefixes every node's) by `newID`.
    virtual VXResult makeUnique(const QString& oldID, const QString& newID);

    virtual bool enabled() const { return mEnabled; }
    virtual void setEnabled(bool on) { mEnabled = on; }
    uint32_t flags() const { return mFlags; }
    void setFlags(uint32_t flags) { mFlags = flags; }
    bool hasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    void setFlag(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool isFixed() const { return hasFlag(kVXCoreStackFlagFixed); }

protected:
    VXCoreStackNode() = default;
    ~VXCoreStackNode() override = default;

    QString mClassID;
    QString mUniqueID;
    QString mDisplayName;
    bool mEnabled = true;
    uint32_t mFlags = kVXCoreStackFlagResettable;
};
using VXCoreStackNodeOwner = VXHandle<VXCoreStackNode*, VXCoreRelease<VXCoreStackNode>>;

// One filter of a bundle with its parameters. Made by filter class name; the
// parameters start at the defaults of the filter's description. Setting a
// numeric parameter keeps it inside the description's range.
class VXCoreStackItem : public CBaseCore {
public:
    // 1016 (logged) for a filter class nobody registered.
    static VXResult createItem(const QString& classID, VXCoreStackItem** outItem);

    const QString& classID() const { return mClassID; }
    bool enabled() const { return mEnabled; }
    // Invalidates the bundle when the state changes.
    void setEnabled(bool on);
    uint32_t flags() const { return mFlags; }
    void setFlags(uint32_t flags) { mFlags = flags; }

    // Each answers true when the stored value changed (and then invalidates
    // the bundle).
    bool setParamFloat(const char* key, float value);
    bool setParamInt(const char* key, int32_t value);
    bool setParamBool(const char* key, bool value);
    bool setParamCFString(const char* key, CFStringRef value);
    bool setParamVXVec3F(const char* key, const VXVec3F& value);
    bool setParamFloats(const char* key, const std::vector<float>& values);
    bool setParamRect(const char* key, const VXRectF& value);
    // The stored value (not retained) or null.
    CFTypeRef parameter(const char* key) const;
    float paramFloat(const char* key, float fallback = 0) const;
    int32_t paramInt(const char* key, int32_t fallback = 0) const;
    bool paramBool(const char* key, bool fallback = false) const;
    QString paramString(const char* key) const;
    VXVec3F paramVXVec3F(const char* key) const;
    std::vector<float> paramFloats(const char* key) const;
    CFDictionaryRef parameters() const { return mParams; } // not retained
    // The filter class's description ("FilterParams" ranges).
    CFDictionaryRef description() const;
    // The description's entry of one parameter (not retained), or null.
    CFDictionaryRef paramInfoWithKey(const char* key) const;
    // Its "FilterParameterType" ("float", "int", "bool", ...), or empty.
    QString paramType(const char* key) const;
    // Back to the description's defaults (enabled state kept).
    void resetParameters();
    // Sets one parameter back to its default; true when it changed.
    bool resetParameter(const char* key);

    // {"ClassID", "Enabled", "Params"}.
    VXResult createInfo(CFMutableDictionaryRef info) const;
    // Reads "Enabled" and "Params" (unknown keys are kept as given).
    VXResult loadInfo(CFDictionaryRef info);
    bool operator==(const VXCoreStackItem& other) const;
    // Whether the item's settings (what createInfo writes) equal `info`;
    // false for null.
    bool compareInfo(CFDictionaryRef info) const;
    // A new dictionary of createInfo (one reference for the caller).
    CFDictionaryRef copyInfo() const;

    // A filter of the item's class carrying its parameters (one reference).
    VXResult createFilter(VXCoreFilter** outFilter) const;
    // The filter of the item's class bound to the item's own parameters
    // (borrowed; lives as long as the item), for its typed accessors:
    // reads see the item's values, writes are the item's setters (ranges
    // kept, the bundle invalidated). Null for a class nobody registered.
    // Cast to the class: `static_cast<VXCoreFilterChannelMixer*>`, or
    // filterAs<VXCoreFilterChannelMixer>().
    VXCoreFilter* filter() const;
    template <class Filter> Filter* filterAs() const { return dynamic_cast<Filter*>(filter()); }

    VXCoreStackBundle* bundle() const { return mBundle; }
    void setBundle(VXCoreStackBundle* bundle) { mBundle = bundle; }

protected:
    explicit VXCoreStackItem(const QString& classID);
    ~VXCoreStackItem() override;
    bool storeValue(const char* key, CFTypeRef value);

    QString mClassID;
    bool mEnabled = true;
    uint32_t mFlags = 0;
    CFMutableDictionaryRef mParams = nullptr;
    VXCoreStackBundle* mBundle = nullptr;    // borrowed: the bundle owns the item
    mutable VXCoreFilter* mFilter = nullptr; // owned; made by filter()
};
using VXCoreStackItemOwner = VXHandle<VXCoreStackItem*, VXCoreRelease<VXCoreStackItem>>;

class VXCoreStackMaskGroup;

// A bundle: stack items rendered in order over the input, with an opacity
// mixing the result back over the input. The output is cached until
// invalidate, except in a controller's final processing mode (1).
class VXCoreStackBundle : public VXCoreStackNode {
public:
    VXCoreStackBundle();
    int32_t nodeKind() const override { return kVXCoreStackNodeBundle; }

    // Stack items.
    int32_t stackItemCount() const { return int32_t(mItems.size()); }
    VXCoreStackItem* stackItemAtIndex(int32_t index) const;
    VXCoreStackItem* stackItemWithClassID(const QString& classID) const;
    // Makes an item of the filter class and inserts it (index -1 appends);
    // `outItem` (optional) borrows it.
    VXResult insertFilterWithClassNameAtIndex(const QString& className, int32_t index,
                                              VXCoreStackItem** outItem = nullptr);
    VXResult removeStackItemAtIndex(int32_t index);

    // Rendering: a render calls prepareToCreateImage, then createFiltersImage
    // with the image so far; `outImage` always receives an image (the input,
    // retained, when the bundle adds nothing).
    virtual VXResult prepareToCreateImage(const VXCoreStackCreateImageParams& params);
    virtual VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                        VXCoreImage** outImage);
    // Drops the cached output (both kinds name what changed; any kind drops
    // it) and marks the controller's render dirty.
    virtual void invalidate(int32_t kind, int32_t kind2);
    // Drops the cached output for a change the settings alone do not tell
    // (an automatic fade solved again, new overlay pixels).
    void invalidateEffectImage() { invalidate(2, 2); }

    // Settings. createInfo, loadInfo and reloadInfo of this class handle
    // the common state; a derived class adds its own keys after calling
    // them (in loadInfo too: this loadInfo does not call the virtual
    // reloadInfo). reset and operator== likewise.
    virtual VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info);
    virtual VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info);
    virtual VXResult reloadInfo(CFDictionaryRef info);
    virtual VXResult reset();
    virtual bool operator==(const VXCoreStackBundle& other) const;
    // A new dictionary of createInfo (no delegate), for undo.
    VXResult createInfoUndo(CFMutableDictionaryRef* outInfo);
    virtual bool canDisable() const { return true; }
    virtual bool isDocChangeBundle() const { return false; }
    // Whether the bundle's render depends on where the document's canvas
    // lies (VXCoreStackCtrlr::canvasRect): such bundles render again when
    // it moves.
    virtual bool followsCanvas() const { return false; }
    // Whether the bundle lays items out on the photo as the document shows
    // it (VXCoreStackCtrlr::layerPlacement): such bundles render again when
    // the layer is flipped, turned, scaled or moved.
    virtual bool followsPlacement() const { return false; }
    void setEnabled(bool on) override;
    // The enabled state reset returns to.
    bool defaultEnabled() const { return mDefaultEnabled; }
    void setDefaultEnabled(bool on) { mDefaultEnabled = on; }

    float opacity() const { return mOpacity; }
    void setOpacity(float opacity);
    int32_t blendMode() const { return mBlendMode; }
    void setBlendMode(int32_t mode) { mBlendMode = mode; }
    const QString& presetStyleID() const { return mPresetStyleID; }
    void setPresetStyleID(const QString& id) { mPresetStyleID = id; }
    // The HDR-merge mark: set on the bundles of an HDR merge's stack (kept
    // in the settings as "HDRMerge").
    bool isHDRMerge() const { return mHDRMerge; }
    void setHDRMerge(bool on) { mHDRMerge = on; }

    // The bundle's mask (made by VXCoreStackCtrlr::makeMask), borrowed.
    VXCoreStackMaskGroup* maskGroup() const { return mMaskGroup; }
    void setMaskGroup(VXCoreStackMaskGroup* mask); // retained
    virtual bool supportsMask() const { return true; }
    // Whether a mask without any painted or placed source (or no mask at
    // all) covers nothing: a local adjustment shows only where the user
    // revealed it. Other bundles' empty masks cover everything.
    virtual bool maskHidesWhenEmpty() const { return false; }
    // The coverage settings the bundle renders with: its mask's; without a
    // mask (or with it set aside), null (everything covered) or, for a
    // bundle whose empty mask hides, settings that cover nothing.
    std::shared_ptr<const VXEffectsMaskSettings> maskSettings() const;
    // The mask set aside: the bundle renders as it would without one, while
    // the mask stays as it is in the settings (archives, copies and undo
    // steps keep it). A tool building a new mask shows the bundle so; never
    // saved. Drops the cached output when it changes.
    void setMaskSetAside(bool aside);
    bool maskSetAside() const { return mMaskSetAside.load(); }
    // The mask as it was before and after the brush stroke being recorded
    // (copies the stroke's begin and end take; retained, null clears), which
    // a brush tool hands its undo step and then clears.
    void setStrokeBefore(VXCoreStackMaskGroup* mask);
    void setStrokeAfter(VXCoreStackMaskGroup* mask);
    VXCoreStackMaskGroup* strokeBefore() const { return mStrokeBefore; }
    VXCoreStackMaskGroup* strokeAfter() const { return mStrokeAfter; }
    // Makes the mask's bitmap again from its brush strokes (the base they
    // were painted on and every stroke laid over it in turn) and drops the
    // cached output; a mask without strokes to lay keeps its bitmap. The
    // first failure is returned (the mask is left as it was).
    VXResult invalidateBrushImage();
    // Automatic adjustment: bundles that solve their settings from the image
    // answer whether it is on; setAutoAdjust(on, apply) switches it (apply:
    // the user asked, so the solved values are taken now). The base has
    // none.
    virtual bool autoAdjust() const { return false; }
    virtual void setAutoAdjust(bool on, bool apply) {
        (void)on;
        (void)apply;
    }

    VXCoreStackGroup* group() const { return mGroup; }
    void setGroup(VXCoreStackGroup* group) { mGroup = group; }
    VXCoreStackCtrlr* stackCtrlr() const;

protected:
    ~VXCoreStackBundle() override;
    // The default render: the enabled items in order, then the opacity mix.
    virtual VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                      VXCoreImage** outImage);
    // Called by the default render for each filter made from an enabled
    // item, before its input is set: a bundle hands the filter what its
    // parameters do not carry (curves, solved values). The base does nothing.
    virtual void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                               VXCoreFilter* filter, VXCoreImage* input) {
        (void)params;
        (void)item;
        (void)filter;
        (void)input;
    }
    // A flag of a derived bundle kept under `key` with the common state:
    // written by createInfo, read by loadInfo and reloadInfo (`fallback`
    // when the settings lack it), compared by operator== and set to
    // `fallback` by reset. `flag` is a member of the derived bundle.
    void addOwnFlag(const char* key, bool* flag, bool fallback);
    // Mixes `rendered` over `input` into a new image: through the mask's
    // coverage at the render's scale (unless the mask is depth), by the
    // bundle's blend mode and opacity. Nothing to mix hands back `rendered`.
    VXResult applyOpacity(VXCoreImage* input, VXCoreImage* rendered, VXCoreImage** outImage) const;
    // The mask's coverage over `input` at the render's scale, one value per
    // pixel of its bounds, row by row; empty when the bundle has no mask or
    // its mask covers everything.
    VXResult maskCoverage(VXCoreImage* input, std::vector<float>* coverage) const;
    // Whether the bundle's filters read the mask themselves (as a depth, say)
    // so the render is not mixed through it again. The base mixes.
    virtual bool maskIsDepth() const { return false; }

    std::vector<VXCoreStackItem*> mItems;
    float mOpacity = 1.0f;
    int32_t mBlendMode = 0;
    QString mPresetStyleID;
    bool mHDRMerge = false;
    bool mDefaultEnabled = true;
    VXCoreStackMaskGroup* mMaskGroup = nullptr;
    std::atomic<bool> mMaskSetAside{false};
    VXCoreStackMaskGroup* mStrokeBefore = nullptr;
    VXCoreStackMaskGroup* mStrokeAfter = nullptr;
    VXCoreStackGroup* mGroup = nullptr; // borrowed: the group owns the bundle
    struct OwnFlag {
        const char* key;
        bool* flag;
        bool fallback;
    };
    std::vector<OwnFlag> mOwnFlags;

    // The last output and what it was made from.
    std::mutex mCacheMutex;
    VXCoreImage* mCachedOutput = nullptr;
    int64_t mCachedInputID = -1;
    float mCachedScale = 0;
    uint64_t mCachedMaskGeneration = 0;
    // The scale of the render under way (a render's bands may be made on
    // several threads at once, each writing the same scale).
    std::atomic<float> mRenderScale{1};
};
using VXCoreStackBundleOwner = VXHandle<VXCoreStackBundle*, VXCoreRelease<VXCoreStackBundle>>;

// A group: bundles in processing order, a sort weight.
class VXCoreStackGroup : public VXCoreStackNode {
public:
    VXCoreStackGroup();
    int32_t nodeKind() const override { return kVXCoreStackNodeGroup; }

    int32_t bundleCount() const { return int32_t(mBundles.size()); }
    VXCoreStackBundle* bundleAtIndex(int32_t index) const;
    // The first bundle of the class, borrowed, or null.
    VXCoreStackBundle* nodeWithClassID(const QString& classID) const;
    VXCoreStackBundle* nodeWithUniqueID(const QString& uniqueID) const;
    // -1 when the node is not in the group.
    int32_t indexOfNode(const VXCoreStackNode* node) const;
    // Inserts (index -1 or past the end appends) and retains the bundle;
    // 1005 for a null bundle or one already in a group.
    VXResult insertNodeAtIndex(VXCoreStackBundle* bundle, int32_t index);
    // Removes the bundle (its reference is dropped); 1016 when not held.
    VXResult removeNode(VXCoreStackBundle* bundle);
    // Moves the bundle at `from` to `to`; 1005 for an index out of range.
    VXResult moveNode(int32_t from, int32_t to);

    float weight() const { return mWeight; }
    void setWeight(float weight) { mWeight = weight; }
    // Whether the group came whole from a preset (a preset applied in
    // place of the layer's settings brought it): the sub-views that show
    // such a group make their panes anew instead of rebinding them. Not
    // kept in the settings.
    bool isPreset() const { return mPreset; }
    void setPreset(bool on) { mPreset = on; }

    // {"ClassID", "UniqueID", "Enabled", "Flags", "Weight", "Bundles": [...]}.
    virtual VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info);
    // Makes the bundles listed in the group's info through the registry, in
    // the listed order, asking the delegate before inserting each and telling
    // it of each. A bundle whose class this build cannot make (or does not
    // offer) is not made: its settings are kept as read (keepBundleInfo)
    // and createInfo writes them back in their place, so a save does not
    // lose a newer version's filters.
    virtual VXResult loadChildren(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info);

    // Settings of bundles kept as read: each goes back before the bundle
    // that had `position` bundles before it (after the last when past
    // the end). The info is copied.
    void keepBundleInfo(int32_t position, CFDictionaryRef info);
    int32_t keptBundleCount() const { return int32_t(mKeptBundles.size()); }
    QStringList keptBundleClassIDs() const;

    VXCoreStackCtrlr* stackCtrlr() const { return mStackCtrlr; }
    void setStackCtrlr(VXCoreStackCtrlr* ctrlr) { mStackCtrlr = ctrlr; }

protected:
    ~VXCoreStackGroup() override;

    std::vector<VXCoreStackBundle*> mBundles;
    float mWeight = 0;
    bool mPreset = false;
    VXCoreStackCtrlr* mStackCtrlr = nullptr; // borrowed: the controller owns the group
    struct KeptInfo {
        int32_t position = 0;
        CFRef<CFDictionaryRef> info;
    };
    std::vector<KeptInfo> mKeptBundles;
};
using VXCoreStackGroupOwner = VXHandle<VXCoreStackGroup*, VXCoreRelease<VXCoreStackGroup>>;

// The group a bundle sits in, or null.
VXCoreStackGroup* VXCoreStackGroupFromBundle(const VXCoreStackBundle* bundle);

// A bundle's mask: its settings dictionary (what a mask editor keeps), and
// the coverage it gives when the bundle renders (VXEffectsMask.h): the
// masking controls' "MaskDensity" (0 ... 100, 100), "MaskFeather" (0),
// "MaskLevelsLow" / "MaskLevelsMiddle" / "MaskLevelsHigh" (0, 50, 100),
// "MaskWindowLow" / "MaskWindowHigh" (0, 100), "MaskColorRangeColor" (an
// RGB integer) used while "MaskColorRangeColorValid", with
// "MaskColorRangeTolerance" (40); "MaskHasLuminosityMask" (the input's
// luminance restricts it); "MaskInverted"; the sources "MaskBitmap" (a
// dictionary of "Width", "Height", "Data": one coverage byte a pixel, row by
// row, and optionally "X", "Y" and "Scale": where it lies at 100 % and its
// pixels to one 100 % pixel) and "MaskGradients" (an array of dictionaries:
// "Type" 0 linear with "StartX", "StartY", "EndX", "EndY"; 1 radial with
// "CenterX", "CenterY", "RadiusX", "RadiusY", "Feather" 0 ... 1 and "Angle"
// (degrees clockwise); either type "Inverted" and "Opacity" 0 ... 1 (1);
// coordinates at 100 %, or with "Relative" shares of the photo's width and
// height, so a preset's gradient fits any photo); "MaskBrush", the brush
// strokes the bitmap was painted with (VXCoreFilterBrushMask.h; whoever
// writes another bitmap drops it). No source covers everything; a mask
// whose entries cannot be read covers nothing (and says so in the log once).
class VXCoreStackMaskGroup : public VXCoreStackNode {
public:
    VXCoreStackMaskGroup();
    int32_t nodeKind() const override { return kVXCoreStackNodeMaskGroup; }
    // A new dictionary of the mask's settings.
    VXResult createInfo(CFMutableDictionaryRef* outInfo) const;
    VXResult loadInfo(CFDictionaryRef info);
    CFDictionaryRef info() const { return mInfo; } // not retained
    // A new mask group (one reference for the caller) with this one's
    // settings, identifier, name, state and flags, independent of it: a later
    // load into either leaves the other as it was (undo keeps a copy taken
    // before a change). `outCopy` is null on failure.
    VXResult createCopy(VXCoreStackMaskGroup** outCopy) const;
    bool operator==(const VXCoreStackMaskGroup& other) const;
    // Counts the loads: a render made with another generation is stale.
    uint64_t generation() const { return mGeneration.load(); }
    // The coverage settings of the current info (any thread).
    std::shared_ptr<const VXEffectsMaskSettings> maskSettings() const;
    // The edge of a found mask (the sky's): "MaskEdgeShift" -100 ... 100
    // (0: as found) and "MaskEdgeFade" -100 ... 200 (100: as found), kept
    // with the mask's settings. setEdge clamps and loads them.
    int32_t edgeShift() const;
    int32_t edgeFade() const;
    VXResult setEdge(int32_t shift, int32_t fade);
    // Whether the mask covers nothing while it has no source (its bundle's
    // maskHidesWhenEmpty; set when the bundle takes the mask).
    void setHidesWhenEmpty(bool hides);
    bool hidesWhenEmpty() const { return mHidesWhenEmpty; }

protected:
    ~VXCoreStackMaskGroup() override;
    CFMutableDictionaryRef mInfo = nullptr;
    std::atomic<uint64_t> mGeneration{0};
    mutable std::mutex mSettingsMutex;
    std::shared_ptr<const VXEffectsMaskSettings> mSettings;
    bool mHidesWhenEmpty = false;
};
