// Documents: properties, the layer list, copies, normalised documents, crops
// and colour conversion.

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"

namespace {
// Both counters start at 1 so that 0 can mean no id: VXDocGetID returns 0 for a null document, and
// VXDocAddLayer takes a layer id of 0 as not yet assigned. They are atomic, so documents made on
// different threads at once still get different numbers.
std::atomic<int32_t> gNextDocID{1};
std::atomic<int32_t> gNextLayerID{1};

// Gives the image mode a new document starts with. The mode is stored separately from the colour
// space and VXDocSetImageMode can change it alone, so copyProperties copies the source's mode over
// the one derived here.
int32_t modeFor(int32_t colorSpace) {
    switch (colorSpace) {
    case kVXColorSpaceGray:
        return kVXImageModeGrayscale;
    case kVXColorSpaceCMYK:
        return kVXImageModeCMYK;
    case kVXColorSpaceLab:
        return kVXImageModeLab;
    default:
        return kVXImageModeRGB;
    }
}
} // namespace

// Reference counted; a new document starts with one reference, which belongs to whoever created
// it. Each object pointer except target holds a reference that VXDocRelease gives back, while
// rawData goes through its own callback. Only the count is atomic: the other fields have no lock,
// so threads that share a document must order their own access to it.
struct VXDoc {
    std::atomic<int32_t> refCount{1};
    int32_t id = 0;
    VXRect bounds;
    int32_t colorSpace = kVXColorSpaceRGB;
    // Bits per sample. The create call accepts 8 or 16, and VXDocGetUncompressedSize divides by 8
    // to get bytes.
    int32_t depth = 16;
    // Starts equal to depth and stays put when VXDocConvertToDepth changes depth: a document
    // created at 16 bits and converted to 8 still reports 16 here. VXDocCreateSmartPhotoDoc reads
    // 0 as not known.
    int32_t originalDepth = 0;
    int32_t planes = 4;
    int32_t options = 0;
    int32_t imageMode = kVXImageModeRGB;
    int32_t densityUnit = kVXDensityUnitInch;
    double densityX = 72.0, densityY = 72.0;
    int32_t sizeUnitX = 0, sizeUnitY = 0;
    VXColorProfileRef profile = nullptr;
    std::string path, name;
    VXMetaDataRef metaData = nullptr;
    int32_t status = 0;
    // The flattened picture, null when there is none. It can be the very image a layer was given,
    // as in a smart photo document or a document normalised for writing, so code that writes
    // pixels in place has to allow for sharing.
    VXImageRef composite = nullptr;
    VXImageRef thumbnail = nullptr;
    bool lensCorrectionBurned = false;
    // Opaque to this code. It is freed through rawDataRelease, and with a null callback the
    // document never frees it.
    void* rawData = nullptr;
    void (*rawDataRelease)(void*) = nullptr;
    VXDocRawDataRef rawRecord = nullptr; // one reference
    // One reference per entry, and VXDocAddLayer keeps a layer from being listed twice.
    std::vector<VXLayerRef> layers;
    // Borrowed, with no reference of its own: it is null or points at an entry of layers, whose
    // reference keeps it alive. Whatever takes a layer out of the list must clear it, as
    // VXDocRemoveLayer does.
    VXLayerRef target = nullptr;
    int32_t inTileWidth = 0, inTileHeight = 0, outTileWidth = 0, outTileHeight = 0;
    bool selectionDoc = false;
    VXRect filterRect;
    bool haveMask = false;
    VXChannelGroupRef alphaGroup = nullptr, selection = nullptr, newSelection = nullptr;
    // A smart photo's document it was made from and its settings (one
    // reference each).
    VXDocRef child = nullptr;
    // Set together with child or not at all; VXDocSetSmartPhoto turns half a pair into two nulls.
    VXDocPhotoSettingsRef photoSettings = nullptr;
};

// Checks its arguments before allocating and returns null after logging when they are out of
// range. The caller owns the returned reference. The other functions here that make a document
// come through this one, directly or by way of copyProperties, so these limits hold for their
// results at creation too.
VXDocRef VXDocCreateWithParams(const VXRect& bounds, int32_t colorSpaceType, int32_t depth, int32_t planes,
                               int32_t densityUnit, double densityX, double densityY) {
    if (VXRectEmpty(bounds) || (depth != 8 && depth != 16) || planes < 1 || planes > 5 ||
        colorSpaceType < kVXColorSpaceGray || colorSpaceType > kVXColorSpaceLab) {
        VX_LOG_EVENT(kVXErrInternal);
        return nullptr;
    }
    // Only the too-large result stops the creation; any other result of this check lets it go on.
    if (VXImageCheckDimensions(bounds.width, bounds.height, 8, 1) == kVXErrImageTooLarge) {
        VX_LOG_EVENT(kVXErrImageTooLarge);
        return nullptr;
    }
    auto* doc = new (std::nothrow) VXDoc;
    if (!doc) {
        VX_LOG_EVENT(kVXErrNoMemory);
        return nullptr;
    }
    doc->id = gNextDocID.fetch_add(1);
    doc->bounds = bounds;
    doc->colorSpace = colorSpaceType;
    doc->depth = depth;
    doc->originalDepth = depth;
    doc->planes = planes;
    doc->imageMode = modeFor(colorSpaceType);
    doc->densityUnit = densityUnit;
    // Zero, negative and NaN densities all fail the comparison and become 72. Together with the
    // setters, which ignore such values, this keeps the stored density above zero.
    doc->densityX = densityX > 0 ? densityX : 72.0;
    doc->densityY = densityY > 0 ? densityY : 72.0;
    // The new document holds no other reference yet, so a plain delete is enough here. A step
    // added before this one that takes a reference would need VXDocRelease instead.
    if (VXMetaDataCreate(&doc->metaData) != kVXNoErr) {
        delete doc;
        return nullptr;
    }
    return doc;
}

// Relaxed order is enough, because the caller already holds a reference and the count cannot reach
// zero meanwhile. Returning the argument lets a retain be written inside an assignment.
VXDocRef VXDocRetain(VXDocRef doc) {
    if (doc) doc->refCount.fetch_add(1, std::memory_order_relaxed);
    return doc;
}

