#pragma once
// The preview mip-map cache of the resize stack: one reduced copy of an
// image per preview scale, so that a view asking for a scale it asked for
// before is answered at once while the copy is brought up to date. Runs on
// the thread that builds the stack's images; no lock of its own (its owner
// holds one when it needs to).

#include <cstdint>
#include <map>

#include "GXFilterGeometry.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class VXCoreImage;

class GXMipMap {
public:
    GXMipMap() = default;
    virtual ~GXMipMap();
    GXMipMap(const GXMipMap&) = delete;
    GXMipMap& operator=(const GXMipMap&) = delete;

    // Stores `image` (retained) under exactly `scale`, releasing what was there.
    void setImage(float scale, VXImageRef image);
    // Makes the entry for `scale` a copy of `source` blitted (blit mode
    // `mode`) into the rectangle made whole. Nothing is done when the entry
    // already has those bounds. Failures are logged; the previous entry
    // then stays as it was (a failed copy is never cached in its place).
    void cacheImage(VXImageRef source, float scale, const MXRectF& rect, int32_t mode);
    // A new image with `rect` as its bounds holding `source` blitted into
    // it, owned by the caller; null (logged) on failure.
    VXImageRef createScaledImage(VXImageRef source, const VXRect& rect, int32_t mode) const;
    void clear();
    // The stored image (not retained) or null.
    VXImageRef imageForScale(float scale) const;
    // The stored image retained for the caller, or null.
    VXImageRef copyImageForScale(float scale) const;
    // The stored image wrapped for the edit stack (one reference for the
    // caller), or null.
    VXCoreImage* coreImageForScale(float scale) const;
    // Drops every entry but those within `epsilon` of scale 1.
    void purgeAllButFullSize();

    int32_t count() const { return int32_t(images.size()); }

    float epsilon = 0.001f;
    // Keys compare exactly: two scales a bit apart are two entries.
    std::map<float, VXImageRef> images;
};
