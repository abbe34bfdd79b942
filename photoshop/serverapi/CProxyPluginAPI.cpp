/*
 * Moves a document's pixels and data between the plug-in's engine and the host application over
 * one message stream. The commands run through exchange(), where a transport error is kept in
 * mBroken and stops later commands until a stream or connection is set again. Pixels travel one
 * channel set at a time, as a begin message, tiles and an end message. readDocument() fills a
 * document this way, and writeBack() or writeDirtyLayers() returns what is marked dirty. The flags
 * from tileFlags() decide how samples are converted in either direction.
 */
#include "CProxyPluginAPI.h"

#include <algorithm>
#include <cstring>

#include "ProxyProtocol.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/imaging/VXImagingInfo.h"
#include "vx/ipc/VXLink.h"

namespace {

using namespace ProxyProtocol;

// A response message for one exchange.
struct Msg : VXHttpMessageOwner {
    Msg() : VXHttpMessageOwner(VXHttpMessageCreateResponse()) {}
};

// The caller owns the returned dictionary and has to release it; the callers here hold it in a
// CFRef.
CFMutableDictionaryRef rectInfo(const VXRect& r, int32_t planes, int32_t depth) {
    CFMutableDictionaryRef d = VXLinkDictCreate();
    VXLinkDictSetInt(d, "x", r.x);
    VXLinkDictSetInt(d, "y", r.y);
    VXLinkDictSetInt(d, "width", r.width);
    VXLinkDictSetInt(d, "height", r.height);
    VXLinkDictSetInt(d, "planes", planes);
    VXLinkDictSetInt(d, "depth", depth);
    return d;
}

size_t tileBytes(const VXRect& r, int32_t planes, int32_t depth) {
    // The factors are widened before they are multiplied, so the product is not formed in 32-bit
    // int. A tile of 512 x 512 with 4 planes at 16 bits comes to 2,097,152 bytes.
    return size_t(r.width) * size_t(r.height) * size_t(planes) * size_t(depth / 8);
}

// 16-bit samples cross the link in the host's range 0 ... 32768.
void hostToWork(uint16_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Values over 32768 are cut first, since their result would not fit in 16 bits. Adding
        // 16384, half the divisor, rounds to nearest: 32768 becomes 65535 and 16384 becomes 32768.
        // The largest product still fits in 32 unsigned bits.
        const uint32_t v = std::min<uint32_t>(s[i], 32768);
        s[i] = uint16_t((v * 65535u + 16384u) / 32768u);
    }
}
void workToHost(uint16_t* s, size_t n) {
    // The inverse of hostToWork(), rounded to nearest: 65535 becomes 32768 and 32768 becomes
    // 16384. The working range is about twice as fine, so a host value that was read and not
    // changed is written back as it was.
    for (size_t i = 0; i < n; ++i)
        s[i] = uint16_t((uint32_t(s[i]) * 32768u + 32767u) / 65535u);
}

// An 8-bit host's samples in a 16-bit working image: widened by 257 (so 255
// is 65535) and rounded back, which gives every host value back unchanged.
void widen(const uint8_t* in, uint16_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = uint16_t(in[i] * 257u);
}
void narrow(const uint16_t* in, uint8_t* out, size_t n) {
    // The added 32767 is half the divisor, so the nearest 8-bit value wins: 51400 (200 * 257)
    // gives 200, 51528 still gives 200, and 51529 gives 201.
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t((uint32_t(in[i]) * 255u + 32767u) / 65535u);
}

// The depth a tile of `image` crosses the link at: 8 for the 16-bit working
// images of an 8-bit host (flags 32 reading, 16 writing), else the image's.
int32_t wireDepth(VXImageRef image, int32_t flags) {
    // Flags 1 and 2 do not count here: they change the range of 16-bit samples, not their size. An
    // image that is 8 bits deep crosses at 8 whatever the flags.
    const int32_t depth = VXImageGetDepth(image);
    return depth == 16 && (flags & (32 | 16)) ? 8 : depth;
}

bool channelsDirty(VXChannelGroupRef group) {
    if (!group) return false;
    for (VXChannelRef c : VXChannelGroupGetChannels(group))
        if (VXChannelGetDirty(c)) return true;
    return false;
}

int32_t planesFor(VXImageRef image, const std::vector<VXChannelRef>& channels) {
    // The channel list may be shorter than the image's planes, for instance 3 channels for a
    // 4-plane image when the host layer has no transparency. Without a list the whole image is
    // meant.
    return channels.empty() ? VXImageGetNumPlanes(image) : int32_t(channels.size());
}

} // namespace

