#pragma once
// Metadata that needs a codec (Exiv2): merging EXIF, IPTC and XMP key by key,
// XMP packets, XMP sidecars beside image files, and metadata written into DNG
// files. The model itself is the document layer's (VXMetaData.h).

#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/document/VXMetaData.h"

// What an EXIF block keeps when it is filtered: the GPS folder, the user
// comment, and the camera's facts (make, model, lens, exposure settings and
// the maker notes). Dates, orientation and the picture's own description
// always stay.
struct VXExifFilter {
    bool gps = true;
    bool userComments = true;
    bool camera = true;
};

// The EXIF block (as VXMetaDataGetExif holds it) without what `keep` drops;
// the block as it is when everything is kept. An unreadable block answers
// kVXErrMetadata (logged) and an empty result.
VXResult VXMetaDataFilterExif(const std::vector<uint8_t>& exifBlock, const VXExifFilter& keep,
                              std::vector<uint8_t>* outBlock);

// Merges `source` into `target`: every EXIF, IPTC and XMP property the source
// holds replaces the target's (properties only the target holds stay), and
// the source's named values replace the target's where the source has them.
VXResult VXMetaDataMerge(VXMetaDataRef target, VXMetaDataRef source);
// Merges a raw XMP packet into the metadata's packet (the packet's properties
// win) and hands out the merged packet; the metadata is not changed. With the
// packet the same writer wrote before, a property that packet had and this
// one lacks was cleared and is removed from the merged packet too.
VXResult VXMetaDataMergeXMP(const std::string& rawXMP, VXMetaDataRef metaData, std::string* outMerged,
                            const std::string& previousXMP = std::string());

// The sidecar of an image: the same path with the extension ".xmp".
std::string VXMetaDataSidecarPathForImage(const std::string& imagePath);
// The largest sidecar that is read. Real sidecars, develop settings and
// all, stay far below it; one beyond it would hold the reader (and whoever
// waits for it) for seconds to minutes, so it is left out as a whole.
constexpr long long kVXMetaDataMaxSidecarBytes = 8LL * 1024 * 1024;
// Reads the image's sidecar into new metadata (the XMP packet and the named
// values it gives). kVXErrFileOpen when there is no sidecar, kVXErrMetadata
// when it does not parse. A sidecar over kVXMetaDataMaxSidecarBytes is not
// read: one log line names it and its size, and the metadata is empty.
VXResult VXMetaDataReadXMPSidecarForImage(const std::string& imagePath, VXMetaDataRef* outMetaData);
// The same for a sidecar file named by its own path.
VXResult VXMetaDataReadXMPSidecarFile(const std::string& sidecarPath, VXMetaDataRef* outMetaData);
// Writes the metadata's XMP (named values applied) as the image's sidecar:
// a new one in one step (VXFileMgr::writeNewFile), one that is there
// replaced through a temporary file; synced unless the caller holds a
// VXFileMgr::DeferredSync.
VXResult VXMetaDataWriteXMPSidecar2(VXMetaDataRef metaData, const std::string& imagePath);
// The same written as the file `sidecarPath` (a staged sidecar that its
// caller syncs and renames into the image's sidecar place).
VXResult VXMetaDataWriteXMPSidecarFile(VXMetaDataRef metaData, const std::string& sidecarPath);
// The two halves of that write, for a writer that makes the bytes before
// the file may be written: the sidecar's bytes (the XMP with the named
// values applied), then those bytes written as the file `sidecarPath`.
VXResult VXMetaDataXMPSidecarPacket(VXMetaDataRef metaData, std::string* packet);
VXResult VXMetaDataWriteXMPSidecarPacket(const std::string& packet, const std::string& sidecarPath);
// Removes the image's sidecar: 0 when removed, 2 when there was none, another
// errno value when it could not be removed.
int32_t VXMetaDataRemoveXMPSidecarForImage(VXMetaDataRef metaData, const std::string& imagePath,
                                           int32_t flags);
// Merges sidecar bytes (an XMP packet) into the XMP of a DNG file, replacing
// the file only when the new one is complete.
VXResult VXMetaDataMergeDng(const std::string& dngPath, const std::vector<uint8_t>& sidecarBytes);
// Writes the metadata's XMP packet into an image file in place (JPEG, TIFF,
// PSD, DNG): merged into the file's own XMP on a copy beside the file, which
// then replaces it. Pixels, layers and the other blocks are not re-encoded.
// kVXErrNotSupported (1025) for large documents (PSB), which Exiv2 cannot
// write; kVXErrMetadata when the file or packet does not parse (the file is
// then unchanged).
VXResult VXMetaDataWriteXMPIntoFile(const std::string& path, VXMetaDataRef metaData);
// The keywords the metadata carries: the XMP subject list (dc:subject), or,
// when the XMP has none, the IPTC keywords; in the file's order, blanks
// trimmed and empty entries dropped. kVXErrMetadata when a block that
// would hold them does not parse (the list is then empty).
VXResult VXMetaDataGetKeywordsCopy(VXMetaDataRef metaData, std::vector<std::string>* outKeywords);
// When the photo was taken and when its file was last changed, as ISO 8601
// text ("2024-05-01T09:30:00", with the offset when the file gives one;
// empty when unknown). The capture, first of: EXIF DateTimeOriginal, XMP
// exif:DateTimeOriginal, XMP photoshop:DateCreated, EXIF and XMP
// DateTimeDigitized, XMP xmp:CreateDate, IPTC-IIM DateCreated with
// TimeCreated; the change from XMP xmp:ModifyDate, else EXIF DateTime. Each
// is read in EXIF's colon form or in ISO 8601; dates that are not dates
// ("0000:00:00 00:00:00", free text) give way to the next. A block that
// cannot be read answers kVXErrMetadata, with the dates the others gave.
VXResult VXMetaDataGetDatesCopy(VXMetaDataRef metaData, std::string* outCaptured, std::string* outChanged);
// Reads the metadata of an image file without decoding its pixels.
VXResult VXMetaDataCreateFromFile(const std::string& path, VXMetaDataRef* outMetaData);
// The same, but a file whose blocks cannot be read (corrupt EXIF or XMP, not
// an image) answers kVXErrMetadata (logged at trace level where it was
// found) and no metadata, rather than empty metadata.
VXResult VXMetaDataReadFromFile(const std::string& path, VXMetaDataRef* outMetaData);
