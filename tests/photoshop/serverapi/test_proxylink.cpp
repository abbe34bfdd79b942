// The application's end of the proxy link against the stand-in plug-in,
// over a real local server on 127.0.0.1 with the launch token.

#include "CProxyPluginAPI.h"
#include "CRemotePluginAPI.h"
#include "ProxyProtocol.h"
#include "ProxyTestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXLocalServer.h"

namespace {

using namespace ProxyProtocol;

// Plays the application's server: answers "server_info" as ready and keeps
// the connection whose message stream the client paired.
class AppHandler : public VXLocalServer::Handler {
public:
    ~AppHandler() override { VXServerConnectionRelease(mConnection); }
    void handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                       VXHttpMessageRef response) override {
        if (VXCFStringToStd(VXHttpMessageGetParamCmd(request)) == kServerInfo) {
            CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
            VXLinkDictSetInt(d, kReadyToRun, 1);
            VXLinkDictSetInt(d, kInUse, 0);
            VXHttpMessageSetContent(response, d);
        }
        std::lock_guard<std::mutex> guard(mLock);
        if (!mConnection && VXServerConnectionGetListeningStream(connection)) {
            VXServerConnectionRetain(connection);
            mConnection = connection;
            mCond.notify_all();
        }
    }
    VXServerConnectionRef waitConnection() {
        std::unique_lock<std::mutex> guard(mLock);
        mCond.wait_for(guard, std::chrono::seconds(10), [this] { return mConnection != nullptr; });
        return mConnection;
    }

private:
    std::mutex mLock;
    std::condition_variable mCond;
    VXServerConnectionRef mConnection = nullptr;
};

class ProxyLink : public ::testing::Test {
protected:
    void start(const ProxyTestClient::Options& options = {}) {
        const std::string token = VXProductGenerateIPCToken();
        ASSERT_EQ(mServer.Start(token, &mHandler), 0);
        ASSERT_EQ(VXProductPublishIPCPort(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelPlugin,
                                          mServer.Port(), token),
                  0);
        mClient = std::make_unique<ProxyTestClient>(options);
        ASSERT_EQ(mClient->connect(), 0);
        ASSERT_EQ(mClient->waitUntilReady(4), 0);
        CRunInfo* run = new CRunInfo;
        run->mProductType = 3;
        ASSERT_EQ(mClient->runPlugin(run), 0);
        run->Release();
        VXServerConnectionRef connection = mHandler.waitConnection();
        ASSERT_NE(connection, nullptr);
        mApi = new CProxyPluginAPI;
        ASSERT_EQ(mApi->setConnection(connection), 0);
    }
    void TearDown() override {
        if (mApi) mApi->Release();
        mClient.reset();
        mServer.Stop();
        VXProductUnpublishIPCPorts(VXProductGetProduct(kVXProductGrowix, nullptr));
    }
    VXDocRef readDoc(VXResult* result) {
        VXDocRef doc = nullptr;
        *result = mApi->getImageInfo(&doc);
        if (*result) return nullptr;
        VXDocSetOptions(doc, VXDocGetDepth(doc) == 16 ? 1 : 2);
        VXDocRef working = nullptr;
        *result = CProxyPluginAPI::createWorkingDoc(doc, &working);
        VXDocRelease(doc);
        if (*result) return nullptr;
        *result = mApi->readDocument(working, nullptr, true, nullptr);
        return working;
    }
    static uint32_t toWork(uint32_t host) { return (host * 65535u + 16384u) / 32768u; }
    // Samples of a 16-bit RGBA image that differ from the host's, each host
    // sample taken through `expected`.
    template <typename F> int layerMismatches(VXImageRef image, F expected) {
        const auto& o = mClient->options();
        int mismatches = 0;
        for (int32_t y = 0; y < o.height; ++y)
            for (int32_t x = 0; x < o.width; ++x)
                for (int32_t p = 0; p < 4; ++p) {
                    uint16_t v = 0;
                    VXImageRead2(image, VXRect{x, y, 1, 1}, p, p, &v, 2, 0);
                    mismatches += v != expected(mClient->hostSample(x, y, p));
                }
        return mismatches;
    }
    // Samples written back that differ from what the host had.
    int writtenMismatches() {
        const auto& o = mClient->options();
        int mismatches = 0;
        for (int32_t y = 0; y < o.height; ++y)
            for (int32_t x = 0; x < o.width; ++x)
                for (int32_t p = 0; p < 4; ++p)
                    mismatches += mClient->writtenSample(x, y, p) != int64_t(mClient->hostSample(x, y, p));
        return mismatches;
    }

