#pragma once
// Documents of the document library: reference-counted handles holding the
// bounds, colour space, depth, densities, colour profile, metadata and an
// ordered layer list (index 0 is the bottom layer), plus a composite image that
// writers use for the flattened view when it is set.

#include "vx/core/VXHandle.h"
#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

struct VXDoc;
using VXDocRef = VXDoc*;
struct VXProgress; // the core library's progress; may be null everywhere

// Density units.
enum : int32_t { kVXDensityUnitNone = 0, kVXDensityUnitInch = 1, kVXDensityUnitCentimeter = 2 };
// Document options.
enum : int32_t { kVXDocOptionNone = 0, kVXDocOptionSave8Bit = 2 }; // 2: an 8-bit file edited at 16 bits
// Image modes, numbered as layered files number them.
enum : int32_t {
    kVXImageModeBitmap = 0,
    kVXImageModeGrayscale = 1,
    kVXImageModeIndexed = 2,
    kVXImageModeRGB = 3,
    kVXImageModeCMYK = 4,
    kVXImageModeMultichannel = 7,
    kVXImageModeDuotone = 8,
    kVXImageModeLab = 9,
};
// Load status.
enum : int32_t { kVXDocStatusOK = 0, kVXDocStatusUnsupportedElements = 1 };

// A document without layers. `planes` counts the planes of the composite
// (colour planes plus one for transparency). Null on bad parameters.
VXDocRef VXDocCreateWithParams(const VXRect& bounds, int32_t colorSpaceType, int32_t depth, int32_t planes,
                               int32_t densityUnit, double densityX, double densityY);
VXDocRef VXDocRetain(VXDocRef doc);
void VXDocRelease(VXDocRef doc);
using VXDocOwner = VXHandle<VXDocRef, VXDocRelease>;
// A new document with the same properties and copies of the layers (sharing
// their pixels until either side makes them mutable).
VXResult VXDocCreateCopy(VXDocRef doc, VXDocRef* outDoc);
// A new document with the same properties holding the very same layers (each
// retained, not copied): a change to a layer shows in both documents.
VXResult VXDocCreateShallowCopy(VXDocRef doc, VXDocRef* outDoc);
// The same properties and no layers.
VXResult VXDocCreateEmptyLayerDoc(VXDocRef doc, VXDocRef* outDoc);
// A document ready for the application (forWriting 0: every layer has an image
// of the document's colour space and depth, stored mips dropped) or for a
// flattened file (forWriting 1: one layer holding the composite, or the layers
// flattened when there is none, at 8 bits when the options ask for it).
VXResult VXDocCreateNormalizedDoc(VXDocRef doc, int32_t forWriting, VXDocRef* outDoc);

// Layers. `index` -1 appends; the document retains the layer and gives it the
// next process-wide layer id when it has none.
VXResult VXDocAddLayer(VXDocRef doc, VXLayerRef layer, int32_t index, int32_t flags);
// Creates a layer (name, bounds, visible, transparency, blend, index) and adds it.
VXLayerRef VXDocAddLayerParams(VXDocRef doc, const char* name, const VXRect& bounds, int32_t visible,
                               int32_t transparency, int32_t blend, int32_t index);
VXResult VXDocRemoveLayer(VXDocRef doc, VXLayerRef layer);
std::vector<VXLayerRef> VXDocGetLayers(VXDocRef doc); // not retained
int32_t VXDocGetLayerCount(VXDocRef doc);
VXLayerRef VXDocGetLayerAtIndex(VXDocRef doc, int32_t index);
VXLayerRef VXDocGetLayerWithID(VXDocRef doc, int32_t id);
int32_t VXDocGetIndexOfLayer(VXDocRef doc, VXLayerRef layer); // -1 when absent
VXLayerRef VXDocGetTargetLayer(VXDocRef doc);
VXResult VXDocSetTargetLayer(VXDocRef doc, VXLayerRef layer);

