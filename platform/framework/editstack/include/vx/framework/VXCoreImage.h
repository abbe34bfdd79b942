#pragma once
// The edit stack's image: a reference-counted wrapper over one image of the
// imaging layer, as the stack's filters and bundles hand images to each
// other. The pixels are shared, never copied by wrapping: a filter that
// changes pixels works on a new image (or on a copy it made), so an image
// handed in by a caller is never changed behind its back.
//
// The stack works in 16 bits per sample: the working image of a controller is
// made 16-bit once (createWorkingImage), and every filter of the framework
// produces images of its input's depth.

#include <QString>

#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXImage.h"

class VXCoreImage : public CBaseCore {
public:
    // A new core image over `image` (one reference taken on the image); the
    // caller holds the core image's first reference. Null for a null image.
    static VXCoreImage* imageFromVXImage(VXImageRef image);
    // The same, adopting the caller's reference on `image`.
    static VXCoreImage* imageAdoptingVXImage(VXImageRef image);

    // The pixels (borrowed).
    VXImageRef vxImage() const { return mImage; }
    // The pixels with one more reference for the caller.
    VXImageRef copyVXImage() const { return VXImageRetain(mImage); }
    VXRectF extent() const;
    VXRect bounds() const { return VXImageGetBounds(mImage); }
    // Names the image (and its pixels) for diagnostics.
    void setName(const char* name);
    const QString& name() const { return mName; }
    // The core images alive in the process (any thread): a leak check
    // compares it before and after a piece of work.
    static int64_t liveCount();

protected:
    explicit VXCoreImage(VXImageRef adopted);
    ~VXCoreImage() override;

private:
    VXImageRef mImage = nullptr;
    QString mName;
};
using VXCoreImageOwner = VXHandle<VXCoreImage*, VXCoreRelease<VXCoreImage>>;

namespace VXCoreImageUtils {
// A copy of `image` scaled by `scale` about the origin (bounds multiplied
// and made whole; smooth scaling). 1005 for a null image or a scale that is
// not above 0; imaging failures pass up (logged once here).
VXResult createScaledImage(VXCoreImage* image, double scale, VXCoreImage** outImage);
// The controller's working image: a 16-bit copy of `image` (an 8-bit image
// is converted; a 16-bit one copied), so the stack never writes into the
// caller's pixels. 1005 for a null image.
VXResult createWorkingImage(VXImageRef image, VXImageRef* outImage);
// An opaque copy of `image`: an image without transparency comes back
// retained; otherwise a new image of the same size and depth at origin
// (0, 0), without the transparency plane, holding the colour premultiplied by
// alpha. The caller's image is read only: premultiplying in place would darken
// a shared image a little more at every refresh.
VXResult createOpaqueImage(VXImageRef image, VXImageRef* outImage);
// Premultiplies the colour planes of `image` by its transparency plane in
// place (nothing for an image without one). Only for images the caller owns
// alone.
VXResult premultiplyInPlace(VXImageRef image);
} // namespace VXCoreImageUtils