    AppHandler mHandler;
    VXLocalServer mServer;
    std::unique_ptr<ProxyTestClient> mClient;
    CProxyPluginAPI* mApi = nullptr;
};

} // namespace

TEST_F(ProxyLink, OddSized16BitDocumentIsCoveredExactlyOnceInTheWorkingRange) {
    start();
    VXResult err = 0;
    VXDocRef doc = readDoc(&err);
    ASSERT_EQ(err, 0);
    const auto& o = mClient->options();
    const int tiles = ((o.width + o.inTile - 1) / o.inTile) * ((o.height + o.inTile - 1) / o.inTile);
    EXPECT_EQ(mClient->countOf(kGetImageTile), tiles);
    EXPECT_EQ(CProxyPluginAPI::tileCount(doc), tiles);
    VXLayerRef layer = VXDocGetLayerWithID(doc, o.layerID);
    ASSERT_NE(layer, nullptr);
    VXImageRef image = VXLayerGetImage(layer);
    ASSERT_EQ(VXImageGetDepth(image), 16);
    EXPECT_EQ(layerMismatches(image, toWork), 0);
    EXPECT_NE(VXDocGetColorProfile(doc), nullptr);
    // Read, then the profile: the order of the link.
    std::vector<std::string> c = mClient->commands();
    EXPECT_EQ(c[c.size() - 2], kEndImageTransaction);
    EXPECT_EQ(c.back(), kGetColorProfile);
    VXDocRelease(doc);
}

TEST_F(ProxyLink, EightBitDocumentIsWorkedOnAt16BitsAndGoesBackUnchanged) {
    ProxyTestClient::Options o;
    o.depth = 8;
    o.width = 67;
    o.height = 45;
    o.inTile = 16;
    o.outTile = 20;
    o.withMask = true;
    start(o);
    VXResult err = 0;
    VXDocRef doc = readDoc(&err);
    ASSERT_EQ(err, 0);
    // Marked for 16-bit work and built at 16 bits, keeping the host's layer.
    EXPECT_EQ(VXDocGetOptions(doc), 2);
    EXPECT_EQ(VXDocGetDepth(doc), 16);
    EXPECT_EQ(VXDocGetOriginalDepth(doc), 8);
    VXLayerRef layer = VXDocGetTargetLayer(doc);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(VXLayerGetID(layer), o.layerID);
    VXImageRef image = VXLayerGetImage(layer);
    ASSERT_EQ(VXImageGetDepth(image), 16);
    EXPECT_EQ(layerMismatches(image, [](uint32_t host) { return host * 257u; }), 0);
    // The mask came in its own transaction, after the layer's pixels, and
    // is worked on at 16 bits as well (the host's 255 is full).
    ASSERT_NE(VXLayerGetLayerMask(layer), nullptr);
    VXImageRef mask = VXMaskGetImage(VXLayerGetLayerMask(layer));
    ASSERT_EQ(VXImageGetDepth(mask), 16);
    uint16_t m = 0;
    VXImageRead2(mask, VXRect{66, 44, 1, 1}, 0, 0, &m, 2, 0);
    EXPECT_EQ(m, 65535);
    EXPECT_EQ(mClient->countOf(kBeginImageTransaction), 2);
    EXPECT_EQ(mClient->countOf(kGetImageTile), 2 * 5 * 3);

    // Written back the tiles cross at the host's 8 bits and every sample
    // comes back as the host had it.
    VXLayerSetDirty(layer, true);
    ASSERT_EQ(mApi->writeBack(doc, o.layerID, VXLayerGetID(layer), -1, false), 0);
    EXPECT_EQ(writtenMismatches(), 0);
    VXDocRelease(doc);
}