// Properties.
int32_t VXDocGetID(VXDocRef doc);
VXRect VXDocGetBounds(VXDocRef doc);
void VXDocSetBounds(VXDocRef doc, const VXRect& bounds);
int32_t VXDocGetDepth(VXDocRef doc);
int32_t VXDocGetOriginalDepth(VXDocRef doc);
void VXDocSetOriginalDepth(VXDocRef doc, int32_t depth);
// Converts the pixels of every layer (and the composite) to `depth` bits per
// sample (8 or 16) and makes that the document's depth; the source depth
// and the options stay. Nothing changes when the conversion of any image
// fails (its code is returned).
VXResult VXDocConvertToDepth(VXDocRef doc, int32_t depth);
int32_t VXDocGetPlanes(VXDocRef doc);
int32_t VXDocGetOptions(VXDocRef doc);
void VXDocSetOptions(VXDocRef doc, int32_t options);
int32_t VXDocGetImageMode(VXDocRef doc);
void VXDocSetImageMode(VXDocRef doc, int32_t mode);
int32_t VXDocGetColorSpaceType(VXDocRef doc);
int32_t VXDocGetDensityUnit(VXDocRef doc);
void VXDocSetDensityUnit(VXDocRef doc, int32_t unit);
double VXDocGetDensityX(VXDocRef doc);
double VXDocGetDensityY(VXDocRef doc);
void VXDocSetDensityX(VXDocRef doc, double density);
void VXDocSetDensityY(VXDocRef doc, double density);
int32_t VXDocGetSizeUnitX(VXDocRef doc);
int32_t VXDocGetSizeUnitY(VXDocRef doc);
void VXDocSetSizeUnitX(VXDocRef doc, int32_t unit);
void VXDocSetSizeUnitY(VXDocRef doc, int32_t unit);
VXColorProfileRef VXDocGetColorProfile(VXDocRef doc); // not retained
void VXDocSetColorProfile(VXDocRef doc, VXColorProfileRef profile);
std::string VXDocGetPath(VXDocRef doc);
void VXDocSetPath(VXDocRef doc, const char* path);
std::string VXDocGetName(VXDocRef doc);
void VXDocSetName(VXDocRef doc, const char* name);
VXMetaDataRef VXDocGetMetaData(VXDocRef doc); // not retained
void VXDocSetMetaData(VXDocRef doc, VXMetaDataRef metaData);
int32_t VXDocGetStatus(VXDocRef doc);
void VXDocSetStatus(VXDocRef doc, int32_t status);
VXImageRef VXDocGetCompositeImage(VXDocRef doc); // not retained
void VXDocSetCompositeImage(VXDocRef doc, VXImageRef image);
// The composite when set, else the first layer's image (not retained).
VXImageRef VXDocGetCompositeOrFirstLayerImage(VXDocRef doc);
VXImageRef VXDocGetThumbnail(VXDocRef doc); // not retained
void VXDocSetThumbnail(VXDocRef doc, VXImageRef image);
// The best picture of the document for a quick look: its preview (the
// thumbnail a preview read stores) when it has one, else its composite or
// first layer's image; null for an empty document. Not retained.
VXImageRef VXDocGetBestPreview(VXDocRef doc);
bool VXDocGetLensCorrectionBurned(VXDocRef doc);
void VXDocSetLensCorrectionBurned(VXDocRef doc, bool burned);
// Raw data of a raw photo: kept opaque for the raw-processing layer, released
// with the document through the given function.
void VXDocSetRawData(VXDocRef doc, void* rawData, void (*releaseFn)(void*));
void* VXDocGetRawData(VXDocRef doc);
// The photo-raw record of a raw photo: what the raw-processing layer made of
// it (its proxy builder, its light as a linear image, its lens data) for a
// merge or the lens pane to start from. It is kept beside the raw data
// above, which renders read: a document with a record renders and saves as
// it did without one. Reference counted; the record's data is opaque here
// and released with the last reference through the given function.
typedef struct VXDocRawData* VXDocRawDataRef;
// Null for null data.
VXDocRawDataRef VXDocRawDataCreate(void* lumoraData, void (*releaseFn)(void*));
VXDocRawDataRef VXDocRawDataRetain(VXDocRawDataRef raw);
void VXDocRawDataRelease(VXDocRawDataRef raw);
// The raw-processing layer's record (VXLumoraRawData); null for null.
void* VXDocRawDataGetLumoraData(VXDocRawDataRef raw);
// Retained; null removes it.
void VXDocSetRawRecord(VXDocRef doc, VXDocRawDataRef raw);
VXDocRawDataRef VXDocGetRawRecord(VXDocRef doc); // not retained
bool VXDocIsSmart(VXDocRef doc);
// The plug-in identifiers of all smart items of all layers, in layer and
// item order, each once.
std::vector<std::string> VXDocGetAllSmartItemPluginIDsCopy(VXDocRef doc);
// Makes every smart layer a plain one: with `discard` its pixels go back to
// the original image its smart items were applied to (the edits are lost),
// otherwise the edited pixels stay. The metadata's smart-photo resource goes.
VXResult VXDocSimplifyAllLayers(VXDocRef doc, bool discard);