// Only the call that takes the count from 1 to 0 tears the document down. The acquire and release
// order makes writes that other threads made before their own release visible to the thread that
// frees the fields. Null is accepted, which the call for child below depends on.
void VXDocRelease(VXDocRef doc) {
    if (!doc || doc->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // This gives back one reference per list entry. The target is not released, since it borrows
    // one of these.
    for (VXLayerRef layer : doc->layers)
        VXLayerRelease(layer);
    VXColorProfileRelease(doc->profile);
    VXMetaDataRelease(doc->metaData);
    VXImageRelease(doc->composite);
    VXImageRelease(doc->thumbnail);
    if (doc->rawData && doc->rawDataRelease) doc->rawDataRelease(doc->rawData);
    VXDocRawDataRelease(doc->rawRecord);
    VXChannelGroupRelease(doc->alphaGroup);
    VXChannelGroupRelease(doc->selection);
    VXChannelGroupRelease(doc->newSelection);
    // A child may be a smart photo itself, so this call can recurse down the chain; it stops at a
    // null child or at one that somebody else still holds.
    VXDocRelease(doc->child);
    VXDocPhotoSettingsRelease(doc->photoSettings);
    delete doc;
}

// Makes a new document with the same properties but its own id, for the public copy functions to
// fill. Layers, target, composite, raw data, tile sizes, filter rectangle, mask and selection
// flags and channel groups stay at their defaults. Callers check both pointers first, and outDoc
// is written only on success.
static VXResult copyProperties(VXDocRef doc, VXDocRef* outDoc) {
    VXDocOwner owner(VXDocCreateWithParams(doc->bounds, doc->colorSpace, doc->depth, doc->planes,
                                           doc->densityUnit, doc->densityX, doc->densityY));
    if (!owner) return kVXErrNoMemory; // the create call logged why
    VXDocRef copy = owner.get();
    copy->originalDepth = doc->originalDepth;
    copy->options = doc->options;
    copy->imageMode = doc->imageMode;
    copy->sizeUnitX = doc->sizeUnitX;
    copy->sizeUnitY = doc->sizeUnitY;
    copy->profile = VXColorProfileRetain(doc->profile);
    copy->path = doc->path;
    copy->name = doc->name;
    // The create call made fresh metadata, which is dropped before the field takes the copy.
    // Without the null, a failing copy could leave the old pointer in place, and the owner would
    // release it a second time with the half-made document.
    VXMetaDataRelease(copy->metaData);
    copy->metaData = nullptr;
    if (doc->metaData) {
        if (VXResult err = VXMetaDataCreateCopy(doc->metaData, &copy->metaData)) return err;
    }
    copy->status = doc->status;
    // The thumbnail is shared by reference, not duplicated.
    copy->thumbnail = VXImageRetain(doc->thumbnail);
    copy->lensCorrectionBurned = doc->lensCorrectionBurned;
    // Both documents end up holding the same child and the same settings object; the child is not
    // copied.
    VXDocSetSmartPhoto(copy, doc->child, doc->photoSettings);
    *outDoc = owner.release();
    return kVXNoErr;
}

// The result has the properties alone: no layers, no target and no composite. As in the other
// create calls, outDoc is nulled before the arguments are checked, so a failed call never leaves
// an old pointer in it.
VXResult VXDocCreateEmptyLayerDoc(VXDocRef doc, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!doc || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    return copyProperties(doc, outDoc);
}

// Each layer is copied, while the composite is shared by reference. If any layer fails, the owner
// releases the copy along with the layers already added to it.
VXResult VXDocCreateCopy(VXDocRef doc, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!doc || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    VXDocOwner owner;
    if (VXResult err = copyProperties(doc, owner.out())) return err;
    VXDocRef copy = owner.get();
    copy->composite = VXImageRetain(doc->composite);
    for (VXLayerRef layer : doc->layers) {
        VXLayerOwner layerCopy;
        if (VXResult err = VXLayerCreateCopy(layer, layerCopy.out())) return err;
        // The copied layer takes the source layer's id, so one id finds matching layers in both
        // documents through VXDocGetLayerWithID. Layer ids therefore tell layers apart within a
        // document, not across documents.
        VXLayerSetID(layerCopy, VXLayerGetID(layer));
        // The target has to be mapped to the new layer. The source's pointer would name a layer
        // that is not in the copy's list and that the copy does not keep alive.
        if (layer == doc->target) copy->target = layerCopy;
        copy->layers.push_back(layerCopy.release()); // the copy holds the reference
    }
    *outDoc = owner.release();
    return kVXNoErr;
}

// The new document has its own list, but the entries are the same layer objects. Adding or
// removing a layer affects one document, whereas a change made to a layer itself shows in both.
VXResult VXDocCreateShallowCopy(VXDocRef doc, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!doc || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    VXDocOwner owner;
    if (VXResult err = copyProperties(doc, owner.out())) return err;
    VXDocRef copy = owner.get();
    copy->composite = VXImageRetain(doc->composite);
    for (VXLayerRef layer : doc->layers)
        copy->layers.push_back(VXLayerRetain(layer));
    // This pointer can be taken over as it is, because the same layer object is now in the copy's
    // list too.
    copy->target = doc->target;
    *outDoc = owner.release();
    return kVXNoErr;
}

// Converted images replace the ones in the layer, which is why VXDocCreateNormalizedDoc runs this
// on the layers of its own copy and not on those of the source.
static VXResult normalizeLayerImage(VXDocRef doc, VXLayerRef layer) {
    if (VXResult err = VXLayerCreateImage(layer)) return err;
    VXImageRef image = VXLayerGetImage(layer);
    if (VXImageGetDepth(image) == doc->depth) return kVXNoErr;
    VXImageOwner converted;
    if (VXResult err = VXImageConvertToDepth(image, doc->depth, converted.out())) return err;
    VXLayerSetImage(layer, converted);
    if (VXMaskRef mask = VXLayerGetLayerMask(layer);
        mask && VXMaskGetImage(mask) && VXImageGetDepth(VXMaskGetImage(mask)) != doc->depth) {
        if (VXResult err = VXImageConvertToDepth(VXMaskGetImage(mask), doc->depth, converted.out()))
            return err;
        VXMaskSetImage(mask, converted);
    }
    return kVXNoErr;
}

// Works in two ways. With forWriting zero it copies the document, keeps every layer and brings the
// layer images to the document's depth. Otherwise it builds a document with a single layer that
// holds the flattened picture. The source document's own fields are only read in both cases.
VXResult VXDocCreateNormalizedDoc(VXDocRef doc, int32_t forWriting, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!doc || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    if (!forWriting) {
        VXDocOwner copy;
        if (VXResult err = VXDocCreateCopy(doc, copy.out())) return err;
        for (VXLayerRef layer : copy.get()->layers) {
            VXLayerClearMips(layer);
            if (VXResult err = normalizeLayerImage(copy, layer)) return err;
        }
        *outDoc = copy.release();
        return kVXNoErr;
    }
    // For a flattened file: one layer holding the composite.
    VXImageOwner composite(VXImageRetain(doc->composite));
    if (!composite) {
        // Without a composite, flattening is skipped when the only layer is visible, has opacity
        // 255 and no mask, and its image covers the document exactly. For a 100 by 80 document an
        // image at 0,0,100,80 qualifies, while one at 10,0,100,80 is flattened. The rectangle
        // starts at 0,0 because layer positions count from the document's corner, not from
        // bounds.x and bounds.y.
        if (doc->layers.size() == 1 && VXLayerGetImage(doc->layers[0]) && VXLayerGetVisible(doc->layers[0]) &&
            VXLayerGetOpacity(doc->layers[0]) == 255 && !VXLayerGetLayerMask(doc->layers[0]) &&
            VXRectEqual(VXImageGetBounds(VXLayerGetImage(doc->layers[0])),
                        VXRect{0, 0, doc->bounds.width, doc->bounds.height})) {
            // The extra reference is for the owner, which gives one back at the end; the layer
            // keeps its own.
            composite.reset(VXImageRetain(VXLayerGetImage(doc->layers[0])));
        } else if (VXResult err = VXDocCreateFlattenedImage(doc, composite.out())) {
            return err;
        }
    }
    // The save option forces 8 bits; otherwise the picture keeps the depth it has, whatever
    // doc->depth says. A 16-bit composite becomes 8-bit with the option set and stays at 16
    // without it.
    const int32_t depth = doc->options == kVXDocOptionSave8Bit ? 8 : VXImageGetDepth(composite);
    if (VXImageGetDepth(composite) != depth) {
        VXImageOwner converted;
        if (VXResult err = VXImageConvertToDepth(composite, depth, converted.out())) return err;
        composite = std::move(converted);
    }
    VXDocOwner flat;
    if (VXResult err = copyProperties(doc, flat.out())) return err;
    // copyProperties brought over the source's depth and planes, so both are set again to describe
    // the flattened picture.
    flat.get()->depth = depth;
    flat.get()->planes = VXImageGetNumPlanes(composite);
    flat.get()->composite = VXImageRetain(composite);
    // The single layer takes the document's name and the picture's own bounds and colour space.
    VXLayerOwner layer(VXLayerCreateWithParams(doc->name.c_str(), VXImageGetColorSpaceType(composite), depth,
                                               VXImageGetBounds(composite), VXImageGetTransparency(composite),
                                               0));
    if (!layer) return kVXErrNoMemory; // the create call logged why
    if (VXResult err = VXLayerSetImage(layer, composite)) return err;
    if (VXResult err = VXDocAddLayer(flat, layer, -1, 0)) return err;
    *outDoc = flat.release();
    return kVXNoErr;
}

// The document takes its own reference, so the caller keeps the one it had and still has to
// release it.
VXResult VXDocAddLayer(VXDocRef doc, VXLayerRef layer, int32_t index, int32_t flags) {
    if (!doc || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    // VXDocGetIndexOfLayer and VXDocRemoveLayer act on the first match only, so a second entry for
    // the same layer would be out of their reach.
    if (std::find(doc->layers.begin(), doc->layers.end(), layer) != doc->layers.end())
        return VX_LOG_EVENT(kVXErrInternal);
    // Any index outside the list means append. With three layers, -1, 3 and 7 all put the new one
    // at index 3, while 1 puts it between the first two.
    if (index < 0 || size_t(index) > doc->layers.size()) index = int32_t(doc->layers.size());
    // A layer that already has an id keeps it; only a layer with id 0 draws a new number.
    if (VXLayerGetID(layer) == 0) VXLayerSetID(layer, gNextLayerID.fetch_add(1));
    doc->layers.insert(doc->layers.begin() + index, VXLayerRetain(layer));
    return kVXNoErr;
}

// Makes a layer in the document's colour space and depth and adds it. The returned pointer is
// borrowed: it lasts while the document keeps the layer, and the caller must not release it
// without retaining it first.
VXLayerRef VXDocAddLayerParams(VXDocRef doc, const char* name, const VXRect& bounds, int32_t visible,
                               int32_t transparency, int32_t blend, int32_t index) {
    if (!doc) return nullptr;
    VXLayerOwner layer(VXLayerCreateWithParams(name, doc->colorSpace, doc->depth, bounds, transparency, 0));
    if (!layer) return nullptr;
    VXLayerSetVisible(layer, visible != 0);
    VXLayerSetBlend(layer, blend);
    if (VXDocAddLayer(doc, layer, index, 0) != kVXNoErr) return nullptr;
    return layer.get(); // the document holds its own reference
}

// Gives up the document's reference, which may be the last one. A caller that wants to use the
// layer afterwards, for instance to add it elsewhere, must retain it before this call.
VXResult VXDocRemoveLayer(VXDocRef doc, VXLayerRef layer) {
    if (!doc || !layer) return VX_LOG_EVENT(kVXErrNullObject);
    auto it = std::find(doc->layers.begin(), doc->layers.end(), layer);
    if (it == doc->layers.end()) return VX_LOG_EVENT(kVXErrBadLayerID);
    doc->layers.erase(it);
    // This comes before the release so that the document is never left with a target that has been
    // freed.
    if (doc->target == layer) doc->target = nullptr;
    VXLayerRelease(layer);
    return kVXNoErr;
}

// Returns a copy of the list, so the document's layers can be added or removed while the caller
// walks it. The copy carries no references, so a layer removed meanwhile may be gone unless the
// caller retained it.
std::vector<VXLayerRef> VXDocGetLayers(VXDocRef doc) {
    return doc ? doc->layers : std::vector<VXLayerRef>{};
}
int32_t VXDocGetLayerCount(VXDocRef doc) {
    return doc ? int32_t(doc->layers.size()) : 0;
}
VXLayerRef VXDocGetLayerAtIndex(VXDocRef doc, int32_t index) {
    if (!doc || index < 0 || size_t(index) >= doc->layers.size()) return nullptr;
    return doc->layers[size_t(index)];
}
// Searches in list order and returns a borrowed pointer, or null when no layer has the id.
VXLayerRef VXDocGetLayerWithID(VXDocRef doc, int32_t id) {
    if (!doc) return nullptr;
    for (VXLayerRef layer : doc->layers)
        if (VXLayerGetID(layer) == id) return layer;
    return nullptr;
}
int32_t VXDocGetIndexOfLayer(VXDocRef doc, VXLayerRef layer) {
    if (!doc || !layer) return -1;
    auto it = std::find(doc->layers.begin(), doc->layers.end(), layer);
    return it == doc->layers.end() ? -1 : int32_t(it - doc->layers.begin());
}
VXLayerRef VXDocGetTargetLayer(VXDocRef doc) {
    return doc ? doc->target : nullptr;
}
// Null clears the target. A layer outside the document is refused, because target relies on the
// list's reference to stay valid.
VXResult VXDocSetTargetLayer(VXDocRef doc, VXLayerRef layer) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    if (layer && VXDocGetIndexOfLayer(doc, layer) < 0) return VX_LOG_EVENT(kVXErrBadLayerID);
    doc->target = layer;
    return kVXNoErr;
}

int32_t VXDocGetID(VXDocRef doc) {
    return doc ? doc->id : 0;
}
VXRect VXDocGetBounds(VXDocRef doc) {
    return doc ? doc->bounds : VXRect{};
}
// An empty rectangle is ignored and the old bounds stay. Only the field changes; layers and
// composite are neither moved nor cut, which is the work of VXDocCrop.
void VXDocSetBounds(VXDocRef doc, const VXRect& bounds) {
    if (doc && !VXRectEmpty(bounds)) doc->bounds = bounds;
}
int32_t VXDocGetDepth(VXDocRef doc) {
    return doc ? doc->depth : 0;
}
int32_t VXDocGetOriginalDepth(VXDocRef doc) {
    return doc ? doc->originalDepth : 0;
}
void VXDocSetOriginalDepth(VXDocRef doc, int32_t depth) {
    if (doc) doc->originalDepth = depth;
}
int32_t VXDocGetPlanes(VXDocRef doc) {
    return doc ? doc->planes : 0;
}
int32_t VXDocGetOptions(VXDocRef doc) {
    return doc ? doc->options : 0;
}
void VXDocSetOptions(VXDocRef doc, int32_t options) {
    if (doc) doc->options = options;
}
int32_t VXDocGetImageMode(VXDocRef doc) {
    return doc ? doc->imageMode : 0;
}
// Stores the mode alone; the colour space and the pixels stay as they are.
void VXDocSetImageMode(VXDocRef doc, int32_t mode) {
    if (doc) doc->imageMode = mode;
}
int32_t VXDocGetColorSpaceType(VXDocRef doc) {
    return doc ? doc->colorSpace : 0;
}
int32_t VXDocGetDensityUnit(VXDocRef doc) {
    return doc ? doc->densityUnit : 0;
}
void VXDocSetDensityUnit(VXDocRef doc, int32_t unit) {
    if (doc) doc->densityUnit = unit;
}
double VXDocGetDensityX(VXDocRef doc) {
    return doc ? doc->densityX : 0;
}
double VXDocGetDensityY(VXDocRef doc) {
    return doc ? doc->densityY : 0;
}
// Values that are not above zero are ignored and the earlier density stays.
void VXDocSetDensityX(VXDocRef doc, double density) {
    if (doc && density > 0) doc->densityX = density;
}
void VXDocSetDensityY(VXDocRef doc, double density) {
    if (doc && density > 0) doc->densityY = density;
}
int32_t VXDocGetSizeUnitX(VXDocRef doc) {
    return doc ? doc->sizeUnitX : 0;
}
int32_t VXDocGetSizeUnitY(VXDocRef doc) {
    return doc ? doc->sizeUnitY : 0;
}
void VXDocSetSizeUnitX(VXDocRef doc, int32_t unit) {
    if (doc) doc->sizeUnitX = unit;
}
void VXDocSetSizeUnitY(VXDocRef doc, int32_t unit) {
    if (doc) doc->sizeUnitY = unit;
}
VXColorProfileRef VXDocGetColorProfile(VXDocRef doc) {
    return doc ? doc->profile : nullptr;
}
// Changes which profile the pixels are said to be in, without touching them;
// VXDocConvertColorProfile is the call that converts. The new profile is retained before the old
// one is released, because the two may be the same object and the document's reference its last.
void VXDocSetColorProfile(VXDocRef doc, VXColorProfileRef profile) {
    if (!doc) return;
    VXColorProfileRetain(profile);
    VXColorProfileRelease(doc->profile);
    doc->profile = profile;
}
// Returned by value, so the caller's string is unaffected by a later VXDocSetPath.
std::string VXDocGetPath(VXDocRef doc) {
    return doc ? doc->path : std::string();
}
void VXDocSetPath(VXDocRef doc, const char* path) {
    if (doc) doc->path = path ? path : "";
}
std::string VXDocGetName(VXDocRef doc) {
    return doc ? doc->name : std::string();
}
void VXDocSetName(VXDocRef doc, const char* name) {
    if (doc) doc->name = name ? name : "";
}
VXMetaDataRef VXDocGetMetaData(VXDocRef doc) {
    return doc ? doc->metaData : nullptr;
}
// The document shares the caller's object here, unlike copyProperties, which makes a copy. Null
// leaves the document without metadata, so code that uses the field has to allow for that.
void VXDocSetMetaData(VXDocRef doc, VXMetaDataRef metaData) {
    if (!doc) return;
    VXMetaDataRetain(metaData);
    VXMetaDataRelease(doc->metaData);
    doc->metaData = metaData;
}
int32_t VXDocGetStatus(VXDocRef doc) {
    return doc ? doc->status : 0;
}
void VXDocSetStatus(VXDocRef doc, int32_t status) {
    if (doc) doc->status = status;
}
VXImageRef VXDocGetCompositeImage(VXDocRef doc) {
    return doc ? doc->composite : nullptr;
}
VXResult VXDocConvertToDepth(VXDocRef doc, int32_t depth) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    if (depth != 8 && depth != 16) return VX_LOG_EVENT(kVXErrBadArgument);
    // Every image is converted first, so a failure leaves the document
    // whole at its old depth.
    std::vector<VXImageOwner> layerImages(doc->layers.size());
    for (size_t i = 0; i < doc->layers.size(); ++i) {
        VXImageRef image = VXLayerGetImage(doc->layers[i]);
        // The slot in layerImages stays empty for a layer that has no image or is already at the
        // wanted depth, and the second loop passes over empty slots.
        if (!image || VXImageGetDepth(image) == depth) continue;
        if (VXResult err = VXImageConvertToDepth(image, depth, layerImages[i].out())) return err;
    }
    VXImageOwner composite;
    if (doc->composite && VXImageGetDepth(doc->composite) != depth)
        if (VXResult err = VXImageConvertToDepth(doc->composite, depth, composite.out())) return err;
    // The document changes only from here on, with every converted image already at hand.
    for (size_t i = 0; i < doc->layers.size(); ++i)
        if (layerImages[i]) VXLayerSetImage(doc->layers[i], layerImages[i]);
    if (composite) VXDocSetCompositeImage(doc, composite);
    doc->depth = depth;
    return kVXNoErr;
}

