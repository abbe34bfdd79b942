#pragma once
// A view data provider over a stack-document controller: the views draw the
// controller's target stack through it. The stack may hold its pixels at
// another scale than the photo's 100 % (a fit-sized preview rendered with
// the photo's settings): the provider's rectangle is the photo's at 100 %,
// and requests are scaled to the stack's own rectangle, never above its
// pixels. Its filtered rectangle is what a render gives: the controller's
// output (after a crop, a turn) at that same scale, so a view lays a cropped
// photo out in the crop's proportions rather than the whole photo's.

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXCoreViewDataProvider.h"
#include "vx/imaging/VXColorProfile.h"

class VXCoreStackDocCtrlr;

class VXCoreStackDocDataProvider : public VXCoreViewDataProvider, public CBaseCore {
public:
    // Retains `ctrlr` (may be null: the provider then answers 1026).
    explicit VXCoreStackDocDataProvider(VXCoreStackDocCtrlr* ctrlr);

    int32_t AddRef() override { return CBaseCore::AddRef(); }
    int32_t Release() override { return CBaseCore::Release(); }

    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    // The rectangle set with setImageRect, else the controller's.
    VXRectF origImageRectAt100() override;
    // The controller's output rectangle, scaled as origImageRectAt100 is
    // to the controller's own.
    VXRectF filteredImageRectAt100() override;
    bool imageLoaded() override;
    void invalidateCache() override {}

    void setImageRect(const VXRectF& rect) { mImageRect = rect; }
    VXCoreStackDocCtrlr* ctrlr() const { return mCtrlr; }
    // The monitor's profile (retained; null draws the stack's pixels as
    // they are): RGB renders are converted from the stack's profile into
    // it, on every processor. A stack already in it is not converted.
    void setDisplayProfile(VXColorProfileRef profile);
    VXColorProfileRef displayProfile() const { return mDisplayProfile; }

protected:
    ~VXCoreStackDocDataProvider() override;

private:
    VXCoreStackDocCtrlr* mCtrlr = nullptr;
    VXRectF mImageRect;
    VXColorProfileRef mDisplayProfile = nullptr;
};