CProxyPluginAPI::~CProxyPluginAPI() {
    VXStreamRelease(mStream);
    VXServerConnectionRelease(mConnection);
}

VXResult CProxyPluginAPI::setConnection(VXServerConnectionRef connection) {
    // Checked before a member changes, so a failed call leaves the connection and stream in use as
    // they were.
    VXStreamRef stream = VXServerConnectionGetListeningStream(connection);
    if (!stream) return kVXErrNullObject; // the peer never paired a message stream
    // The new object is retained before the old one is released; if both are the same, releasing
    // first could destroy it while it is still needed. The stream below follows the same order.
    VXServerConnectionRetain(connection);
    VXServerConnectionRelease(mConnection);
    mConnection = connection;
    VXStreamRetain(stream);
    VXStreamRelease(mStream);
    mStream = stream;
    // The lock comes from the connection, which is why mConnection keeps a reference for as long
    // as the lock may be used.
    mLock = VXServerConnectionGetListeningLock(connection);
    // A fresh stream starts in step, so the error kept from the old one must not block it.
    mBroken = 0;
    return kVXNoErr;
}

void CProxyPluginAPI::setStream(VXStreamRef stream) {
    VXStreamRetain(stream);
    VXStreamRelease(mStream);
    mStream = stream;
    // A bare stream brings no lock with it, so the object's own one guards the exchanges.
    mLock = &mOwnLock;
    mBroken = 0;
}

VXResult CProxyPluginAPI::exchange(const char* command, const Fill& fill, VXHttpMessageRef response,
                                   bool needsDictionary) {
    // Once the link has failed, the stored code is returned without touching the stream.
    if (VXResult broken = mBroken.load()) return broken;
    if (!mStream) return kVXErrNullObject;
    CFRef<CFStringRef> route(VXCFStringCreateFromStd(kRoute));
    CFRef<CFStringRef> cmd(VXCFStringCreateFromStd(command));
    VXResult err;
    {
        // The request ends with this block, so what it holds is let go before the reply is judged.
        // writeChannel() counts on this to reuse one buffer for its tiles.
        VXHttpMessageOwner request(VXHttpMessageCreateRequest(route, cmd));
        if (fill) fill(request);
        err = VXLinkTransact(mStream, mLock, request, response);
    }
    if (err) {
        // The transport's own codes end the link for good; a refused or
        // malformed message does too, since the stream is out of step.
        mBroken = err;
        return err;
    }
    // From here on the stream is still in step: a reply without the dictionary it needs, or one
    // with a result other than 0, fails this command but leaves mBroken alone. Later commands can
    // still run, and endTransaction() can try again. The peer's own result code is not passed on.
    if (needsDictionary && !VXHttpMessageGetContent(response)) return kVXLinkFailed;
    if (VXLinkReplyResult(response) != 0) return kVXLinkFailed;
    return kVXNoErr;
}

VXResult CProxyPluginAPI::getImageInfo(VXDocRef* outDoc) {
    VX_SOFT_ASSERT(outDoc, return kVXErrNullObject);
    *outDoc = nullptr;
    Msg response;
    if (VXResult err = exchange(kGetImageInfo, nullptr, response, true)) return err;
    return VXDocCreateWithInfo(VXHttpMessageGetContent(response), outDoc);
}

VXResult CProxyPluginAPI::getDocFilePath(std::string* outPath) {
    VX_SOFT_ASSERT(outPath, return kVXErrNullObject);
    outPath->clear();
    Msg response;
    if (VXResult err = exchange(kGetDocFilePath, nullptr, response, true)) return err;
    CFStringRef path = VXLinkDictGetString(VXHttpMessageGetContent(response), kDocFilePath);
    if (!path) return kVXLinkFailed;
    *outPath = VXCFStringToStd(path);
    return kVXNoErr;
}

VXResult CProxyPluginAPI::getDocFileContents(CFDataRef* outData) {
    VX_SOFT_ASSERT(outData, return kVXErrNullObject);
    *outData = nullptr;
    Msg response;
    // The reply is a raw body and not a dictionary, so none is asked for; the body is checked
    // below instead.
    if (VXResult err = exchange(kGetDocFileContents, nullptr, response, false)) return err;
    CFDataRef raw = VXHttpMessageGetRawContent(response);
    if (!raw) return kVXLinkFailed;
    // The response owns the data and goes away on return, so the caller gets a reference of its
    // own and has to release it.
    CFRetain(raw);
    *outData = raw;
    return kVXNoErr;
}

