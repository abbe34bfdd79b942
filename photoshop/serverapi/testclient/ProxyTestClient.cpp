/*
 * Plays the host's side of a proxy session against the application and records what it is asked. A
 * caller goes through connect(), waitUntilReady(), runPlugin() and waitFinished() in that order.
 * runPlugin() starts a thread on which serve() reads requests one at a time and handle() answers
 * them from mOptions, a sample formula and the armed faults. The serving thread and the caller
 * share the command list, failure counts and written pixels under mLock, while the finish flag,
 * result, tile count and fault are atomics. mApi has to outlive the thread, so disconnect() joins
 * before the destructor releases it.
 */
#include "ProxyTestClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ProxyProtocol.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXImagingInfo.h"
#include "vx/ipc/VXLink.h"
#include "vx/core/VXThreads.h"

namespace {

using namespace ProxyProtocol;
using Clock = std::chrono::steady_clock;

// The caller owns the channel that comes back. The channel describes geometry and kind only; no
// samples are attached here, since they travel later as tiles.
VXChannelRef makeChannel(const VXRect& b, int32_t depth, int32_t kind, int32_t index, const char* name) {
    VXChannelRef c = VXChannelCreate();
    VXChannelSetBounds(c, b);
    VXChannelSetDepth(c, depth);
    VXChannelSetKind(c, kind);
    VXChannelSetIndex(c, index);
    VXChannelSetName(c, name);
    return c;
}

} // namespace

ProxyTestClient::ProxyTestClient(const Options& options) : mOptions(options), mFault(options.fault) {}

// The thread must be joined before the release because serve() uses mApi without a reference of
// its own, and destroying a joinable std::thread would terminate the process.
ProxyTestClient::~ProxyTestClient() {
    disconnect();
    if (mApi) mApi->Release();
}

// The link is closed before the join: serve() leaves its loop only on a failed read or send, a
// played DropOnTile or a finished run, so joining first could wait forever. Calling it again is
// harmless to the thread, which is no longer joinable after the first join.
void ProxyTestClient::disconnect() {
    if (mApi) mApi->Disconnect();
    if (mThread.joinable()) mThread.join();
}

VXResult ProxyTestClient::connect(uint16_t port) {
    if (!port) {
        VXProductRef product = VXProductGetProduct(kVXProductGrowix, nullptr);
        if (VXResult err = VXProductGetIPCPort2(product, kVXIPCChannelPlugin, &port)) return err;
    }
    // The API object is created once and kept, even when Connect fails, so a later connect()
    // reuses it.
    if (!mApi) mApi = new CRemotePluginAPI;
    return mApi->Connect(CFSTR("LocalHost"), port);
}

// Needs an earlier connect(), since mApi is used unchecked. With maxPolls of 0 no request is sent
// and the result is a time-out.
VXResult ProxyTestClient::waitUntilReady(int maxPolls) {
    Clock::time_point first{}, last{};
    for (mPolls = 0; mPolls < maxPolls;) {
        bool inUse = false, ready = false, nonRGB = false;
        VXResult err = mApi->serverInfo(&inUse, &ready, &nonRGB);
        last = Clock::now();
        // The clock is read after each reply, so n polls span n - 1 intervals: 5 polls with 1040
        // ms between the first and last reply give a mean of 260 ms. The mean therefore holds the
        // round trip as well as the sleep.
        if (mPolls++ == 0) first = last;
        if (mPolls > 1)
            mMeanPollMs = std::chrono::duration<double, std::milli>(last - first).count() / (mPolls - 1);
        if (err) return err;
        // Tested before the ready flag, so an application that reports both counts as in use.
        if (inUse) return kResultCancelled;
        if (ready) return kVXNoErr;
        // The sleep also follows the last unready poll: maxPolls of 4 times out after about one
        // second plus the round trips.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return kVXErrTimedOut;
}

VXResult ProxyTestClient::runPlugin(CRunInfo* runInfo) {
    // The thread has to be reading before the request goes out, because the application sends its
    // own requests on the message stream once a run is under way. A thread that is already
    // joinable is kept, not started twice.
    if (!mThread.joinable() && !VXThreads::tryStart(&mThread, "the proxy test client", [this] { serve(); }))
        return kVXErrSystemObject;
    return mApi->runPlugin(runInfo);
}

bool ProxyTestClient::waitFinished(int timeoutMs) {
    std::unique_lock<std::mutex> guard(mLock);
    // The predicate is tested before sleeping, so a run that finished before this call returns
    // true at once.
    return mCond.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return mFinished.load(); });
}

