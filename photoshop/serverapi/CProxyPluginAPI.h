#pragma once
// The application's end of the proxy link: its requests to the filter
// plug-in over the plug-in's message stream, and whole documents and
// channels moved tile by tile. Every request waits for its response; once a
// request came back with a broken-link code (10054, 10060, -1 from the
// transport) nothing more is sent and every later request returns that code.
//
// Everything a peer sends is checked before it is copied or allocated:
// tile replies must carry exactly the requested bounds, planes and depth,
// and channel counts must fit the image they fill.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CRunInfo.h"
#include "vx/core/CBaseCore.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXTile.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLocalServer.h"
#include "vx/ipc/VXStream.h"

class CProxyPluginAPI : public CBaseCore {
public:
    // Progress of a document read: begin with the tile count, then one
    // update per tile; update answers true when the user cancelled.
    struct Progress {
        virtual ~Progress() = default;
        virtual void begin(int64_t total) {}
        virtual bool update(int64_t done) { return false; }
        virtual void end() {}
    };

    CProxyPluginAPI() = default;

    // The plug-in's message stream, as the server paired it with the
    // connection of the plug-in's request (retained; its lock is used for
    // every exchange).
    VXResult setConnection(VXServerConnectionRef connection);
    // A stream of our own (tests, benchmarks); exchanges use a lock of ours.
    void setStream(VXStreamRef stream);
    VXStreamRef stream() const { return mStream; }
    // The broken-link code that stopped the link, or 0.
    VXResult brokenCode() const { return mBroken.load(); }

    VXResult getImageInfo(VXDocRef* outDoc);
    VXResult getDocFilePath(std::string* outPath);
    VXResult getDocFileContents(CFDataRef* outData);         // retained for the caller
    VXResult getColorProfile(VXColorProfileRef* outProfile); // null when the host has none
    VXResult readColorProfile(VXDocRef doc);
    VXResult getImageTile(VXTileRef request, VXTileRef* outTile);
    VXResult setImageTile(VXTileRef tile);
    VXResult beginTransaction(int32_t kind, int32_t type, const std::vector<VXChannelRef>& channels,
                              int32_t layerID);
    // Sent again after a failure that is not a broken link, at most a few
    // times in all.
    VXResult endTransaction();
    VXResult createLayer(const std::string& name, int32_t* layerID);
    VXResult setSelectionPath(CFDataRef path, int32_t treatment);
    VXResult sendProgress(int32_t stage, int32_t value);
    VXResult runCompleted(CRunInfo* runInfo, CRunInfo** outRunInfo);
    VXResult resizeDoc(int32_t value);
    VXResult proxyFinished(CRunInfo* runInfo);
    // Encodes an image with a colour profile (may be null) as JPEG bytes and
    // logs its own failures. The codecs live above this layer, so the
    // application hands its encoder in.
    using JpegEncoder =
        std::function<VXResult(VXImageRef image, VXColorProfileRef profile, std::vector<uint8_t>* out)>;
    // The file-based host's result: the target layer's image encoded as JPEG
    // with the document's profile, sent as the raw body of "save_jpeg_data".
    // No target layer: kVXErrNoTargetLayer; no encoder: kVXErrNotSupported;
    // an encoding failure is passed up as the encoder logged it; none of them
    // sends anything.
    VXResult saveJpegData(VXDocRef doc, const JpegEncoder& encode);

    // Tile conversion flags from the document's options: reading 32 / 1 / 0,
    // writing 16 / 2 / 0 for options 2 / 1 / other. 32 and 16 mean an 8-bit
    // host with 16-bit working images: tiles cross the link at 8 bits and are
    // widened (v * 257) on reading and rounded back to 8 bits on writing.
    // 1 and 2 mean a 16-bit host: samples change between the host's range
    // 0 ... 32768 and the working range 0 ... 65535.
    static int32_t tileFlags(VXDocRef doc, bool forWrite);
    // The document the application works on for a host document: an 8-bit
    // host document marked with option 2 is described again at 16 bits (the
    // same layers, ids, channels, groups and tile sizes; original depth 8), so
    // its layers and masks get 16-bit images; any other document is handed
    // back retained. The caller releases the result.
    static VXResult createWorkingDoc(VXDocRef hostDoc, VXDocRef* outDoc);
    // Tiles of every layer, the alpha group and the selection at the
    // document's in-tile size.
    static int64_t tileCount(VXDocRef doc);
    // The tile rectangles of `bounds` at a tile size, row by row from the
    // top, cut at the right and bottom edges.
    static std::vector<VXRect> tileRects(const VXRect& bounds, int32_t tileWidth, int32_t tileHeight);

    VXResult readChannel(Progress* progress, VXDocRef doc, int32_t type, VXImageRef image,
                         const std::vector<VXChannelRef>& channels, int32_t layerID, int32_t flags,
                         int64_t* counter);
    VXResult readDocument(VXDocRef doc, VXDocRef reuseFrom, bool addTransparency, Progress* progress);
    VXResult writeChannel(VXDocRef doc, int32_t type, VXImageRef image,
                          const std::vector<VXChannelRef>& channels, int32_t layerID, int32_t flags);
    VXResult writeBack(VXDocRef doc, int32_t hostTargetLayerID, int32_t docTargetLayerID, int32_t skipLayerID,
                       bool createLayers);
    VXResult writeDirtyLayers(VXDocRef doc);

    // Counts of end_image_transaction sends (tests read them).
    int endTransactionSends() const { return mEndSends; }

protected:
    ~CProxyPluginAPI() override;

private:
    using Fill = std::function<void(VXHttpMessageRef request)>;
    // One request and its response; `needsDictionary` turns a reply without
    // one into -1; a non-zero "result" in the reply is -1 as well.
    VXResult exchange(const char* command, const Fill& fill, VXHttpMessageRef response, bool needsDictionary);
    VXResult tileSize(VXDocRef doc, bool forWrite, int32_t* width, int32_t* height) const;
    VXResult writeLayer(VXDocRef doc, VXLayerRef layer, int32_t hostLayerID, int32_t flags);
    // The document's alpha channels, then its new selection, each when dirty.
    VXResult writeDirtyDocChannels(VXDocRef doc, int32_t flags);

    VXServerConnectionRef mConnection = nullptr;
    VXStreamRef mStream = nullptr;
    std::mutex mOwnLock;
    std::mutex* mLock = &mOwnLock;
    std::atomic<VXResult> mBroken{0};
    int mEndSends = 0;
};