VXResult CProxyPluginAPI::getColorProfile(VXColorProfileRef* outProfile) {
    VX_SOFT_ASSERT(outProfile, return kVXErrNullObject);
    *outProfile = nullptr;
    Msg response;
    if (VXResult err = exchange(kGetColorProfile, nullptr, response, true)) return err;
    CFDictionaryRef d = VXHttpMessageGetContent(response);
    if (CFDictionaryGetCount(d) == 0) return kVXNoErr; // the host document has no profile
    return VXColorProfileCreateWithInfo(d, outProfile);
}

VXResult CProxyPluginAPI::readColorProfile(VXDocRef doc) {
    VXColorProfileOwner profile;
    VXResult err = getColorProfile(profile.out());
    // Success with a null profile means the host document has none; the document's profile is then
    // left untouched.
    if (!err && profile) VXDocSetColorProfile(doc, profile);
    return err;
}

VXResult CProxyPluginAPI::getImageTile(VXTileRef request, VXTileRef* outTile) {
    if (!request || !outTile) return kVXErrNullObject;
    *outTile = nullptr;
    const VXRect r = VXTileGetBounds(request);
    const int32_t planes = VXTileGetNumPlanes(request), depth = VXTileGetDepth(request);
    CFRef<CFMutableDictionaryRef> info(rectInfo(r, planes, depth));
    Msg response;
    if (VXResult err = exchange(
            kGetImageTile, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, info); }, response, true))
        return err;
    CFDictionaryRef d = VXHttpMessageGetContent(response);
    // The reply has to describe the tile that was asked for. A missing width, height, planes or
    // depth reads as -1 and so fails the comparison too.
    if (VXLinkDictGetInt(d, "x", -1) != r.x || VXLinkDictGetInt(d, "y", -1) != r.y ||
        VXLinkDictGetInt(d, "width", -1) != r.width || VXLinkDictGetInt(d, "height", -1) != r.height ||
        VXLinkDictGetInt(d, "planes", -1) != planes || VXLinkDictGetInt(d, "depth", -1) != depth)
        return VX_LOG_EVENT(kVXErrBadMessage);
    return VXTileCreateWithInfo(d, outTile);
}

VXResult CProxyPluginAPI::setImageTile(VXTileRef tile) {
    if (!tile) return kVXErrNullObject;
    CFRef<CFDictionaryRef> info(VXTileGetInfoCopy(tile, true));
    if (!info) return kVXErrNoMemory;
    Msg response;
    // Opens no transaction of its own, unlike writeChannel(), which puts its tiles between
    // beginTransaction() and endTransaction().
    return exchange(
        kSetImageTile, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, info); }, response, false);
}

VXResult CProxyPluginAPI::beginTransaction(int32_t kind, int32_t type,
                                           const std::vector<VXChannelRef>& channels, int32_t layerID) {
    CFRef<CFMutableDictionaryRef> body(VXLinkDictCreate());
    // The kind tells reading from writing, while the type below names the channel set, such as
    // layer, mask or alpha. Channels that belong to the whole document come with layer ID 0.
    VXLinkDictSetInt(body, kTransactionType, kind);
    VXLinkDictSetInt(body, kLayerID, layerID);
    CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (VXChannelRef c : channels) {
        CFRef<CFDictionaryRef> ci(VXChannelGetInfoCopy(c));
        // The array's callbacks retain the entry, so the CFRef can drop its own reference at the
        // end of the turn.
        if (ci) CFArrayAppendValue(array, ci.get());
    }
    VXLinkDictSetValue(body, kChannel, array.get());
    VXLinkDictSetInt(body, kType, type);
    Msg response;
    return exchange(
        kBeginImageTransaction, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, body); }, response,
        false);
}

VXResult CProxyPluginAPI::endTransaction() {
    VXResult err = kVXNoErr;
    // A refused end is sent again, up to kEndTransactionAttempts times, and the last error is
    // returned if none gets through. A transport error sets mBroken, so the next turn stops before
    // it sends.
    for (int attempt = 0; attempt < kEndTransactionAttempts; ++attempt) {
        if (mBroken.load()) return mBroken.load(); // never after a broken link
        ++mEndSends;
        Msg response;
        err = exchange(kEndImageTransaction, nullptr, response, false);
        if (!err) return kVXNoErr;
    }
    return err;
}

VXResult CProxyPluginAPI::createLayer(const std::string& name, int32_t* layerID) {
    Msg response;
    VXResult err = exchange(
        kCreateLayer, [&](VXHttpMessageRef m) { VXHttpMessageAddParamString(m, kName, name.c_str()); },
        response, false);
    if (!err && layerID) VXLinkDictGetInt(VXHttpMessageGetContent(response), kLayerID, layerID);
    return err;
}

