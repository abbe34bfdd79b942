#pragma once
// The tiling and gallery-wrap bundles of the resize stack. The tiling bundle
// draws the tile grid of the tiling output over the preview (and, at full
// size, its filter writes the tile files); the gallery-wrap bundle shows the
// border gallery wrap adds around the photo. Both pass their input through
// when their feature is off, when the other one takes precedence, and once
// the stack controller is closing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <mutex>

#include "GXMipMap.h"
#include "vx/framework/VXCoreStackNode.h"

class GXFilterGalleryWrap;
class GXFilterTiling;
class GXModel;
class GXStackCtrlr;
class KMFDoc;
class KMFHost;
class MXAction;

// What the two bundles share: the wiring and the archive through the model.
class GXStackBundleResizeEffect : public VXCoreStackBundle {
public:
    void setup(GXStackCtrlr* stackCtrlr, GXModel* model, MXAction* action, const QString& renderID,
               QObject* controller);
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    bool canDisable() const override { return true; }
    bool supportsMask() const override { return false; }
    bool preview() const { return mPreview; }
    void setPreview(bool on) { mPreview = on; }
    double devicePixelRatio() const { return mDevicePixelRatio; }
    void setDevicePixelRatio(double ratio) { mDevicePixelRatio = ratio; }

protected:
    ~GXStackBundleResizeEffect() override;
    virtual VXResult makeFilter() = 0;

    KMFHost* mHost = nullptr;
    KMFDoc* mDocument = nullptr;
    QPointer<QObject> mController;
    mutable std::mutex mMutex;
    GXStackCtrlr* mStackCtrlr = nullptr;
    GXModel* mModel = nullptr;
    MXAction* mAction = nullptr;
    bool mPreview = true;
    double mDevicePixelRatio = 1.0;
    QString mRenderID;
};

class GXStackBundleTiling : public GXStackBundleResizeEffect {
public:
    GXStackBundleTiling() = default;
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;
    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;
    GXFilterTiling* filter() const { return mFilter; }
    // Makes the filter again over the model's current data source (the
    // model gets its data source after the bundles are set up).
    VXResult setupFilter();
    // Whether a render runs the tiling filter (tiling on, and no gallery
    // wrap shown in its stead); otherwise the input passes through.
    bool writesTiles() const;

protected:
    ~GXStackBundleTiling() override;
    VXResult makeFilter() override;
    GXFilterTiling* mFilter = nullptr;
};

class GXStackBundleGalleryWrap : public GXStackBundleResizeEffect {
public:
    GXStackBundleGalleryWrap() = default;
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;
    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;
    // Drops the cached copies with transparency too: the input they were
    // made from changes in place as the preview is refined.
    void invalidate(int32_t kind, int32_t kind2) override;
    // Empties the cache of copies with transparency (the resized image's
    // rectangle changed).
    void clearCache();
    GXFilterGalleryWrap* filter() const { return mFilter; }
    VXResult setupFilter();
    // Whether a render adds the border (gallery wrap on and tiling off);
    // otherwise the input passes through.
    bool wraps() const;
    // How many copies with transparency were made (for tests).
    int32_t alphaCopies() const { return mAlphaCopies; }

protected:
    ~GXStackBundleGalleryWrap() override;
    VXResult makeFilter() override;
    GXFilterGalleryWrap* mFilter = nullptr;
    // Copies of the input with an opaque transparency plane, per
    // magnification, and the input each was made from; filled and emptied
    // under mMutex.
    GXMipMap mMipMap;
    std::map<float, int64_t> mMipSources;
    int32_t mAlphaCopies = 0;
};