TEST(ProxyWorkingDoc, OnlyAnEightBitDocumentMarkedForSixteenBitWorkIsRebuilt) {
    struct Case {
        int32_t depth, options, wantDepth;
    } cases[] = {{8, 2, 16}, {8, 0, 8}, {16, 1, 16}, {16, 2, 16}};
    for (const Case& c : cases) {
        VXDocRef host = VXDocCreateWithParams(VXRect{0, 0, 9, 5}, kVXColorSpaceRGB, c.depth, 4,
                                              kVXDensityUnitInch, 240, 240);
        VXLayerRef layer = VXDocAddLayerParams(host, "Host", VXRect{0, 0, 9, 5}, 1, 1, kVXBlendNormal, -1);
        VXLayerSetID(layer, 41);
        VXLayerSetHostLayerID(layer, 41);
        VXDocSetTargetLayer(host, layer);
        VXDocSetInTileSize(host, 32, 16);
        VXDocSetOptions(host, c.options);
        VXDocRef work = nullptr;
        ASSERT_EQ(CProxyPluginAPI::createWorkingDoc(host, &work), 0);
        EXPECT_EQ(VXDocGetDepth(work), c.wantDepth) << c.depth << "/" << c.options;
        EXPECT_EQ(VXDocGetOptions(work), c.options);
        ASSERT_NE(VXDocGetTargetLayer(work), nullptr);
        EXPECT_EQ(VXLayerGetID(VXDocGetTargetLayer(work)), 41);
        EXPECT_EQ(VXLayerGetHostLayerID(VXDocGetTargetLayer(work)), 41);
        int32_t w = 0, h = 0;
        VXDocGetInTileSize(work, &w, &h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 16);
        EXPECT_EQ(VXDocGetDensityX(work), 240);
        VXDocRelease(work);
        VXDocRelease(host);
    }
}

TEST_F(ProxyLink, WriteBackReturnsTheHostsRangeUnchangedAndCutsEdgeTiles) {
    ProxyTestClient::Options o;
    o.depth = 16;
    o.width = 131;
    o.height = 77;
    o.outTile = 50;
    start(o);
    VXResult err = 0;
    VXDocRef doc = readDoc(&err);
    ASSERT_EQ(err, 0);
    VXLayerRef layer = VXDocGetTargetLayer(doc);
    VXLayerSetDirty(layer, true);
    ASSERT_EQ(mApi->writeBack(doc, o.layerID, VXLayerGetID(layer), -1, false), 0);
    EXPECT_EQ(mClient->tilesWritten(), 3 * 2);
    EXPECT_EQ(writtenMismatches(), 0);
    VXDocRelease(doc);
}