void VXDocSetCompositeImage(VXDocRef doc, VXImageRef image) {
    if (!doc) return;
    VXImageRetain(image);
    VXImageRelease(doc->composite);
    doc->composite = image;
}
// Returns a borrowed image. The fallback looks only at the layer at index 0, so the result can be
// null even when a later layer has an image.
VXImageRef VXDocGetCompositeOrFirstLayerImage(VXDocRef doc) {
    if (!doc) return nullptr;
    if (doc->composite) return doc->composite;
    return doc->layers.empty() ? nullptr : VXLayerGetImage(doc->layers.front());
}
VXImageRef VXDocGetThumbnail(VXDocRef doc) {
    return doc ? doc->thumbnail : nullptr;
}
// Tries the thumbnail, then the composite, then the first layer's image, and returns the first one
// that exists as a borrowed pointer.
VXImageRef VXDocGetBestPreview(VXDocRef doc) {
    if (!doc) return nullptr;
    if (doc->thumbnail) return doc->thumbnail;
    return VXDocGetCompositeOrFirstLayerImage(doc);
}
void VXDocSetThumbnail(VXDocRef doc, VXImageRef image) {
    if (!doc) return;
    VXImageRetain(image);
    VXImageRelease(doc->thumbnail);
    doc->thumbnail = image;
}
bool VXDocGetLensCorrectionBurned(VXDocRef doc) {
    return doc && doc->lensCorrectionBurned;
}
void VXDocSetLensCorrectionBurned(VXDocRef doc, bool burned) {
    if (doc) doc->lensCorrectionBurned = burned;
}
// The document takes over the data. The previous data is released with the callback it came with,
// before both fields are replaced, so a pointer is never passed to another pointer's callback.
void VXDocSetRawData(VXDocRef doc, void* rawData, void (*releaseFn)(void*)) {
    if (!doc) return;
    if (doc->rawData && doc->rawDataRelease) doc->rawDataRelease(doc->rawData);
    doc->rawData = rawData;
    doc->rawDataRelease = releaseFn;
}
void* VXDocGetRawData(VXDocRef doc) {
    return doc ? doc->rawData : nullptr;
}