// --- Smart photos ------------------------------------------------------------
// A smart photo is a flattened picture that keeps what it was made from: the
// edited document (its child: the layers, each with its edit-stack settings)
// and the photo's settings (the edit stack's archive, the version text of
// the identifier they were stored under and when they were made). The
// layered flat formats (PSD, PSB) carry both beside the flattened picture,
// which is all another program sees; this library's reader gives them back.
struct VXDocPhotoSettings;
using VXDocPhotoSettingsRef = VXDocPhotoSettings*;
// The largest settings a file may carry; more is refused (1005).
constexpr size_t kVXDocPhotoSettingsMaxBytes = 64u << 20;
// Settings of `data` (the archive's bytes, not read here), `version` (may be
// empty) and `modifiedMsecs` (milliseconds since 1970 UTC). 1005 for data
// above the limit or a null out.
VXResult VXDocPhotoSettingsCreate(const std::vector<uint8_t>& data, const std::string& version,
                                  int64_t modifiedMsecs, VXDocPhotoSettingsRef* outSettings);
VXDocPhotoSettingsRef VXDocPhotoSettingsRetain(VXDocPhotoSettingsRef settings);
void VXDocPhotoSettingsRelease(VXDocPhotoSettingsRef settings);
using VXDocPhotoSettingsOwner = VXHandle<VXDocPhotoSettingsRef, VXDocPhotoSettingsRelease>;
const std::vector<uint8_t>& VXDocPhotoSettingsGetData(VXDocPhotoSettingsRef settings); // empty for null
std::string VXDocPhotoSettingsGetVersion(VXDocPhotoSettingsRef settings);
int64_t VXDocPhotoSettingsGetModified(VXDocPhotoSettingsRef settings);

// A smart photo of `document` (the edited document, retained as the child)
// with `settings` (retained) whose picture is `composite` (retained, one
// layer and the composite) in `profile` (retained; may be null): the
// document's densities, density unit, metadata (a copy) and original depth,
// the composite's bounds, colour space, depth and planes. 1026 for a null
// argument other than the profile, 1005 for an empty composite.
VXResult VXDocCreateSmartPhotoDoc(VXDocRef document, VXDocPhotoSettingsRef settings, VXImageRef composite,
                                  VXColorProfileRef profile, VXDocRef* outDoc);
// Whether the document is a smart photo (it has a child and settings).
bool VXDocIsSmartPhoto(VXDocRef doc);
VXDocRef VXDocGetChildDoc(VXDocRef doc);                   // not retained; null when none
VXDocPhotoSettingsRef VXDocGetPhotoSettings(VXDocRef doc); // not retained; null when none
// Makes the document a smart photo of `child` with `settings` (both
// retained, the old ones released); null for either makes it a plain
// document again. Copies of the document share them.
void VXDocSetSmartPhoto(VXDocRef doc, VXDocRef child, VXDocPhotoSettingsRef settings);

