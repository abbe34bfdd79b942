/*
 * Carries one filter run between the application's local server and a plug-in. connect finds the
 * server's port and opens the stream; runFilterHost then asks for the run, loads the plug-in,
 * pulls the pixels of layer 0 into one buffer, lets the filter work on that buffer and pushes it
 * back. All requests go through send, which waits for the answer before it returns, so the one
 * stream carries one exchange at a time. connect must have succeeded before runFilterHost is
 * called. The final run_completed carries the filter's own result, while a failure on the way
 * there ends the run without that report.
 */
#include "FilterHostClient.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/document/VXDoc.h"
#include "vx/filterhost/VXPSEmulator2.h"
#include "vx/imaging/VXImagingInfo.h"
#include "vx/imaging/VXTile.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"

namespace {

// Tiles of this side are pulled and pushed one request each.
constexpr int32_t kTileSide = 512;
// A silent application ends the run instead of keeping the host for ever.
constexpr int32_t kReplySeconds = 60;
// The largest layer the host takes (bytes of samples).
constexpr uint64_t kMaxLayerBytes = uint64_t(4) << 30;

// Holds the addresses of the product names, not their values, so the names are read when connect
// runs and the table does not depend on their being initialised first.
const CFStringRef* const kProducts[] = {&kVXProductPhotavia, &kVXProductGrowix,  &kVXProductChromix,
                                        &kVXProductTovani,   &kVXProductHDR,     &kVXProductHushel,
                                        &kVXProductBrowse,   &kVXProductStratix, &kVXProductMaskiv,
                                        &kVXProductMonovel,  &kVXProductCentrix, &kVXProductDevelop};

} // namespace

VXResult FilterHostClient::connect(int32_t appPid) {
    uint16_t port = 0;
    for (const CFStringRef* name : kProducts) {
        VXProductRef product = VXProductGetProduct(*name, nullptr);
        int32_t owner = 0;
        uint16_t candidate = 0;
        // Another product may be running with a port of its own, so a published port is taken only
        // when its recorded owner is the process asked for.
        if (product && VXProductGetIPCPort2(product, kVXIPCChannelPlugin, &owner, &candidate) == kVXNoErr &&
            owner == appPid) {
            port = candidate;
            break;
        }
    }
    // Port 0 stands for "none found", since candidates are copied to port just on a match.
    if (port == 0) {
        VXLogWithParams(kVXLogError, "FilterHost", kVXErrNotFound,
                        "no local server of process %d to take the filter run from", int(appPid));
        return kVXErrNotFound;
    }
    mSocket.reset(VXSocketCreate());
    if (VXResult err = VXSocketSetAddressHostName(mSocket, "127.0.0.1", port)) return err;
    if (VXResult err = VXSocketOpen(mSocket)) return VX_LOG_EVENT(err);
    VXSocketSetTimeouts(mSocket, kReplySeconds, kReplySeconds);
    // The stream works on mSocket. The header declares the socket first, so destruction takes the
    // stream down before the socket under it.
    mStream.reset(VXStreamCreateForSocket(mSocket));
    return kVXNoErr;
}

VXResult FilterHostClient::send(const char* command, CFDictionaryRef content, CFDictionaryRef* reply,
                                const char* intKey, int32_t intValue) {
    // Cleared before anything can fail, so after an error or a reply without a body the caller
    // finds null and not an old pointer.
    if (reply) *reply = nullptr;
    CFRef<CFStringRef> route(VXCFStringCreateFromStd(kVXLinkRouteFilterHost));
    CFRef<CFStringRef> cmd(VXCFStringCreateFromStd(command));
    VXHttpMessageOwner request(VXHttpMessageCreateRequest(route, cmd));
    VXHttpMessageOwner response(VXHttpMessageCreateResponse());
    if (content) VXHttpMessageSetContent(request, content);
    if (intKey) VXHttpMessageAddParamInt(request, intKey, intValue);
    if (VXResult err = VXLinkTransact(mStream, nullptr, request, response)) return VX_LOG_EVENT(err);
    if (reply) {
        // The body belongs to response, which goes away on return; the retain keeps it alive and
        // the caller has to release it.
        if (CFDictionaryRef body = VXHttpMessageGetContent(response))
            *reply = CFDictionaryRef(CFRetain(body));
    }
    return kVXNoErr;
}