// A counted wrapper around an opaque pointer and its release callback. Several holders can share
// the data, and the callback runs once, when the last reference goes.
struct VXDocRawData {
    std::atomic<int32_t> refs{1};
    void* lumora = nullptr;
    void (*release)(void*) = nullptr;
};

// Ownership of non-null data passes here even when the call fails, so the caller must not free it
// after a null result. Null data makes no record.
VXDocRawDataRef VXDocRawDataCreate(void* lumoraData, void (*releaseFn)(void*)) {
    if (!lumoraData) return nullptr;
    auto* raw = new (std::nothrow) VXDocRawData;
    if (!raw) {
        // Not kept: the caller's data goes as it would with the record.
        if (releaseFn) releaseFn(lumoraData);
        return nullptr;
    }
    raw->lumora = lumoraData;
    raw->release = releaseFn;
    return raw;
}

VXDocRawDataRef VXDocRawDataRetain(VXDocRawDataRef raw) {
    if (raw) raw->refs.fetch_add(1, std::memory_order_relaxed);
    return raw;
}

void VXDocRawDataRelease(VXDocRawDataRef raw) {
    if (!raw || raw->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The callback and its argument live in the record, so they are used before it is deleted.
    if (raw->release) raw->release(raw->lumora);
    delete raw;
}

void* VXDocRawDataGetLumoraData(VXDocRawDataRef raw) {
    return raw ? raw->lumora : nullptr;
}

void VXDocSetRawRecord(VXDocRef doc, VXDocRawDataRef raw) {
    // Setting the record that is already held does nothing, so its count stays the same.
    if (!doc || doc->rawRecord == raw) return;
    VXDocRawDataRetain(raw);
    // The exchange puts the new record in the field before the old one is released, so a callback
    // that runs during the release finds the document already updated.
    VXDocRawDataRelease(std::exchange(doc->rawRecord, raw));
}

VXDocRawDataRef VXDocGetRawRecord(VXDocRef doc) {
    return doc ? doc->rawRecord : nullptr;
}
// Only the exact value 1 from VXLayerGetSmart counts, and a single such layer is enough.
bool VXDocIsSmart(VXDocRef doc) {
    if (!doc) return false;
    for (VXLayerRef layer : doc->layers)
        if (VXLayerGetSmart(layer) == 1) return true;
    return false;
}

// Nothing here changes the fields after VXDocPhotoSettingsCreate has filled them, which is what
// lets a document and its copies share one object.
struct VXDocPhotoSettings {
    std::atomic<int32_t> refs{1};
    std::vector<uint8_t> data;
    std::string version;
    int64_t modified = 0;
};

VXResult VXDocPhotoSettingsCreate(const std::vector<uint8_t>& data, const std::string& version,
                                  int64_t modifiedMsecs, VXDocPhotoSettingsRef* outSettings) {
    if (outSettings) *outSettings = nullptr;
    // The size is checked before anything is allocated or copied. Data of exactly the maximum size
    // is accepted, and so is empty data.
    if (!outSettings || data.size() > kVXDocPhotoSettingsMaxBytes) return VX_LOG_EVENT(kVXErrInternal);
    auto* made = new (std::nothrow) VXDocPhotoSettings;
    if (!made) return VX_LOG_EVENT(kVXErrNoMemory);
    made->data = data;
    made->version = version;
    made->modified = modifiedMsecs;
    *outSettings = made;
    return kVXNoErr;
}

VXDocPhotoSettingsRef VXDocPhotoSettingsRetain(VXDocPhotoSettingsRef settings) {
    if (settings) settings->refs.fetch_add(1, std::memory_order_relaxed);
    return settings;
}

void VXDocPhotoSettingsRelease(VXDocPhotoSettingsRef settings) {
    if (settings && settings->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete settings;
}

// Returns a reference into the settings, valid only while the caller or a document keeps them
// alive. For null it refers to a static empty vector, so there is always an object behind it.
const std::vector<uint8_t>& VXDocPhotoSettingsGetData(VXDocPhotoSettingsRef settings) {
    static const std::vector<uint8_t> none;
    return settings ? settings->data : none;
}

std::string VXDocPhotoSettingsGetVersion(VXDocPhotoSettingsRef settings) {
    return settings ? settings->version : std::string();
}

int64_t VXDocPhotoSettingsGetModified(VXDocPhotoSettingsRef settings) {
    return settings ? settings->modified : 0;
}

// Wraps a finished picture in a one-layer document that remembers the document it was made from.
// The composite gives the size, colour space, depth and planes; the source gives density, path,
// name, metadata and original depth. The profile comes from the caller, not from the source
// document.
VXResult VXDocCreateSmartPhotoDoc(VXDocRef document, VXDocPhotoSettingsRef settings, VXImageRef composite,
                                  VXColorProfileRef profile, VXDocRef* outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!document || !settings || !composite || !outDoc) return VX_LOG_EVENT(kVXErrNullObject);
    VXRect bounds = VXImageGetBounds(composite);
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrInternal);
    // The document starts at 0,0 whatever origin the composite has.
    bounds.x = bounds.y = 0;
    const int32_t colorSpace = VXImageGetColorSpaceType(composite);
    const int32_t depth = VXImageGetDepth(composite);
    VXDocOwner made(VXDocCreateWithParams(bounds, colorSpace, depth, VXImageGetNumPlanes(composite),
                                          document->densityUnit, document->densityX, document->densityY));
    if (!made) return kVXErrInternal; // the create call logged why
    VXDocRef doc = made.get();
    // A source that began at 16 bits is still reported as 16 when the composite has 8. Only a
    // source with 0 here falls back to the composite's depth.
    doc->originalDepth = document->originalDepth ? document->originalDepth : depth;
    doc->profile = VXColorProfileRetain(profile);
    doc->path = document->path;
    doc->name = document->name;
    if (document->metaData) {
        // Nulled for the same reason as in copyProperties: if the copy fails, the owner must not
        // release the old metadata again.
        VXMetaDataRelease(doc->metaData);
        doc->metaData = nullptr;
        if (VXResult err = VXMetaDataCreateCopy(document->metaData, &doc->metaData)) return err;
    }
    VXLayerOwner layer(VXLayerCreateWithParams("Background", colorSpace, depth, VXImageGetBounds(composite),
                                               VXImageGetTransparency(composite) ? 1 : 0, 0));
    if (!layer) return kVXErrInternal; // the create call logged why
    if (VXResult err = VXLayerSetImage(layer, composite)) return err;
    if (VXResult err = VXDocAddLayer(doc, layer, -1, 0)) return err;
    // Set after VXDocAddLayer, because the target borrows the reference that the list has just
    // taken.
    doc->target = layer;
    // The layer and the composite are given the same image, so no pixels are duplicated here.
    VXDocSetCompositeImage(doc, composite);
    // Takes references to the source document and the settings, so both live at least as long as
    // this document keeps them.
    VXDocSetSmartPhoto(doc, document, settings);
    *outDoc = made.release();
    return kVXNoErr;
}