TEST_F(ProxyLink, EveryRequestOfTheApplicationAsThePluginAnswersIt) {
    start();
    VXResult err = 0;
    VXDocRef doc = readDoc(&err);
    ASSERT_EQ(err, 0);
    CRunInfo* run = new CRunInfo;
    run->mProductType = 8;
    struct Case {
        const char* command;
        std::function<VXResult()> call;
        VXResult expected;
    } cases[] = {
        {kGetImageInfo,
         [&] {
             VXDocRef d = nullptr;
             VXResult r = mApi->getImageInfo(&d);
             VXDocRelease(d);
             return r;
         },
         0},
        {kBeginImageTransaction,
         [&] { return mApi->beginTransaction(kTransactionRead, kChannelLayer, {}, 7); }, 0},
        {kGetImageTile,
         [&] {
             VXTileRef req = nullptr, got = nullptr;
             VXTileCreateWithParams(VXRect{3, 5, 10, 4}, 4, 16, &req);
             VXResult r = mApi->getImageTile(req, &got);
             if (!r && (VXTileGetBounds(got).width != 10 || VXTileGetByteSize(got) != 10 * 4 * 4 * 2)) r = 99;
             VXTileRelease(req);
             VXTileRelease(got);
             return r;
         },
         0},
        {kSetImageTile,
         [&] {
             VXTileRef t = nullptr;
             VXTileCreateWithParams(VXRect{0, 0, 2, 2}, 4, 16, &t);
             VXResult r = mApi->setImageTile(t);
             VXTileRelease(t);
             return r;
         },
         0},
        {kEndImageTransaction, [&] { return mApi->endTransaction(); }, 0},
        {kGetColorProfile,
         [&] {
             VXColorProfileRef p = nullptr;
             VXResult r = mApi->getColorProfile(&p);
             if (!p) r = 99;
             VXColorProfileRelease(p);
             return r;
         },
         0},
        {kCreateLayer,
         [&] {
             int32_t id = 0;
             VXResult r = mApi->createLayer("Layer \xF0\x9F\x98\x80", &id);
             return r ? r : (id > 0 ? 0 : 99);
         },
         0},
        {kSetSelectionPath,
         [&] {
             CFRef<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("path"), 4));
             return mApi->setSelectionPath(d, 1);
         },
         0},
        {kProgress, [&] { return mApi->sendProgress(kProgressUpdate, 50); }, 0},
        {kRunCompleted,
         [&] {
             CRunInfo* back = nullptr;
             VXResult r = mApi->runCompleted(run, &back);
             if (!r && back->mProductType != 8) r = 99;
             if (back) back->Release();
             return r;
         },
         0},
        {kResizeDoc, [&] { return mApi->resizeDoc(1); }, 0},
        // This system's plug-in serves no file-based host: "result" -1.
        {kGetDocFilePath,
         [&] {
             std::string p;
             return mApi->getDocFilePath(&p);
         },
         kVXLinkFailed},
        {kGetDocFileContents,
         [&] {
             CFDataRef d = nullptr;
             VXResult r = mApi->getDocFileContents(&d);
             if (d) CFRelease(d);
             return r;
         },
         kVXLinkFailed},
        // This system's plug-in serves no file-based host either: the JPEG
        // goes out as a raw body and the refusal comes back.
        {kSaveJpegData,
         [&] {
             return mApi->saveJpegData(doc, [](VXImageRef, VXColorProfileRef, std::vector<uint8_t>* out) {
                 *out = {0xFF, 0xD8, 0xFF, 0xD9};
                 return VXResult(0);
             });
         },
         kVXLinkFailed},
        {kProxyFinished, [&] { return mApi->proxyFinished(run); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.command;
    EXPECT_TRUE(mClient->waitFinished(5000));
    EXPECT_EQ(mClient->pluginResult(), 0);
    run->Release();
    VXDocRelease(doc);
}

TEST_F(ProxyLink, TileRepliesThatDoNotMatchTheRequestAreRefusedBeforeCopying) {
    struct Case {
        const char* name;
        ProxyTestClient::Fault fault;
    } cases[] = {
        {"wider tile", ProxyTestClient::Fault::WrongTileBounds},
        {"short data", ProxyTestClient::Fault::ShortTileData},
        {"huge claim without data", ProxyTestClient::Fault::HugeTileClaim},
        {"extra plane", ProxyTestClient::Fault::WrongPlanes},
    };
    start();
    for (const auto& c : cases) {
        mClient->setFault(c.fault);
        VXResult err = 0;
        VXDocRef doc = readDoc(&err);
        EXPECT_EQ(err, kVXErrBadMessage) << c.name;
        EXPECT_EQ(mApi->brokenCode(), 0) << c.name; // the link itself is still good
        VXDocRelease(doc);
    }
}

TEST_F(ProxyLink, EndOfTransactionIsRetriedAFewTimesButNeverAfterABrokenLink) {
    start();
    struct Case {
        int failures;
        int sends;
        VXResult result;
    } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {-1, kEndTransactionAttempts, kVXLinkFailed}};
    for (const auto& c : cases) {
        mClient->failCommand(kEndImageTransaction, c.failures);
        const int before = mApi->endTransactionSends();
        EXPECT_EQ(mApi->endTransaction(), c.result) << c.failures;
        EXPECT_EQ(mApi->endTransactionSends() - before, c.sends) << c.failures;
    }
    mClient->failCommand(kEndImageTransaction, 0);

    mClient->setFault(ProxyTestClient::Fault::DropOnTile);
    const int before = mApi->endTransactionSends();
    VXResult err = 0;
    VXDocRef doc = readDoc(&err);
    EXPECT_TRUE(VXLinkIsBroken(err)) << err;
    EXPECT_EQ(mApi->endTransactionSends(), before); // nothing sent once the link broke
    EXPECT_EQ(mApi->proxyFinished(nullptr), kVXErrNullObject);
    CRunInfo* run = new CRunInfo;
    EXPECT_TRUE(VXLinkIsBroken(mApi->proxyFinished(run)));
    run->Release();
    VXDocRelease(doc);
}