// Hands out a copy, because the serving thread may append to the list while the caller reads its
// result.
std::vector<std::string> ProxyTestClient::commands() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCommands;
}

std::vector<std::string> ProxyTestClient::finishingSequence() const {
    std::lock_guard<std::mutex> guard(mLock);
    size_t start = 0;
    // A colour profile request moves the start just as a tile read does, so the sequence begins
    // after whichever of the two came last.
    for (size_t i = 0; i < mCommands.size(); ++i)
        if (mCommands[i] == kGetImageTile || mCommands[i] == kGetColorProfile) start = i + 1;
    std::vector<std::string> out;
    // Only neighbouring tile writes fold. Begin, set, set, set, end, end becomes begin, set, end,
    // end, so a repeated end of a transaction stays visible.
    for (size_t i = start; i < mCommands.size(); ++i)
        if (out.empty() || out.back() != mCommands[i] || mCommands[i] != kSetImageTile)
            out.push_back(mCommands[i]);
    return out;
}

int ProxyTestClient::countOf(const std::string& command) const {
    std::lock_guard<std::mutex> guard(mLock);
    int n = 0;
    for (const auto& c : mCommands)
        n += c == command;
    return n;
}

// Replaces an earlier count for the same command; 0 turns the failure off. With 2, the next two
// requests fail and the third is served.
void ProxyTestClient::failCommand(const std::string& command, int times) {
    std::lock_guard<std::mutex> guard(mLock);
    mFailures[command] = times;
}

// Depends only on its arguments and mOptions, which stay fixed after construction, so a test can
// compute the expected pixel without a lock.
uint32_t ProxyTestClient::hostSample(int32_t x, int32_t y, int32_t plane) const {
    if (plane == 3) return mOptions.depth == 16 ? 32768 : 255; // opaque
    // The modulus is 32769 because 32768 is itself a valid sample. For x 300, y 200, plane 2 the
    // sum is 29100 + 26200 + 8198 = 63498, which gives 30729.
    if (mOptions.depth == 16) return uint32_t(x * 97 + y * 131 + plane * 4099) % 32769u;
    return uint32_t(x * 3 + y * 5 + plane * 50) % 256u;
}

// The separate mark in mWrittenSet tells a written 0 from a sample that was not written. Before
// the first write transaction both arrays are empty, so the index test gives -1.
int64_t ProxyTestClient::writtenSample(int32_t x, int32_t y, int32_t plane) const {
    std::lock_guard<std::mutex> guard(mLock);
    const size_t i = (size_t(y) * size_t(mOptions.width) + size_t(x)) * 4 + size_t(plane);
    if (i >= mWrittenSet.size() || !mWrittenSet[i]) return -1;
    return mWritten[i];
}

// Each pass creates one request and one response and releases both on every way out of the loop.
void ProxyTestClient::serve() {
    for (;;) {
        auto* request = new CHTTPMessage(CHTTPMessage::kRequest);
        VXResult err = mApi->ReadRequest(request);
        if (err) {
            request->Release();
            break;
        }
        auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
        handle(request, response);
        bool drop = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            // handle() has just put this request's command at the end of the list, so the last
            // entry is the one being answered. The prepared tile reply is then discarded and the
            // link closed instead.
            drop = mFault == Fault::DropOnTile && !mCommands.empty() && mCommands.back() == kGetImageTile;
        }
        if (drop) {
            mApi->Disconnect();
            request->Release();
            response->Release();
            break;
        }
        err = mApi->SendResponse(response);
        request->Release();
        response->Release();
        // The finish flag is looked at after the send, so "proxy_finished" still gets its reply
        // before the loop ends.
        if (err || mFinished.load()) break;
    }
    std::lock_guard<std::mutex> guard(mLock);
    // A broken link ends the wait as well; mPluginResult then keeps its initial 1 unless a result
    // had arrived. Setting the flag under the lock keeps it from slipping in between a waiter's
    // test and its sleep, which would lose the wake-up.
    mFinished = true;
    mCond.notify_all();
}