bool VXDocIsSmartPhoto(VXDocRef doc) {
    return doc && doc->child && doc->photoSettings;
}

VXDocRef VXDocGetChildDoc(VXDocRef doc) {
    return doc ? doc->child : nullptr;
}

VXDocPhotoSettingsRef VXDocGetPhotoSettings(VXDocRef doc) {
    return doc ? doc->photoSettings : nullptr;
}

// Keeps child and settings as a pair: if either is null, both are cleared. A document cannot be
// its own child, since its reference to itself would keep the count from ever reaching zero.
void VXDocSetSmartPhoto(VXDocRef doc, VXDocRef child, VXDocPhotoSettingsRef settings) {
    if (!doc || child == doc) return;
    if (!child || !settings) child = nullptr, settings = nullptr;
    VXDocRef oldChild = doc->child;
    VXDocPhotoSettingsRef oldSettings = doc->photoSettings;
    // The new objects are retained before the old ones are released, because the old child may be
    // all that keeps the new one alive. This happens when a child is replaced by that child's own
    // child.
    doc->child = VXDocRetain(child);
    doc->photoSettings = VXDocPhotoSettingsRetain(settings);
    VXDocRelease(oldChild);
    VXDocPhotoSettingsRelease(oldSettings);
}

// Returns each id once, in the order of first appearance through the layers and their items.
std::vector<std::string> VXDocGetAllSmartItemPluginIDsCopy(VXDocRef doc) {
    std::vector<std::string> ids;
    if (!doc) return ids;
    for (VXLayerRef layer : doc->layers) {
        // The owner holds a copy of the smart info for this pass of the loop, and the items are
        // read only while it lives.
        VXLayerSmartInfoOwner info(VXLayerGetSmartInfoCopy(layer));
        if (!info) continue;
        for (VXLayerSmartItemRef item : VXLayerSmartInfoGetItems(info)) {
            const std::string id = VXLayerSmartItemGetPluginID(item);
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    return ids;
}

// Strips the smart information from each layer that has some. With discard set, a layer that has a
// smart image is reset with that image; a layer without one falls back to having its information
// cleared. The first error ends the walk.
VXResult VXDocSimplifyAllLayers(VXDocRef doc, bool discard) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    for (VXLayerRef layer : doc->layers) {
        // The copy is made only to learn whether the layer has smart information, and the
        // temporary owner frees it at once.
        if (!VXLayerSmartInfoOwner(VXLayerGetSmartInfoCopy(layer))) continue;
        VXResult err = discard && VXLayerGetSmartImage(layer) ? VXLayerResetWithSmartImage(layer)
                                                              : VXLayerSetSmartInfo(layer, nullptr);
        if (err) return err;
    }
    // Reached only when no layer failed, so the version is not set to 0 while smart layers remain.
    VXMetaDataSetSmartRSRCVersion(VXDocGetMetaData(doc), 0);
    return kVXNoErr;
}

// Adds the document's own size to that of each layer, whether or not there is a composite. At 16
// bits, a 100 by 50 document with 4 planes gives 100*50*4*2 = 40000 bytes. An RGB layer of that
// size with transparency 1 and a mask has 3+1+1 = 5 planes and adds 50000, for 90000 in all.
uint64_t VXDocGetUncompressedSize(VXDocRef doc) {
    if (!doc) return 0;
    const uint64_t sampleBytes = uint64_t(doc->depth / 8);
    // Each factor is widened before the multiplication: 40000 by 40000 with 4 planes at 16 bits is
    // 12.8 billion bytes, which 32 bits cannot hold.
    uint64_t total =
        uint64_t(doc->bounds.width) * uint64_t(doc->bounds.height) * uint64_t(doc->planes) * sampleBytes;
    for (VXLayerRef layer : doc->layers) {
        VXRect b = VXLayerGetBounds(layer);
        const int32_t cs = VXLayerGetColorSpaceType(layer);
        // Gray counts 1 colour plane, CMYK 4 and the others, Lab included, 3. A mask counts as one
        // more plane of the layer's size, whatever the mask's own bounds are.
        const uint64_t planes =
            uint64_t((cs == kVXColorSpaceGray   ? 1
                      : cs == kVXColorSpaceCMYK ? 4
                                                : 3) +
                     VXLayerGetTransparency(layer) + (VXLayerGetLayerMask(layer) ? 1 : 0));
        // Negative sizes are clamped first, since a negative number turned unsigned would become
        // an enormous one.
        total += uint64_t(std::max(0, b.width)) * uint64_t(std::max(0, b.height)) * planes * sampleBytes;
    }
    return total;
}

// The rectangle counts from the document's top left corner at 0,0, and what remains of it becomes
// the new canvas. Layer images, masks and the composite are all cut and then placed relative to
// its corner.
VXResult VXDocCrop(VXDocRef doc, const VXRect& rect, int32_t flags, int32_t option) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    VXRect area;
    // Parts outside the document are cut off: on a 100 by 80 document, 90,70,50,50 becomes
    // 90,70,10,10. A rectangle with no overlap at all is an error.
    if (!VXRectIntersect(rect, VXRect{0, 0, doc->bounds.width, doc->bounds.height}, &area))
        return VX_LOG_EVENT(kVXErrInternal);
    // Every crop is made first and the document changes only once all of
    // them are there: a crop that fails part way leaves it as it was.
    struct LayerCrop {
        VXImageOwner image;
        VXImageOwner mask;
    };
    std::vector<LayerCrop> crops(doc->layers.size());
    for (size_t i = 0; i < doc->layers.size(); ++i) {
        VXLayerRef layer = doc->layers[i];
        VXImageRef image = VXLayerGetImage(layer);
        // The slot stays empty, which tells the second loop to move only the layer's bounds.
        if (!image) continue;
        VXRect part;
        VXRect ib = VXImageGetBounds(image);
        // A layer wholly outside the area is not dropped. It keeps a 1 by 1 image that ends up at
        // 0,0, so the layer count, order and target stay the same.
        if (!VXRectIntersect(ib, area, &part)) part = VXRect{area.x, area.y, 1, 1};
        if (VXResult err = VXImageCreateCrop(image, part, crops[i].image.out())) return err;
        // Moves the crop into the new canvas. An image at 20,10,50,50 cut by an area of 30,0,40,40
        // leaves 30,10,40,30, which is then placed at 0,10,40,30.
        VXImageAdjustBounds(crops[i].image,
                            VXRect{part.x - area.x, part.y - area.y, part.width, part.height});
        // The mask is cut by its own bounds, because they can differ from those of the layer's
        // image.
        if (VXMaskRef mask = VXLayerGetLayerMask(layer); mask && VXMaskGetImage(mask)) {
            VXRect mb = VXImageGetBounds(VXMaskGetImage(mask)), mpart;
            if (!VXRectIntersect(mb, area, &mpart)) mpart = VXRect{area.x, area.y, 1, 1};
            if (VXResult err = VXImageCreateCrop(VXMaskGetImage(mask), mpart, crops[i].mask.out()))
                return err;
            VXImageAdjustBounds(crops[i].mask,
                                VXRect{mpart.x - area.x, mpart.y - area.y, mpart.width, mpart.height});
        }
    }
    VXImageOwner composite;
    if (doc->composite) {
        if (VXResult err = VXImageCreateCrop(doc->composite, area, composite.out())) return err;
        VXImageAdjustBounds(composite, VXRect{0, 0, area.width, area.height});
    }
    for (size_t i = 0; i < doc->layers.size(); ++i) {
        VXLayerRef layer = doc->layers[i];
        if (!crops[i].image) {
            // A layer without an image is shifted and keeps its size: with the area starting at
            // 40,30, bounds of 50,20,30,30 become 10,-10,30,30.
            VXRect b = VXLayerGetBounds(layer);
            VXLayerSetBounds(layer, VXRect{b.x - area.x, b.y - area.y, b.width, b.height});
            continue;
        }
        VXLayerSetImage(layer, crops[i].image);
        if (crops[i].mask) VXMaskSetImage(VXLayerGetLayerMask(layer), crops[i].mask);
    }
    if (composite) {
        // The owner's reference moves straight into the field, so there is no retain here.
        // VXDocSetCompositeImage would add one of its own.
        VXImageRelease(doc->composite);
        doc->composite = composite.release();
    }
    // Only the size changes; the document's own x and y stay as they were.
    doc->bounds = VXRect{doc->bounds.x, doc->bounds.y, area.width, area.height};
    if (doc->metaData) VXMetaDataSetDimensions(doc->metaData, area.width, area.height);
    return kVXNoErr;
}