VXResult CProxyPluginAPI::setSelectionPath(CFDataRef path, int32_t treatment) {
    CFRef<CFMutableDictionaryRef> body(VXLinkDictCreate());
    VXLinkDictSetInt(body, kSelectionPathTreatment, treatment);
    VXLinkDictSetValue(body, kRaw, path);
    Msg response;
    return exchange(
        kSetSelectionPath, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, body); }, response, false);
}

VXResult CProxyPluginAPI::sendProgress(int32_t stage, int32_t value) {
    Msg response;
    return exchange(
        kProgress,
        [&](VXHttpMessageRef m) {
            VXHttpMessageAddParamInt(m, kProgressStage, stage);
            VXHttpMessageAddParamInt(m, kProgressValue, value);
        },
        response, false);
}

VXResult CProxyPluginAPI::runCompleted(CRunInfo* runInfo, CRunInfo** outRunInfo) {
    // Cleared before the first check, so the caller finds null after a failure. On success it
    // receives a new object filled from the reply's dictionary.
    if (outRunInfo) *outRunInfo = nullptr;
    if (!runInfo) return kVXErrNullObject;
    CFRef<CFDictionaryRef> body(runInfo->toDictionary());
    Msg response;
    if (VXResult err = exchange(
            kRunCompleted, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, body); }, response, true))
        return err;
    if (outRunInfo) {
        *outRunInfo = new CRunInfo;
        (*outRunInfo)->fromDictionary(VXHttpMessageGetContent(response));
    }
    return kVXNoErr;
}

VXResult CProxyPluginAPI::resizeDoc(int32_t value) {
    Msg response;
    return exchange(
        kResizeDoc, [&](VXHttpMessageRef m) { VXHttpMessageAddParamInt(m, kResizeLayerData, value); },
        response, false);
}

VXResult CProxyPluginAPI::proxyFinished(CRunInfo* runInfo) {
    if (!runInfo) return kVXErrNullObject;
    CFRef<CFDictionaryRef> body(runInfo->toDictionary());
    Msg response;
    // Sends the same kind of body as runCompleted(), but the reply needs no dictionary: its result
    // alone counts.
    return exchange(
        kProxyFinished, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, body); }, response, false);
}

VXResult CProxyPluginAPI::saveJpegData(VXDocRef doc, const JpegEncoder& encode) {
    if (!doc) return kVXErrNullObject;
    // The checks and the encoding come before the first message, so the host hears nothing of a
    // picture that cannot be sent. An empty result is reported with the same code as one over the
    // cap.
    VXLayerRef target = VXDocGetTargetLayer(doc);
    VXImageRef image = target ? VXLayerGetImage(target) : nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    if (!encode) return VX_LOG_EVENT(kVXErrNotSupported);
    std::vector<uint8_t> bytes;
    if (VXResult err = encode(image, VXDocGetColorProfile(doc), &bytes)) return err; // the encoder logged why
    // The link takes raw bodies up to its cap; a bigger result would only be
    // cut off by the peer.
    if (bytes.empty() || bytes.size() > kVXLinkMaxRawBody) return VX_LOG_EVENT(kVXErrImageTooLarge);
    CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
    if (!data) return kVXErrNoMemory;
    Msg response;
    return exchange(
        kSaveJpegData, [&](VXHttpMessageRef m) { VXHttpMessageSetContentBinary(m, data); }, response, false);
}

// ----------------------------------------------------------------- tiles

VXResult CProxyPluginAPI::createWorkingDoc(VXDocRef hostDoc, VXDocRef* outDoc) {
    VX_SOFT_ASSERT(outDoc, return kVXErrNullObject);
    *outDoc = nullptr;
    if (!hostDoc) return kVXErrNullObject;
    // A separate 16-bit document is made just for an 8-bit one with option 2. Otherwise the host
    // document itself is returned with one more reference, so the caller releases the result in
    // both cases.
    if (VXDocGetOptions(hostDoc) != 2 || VXDocGetDepth(hostDoc) != 8) {
        *outDoc = VXDocRetain(hostDoc);
        return kVXNoErr;
    }
    // The info form carries everything the link needs (layer ids, host ids,
    // channels, groups, tile sizes); only the working depth changes. The
    // channels keep the host's 8 bits: they describe the host's side.
    CFRef<CFDictionaryRef> info(VXDocGetInfoCopy(hostDoc));
    if (!info) return kVXErrNoMemory;
    CFRef<CFMutableDictionaryRef> wide(CFDictionaryCreateMutableCopy(nullptr, 0, info));
    if (!wide) return kVXErrNoMemory;
    VXLinkDictSetInt(wide, "depth", 16);
    VXDocRef doc = nullptr;
    if (VXResult err = VXDocCreateWithInfo(wide, &doc)) return err;
    // With option 2, tileFlags() gives 32 or 16, and wireDepth() then keeps the tiles of this
    // 16-bit document at 8 bits on the link. Without it the host would be asked for 16-bit tiles.
    VXDocSetOptions(doc, 2);
    VXDocSetOriginalDepth(doc, 8);
    VXDocSetColorProfile(doc, VXDocGetColorProfile(hostDoc));
    VXDocSetDensityUnit(doc, VXDocGetDensityUnit(hostDoc));
    VXDocSetDensityX(doc, VXDocGetDensityX(hostDoc));
    VXDocSetDensityY(doc, VXDocGetDensityY(hostDoc));
    *outDoc = doc;
    return kVXNoErr;
}

