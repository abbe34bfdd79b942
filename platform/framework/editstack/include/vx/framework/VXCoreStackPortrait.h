#pragma once
// A photo's faces in the edit stack. The portrait group (PCModel::
// kGroupPortrait, VXCoreStackGroupPortrait) holds a face in one of two
// forms: as a bundle of the group (a face being retouched) or in the
// group's list of found faces (detected or drawn, not retouched yet; the
// list lives with the open stack and is not saved). A face is a
// VXCoreStackBundlePortrait (class PCModel::kBundlePortrait): the face's
// rectangle as its mask, a thumbnail, a display name and four items, in
// this order: the skin (VXCoreFilterSkinEnhancer), the eyes
// (VXCoreFilterEyeEnhancer), the mouth (VXCoreFilterMouthEnhancer) and the
// face (VXCoreFilterFaceEnhancer), each with its section's parameters
// (VXCoreFilterLooks.h). The bundle renders them as one retouch.
//
// Settings written when a face's retouch was one item of the portrait
// enhancer ("VXCoreFilterPortraitEnhancer", every section's parameters)
// are read into the four items, so they render as they did.
//
// Threads: as the stack (GUI thread for edits; findFaces searches on the
// calling thread).

#include <QString>
#include <functional>
#include <vector>

#include "vx/framework/VXCoreStackNode.h"
#include "vx/imaging/VXImage.h"

class PCStackCtrlr;

// Where a face is, in pixels of the photo at 100 % as the stack shows it:
// its rectangle, the eye centres and the mouth corners (found or placed).
struct VXCoreStackFacePlace {
    float x = 0, y = 0, width = 0, height = 0;
    float leftEye[2] = {0, 0}, rightEye[2] = {0, 0};
    float mouthLeft[2] = {0, 0}, mouthRight[2] = {0, 0};
    bool hasFeatures = false; // the points are set
};

class VXCoreStackBundlePortrait : public VXCoreStackBundle {
public:
    VXCoreStackBundlePortrait();

    // The four items (borrowed; null only for a bundle whose items were
    // taken away).
    VXCoreStackItem* skinEnhancer() const { return stackItemAtIndex(0); }
    VXCoreStackItem* eyeEnhancer() const { return stackItemAtIndex(1); }
    VXCoreStackItem* mouthEnhancer() const { return stackItemAtIndex(2); }
    VXCoreStackItem* faceEnhancer() const { return stackItemAtIndex(3); }
    // The item that holds a parameter of the retouch, by its key's section
    // ("EyeEnhancer...", "MouthEnhancer...", "FaceEnhancer...", else the
    // skin's).
    VXCoreStackItem* itemForKey(const char* key) const;

    // The face's rectangle (x, y, width, height at 100 %); empty without one.
    std::vector<float> faceBounds() const;
    // The face at `rect` (at 100 %): the rectangle becomes the face's and
    // its mask a feathered ellipse over it (a little taller: forehead and
    // chin). 1005 for an empty rectangle.
    VXResult addFaceMask(const VXRectF& rect);
    // The eyes and the mouth placed (a place without features leaves them
    // unplaced), and the skin colour the retouch works over (0 ... 1).
    void setFeatures(const VXCoreStackFacePlace& place);
    void setSkinColor(const float skin[3]);
    // The eyes and the mouth back to unplaced; the rectangle, the mask and
    // the settings stay.
    void resetFeatures();
    // The automatic look a found face starts with (spots lifted, the skin
    // evened, the shine toned down; every section on), marked as the
    // automatic default until a setting is changed.
    void loadAutoDefault();
    bool mAutoDefault = false;

    // While the pane adjusts the skin's range the face's render shows the
    // skin selection (VXCoreStackBundleSkinRetouching); no setting. True
    // when the view changed.
    bool setShowSkin(bool on);
    bool showSkin() const { return mShowSkin; }

    // The faces' default style: its name (the shipped "Natural", shown as
    // "Default"), and its identifier among a plug-in's portrait styles: the
    // default of that plug-in's portrait category in the shared style store
    // as loadDefaultStyleMap last read it, else the identifier the shipped
    // default has. loadDefaultStyleMap reads the store's portrait categories
    // (at start-up, once the shipped styles are in); 1026 without a store,
    // the store's code when it cannot be read (the map stays as it was).
    // GUI thread.
    static QString defaultStyleName();
    static QString defaultStyleUUID(const QString& pluginID);
    static VXResult loadDefaultStyleMap();
    // A style's settings (a bundle's settings, changed in place) made fit
    // for `face`: a style never carries a face's box, eye centres, mouth
    // corners, skin colour or mask, so those are `face`'s own (a style of the
    // one-item form is read into the four items first).
    static void fixUpStyle(CFMutableDictionaryRef style, const VXCoreStackBundle* face);

    // The face's picture (cut from the photo as shown), or null.
    VXImageRef thumbImage() const { return mThumb.get(); }
    void setThumbImage(VXImageRef image);

    // Settings of the one-item form read into the four items.
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    // The settings' defaults, every item on.
    VXResult reset() override;
    // A copy of `info` (a bundle's settings) in the four-item form; null
    // when it is in that form already (or is not a bundle's settings).
    static CFDictionaryRef copyInFourItemForm(CFDictionaryRef info);

protected:
    ~VXCoreStackBundlePortrait() override = default;
    // The skin enhancer with the other items' parameters: one render.
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;

private:
    VXImageOwner mThumb;
    bool mShowSkin = false;
};
using VXCoreStackBundlePortraitOwner =
    VXHandle<VXCoreStackBundlePortrait*, VXCoreRelease<VXCoreStackBundlePortrait>>;

class VXCoreStackGroupPortrait : public VXCoreStackGroup {
public:
    VXCoreStackGroupPortrait() = default;

    // The found faces (not retouched), in the order found or added.
    int32_t foundFaceCount() const { return int32_t(mFound.size()); }
    VXCoreStackBundlePortrait* faceAtIndex(int32_t index) const; // borrowed, or null
    // Inserts a face into the list (index -1 or past the end appends; one
    // reference is taken); 1005 for null or a face already listed.
    VXResult insertFoundFace(VXCoreStackBundlePortrait* face, int32_t index = -1);
    // Takes a face out of the list; 1016 when it is not listed.
    VXResult removeFace(VXCoreStackBundlePortrait* face);
    // The group's face bundles (borrowed), in stack order.
    std::vector<VXCoreStackBundlePortrait*> faceBundles() const;

    // Finds the faces of the stack's photo as it shows (a sideways photo
    // searched upright) and lists each new one as a found face: placed
    // (rectangle, mask, eyes, mouth, skin colour), with its thumbnail, its
    // name ("Face <n>") and the automatic look. A face that a face bundle
    // or a listed face covers already (its centre inside that face's
    // rectangle) is not listed again. `progress` answers false to cancel
    // (1007; what was found before stays). `added` (optional) receives the
    // number listed. 1026 without an image; the face finder's codes (1016
    // without its cascades).
    VXResult findFaces(PCStackCtrlr* stack, const std::function<bool(float)>& progress = {},
                       int32_t* added = nullptr);

protected:
    ~VXCoreStackGroupPortrait() override;

private:
    std::vector<VXCoreStackBundlePortrait*> mFound; // one reference each
};