// Converts the pixels from the document's present profile to another one of the same colour space,
// then records the new profile. It cannot take an RGB document to CMYK: a profile for a different
// colour space is refused.
VXResult VXDocConvertColorProfile(VXDocRef doc, VXColorProfileRef profile, int32_t threads) {
    if (!doc || !profile) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(profile)) return VX_LOG_EVENT(kVXErrColorProfile);
    if (VXColorProfileGetColorSpaceType(profile) != doc->colorSpace) return VX_LOG_EVENT(kVXErrImageMode);
    if (!VXColorProfileIsValid(doc->profile)) {
        // Nothing to convert from: the pixels are taken as they are.
        VXDocSetColorProfile(doc, profile);
        return kVXNoErr;
    }
    if (VXColorProfileEqual(doc->profile, profile)) return kVXNoErr;
    // Lists the images already converted. An image met again, through another layer or as the
    // composite, would otherwise go through the conversion twice and end up with wrong colours.
    std::vector<VXImageRef> converted;
    for (VXLayerRef layer : doc->layers) {
        if (!VXLayerGetImage(layer)) continue;
        // The conversion writes into the image it reads from, so the layer has to be made mutable
        // first. The image is fetched again afterwards, because the layer may then hold a
        // different object.
        if (VXResult err = VXLayerMakeMutable(layer)) return err;
        VXImageRef image = VXLayerGetImage(layer);
        if (std::find(converted.begin(), converted.end(), image) != converted.end()) continue;
        if (VXResult err = VXColorProfileConvertProfile2(doc->profile, profile, image, image,
                                                         VXImageGetBounds(image), threads, 0))
            return err;
        converted.push_back(image);
    }
    // A composite that is one of the converted layer images has been handled already.
    if (doc->composite && std::find(converted.begin(), converted.end(), doc->composite) == converted.end()) {
        // The composite may be shared with a layer or a caller: convert a copy.
        VXImageOwner copy;
        if (VXResult err = VXImageCreateCopy(doc->composite, copy.out())) return err;
        if (VXResult err = VXColorProfileConvertProfile2(doc->profile, profile, copy, copy,
                                                         VXImageGetBounds(copy), threads, 0))
            return err;
        VXDocSetCompositeImage(doc, copy);
    }
    // The profile changes last, because the conversions above read doc->profile as their source.
    VXDocSetColorProfile(doc, profile);
    if (doc->metaData) VXMetaDataSetColorSpace(doc->metaData, VXColorProfileGetStandard(profile));
    return kVXNoErr;
}