int32_t CProxyPluginAPI::tileFlags(VXDocRef doc, bool forWrite) {
    // Option 2 stands for widening on reading (32) and narrowing on writing (16). Option 1 stands
    // for 16-bit samples that change range on reading (1) and writing (2). With other options the
    // samples cross as they are.
    switch (VXDocGetOptions(doc)) {
    case 2:
        return forWrite ? 16 : 32;
    case 1:
        return forWrite ? 2 : 1;
    default:
        return 0;
    }
}

std::vector<VXRect> CProxyPluginAPI::tileRects(const VXRect& bounds, int32_t tileWidth, int32_t tileHeight) {
    std::vector<VXRect> rects;
    // A tile side of 0 would keep the loops below from moving on, so such sizes give an empty
    // list.
    if (VXRectEmpty(bounds) || tileWidth <= 0 || tileHeight <= 0) return rects;
    // Tiles run row by row, and those at the right and bottom edges are cut to fit. Bounds of 1000
    // x 600 at 0, 0 with tiles of 512 give 512 x 512, 488 x 512, 512 x 88 and 488 x 88. The 64-bit
    // sums keep an edge near the int32 limit from wrapping.
    for (int64_t y = bounds.y; y < int64_t(bounds.y) + bounds.height; y += tileHeight)
        for (int64_t x = bounds.x; x < int64_t(bounds.x) + bounds.width; x += tileWidth) {
            VXRect r;
            r.x = int32_t(x);
            r.y = int32_t(y);
            r.width = int32_t(std::min<int64_t>(tileWidth, int64_t(bounds.x) + bounds.width - x));
            r.height = int32_t(std::min<int64_t>(tileHeight, int64_t(bounds.y) + bounds.height - y));
            rects.push_back(r);
        }
    return rects;
}

VXResult CProxyPluginAPI::tileSize(VXDocRef doc, bool forWrite, int32_t* width, int32_t* height) const {
    int32_t w = 0, h = 0;
    // A document can carry different tile sizes for reading and writing.
    if (forWrite)
        VXDocGetOutTileSize(doc, &w, &h);
    else
        VXDocGetInTileSize(doc, &w, &h);
    // The host may serve any rectangle: a missing size takes the default and
    // a huge one is cut so that one tile stays well under the body cap.
    auto clampSide = [](int32_t s) {
        return s <= 0 ? kProxyDefaultTileSide : std::min(s, kProxyMaxTileSide);
    };
    *width = clampSide(w);
    *height = clampSide(h);
    return kVXNoErr;
}

int64_t CProxyPluginAPI::tileCount(VXDocRef doc) {
    int32_t w = 0, h = 0;
    VXDocGetInTileSize(doc, &w, &h);
    // The same limits as in tileSize(), so tiles are counted at the size readChannel() cuts them
    // to.
    auto clampSide = [](int32_t s) {
        return s <= 0 ? kProxyDefaultTileSide : std::min(s, kProxyMaxTileSide);
    };
    w = clampSide(w);
    h = clampSide(h);
    auto count = [&](const VXRect& b) {
        if (VXRectEmpty(b)) return int64_t(0);
        // Division rounded up, to match the cut edge tiles of tileRects(): with a side of 512, a
        // width of 1000 gives (1000 + 511) / 512 = 2 and a height of 600 gives 2, so 4 tiles.
        return ((int64_t(b.width) + w - 1) / w) * ((int64_t(b.height) + h - 1) / h);
    };
    int64_t n = 0;
    for (VXLayerRef layer : VXDocGetLayers(doc))
        n += count(VXLayerGetBounds(layer));
    if (VXChannelGroupRef g = VXDocGetAlphaGroup(doc)) n += count(VXChannelGroupGetBounds(g));
    if (VXChannelGroupRef g = VXDocGetSelection(doc)) n += count(VXChannelGroupGetBounds(g));
    return n;
}

