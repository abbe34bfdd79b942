/*
 * Keeps one reference-counted image per exact float scale in a map that holds one reference for
 * each entry. cacheImage compares the wanted whole-pixel bounds with the stored ones, has
 * createScaledImage blit a new copy when they differ, and hands it to setImage. The lookups never
 * create an entry, so a scale must be cached or set first.
 */
#include "GXMipMap.h"

#include <QString>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"

GXMipMap::~GXMipMap() {
    clear();
}

void GXMipMap::setImage(float scale, VXImageRef image) {
    // Retained before the old entry is released, so storing the image already held here cannot
    // free it in between.
    VXImageRetain(image);
    auto it = images.find(scale);
    if (it != images.end()) {
        VXImageRelease(it->second);
        it->second = image;
    } else {
        images.emplace(scale, image);
    }
}

VXImageRef GXMipMap::createScaledImage(VXImageRef source, const VXRect& rect, int32_t mode) const {
    if (!source) {
        VX_LOG_EVENT(kVXErrNullObject);
        return nullptr;
    }
    VXImageOwner image;
    VXResult err = VXImageCreateWithParams2(
        rect, VXImageGetDepth(source), VXImageGetNumPlanes(source), VXImageGetColorSpaceType(source),
        VXImageGetTransparency(source),
        VXImageGetDataSourceType(source) == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved,
        image.out());
    // A success code without an image becomes an error here, so the blit below is skipped.
    if (!err && !image.get()) err = VX_LOG_EVENT(kVXErrNullObject);
    if (!err) err = VXImageBlit(source, VXImageGetBounds(source), image.get(), rect, mode);
    if (err) return nullptr; // logged where it failed
    return image.release();
}

void GXMipMap::cacheImage(VXImageRef source, float scale, const MXRectF& rect, int32_t mode) {
    const VXRect wanted = mxRectFToRect(rect);
    VXRect present{};
    if (VXImageRef current = imageForScale(scale)) present = VXImageGetBounds(current);
    // Only bounds are compared: new pixels of the same size need clear() first. A 100.0004 x 50.3
    // rectangle at the origin is wanted as 100 x 51.
    if (VXRectEqual(wanted, present)) return;
    // A copy that could not be made (or blitted) is not cached: a blank
    // image with the right bounds would never be made again.
    VXImageOwner image(createScaledImage(source, wanted, mode));
    if (!image.get()) return;
    const QString name = QStringLiteral("GXMipMap::cacheImage_%1").arg(double(scale), 0, 'g', 6);
    VXImageSetName(image.get(), name.toUtf8().constData());
    setImage(scale, image.get()); // the map takes its own reference; ours goes with the owner
}

void GXMipMap::clear() {
    for (auto& entry : images)
        VXImageRelease(entry.second);
    images.clear();
}

// The pointer is borrowed and lasts only while the map keeps the entry.
VXImageRef GXMipMap::imageForScale(float scale) const {
    auto it = images.find(scale);
    return it == images.end() ? nullptr : it->second;
}

VXImageRef GXMipMap::copyImageForScale(float scale) const {
    return VXImageRetain(imageForScale(scale));
}

VXCoreImage* GXMipMap::coreImageForScale(float scale) const {
    return VXCoreImage::imageFromVXImage(imageForScale(scale));
}

void GXMipMap::purgeAllButFullSize() {
    for (auto it = images.begin(); it != images.end();) {
        // With epsilon 0.001, a scale of 0.9995 stays and 0.5 goes.
        if (std::fabs(it->first - 1.0f) <= epsilon) {
            ++it;
        } else {
            VXImageRelease(it->second);
            it = images.erase(it);
        }
    }
}