// Looks the profile up by name and hands over to VXDocConvertColorProfile. The owner here drops
// its reference on return, and the document keeps one of its own if it took the profile.
VXResult VXDocConvertColorProfileName2(VXDocRef doc, const char* profileName, int32_t threads,
                                       VXProgress* progress) {
    if (!doc || !profileName) return VX_LOG_EVENT(kVXErrNullObject);
    VXColorProfileOwner profile;
    if (VXResult err = VXColorProfileCreateWithName(profileName, profile.out())) return err;
    return VXDocConvertColorProfile(doc, profile, threads);
}

// --- Documents of an image editor -----------------------------------------------

void VXDocSetInTileSize(VXDocRef doc, int32_t width, int32_t height) {
    if (doc) doc->inTileWidth = width, doc->inTileHeight = height;
}
// Either output pointer may be null when the caller wants only one value; a null document gives
// zeros.
void VXDocGetInTileSize(VXDocRef doc, int32_t* width, int32_t* height) {
    if (width) *width = doc ? doc->inTileWidth : 0;
    if (height) *height = doc ? doc->inTileHeight : 0;
}
void VXDocSetOutTileSize(VXDocRef doc, int32_t width, int32_t height) {
    if (doc) doc->outTileWidth = width, doc->outTileHeight = height;
}
void VXDocGetOutTileSize(VXDocRef doc, int32_t* width, int32_t* height) {
    if (width) *width = doc ? doc->outTileWidth : 0;
    if (height) *height = doc ? doc->outTileHeight : 0;
}
bool VXDocGetSelectionDoc(VXDocRef doc) {
    return doc && doc->selectionDoc;
}
void VXDocSetSelectionDoc(VXDocRef doc, bool selectionDoc) {
    if (doc) doc->selectionDoc = selectionDoc;
}
VXRect VXDocGetFilterRect(VXDocRef doc) {
    return doc ? doc->filterRect : VXRect{};
}
void VXDocSetFilterRect(VXDocRef doc, const VXRect& rect) {
    if (doc) doc->filterRect = rect;
}
// A stored flag that is set by hand; nothing here derives it from the layer masks or the
// selection.
bool VXDocGetHaveMask(VXDocRef doc) {
    return doc && doc->haveMask;
}
void VXDocSetHaveMask(VXDocRef doc, bool haveMask) {
    if (doc) doc->haveMask = haveMask;
}
// Common to the three channel group setters. The new group is retained before the old one is
// released, so setting the group already held cannot free it. A null group clears the slot.
static void replaceGroup(VXChannelGroupRef* slot, VXChannelGroupRef group) {
    VXChannelGroupRetain(group);
    VXChannelGroupRelease(*slot);
    *slot = group;
}
VXChannelGroupRef VXDocGetAlphaGroup(VXDocRef doc) {
    return doc ? doc->alphaGroup : nullptr;
}
void VXDocSetAlphaGroup(VXDocRef doc, VXChannelGroupRef group) {
    if (doc) replaceGroup(&doc->alphaGroup, group);
}
VXChannelGroupRef VXDocGetSelection(VXDocRef doc) {
    return doc ? doc->selection : nullptr;
}
void VXDocSetSelection(VXDocRef doc, VXChannelGroupRef group) {
    if (doc) replaceGroup(&doc->selection, group);
}
VXChannelGroupRef VXDocGetNewSelection(VXDocRef doc) {
    return doc ? doc->newSelection : nullptr;
}
void VXDocSetNewSelection(VXDocRef doc, VXChannelGroupRef group) {
    if (doc) replaceGroup(&doc->newSelection, group);
}