// Bytes of all layer and mask pixels plus the composite, uncompressed.
uint64_t VXDocGetUncompressedSize(VXDocRef doc);
// Crops the document to `rect` (document coordinates): the bounds become
// the rectangle moved to the origin, layers move with it and are cut to it.
VXResult VXDocCrop(VXDocRef doc, const VXRect& rect, int32_t flags, int32_t option);
// Converts every layer and the composite from the document's profile to the
// named one and makes it the document's profile.
VXResult VXDocConvertColorProfileName2(VXDocRef doc, const char* profileName, int32_t threads,
                                       VXProgress* progress);
VXResult VXDocConvertColorProfile(VXDocRef doc, VXColorProfileRef profile, int32_t threads);

// Documents handed over by an image editor: tile sizes of its reads and
// writes, whether it is a selection document, the filter rectangle and mask
// flag, and its alpha channels, selection and new selection as channel groups
// (retained; null clears).
void VXDocSetInTileSize(VXDocRef doc, int32_t width, int32_t height);
void VXDocGetInTileSize(VXDocRef doc, int32_t* width, int32_t* height);
void VXDocSetOutTileSize(VXDocRef doc, int32_t width, int32_t height);
void VXDocGetOutTileSize(VXDocRef doc, int32_t* width, int32_t* height);
bool VXDocGetSelectionDoc(VXDocRef doc);
void VXDocSetSelectionDoc(VXDocRef doc, bool selectionDoc);
VXRect VXDocGetFilterRect(VXDocRef doc);
void VXDocSetFilterRect(VXDocRef doc, const VXRect& rect);
bool VXDocGetHaveMask(VXDocRef doc);
void VXDocSetHaveMask(VXDocRef doc, bool haveMask);
VXChannelGroupRef VXDocGetAlphaGroup(VXDocRef doc);
void VXDocSetAlphaGroup(VXDocRef doc, VXChannelGroupRef group);
VXChannelGroupRef VXDocGetSelection(VXDocRef doc);
void VXDocSetSelection(VXDocRef doc, VXChannelGroupRef group);
VXChannelGroupRef VXDocGetNewSelection(VXDocRef doc);
void VXDocSetNewSelection(VXDocRef doc, VXChannelGroupRef group);
// Image kinds of the link's transactions.
enum : int32_t {
    kVXDocImageLayer = 1,
    kVXDocImageSelection = 2,
    kVXDocImageNewSelection = 3,
    kVXDocImageAlpha = 4,
    kVXDocImageLayerMask = 5,
};
// The channels and the image of a transaction's image kind (the layer id
// matters for layer pixels and layer masks). Empty / null when absent.
std::vector<VXChannelRef> VXDocGetChannels(VXDocRef doc, int32_t imageKind, int32_t layerID);
VXImageRef VXDocGetImage(VXDocRef doc, int32_t imageKind, int32_t layerID); // not retained

// The document info: size, depth, image mode, tile sizes, selection flag, the
// layers (id, name, host layer id, layer type, target, bounds, visibility,
// opacity, blend, channels, mask channels), the alpha channels and the
// selections. The caller releases it.
CFDictionaryRef VXDocGetInfoCopy(VXDocRef doc);
// A document (without pixels) from an info dictionary; checked, since it may
// come from a peer.
VXResult VXDocCreateWithInfo(CFDictionaryRef info, VXDocRef* outDoc);

// Flattens the visible layers (blend modes, opacity, masks) into a new image
// of the document's bounds, depth and colour space with a transparency plane.
VXResult VXDocCreateFlattenedImage(VXDocRef doc, VXImageRef* outImage);