namespace {

// Walks the layer in squares of kTileSide, left to right and top to bottom, with one request a
// square; the last column and row are cut to what is left. A layer of 1200 x 700 gives widths 512,
// 512, 176 and heights 512, 188, so six requests. The first error stops the walk, leaving the
// earlier tiles transferred.
VXResult transferTiles(FilterHostClient& client, VXTileRef layer, bool write) {
    const VXRect bounds = VXTileGetBounds(layer);
    const int32_t planes = VXTileGetNumPlanes(layer);
    const int32_t depth = VXTileGetDepth(layer);
    // Samples of a pixel lie side by side: three planes of 16 bits make 6 bytes.
    const size_t pixelBytes = size_t(planes) * size_t(depth / 8);
    auto* whole = static_cast<uint8_t*>(VXTileGetData(layer));
    const size_t wholeRow = VXTileGetRowBytes(layer);
    for (int32_t y = bounds.y; y < bounds.y + bounds.height; y += kTileSide) {
        for (int32_t x = bounds.x; x < bounds.x + bounds.width; x += kTileSide) {
            VXRect rect{x, y, std::min(kTileSide, bounds.x + bounds.width - x),
                        std::min(kTileSide, bounds.y + bounds.height - y)};
            VXTileOwner tile;
            if (VXResult err = VXTileCreateWithParams(rect, planes, depth, tile.out())) return err;
            auto* part = static_cast<uint8_t*>(VXTileGetData(tile));
            const size_t partRow = VXTileGetRowBytes(tile);
            const size_t rowBytes = size_t(rect.width) * pixelBytes;
            // rect keeps the layer's own coordinates, which need not start at 0, while the buffer
            // does. With bounds.x at -20, the first tile has x -20 and lands at offset 0.
            uint8_t* origin =
                whole + size_t(rect.y - bounds.y) * wholeRow + size_t(rect.x - bounds.x) * pixelBytes;
            if (write) {
                // Copied row by row because the tile and the whole layer have different row
                // strides; rowBytes covers just the pixels.
                for (int32_t r = 0; r < rect.height; ++r)
                    std::memcpy(part + r * partRow, origin + r * wholeRow, rowBytes);
                CFRef<CFDictionaryRef> info(VXTileGetInfoCopy(tile, true));
                if (VXResult err = client.send("set_image_tile", info, nullptr)) return err;
                continue;
            }
            CFRef<CFDictionaryRef> request(VXTileGetInfoCopy(tile, false));
            CFRef<CFDictionaryRef> reply;
            if (VXResult err = client.send("get_image_tile", request, reply.out())) return err;
            // The reply must be exactly the tile asked for.
            VXTileOwner got;
            // The copy below reads rect.height rows of rowBytes from the reply, so a smaller tile
            // or another format would send it past the end. A reply that describes the tile but
            // has no "data" is refused too.
            if (!reply || VXTileCreateWithInfo(reply, got.out()) != kVXNoErr ||
                !VXRectEqual(VXTileGetBounds(got), rect) || VXTileGetNumPlanes(got) != planes ||
                VXTileGetDepth(got) != depth || VXTileGetByteSize(got) != VXTileGetByteSize(tile) ||
                !VXLinkDictGetData(reply, "data"))
                return VX_LOG_EVENT(kVXLinkFailed);
            const auto* from = static_cast<const uint8_t*>(VXTileGetData(got));
            const size_t fromRow = VXTileGetRowBytes(got);
            for (int32_t r = 0; r < rect.height; ++r)
                std::memcpy(origin + r * wholeRow, from + r * fromRow, rowBytes);
        }
    }
    return kVXNoErr;
}

} // namespace

VXResult runFilterHost(FilterHostClient& client) {
    CFRef<CFDictionaryRef> runInfo;
    if (VXResult err = client.send("get_run_info", nullptr, runInfo.out())) return err;
    const std::string pluginPath = VXLinkDictGetStdString(runInfo, "plugin_path");
    const std::string entryName = VXLinkDictGetStdString(runInfo, "plugin_entry_point");
    const std::string docName = VXLinkDictGetStdString(runInfo, "doc_name");
    if (pluginPath.empty() || entryName.empty()) return VX_LOG_EVENT(kVXLinkFailed);

    // The filter first: a plug-in that cannot be loaded ends the run before
    // any pixels move.
    VXPSPluginOwner plugin;
    VXResult err = VXPSPluginCreate(plugin.out());
    CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(pluginPath.data()), CFIndex(pluginPath.size()), false));
    // Loading is skipped when creation failed, and the one check below then covers both errors.
    if (!err) err = VXPSPluginLoad(plugin, url);
    if (err) return err;
    VXPSEntryPointOwner entry(VXPSPluginCopyEntryPointNamed(plugin, entryName));
    if (!entry) return VX_LOG_EVENT(kVXErrNotFound);

    CFRef<CFDictionaryRef> docInfo;
    if ((err = client.send("get_doc_info", nullptr, docInfo.out()))) return err;
    VXDocOwner doc;
    if (!docInfo || VXDocCreateWithInfo(docInfo, doc.out()) != kVXNoErr || VXDocGetLayerCount(doc) < 1)
        return VX_LOG_EVENT(kVXLinkFailed);
    const VXRect bounds = VXLayerGetBounds(VXDocGetLayerAtIndex(doc, 0));
    const int32_t planes = VXDocGetPlanes(doc);
    const int32_t depth = VXDocGetDepth(doc);
    // Checked before the buffer is allocated, as the numbers come from the other process. For
    // example 30000 x 20000 with 4 planes of 16 bits needs 4,800,000,000 bytes, above the limit of
    // 4,294,967,296; with 3 planes it needs 3,600,000,000 and passes.
    if (bounds.width <= 0 || bounds.height <= 0 || planes < 1 || planes > 5 || (depth != 8 && depth != 16) ||
        uint64_t(bounds.width) * uint64_t(bounds.height) * uint64_t(planes) * uint64_t(depth / 8) >
            kMaxLayerBytes)
        return VX_LOG_EVENT(kVXLinkFailed);

    VXTileOwner layer;
    if ((err = VXTileCreateWithParams(bounds, planes, depth, layer.out()))) return err;
    if ((err = transferTiles(client, layer, false))) return err;
    // Borrows the layer's memory and docName's characters, so both must outlive the filter's run.
    VXPSFilterDocument pixels{
        bounds.width,         bounds.height,  planes, depth, 2, VXTileGetRowBytes(layer),
        VXTileGetData(layer), docName.c_str()};
    VXResult runResult = VXPSEntryPointRunOnPixels(entry, &pixels);
    // When the filter fails, no tile is pushed and the run goes straight to the report.
    if (runResult == kVXNoErr && (err = transferTiles(client, layer, true))) return err;
    // Returns the outcome of the report, not of the filter: a filter that failed still gives 0
    // here once its result was delivered.
    return client.send("run_completed", nullptr, nullptr, "run_result", runResult);
}