// The layer id matters only for the two layer kinds; the other kinds read the document's own
// groups. A group that is not set and an unknown kind both give an empty list.
std::vector<VXChannelRef> VXDocGetChannels(VXDocRef doc, int32_t imageKind, int32_t layerID) {
    if (!doc) return {};
    switch (imageKind) {
    case kVXDocImageLayer:
        return VXLayerGetChannels(VXDocGetLayerWithID(doc, layerID));
    case kVXDocImageLayerMask:
        return VXLayerGetMaskChannels(VXDocGetLayerWithID(doc, layerID));
    case kVXDocImageAlpha:
        return doc->alphaGroup ? VXChannelGroupGetChannels(doc->alphaGroup) : std::vector<VXChannelRef>{};
    case kVXDocImageSelection:
        return doc->selection ? VXChannelGroupGetChannels(doc->selection) : std::vector<VXChannelRef>{};
    case kVXDocImageNewSelection:
        return doc->newSelection ? VXChannelGroupGetChannels(doc->newSelection) : std::vector<VXChannelRef>{};
    default:
        return {};
    }
}

// Chooses by kind in the same way as VXDocGetChannels and returns a borrowed image, so a caller
// that keeps it must retain it. An unknown kind, or a layer without a mask, gives null.
VXImageRef VXDocGetImage(VXDocRef doc, int32_t imageKind, int32_t layerID) {
    if (!doc) return nullptr;
    switch (imageKind) {
    case kVXDocImageLayer:
        return VXLayerGetImage(VXDocGetLayerWithID(doc, layerID));
    case kVXDocImageLayerMask: {
        VXMaskRef mask = VXLayerGetLayerMask(VXDocGetLayerWithID(doc, layerID));
        return mask ? VXMaskGetImage(mask) : nullptr;
    }
    case kVXDocImageAlpha:
        return VXChannelGroupGetImage(doc->alphaGroup);
    case kVXDocImageSelection:
        return VXChannelGroupGetImage(doc->selection);
    case kVXDocImageNewSelection:
        return VXChannelGroupGetImage(doc->newSelection);
    default:
        return nullptr;
    }
}