// Runs on the serving thread. Each branch fills the response or leaves it as created for a plain
// success, and serve() sends it.
void ProxyTestClient::handle(CHTTPMessage* request, CHTTPMessage* response) {
    const std::string cmd = VXCFStringToStd(request->GetParamCmd());
    VXHttpMessageRef resp = response->GetMessage();
    CFDictionaryRef body = request->GetResponse();
    {
        // The lock ends with this block because later branches and countOf() take the same
        // non-recursive mutex again.
        std::lock_guard<std::mutex> guard(mLock);
        // Recorded before the failure test, so refused attempts count too: an end of transaction
        // that fails twice and is then accepted appears three times.
        mCommands.push_back(cmd);
        auto f = mFailures.find(cmd);
        if (f != mFailures.end() && f->second != 0) {
            // A negative count is left as it is and so fails every time. The early return also
            // leaves the transaction state untouched, so a repeated request finds it as before.
            if (f->second > 0) --f->second;
            VXLinkSetReplyResult(resp, kVXLinkFailed);
            return;
        }
    }
    const VXRect bounds{0, 0, mOptions.width, mOptions.height};
    const int32_t depth = mOptions.depth;
    if (cmd == kGetImageInfo) {
        VXDocOwner doc(
            VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch, 300, 300));
        const std::vector<std::string> layerNames =
            mOptions.layerNames.empty() ? std::vector<std::string>{"Background"} : mOptions.layerNames;
        VXLayerRef layer = nullptr;
        for (size_t l = 0; l < layerNames.size(); ++l) {
            layer = VXDocAddLayerParams(doc, layerNames[l].c_str(), bounds, 1, 1, kVXBlendNormal, -1);
            // Ids rise with the position: layerID 7 with three names gives 7, 8 and 9. After the
            // loop `layer` is the last one added, which becomes the target.
            VXLayerSetID(layer, mOptions.layerID + int32_t(l));
            VXLayerSetHostLayerID(layer, mOptions.layerID + int32_t(l));
            std::vector<VXChannelOwner> channels;
            const char* names[] = {"Red", "Green", "Blue", "Transparency"};
            for (int i = 0; i < 4; ++i)
                channels.emplace_back(makeChannel(
                    bounds, depth, i == 3 ? kVXChannelKindTransparency : kVXChannelKindImage, i, names[i]));
            if (mOptions.withMask)
                channels.emplace_back(makeChannel(bounds, depth, kVXChannelKindLayerMask, 0, "Mask"));
            VXLayerAddChannels(layer, std::vector<VXChannelRef>(channels.begin(), channels.end()));
        }
        VXLayerSetTarget(layer, true);
        VXDocSetTargetLayer(doc, layer);
        VXDocSetInTileSize(doc, mOptions.inTile, mOptions.inTile);
        VXDocSetOutTileSize(doc, mOptions.outTile, mOptions.outTile);
        CFRef<CFDictionaryRef> info(VXDocGetInfoCopy(doc));
        response->SetContent(info);
        return;
    }
    if (cmd == kBeginImageTransaction) {
        std::lock_guard<std::mutex> guard(mLock);
        mTransactionKind = VXLinkDictGetInt(body, kTransactionType, int32_t(0));
        mTransactionType = VXLinkDictGetInt(body, kType, int32_t(0));
        // The buffer is made once and kept, so pixels from several write transactions add up. A
        // 301 x 203 image takes 301 * 203 * 4 = 244412 samples, four planes for each pixel
        // whatever the tiles carry.
        if (mTransactionKind == kTransactionWrite && mWritten.empty()) {
            mWritten.assign(size_t(mOptions.width) * size_t(mOptions.height) * 4, 0);
            mWrittenSet.assign(mWritten.size(), 0);
        }
        return;
    }
    if (cmd == kGetImageTile) {
        VXRect r;
        int32_t planes = VXLinkDictGetInt(body, "planes", int32_t(0));
        r.x = VXLinkDictGetInt(body, "x", -1);
        r.y = VXLinkDictGetInt(body, "y", -1);
        r.width = VXLinkDictGetInt(body, "width", -1);
        r.height = VXLinkDictGetInt(body, "height", -1);
        // A missing plane count reads as 0 and is refused here, as is a rectangle reaching outside
        // the image.
        if (!VXRectContains(bounds, r) || planes < 1 || planes > 5) {
            VXLinkSetReplyResult(resp, kVXLinkFailed);
            return;
        }
        // Read once, so a setFault() from another thread cannot mix two faults in one reply.
        const Fault fault = mFault.load();
        VXRect replyRect = r;
        int32_t replyPlanes = planes;
        if (fault == Fault::WrongTileBounds) replyRect.width += 1;
        if (fault == Fault::WrongPlanes) replyPlanes += 1;
        // 1 << 30 on each side claims 2^60 pixels. The geometry faults change only the claim; the
        // data, where sent, is still sized by the request.
        if (fault == Fault::HugeTileClaim) replyRect.width = replyRect.height = 1 << 30;
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        VXLinkDictSetInt(d, "x", replyRect.x);
        VXLinkDictSetInt(d, "y", replyRect.y);
        VXLinkDictSetInt(d, "width", replyRect.width);
        VXLinkDictSetInt(d, "height", replyRect.height);
        VXLinkDictSetInt(d, "planes", replyPlanes);
        VXLinkDictSetInt(d, "depth", depth);
        if (fault != Fault::HugeTileClaim) {
            const size_t samples = size_t(r.width) * size_t(r.height) * size_t(planes);
            CFRef<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
            const size_t bytes = samples * size_t(depth / 8);
            CFDataSetLength(data, CFIndex(bytes));
            UInt8* out = CFDataGetMutableBytePtr(data);
            size_t i = 0;
            // Samples go row by row with the planes interleaved, and `i` counts samples, not
            // bytes. At 16 bits the sample lands at byte 2 * i, copied with memcpy because the
            // buffer is plain bytes.
            for (int32_t y = r.y; y < r.y + r.height; ++y)
                for (int32_t x = r.x; x < r.x + r.width; ++x)
                    for (int32_t p = 0; p < planes; ++p, ++i) {
                        // The channel kind from the last begun transaction decides the content: a
                        // layer mask is fully opaque everywhere.
                        const uint32_t v = mTransactionType == kChannelLayerMask
                                               ? (depth == 16 ? 32768u : 255u)
                                               : hostSample(x, y, p);
                        if (depth == 16) {
                            const uint16_t s = uint16_t(v);
                            std::memcpy(out + 2 * i, &s, 2);
                        } else {
                            out[i] = UInt8(v);
                        }
                    }
            // Cut after filling, so the remaining samples are correct: a 64 x 64 tile of 4 planes
            // at 16 bits shrinks from 32768 to 32767 bytes.
            if (fault == Fault::ShortTileData) CFDataSetLength(data, CFIndex(bytes - 1));
            VXLinkDictSetValue(d, "data", data.get());
        }
        response->SetContent(d);
        return;
    }
    if (cmd == kSetImageTile) {
        VXTileOwner tile;
        if (VXTileCreateWithInfo(body, tile.out()) != kVXNoErr ||
            !VXRectContains(bounds, VXTileGetBounds(tile))) {
            VXLinkSetReplyResult(resp, kVXLinkFailed);
            return;
        }
        std::lock_guard<std::mutex> guard(mLock);
        // Pixels and bounds are kept for layer transactions only; accepted tiles of other kinds
        // still raise mTilesWritten below.
        if (mTransactionType == kChannelLayer && !mWritten.empty()) {
            const VXRect r = VXTileGetBounds(tile);
            if (mWrittenBounds.width <= 0 || mWrittenBounds.height <= 0) {
                mWrittenBounds = r;
            } else {
                // Right and bottom are taken before x and y move, because they depend on the old
                // origin. Tiles at x 0 and x 96, each 96 wide, give right 192 and width 192.
                const int32_t right = std::max(mWrittenBounds.x + mWrittenBounds.width, r.x + r.width);
                const int32_t bottom = std::max(mWrittenBounds.y + mWrittenBounds.height, r.y + r.height);
                mWrittenBounds.x = std::min(mWrittenBounds.x, r.x);
                mWrittenBounds.y = std::min(mWrittenBounds.y, r.y);
                mWrittenBounds.width = right - mWrittenBounds.x;
                mWrittenBounds.height = bottom - mWrittenBounds.y;
            }
            const int32_t planes = VXTileGetNumPlanes(tile);
            const auto* data = static_cast<const uint8_t*>(VXTileGetData(tile));
            size_t i = 0;
            for (int32_t y = r.y; y < r.y + r.height; ++y)
                for (int32_t x = r.x; x < r.x + r.width; ++x)
                    for (int32_t p = 0; p < planes; ++p, ++i) {
                        uint16_t v = 0;
                        if (depth == 16)
                            std::memcpy(&v, data + 2 * i, 2);
                        else
                            v = data[i];
                        // The same index as in writtenSample(): width 301, x 10, y 2, plane 1
                        // gives (602 + 10) * 4 + 1 = 2449. Planes beyond the fourth are skipped,
                        // while `i` still steps over them to stay aligned with the data.
                        const size_t at = (size_t(y) * size_t(mOptions.width) + size_t(x)) * 4 + size_t(p);
                        if (p < 4) {
                            mWritten[at] = v;
                            mWrittenSet[at] = 1;
                        }
                    }
        }
        ++mTilesWritten;
        return;
    }
    if (cmd == kEndImageTransaction) {
        std::lock_guard<std::mutex> guard(mLock);
        // 0 is no channel kind, so a tile arriving outside a transaction is counted but its pixels
        // are not kept.
        mTransactionKind = mTransactionType = 0;
        return;
    }
    if (cmd == kGetColorProfile) {
        CFRef<CFMutableDictionaryRef> empty(VXLinkDictCreate());
        // A host without a profile answers successfully with an empty dictionary, not with a
        // failure.
        if (!mOptions.withProfile) {
            response->SetContent(empty);
            return;
        }
        VXColorProfileOwner profile;
        VXColorProfileCreateStandard(kVXColorProfileSRGB, profile.out());
        CFRef<CFDictionaryRef> info(VXColorProfileGetInfoCopy(profile));
        response->SetContent(info ? info.get() : empty.get());
        return;
    }
    if (cmd == kRunCompleted) {
        if (body) {
            CFDataRef settings = VXLinkDictGetData(body, "plugin_scripting_params");
            std::lock_guard<std::mutex> guard(mLock);
            // The bytes are copied because the data belongs to the request, which is released
            // after the reply. A body without settings clears what an earlier run left.
            if (settings)
                mSettingsReturned.assign(CFDataGetBytePtr(settings),
                                         CFDataGetBytePtr(settings) + CFDataGetLength(settings));
            else
                mSettingsReturned.clear();
        }
        // The run description goes back unchanged as the reply.
        if (body) response->SetContent(body);
        return;
    }
    if (cmd == kCreateLayer) {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        // This request is already in the command list, so the first created layer gets 101, the
        // second 102. Refused attempts also use up a number.
        VXLinkDictSetInt(d, kLayerID, 100 + countOf(kCreateLayer));
        response->SetContent(d);
        return;
    }
    if (cmd == kProxyFinished) {
        // Stored before the finish flag, so a caller woken by waitFinished() reads the result of
        // this run. A body without the key gives 1.
        mPluginResult = VXLinkDictGetInt(body, "plugin_result", int32_t(1));
        std::lock_guard<std::mutex> guard(mLock);
        mFinished = true;
        mCond.notify_all();
        return;
    }
    // Acknowledged without effect; a test sees these only in the recorded commands.
    if (cmd == kResizeDoc || cmd == kProgress || cmd == kSetSelectionPath) return;
    // The contents decide, not the path: with empty contents all three file requests fall through
    // to the failure at the end, even when filePath is set.
    if (!mOptions.fileContents.empty()) {
        if (cmd == kGetDocFilePath) {
            CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
            CFRef<CFStringRef> path(VXCFStringCreateFromStd(mOptions.filePath));
            VXLinkDictSetValue(d, kDocFilePath, path.get());
            response->SetContent(d);
            return;
        }
        if (cmd == kGetDocFileContents) {
            CFRef<CFDataRef> data(
                CFDataCreate(nullptr, mOptions.fileContents.data(), CFIndex(mOptions.fileContents.size())));
            VXHttpMessageSetContentBinary(resp, data);
            return;
        }
        if (cmd == kSaveJpegData) {
            CFDataRef raw = VXHttpMessageGetRawContent(request->GetMessage());
            if (!raw) {
                VXLinkSetReplyResult(resp, kVXLinkFailed);
                return;
            }
            std::lock_guard<std::mutex> guard(mLock);
            mJpeg.assign(CFDataGetBytePtr(raw), CFDataGetBytePtr(raw) + CFDataGetLength(raw));
            return;
        }
    }
    // The file-based host's requests (unless it plays one) and anything unknown.
    VXLinkSetReplyResult(resp, kVXLinkFailed);
}

std::vector<uint8_t> ProxyTestClient::jpegReceived() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mJpeg;
}

VXRect ProxyTestClient::writtenBounds() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mWrittenBounds;
}

// Empty both before the first "run_completed" with a body and after one whose body carried no
// settings.
std::vector<uint8_t> ProxyTestClient::settingsReturned() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSettingsReturned;
}