VXResult CProxyPluginAPI::readChannel(Progress* progress, VXDocRef doc, int32_t type, VXImageRef image,
                                      const std::vector<VXChannelRef>& channels, int32_t layerID,
                                      int32_t flags, int64_t* counter) {
    if (!doc || !image) return kVXErrNullObject;
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t depth = VXImageGetDepth(image);
    const int32_t wire = wireDepth(image, flags);
    const int32_t planes = planesFor(image, channels);
    // Refused before the transaction opens, because more planes than the image has could not be
    // stored.
    if (planes <= 0 || planes > VXImageGetNumPlanes(image)) return VX_LOG_EVENT(kVXErrBadMessage);
    int32_t tw = 0, th = 0;
    tileSize(doc, false, &tw, &th);
    VXResult result = beginTransaction(kTransactionRead, type, channels, layerID);
    if (!result) {
        std::vector<uint16_t> converted;
        // An image with empty bounds gives no tiles, yet the begin and end messages are still
        // sent.
        for (const VXRect& r : tileRects(bounds, tw, th)) {
            CFRef<CFMutableDictionaryRef> info(rectInfo(r, planes, wire));
            Msg response;
            result = exchange(
                kGetImageTile, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, info); }, response, true);
            if (result) break;
            // The reply must be the tile asked for: same bounds, planes and
            // depth, and exactly its bytes, before anything is copied.
            CFDictionaryRef d = VXHttpMessageGetContent(response);
            CFDataRef data = VXLinkDictGetData(d, "data");
            if (VXLinkDictGetInt(d, "x", -1) != r.x || VXLinkDictGetInt(d, "y", -1) != r.y ||
                VXLinkDictGetInt(d, "width", -1) != r.width ||
                VXLinkDictGetInt(d, "height", -1) != r.height ||
                VXLinkDictGetInt(d, "planes", -1) != planes || VXLinkDictGetInt(d, "depth", -1) != wire ||
                !data || size_t(CFDataGetLength(data)) != tileBytes(r, planes, wire)) {
                result = VX_LOG_EVENT(kVXErrBadMessage);
                break;
            }
            const void* pixels = CFDataGetBytePtr(data);
            if (wire != depth) {
                // At 8 bits on the link one byte is one sample, so the byte count is also the
                // number of 16-bit samples needed.
                converted.resize(size_t(CFDataGetLength(data)));
                widen(CFDataGetBytePtr(data), converted.data(), converted.size());
                pixels = converted.data();
            } else if (depth == 16 && (flags & 1)) {
                // The reply's bytes are read-only, so the range is converted in a copy; two bytes
                // make one sample.
                converted.resize(size_t(CFDataGetLength(data)) / 2);
                std::memcpy(converted.data(), pixels, converted.size() * 2);
                hostToWork(converted.data(), converted.size());
                pixels = converted.data();
            }
            // The row length uses the image's depth, not the link's, since the samples have been
            // converted by now. Planes from `planes` upward are not written and keep what they
            // held.
            result = VXImageWrite2(image, r, 0, planes - 1, pixels,
                                   size_t(r.width) * size_t(planes) * size_t(depth / 8), 0);
            if (result) break;
            if (counter) ++*counter;
            if (progress && progress->update(counter ? *counter : 0))
                break; // cancelled: the read still counts as done
        }
    }
    // Sent after a refused begin or a failed tile as well. The first error wins, and the end's own
    // error counts just when the rest went well.
    VXResult endErr = endTransaction();
    return result ? result : endErr;
}

