#pragma once
// The filter plug-in's link with the application (route "plugin_proxy"):
// the command names, keys and codes both ends use. The transport, framing,
// pairing of the two streams, token and info-dictionary keys are those of
// the local link (platform/ipc/LINK_PROTOCOL.md); what is particular to this
// route is below.
//
// - The plug-in sends its requests on its command stream; the application
//   sends its own on the plug-in's message stream, found through the
//   connection of the plug-in's request. One request is outstanding per
//   stream.
// - Integer arguments travel as query parameters ("name", "progress_stage",
//   "resize_layer_data"); structured arguments as a dictionary body; the
//   JPEG result ("save_jpeg_data", a file-based host's only write-back) and
//   the document file as raw bodies.
// - Tiles: a request carries a tile info without "data" (bounds, planes,
//   depth); the reply carries the same bounds, planes and depth with
//   "data". 16-bit samples travel in the host's range 0 ... 32768; the
//   application works in 0 ... 65535 and converts on each side of the link.
//   A tile's "depth" is always the host's: an 8-bit host's tiles carry 8-bit
//   samples even though the application works on them at 16 bits.
//   The application asks for tiles of the document's in-tile size (reads)
//   and out-tile size (writes), each side at most kProxyMaxTileSide so that
//   a tile's dictionary stays well under the link's body cap.
// - Combined settings data: the 8 bytes "combined", then the settings'
//   length as an unsigned 64-bit little-endian integer, the settings, the
//   extended settings' length likewise and the extended settings.
// - "plugin_scripting_params" of a resize-product run (product type 8): the
//   resize module's settings as the application keeps them in its presets,
//   plain (the settings' XML property list) or combined. The filter plug-in
//   takes the settings part, which must be a property-list dictionary, as
//   its engine's preference list (one place on its side:
//   photoshop/proxy/ps_proxy_settings.h); it records the data unchanged in
//   the host's action and replays it without the application.

#include <cstdint>

namespace ProxyProtocol {

inline constexpr const char* kRoute = "plugin_proxy";

// Plug-in -> application (command stream).
inline constexpr const char* kServerInfo = "server_info";
inline constexpr const char* kRunPlugin = "run_plugin";
inline constexpr const char* kProxyFinished = "proxy_finished";
inline constexpr const char* kProxyCancel = "proxy_cancel";
inline constexpr const char* kApplyChanges = "apply_changes";
inline constexpr const char* kGetProcessPid = "get_process_pid";

// Application -> plug-in (message stream).
inline constexpr const char* kGetImageInfo = "get_image_info";
inline constexpr const char* kBeginImageTransaction = "begin_image_transaction";
inline constexpr const char* kGetImageTile = "get_image_tile";
inline constexpr const char* kSetImageTile = "set_image_tile";
inline constexpr const char* kEndImageTransaction = "end_image_transaction";
inline constexpr const char* kGetColorProfile = "get_color_profile";
inline constexpr const char* kCreateLayer = "create_layer";
inline constexpr const char* kSetSelectionPath = "set_selection_path";
inline constexpr const char* kProgress = "progress";
inline constexpr const char* kRunCompleted = "run_completed";
inline constexpr const char* kResizeDoc = "resize_doc";
inline constexpr const char* kSaveJpegData = "save_jpeg_data";
inline constexpr const char* kGetDocFilePath = "get_doc_file_path";
inline constexpr const char* kGetDocFileContents = "get_doc_file_contents";

// Reply and argument keys.
inline constexpr const char* kInUse = "in_use";
inline constexpr const char* kReadyToRun = "ready_to_run";
inline constexpr const char* kSupportsNonRGB = "supports_non_RGB";
inline constexpr const char* kProcessID = "process_id";
inline constexpr const char* kTransactionType = "transaction_type";
inline constexpr const char* kLayerID = "layer_id";
inline constexpr const char* kChannel = "channel";
inline constexpr const char* kType = "type";
inline constexpr const char* kName = "name";
inline constexpr const char* kSelectionPathTreatment = "selection_path_treatment";
inline constexpr const char* kRaw = "raw";
inline constexpr const char* kProgressStage = "progress_stage";
inline constexpr const char* kProgressValue = "progress_value";
inline constexpr const char* kResizeLayerData = "resize_layer_data";
inline constexpr const char* kDocFilePath = "doc_file_path";

// Channel kinds of a transaction ("type").
enum : int32_t {
    kChannelLayer = 1,
    kChannelSelectionRead = 2,
    kChannelSelectionWrite = 3,
    kChannelAlpha = 4,
    kChannelLayerMask = 5,
};
// Transaction kinds ("transaction_type").
enum : int32_t { kTransactionRead = 1, kTransactionWrite = 2 };
// Progress stages.
enum : int32_t { kProgressBegin = 0, kProgressUpdate = 1, kProgressEnd = 2 };

// Host identifiers ("host_id"): four-character codes, first character in
// the most significant byte.
constexpr int32_t fourCC(const char (&c)[5]) {
    return int32_t((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                   (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}
inline constexpr int32_t kHostPhotoshop = fourCC("8BIM");
inline constexpr int32_t kHostAffinity = fourCC("AffP");
inline constexpr int32_t kHostPaintShop = fourCC("PSP9");
inline constexpr int32_t kHostFileBased = fourCC("OAPh");

// Plug-in product types ("plugin_product_type"): 8 is this product's
// plug-in, which resizes the host document itself after the session.
inline constexpr int32_t kProductTypeGrowix = 8;

// "plugin_result" of a cancelled run.
inline constexpr int32_t kResultCancelled = -128;

// Tile side limits of the application's requests.
inline constexpr int32_t kProxyMaxTileSide = 1024;
inline constexpr int32_t kProxyDefaultTileSide = 256;

// "end_image_transaction" is sent again after a failure that is not a
// broken link, at most this many times in all.
inline constexpr int kEndTransactionAttempts = 3;

inline constexpr char kCombinedMagic[8] = {'c', 'o', 'm', 'b', 'i', 'n', 'e', 'd'};

} // namespace ProxyProtocol