TEST_F(ProxyLink, RequestsWithoutTheLaunchTokenAreRefused) {
    start();
    VXSocketRef socket = VXSocketCreate();
    ASSERT_EQ(VXSocketSetAddressHostName(socket, "127.0.0.1", mServer.Port()), 0);
    VXStreamRef stream = VXStreamCreateForSocket(socket);
    ASSERT_EQ(VXStreamOpen(stream), 0);
    for (const char* token : {"", "0123456789abcdef0123456789abcdef"}) {
        VXStreamSetAuthToken(stream, token);
        VXSocketSetAuthToken(socket, token);
        VXHttpMessageRef request = VXHttpMessageCreateRequest(CFSTR("plugin_proxy"), CFSTR("server_info"));
        VXHttpMessageRef response = VXHttpMessageCreateResponse();
        VXResult err = VXLinkTransact(stream, nullptr, request, response);
        EXPECT_TRUE(err == kVXErrNotAuthorized || err == kVXErrConnReset) << token << " " << err;
        EXPECT_EQ(VXHttpMessageGetContent(response), nullptr);
        VXHttpMessageRelease(request);
        VXHttpMessageRelease(response);
        // The server hangs up after a refusal: a fresh connection each time.
        VXStreamRelease(stream);
        VXSocketRelease(socket);
        socket = VXSocketCreate();
        VXSocketSetAddressHostName(socket, "127.0.0.1", mServer.Port());
        stream = VXStreamCreateForSocket(socket);
        ASSERT_EQ(VXStreamOpen(stream), 0);
    }
    VXStreamRelease(stream);
    VXSocketRelease(socket);
}

TEST(ProxyTiles, RectanglesCoverTheBoundsOnceRowByRowWithCutEdges) {
    struct Case {
        VXRect bounds;
        int32_t w, h;
        size_t count;
    } cases[] = {{{0, 0, 301, 203}, 64, 64, 5 * 4}, {{10, 20, 64, 64}, 64, 64, 1},
                 {{0, 0, 1, 1}, 512, 512, 1},       {{-5, -5, 10, 3}, 4, 2, 3 * 2},
                 {{0, 0, 0, 10}, 64, 64, 0},        {{0, 0, 10, 10}, 0, 64, 0}};
    for (const auto& c : cases) {
        auto rects = CProxyPluginAPI::tileRects(c.bounds, c.w, c.h);
        ASSERT_EQ(rects.size(), c.count);
        int64_t area = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(VXRectContains(c.bounds, rects[i]));
            area += int64_t(rects[i].width) * rects[i].height;
            if (i) {
                EXPECT_TRUE(rects[i].y > rects[i - 1].y ||
                            (rects[i].y == rects[i - 1].y && rects[i].x > rects[i - 1].x));
            }
        }
        EXPECT_EQ(area, c.count ? int64_t(c.bounds.width) * c.bounds.height : 0);
    }
}