VXResult CProxyPluginAPI::readDocument(VXDocRef doc, VXDocRef reuseFrom, bool addTransparency,
                                       Progress* progress) {
    if (!doc) return kVXErrNullObject;
    const int32_t flags = tileFlags(doc, false);
    if (progress) progress->begin(tileCount(doc));
    int64_t counter = 0;
    VXResult err = kVXNoErr;
    // Errors leave this loop by break, not by return, so that progress->end() at the bottom is
    // still reached.
    for (VXLayerRef layer : VXDocGetLayers(doc)) {
        if ((err = VXLayerCreateImage(layer))) break;
        VXLayerRef shared = nullptr;
        // A host layer ID of 0 identifies no layer and must not match another 0. A layer found in
        // `reuseFrom` that already has an image hands it over, and its tiles are not asked for
        // again.
        if (reuseFrom && VXLayerGetHostLayerID(layer) != 0)
            for (VXLayerRef other : VXDocGetLayers(reuseFrom))
                if (VXLayerGetHostLayerID(other) == VXLayerGetHostLayerID(layer) && VXLayerGetImage(other))
                    shared = other;
        if (shared) {
            if ((err = VXLayerSetImage(layer, VXLayerGetImage(shared)))) break;
            continue;
        }
        VXImageRef image = VXLayerGetImage(layer);
        // The fill below has to come before the read: with 3 channels and a 4-plane image,
        // readChannel() overwrites planes 0 to 2 and the last plane keeps the fill.
        const std::vector<VXChannelRef> channels = VXLayerGetChannels(layer);
        // A host layer without a transparency channel reads as opaque.
        if (int32_t(channels.size()) < VXImageGetNumPlanes(image) && addTransparency)
            VXImageFill(image, 0xFF);
        if ((err = readChannel(progress, doc, kChannelLayer, image, channels, VXLayerGetID(layer), flags,
                               &counter)))
            break;
        const std::vector<VXChannelRef> masks = VXLayerGetMaskChannels(layer);
        if (!masks.empty()) {
            if ((err = VXLayerCreateLayerMask(layer))) break;
            VXImageRef maskImage = VXMaskGetImage(VXLayerGetLayerMask(layer));
            if ((err = readChannel(progress, doc, kChannelLayerMask, maskImage, masks, VXLayerGetID(layer),
                                   flags, &counter)))
                break;
        }
    }
    // Alpha and selection belong to the document, so they are read after the layers and with layer
    // ID 0.
    if (!err) {
        if (VXChannelGroupRef alpha = VXDocGetAlphaGroup(doc)) {
            err = VXChannelGroupCreateImage(alpha);
            if (!err)
                err = readChannel(progress, doc, kChannelAlpha, VXChannelGroupGetImage(alpha),
                                  VXChannelGroupGetChannels(alpha), 0, flags, &counter);
        }
    }
    if (!err) {
        if (VXChannelGroupRef selection = VXDocGetSelection(doc)) {
            err = VXChannelGroupCreateImage(selection);
            if (!err)
                err = readChannel(progress, doc, kChannelSelectionRead, VXChannelGroupGetImage(selection),
                                  VXChannelGroupGetChannels(selection), 0, flags, &counter);
        }
        // The new selection gets an image but is not read from the host; writeDirtyDocChannels()
        // sends it later if its channels become dirty.
        if (!err)
            if (VXChannelGroupRef fresh = VXDocGetNewSelection(doc)) err = VXChannelGroupCreateImage(fresh);
    }
    if (!err) err = readColorProfile(doc);
    if (progress) progress->end();
    return err;
}

VXResult CProxyPluginAPI::writeChannel(VXDocRef doc, int32_t type, VXImageRef image,
                                       const std::vector<VXChannelRef>& channels, int32_t layerID,
                                       int32_t flags) {
    if (!doc || !image) return kVXErrNullObject;
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t depth = VXImageGetDepth(image);
    const int32_t wire = wireDepth(image, flags);
    const int32_t planes = planesFor(image, channels);
    if (planes <= 0 || planes > VXImageGetNumPlanes(image)) return VX_LOG_EVENT(kVXErrBadMessage);
    int32_t tw = 0, th = 0;
    tileSize(doc, true, &tw, &th);
    VXResult result = beginTransaction(kTransactionWrite, type, channels, layerID);
    if (!result) {
        // One buffer for every tile of the channel: the message holds it only
        // while its tile is sent.
        CFRef<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
        std::vector<uint16_t> wide;
        for (const VXRect& r : tileRects(bounds, tw, th)) {
            const size_t bytes = tileBytes(r, planes, wire);
            CFDataSetLength(data, CFIndex(bytes));
            // Fetched anew for each tile, because changing the data's length may move its storage.
            void* pixels = CFDataGetMutableBytePtr(data);
            if (wire != depth) {
                // The narrow form has one byte per sample, so `bytes` is also the number of
                // samples to read at 16 bits.
                wide.resize(bytes);
                result = VXImageRead2(image, r, 0, planes - 1, wide.data(),
                                      size_t(r.width) * size_t(planes) * 2, 0);
                if (!result) narrow(wide.data(), static_cast<uint8_t*>(pixels), bytes);
            } else {
                result = VXImageRead2(image, r, 0, planes - 1, pixels,
                                      size_t(r.width) * size_t(planes) * size_t(depth / 8), 0);
                // The conversion works in place on the outgoing buffer, so the image keeps its
                // working range.
                if (!result && depth == 16 && (flags & 2))
                    workToHost(static_cast<uint16_t*>(pixels), bytes / 2);
            }
            if (!result) {
                CFRef<CFMutableDictionaryRef> info(rectInfo(r, planes, wire));
                VXLinkDictSetValue(info, "data", data.get());
                Msg response;
                result = exchange(
                    kSetImageTile, [&](VXHttpMessageRef m) { VXHttpMessageSetContent(m, info); }, response,
                    false);
            }
            if (result) {
                // The host must not be left with an open transaction. The tile's error is the one
                // to report, so the result of this end is dropped.
                endTransaction();
                return result;
            }
        }
    }
    VXResult endErr = endTransaction();
    return result ? result : endErr;
}

VXResult CProxyPluginAPI::writeLayer(VXDocRef doc, VXLayerRef layer, int32_t hostLayerID, int32_t flags) {
    // The host's layer ID is passed in on its own, as writeBack() may send a layer to a different
    // or newly created host layer. A layer without an image ends here with kVXErrNullObject.
    if (VXResult err = writeChannel(doc, kChannelLayer, VXLayerGetImage(layer), VXLayerGetChannels(layer),
                                    hostLayerID, flags))
        return err;
    VXMaskRef mask = VXLayerGetLayerMask(layer);
    // The mask follows the pixels under the same host layer ID whenever it has an image; its
    // channels are not tested for being dirty.
    if (mask && VXMaskGetImage(mask))
        return writeChannel(doc, kChannelLayerMask, VXMaskGetImage(mask), VXLayerGetMaskChannels(layer),
                            hostLayerID, flags);
    return kVXNoErr;
}

VXResult CProxyPluginAPI::writeDirtyDocChannels(VXDocRef doc, int32_t flags) {
    VXChannelGroupRef alpha = VXDocGetAlphaGroup(doc);
    // A missing group counts as not dirty, so the image is asked for just when the group exists.
    if (channelsDirty(alpha) && VXChannelGroupGetImage(alpha))
        if (VXResult err = writeChannel(doc, kChannelAlpha, VXChannelGroupGetImage(alpha),
                                        VXChannelGroupGetChannels(alpha), 0, flags))
            return err;
    // It is the new selection that goes back; the one read from the host is not sent.
    VXChannelGroupRef fresh = VXDocGetNewSelection(doc);
    if (channelsDirty(fresh) && VXChannelGroupGetImage(fresh))
        return writeChannel(doc, kChannelSelectionWrite, VXChannelGroupGetImage(fresh),
                            VXChannelGroupGetChannels(fresh), 0, flags);
    return kVXNoErr;
}

VXResult CProxyPluginAPI::writeBack(VXDocRef doc, int32_t hostTargetLayerID, int32_t docTargetLayerID,
                                    int32_t skipLayerID, bool createLayers) {
    if (!doc) return kVXErrNullObject;
    VXLayerRef target = VXDocGetLayerWithID(doc, docTargetLayerID);
    if (!target) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    const int32_t index = VXDocGetIndexOfLayer(doc, target);
    const int32_t flags = tileFlags(doc, true);
    VXResult err = kVXNoErr;
    if (VXLayerGetDirty(target)) err = writeLayer(doc, target, hostTargetLayerID, flags);
    // Walks from the layer next to the target down to index 0: a target at index 3 gives 2, 1, 0.
    // Layers with a higher index than the target are not sent, and an error ends the walk.
    for (int32_t i = index - 1; !err && i >= 0; --i) {
        VXLayerRef layer = VXDocGetLayerAtIndex(doc, i);
        if (!layer || !VXLayerGetDirty(layer) || VXLayerGetID(layer) == skipLayerID) continue;
        int32_t hostLayer = hostTargetLayerID;
        if (createLayers) {
            int32_t created = 0;
            if ((err = createLayer(VXLayerGetName(layer), &created))) break;
            // When the host reports no new ID, the pixels go to the host's target layer, just as
            // they do without `createLayers`.
            if (created) hostLayer = created;
        }
        VXLayerSetDirty(layer, true);
        err = writeLayer(doc, layer, hostLayer, flags);
    }
    // The document's own channels go last, and just when the layers before them were written
    // without error.
    if (!err) err = writeDirtyDocChannels(doc, flags);
    return err;
}

VXResult CProxyPluginAPI::writeDirtyLayers(VXDocRef doc) {
    if (!doc) return kVXErrNullObject;
    const int32_t flags = tileFlags(doc, true);
    VXResult err = kVXNoErr;
    // Here a layer's own ID serves as the host's, with no target, order or new layers to consider
    // as in writeBack(). After an error the remaining layers are passed over.
    for (VXLayerRef layer : VXDocGetLayers(doc))
        if (!err && VXLayerGetDirty(layer)) err = writeLayer(doc, layer, VXLayerGetID(layer), flags);
    if (!err) err = writeDirtyDocChannels(doc, flags);
    return err;
}
