// The proxy road's parts on their own: where the application's settings
// meet the engine's preference list, the wait and its main-thread queue,
// and the message texts.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "CRunInfo.h"
#include "ps_proxy_host.h"
#include "ps_proxy_messages.h"
#include "ps_proxy_settings.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/proxysupport/VXProxyWait.h"

namespace {

using namespace mxps;

// The smallest useful settings: one dictionary with one real number. Several tests compare its
// exact bytes or its length, so the text must stay a valid property list whose top level is a
// dictionary.
const char kPlist[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\"><dict><key>WidthMagPref</key><real>2</real></dict></plist>\n";

// CFDataCreate copies the bytes, so the temporary string may go away afterwards. The caller owns
// the returned reference; the tests hand it straight to a CFRef.
CFDataRef data(const std::string& bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
}

} // namespace

TEST(ProxySettingsContract, PlainAndCombinedSettingsGiveTheSamePreferenceListAndBrokenOnesNone) {
    CFRef<CFDataRef> plain(data(kPlist));
    CFRef<CFDataRef> extended(data("extended settings"));
    // These bytes are no property list, so equal output for the plain and the combined settings
    // shows that the extended part does not leak into the result.
    CFRef<CFDataRef> combined(CRunInfo::makeCombinedSettings(plain, extended));
    ASSERT_TRUE(combined);
    std::vector<uint8_t> a, b;
    EXPECT_EQ(EnginePreferencesFromScriptingParams(plain, &a), 0);
    EXPECT_EQ(EnginePreferencesFromScriptingParams(combined, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a.begin(), a.end()), kPlist);

    struct Case {
        const char* what;
        // A std::string because one case contains zero bytes. Its explicit length of 8 keeps the
        // four zeros after ff ff ff 7f, which would otherwise end the literal early. Read low byte
        // first, those four bytes are 2147483647, far more than the data holds.
        std::string bytes;
        VXResult code;
    } cases[] = {
        {"not a property list", "resize settings", kVXErrBadMessage},
        {"a list that is no dictionary", "<plist version=\"1.0\"><array/></plist>", kVXErrBadMessage},
        {"combined lengths beyond the data",
         std::string("combined") + std::string("\xff\xff\xff\x7f\0\0\0\0", 8), kVXErrBadMessage},
    };
    for (const Case& c : cases) {
        CFRef<CFDataRef> d(data(c.bytes));
        // Starts with one byte in it, so the empty check below proves that a failed call clears
        // the output instead of leaving it untouched.
        std::vector<uint8_t> out{1};
        EXPECT_EQ(EnginePreferencesFromScriptingParams(d, &out), c.code) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::vector<uint8_t> out;
    EXPECT_EQ(EnginePreferencesFromScriptingParams(nullptr, &out), kVXErrNullObject);
}

namespace {

// ranOn is a plain field guarded by runs: it is written before the atomic count goes up, so a
// thread that sees a non-zero count may read it.
struct Posted {
    std::thread::id ranOn;
    std::atomic<int> runs{0};
};

void record(void* p) {
    auto* posted = static_cast<Posted*>(p);
    posted->ranOn = std::this_thread::get_id();
    // The increment has to stay last. postThenStop waits for it, and the test reads ranOn after
    // that.
    ++posted->runs;
}

// postResult starts at -1, so the expected 0 can only come from the posting call itself. The
// object lives on the test's stack and both callbacks point into it, so it must outlast the wait.
struct Worker {
    VXProxyWaitCtrlrRef ctrlr = nullptr;
    Posted posted;
    int32_t stopWith = 1;
    VXResult postResult = -1;
};

void postThenStop(void* p) {
    auto* w = static_cast<Worker*>(p);
    w->postResult = VXProcessRunOnMainThread2(record, &w->posted, 0, 0);
    // Spins until the posted task has run, which needs the waiting thread to serve its queue.
    // Stopping earlier could end the wait before the task had its turn; a queue that is not served
    // would hang the test here.
    while (w->posted.runs.load() == 0)
        std::this_thread::yield();
    VXProxyWaitCtrlrStop2(w->ctrlr, w->stopWith);
}

} // namespace

TEST(ProxyWait, TasksPostedByOtherThreadsRunOnTheWaitingThreadAndTheStopDecidesTheOutcome) {
    // Both outcomes are tried because the value given to the stop must come back unchanged as the
    // result of the run.
    for (int32_t success : {1, 0}) {
        Worker w;
        w.stopWith = success;
        w.ctrlr = VXProxyWaitCtrlrCreate();
        const int32_t normal = VXProxyWaitCtrlrRun(w.ctrlr, "Scalora", 1, postThenStop, &w);
        EXPECT_EQ(normal, success);
        EXPECT_EQ(w.postResult, 0);
        EXPECT_EQ(w.posted.runs.load(), 1);
        // This test's thread is the one that called the run, so equality shows that the task moved
        // from the posting thread to the waiting one.
        EXPECT_EQ(w.posted.ranOn, std::this_thread::get_id());
        VXProxyWaitCtrlrRelease(w.ctrlr);
    }
}

TEST(ProxyWait, WithoutARunningWaitNothingRunsAndACancelBeforeTheRunEndsItAtOnce) {
    Posted posted;
    // Posting with no wait in progress is refused with 1016, and the task is not kept for a later
    // wait, as the count of 0 confirms.
    EXPECT_EQ(VXProcessRunOnMainThread2(record, &posted, 0, 0), 1016);
    EXPECT_EQ(posted.runs.load(), 0);

    VXProxyWaitCtrlrRef c = VXProxyWaitCtrlrCreate();
    // The order matters: the cancel comes first, so the later stop with 1 does not turn the result
    // into a success. The run then returns 0 without needing a worker.
    VXProxyWaitCtrlrCancel(c);
    VXProxyWaitCtrlrStop2(c, 1); // the first end decides
    EXPECT_EQ(VXProxyWaitCtrlrRun(c, "Scalora", 1, nullptr, nullptr), 0);
    EXPECT_EQ(VXProxyWaitCtrlrIsCancelled(c), 1);
    VXProxyWaitCtrlrRelease(c);
}

TEST(ProxyMessages, KnownKeysGiveTheirTextAndUnknownOnesComeBackUnchanged) {
    EXPECT_EQ(LocalizedString(kPSMessageInUse), kPSMessageInUse);
    EXPECT_EQ(LocalizedString("Some other text"), "Some other text");
    EXPECT_EQ(LocalizedString(nullptr), "");
}

// ---- Requests of the application, served against a proxy document -------------------------------------

#include "ProxyProtocol.h"
#include "ps_ctrlr.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"
#include "vx/ipc/CHTTPMessage.h"
#include "vx/ipc/VXLink.h"

namespace {

class Requests : public ::testing::Test {
protected:
    void SetUp() override {
        // The controller keeps working with the address of run, so run must outlive it; TearDown
        // therefore releases the controller first.
        ctrlr = new CPSCtrlr(&run);
        run.runInfo = new CRunInfo;
        run.runInfo->mProductType = 8;
        // Two places refer to the run info, run and the controller's mRunInfo. The added reference
        // covers the second one, and TearDown gives back the one held by run.
        run.runInfo->AddRef();
        ctrlr->mRunInfo = run.runInfo;
        // The tile tests depend on these numbers: 20 by 10 pixels, 4 planes of 16 bits, so a full
        // tile is 20 * 10 * 4 * 2 = 1600 bytes.
        const VXRect b{0, 0, 20, 10};
        VXDocRef doc = VXDocCreateWithParams(b, kVXColorSpaceRGB, 16, 4, kVXDensityUnitInch, 300, 300);
        ctrlr->mDoc.doc = doc;
        for (int i = 0; i < 2; ++i) {
            VXLayerRef l = VXDocAddLayerParams(doc, i ? "Target" : "Below", b, 1, 1, 0, -1);
            std::vector<VXChannelRef> channels;
            for (int c = 0; c < 4; ++c) {
                VXChannelRef ch = VXChannelCreate();
                VXChannelSetBounds(ch, b);
                VXChannelSetDepth(ch, 16);
                // Channels 0 to 2 carry colour and channel 3 the transparency, which gives the
                // layer image its four planes.
                VXChannelSetKind(ch, c == 3 ? kVXChannelKindTransparency : kVXChannelKindImage);
                VXChannelSetIndex(ch, c);
                channels.push_back(ch);
            }
            VXLayerAddChannels(l, channels);
            // The layer keeps its own references, so the ones from VXChannelCreate are given back
            // here.
            for (VXChannelRef ch : channels)
                VXChannelRelease(ch);
            VXLayerCreateImage(l);
            // Only the second layer is the target. ids[0] is therefore the companion and ids[1]
            // the target, a difference the test of the remaining requests relies on.
            if (i) {
                VXLayerSetTarget(l, true);
                VXDocSetTargetLayer(doc, l);
            }
            ids.push_back(VXLayerGetID(l));
        }
    }
    void TearDown() override {
        ctrlr->Release();
        run.runInfo->Release();
    }

    // Serves one request; its result ("result" of the reply, 0 when none).
    VXResult serve(const char* command, CFDictionaryRef body, const char* route = ProxyProtocol::kRoute,
                   CFDictionaryRef* content = nullptr) {
        CFRef<CFStringRef> r(VXCFStringCreateFromStd(route));
        CFRef<CFStringRef> c(VXCFStringCreateFromStd(command));
        auto* request = new CHTTPMessage(kHTTPMethodPost, r, c);
        if (body) request->SetContent(body);
        auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
        ctrlr->mRequest = request;
        ctrlr->mResponse = response;
        // Set to 1 as if one request were waiting. HandleRequest must bring it back to 0, so the
        // check after it catches a path that returns without settling the request.
        ctrlr->mPendingRequests = 1;
        ctrlr->HandleRequest();
        EXPECT_EQ(ctrlr->mPendingRequests, 0);
        const VXResult result = VXLinkReplyResult(response->GetMessage());
        if (content) {
            *content = response->GetResponse();
            // The response is released below, so the content needs a reference of its own. The
            // caller must release it whenever it is not null.
            if (*content) CFRetain(*content);
        }
        request->Release();
        response->Release();
        // Both messages have been released here, so the controller must not keep pointers to them
        // until the next request.
        ctrlr->mRequest = ctrlr->mResponse = nullptr;
        return result;
    }
    CFRef<CFMutableDictionaryRef> transaction(int32_t kind, int32_t type, int32_t layer, int32_t channels) {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        VXLinkDictSetInt(d, ProxyProtocol::kTransactionType, kind);
        VXLinkDictSetInt(d, ProxyProtocol::kType, type);
        VXLinkDictSetInt(d, ProxyProtocol::kLayerID, layer);
        CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (int i = 0; i < channels; ++i) {
            VXChannelOwner c(VXChannelCreate());
            // Marked dirty so that an accepted write would change the layer's flags. The write
            // test can then tell a refused request from an applied one.
            VXChannelSetDirty(c, true);
            CFRef<CFDictionaryRef> info(VXChannelGetInfoCopy(c));
            CFArrayAppendValue(array, info);
        }
        VXLinkDictSetValue(d, ProxyProtocol::kChannel, array.get());
        return d;
    }
    CFRef<CFMutableDictionaryRef> tile(int32_t x, int32_t y, int32_t w, int32_t h, int32_t planes,
                                       int32_t depth, int64_t dataBytes = -1) {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        VXLinkDictSetInt(d, "x", x);
        VXLinkDictSetInt(d, "y", y);
        VXLinkDictSetInt(d, "width", w);
        VXLinkDictSetInt(d, "height", h);
        VXLinkDictSetInt(d, "planes", planes);
        VXLinkDictSetInt(d, "depth", depth);
        // The default of -1 leaves "data" out, as a read request needs. A size of 0 or more adds
        // that many bytes of 0x11, so a 16-bit sample reads 0x1111 in either byte order.
        if (dataBytes >= 0) {
            std::vector<uint8_t> bytes(size_t(dataBytes), 0x11);
            CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
            VXLinkDictSetValue(d, "data", data.get());
        }
        return d;
    }

    ProxyRun run;
    CPSCtrlr* ctrlr = nullptr;
    std::vector<int32_t> ids;
};

} // namespace

TEST_F(Requests, TileRequestsOutsideTheImageOrOfTheWrongShapeAreRefusedBeforeAnythingIsRead) {
    using namespace ProxyProtocol;
    ASSERT_EQ(serve(kBeginImageTransaction, transaction(kTransactionRead, kChannelLayer, ids[1], 0)), 0);
    struct Case {
        const char* what;
        CFRef<CFMutableDictionaryRef> body;
        VXResult result;
    };
    // The second case fails by one pixel: 1 + 20 = 21 exceeds the width of 20. The huge one guards
    // the size arithmetic: 2^30 * 2^30 wraps to 0 in 32 bits, and with 8 bytes per pixel the total
    // of 2^63 no longer fits a signed 64-bit number.
    Case cases[] = {
        {"inside", tile(0, 0, 20, 10, 4, 16), 0},
        {"one pixel beyond the right edge", tile(1, 0, 20, 10, 4, 16), -1},
        {"negative origin", tile(-1, 0, 5, 5, 4, 16), -1},
        {"empty", tile(0, 0, 0, 5, 4, 16), -1},
        {"huge", tile(0, 0, 1 << 30, 1 << 30, 4, 16), -1},
        {"more planes than the image", tile(0, 0, 5, 5, 5, 16), -1},
        {"another depth", tile(0, 0, 5, 5, 4, 8), -1},
    };
    for (Case& c : cases) {
        CFDictionaryRef content = nullptr;
        EXPECT_EQ(serve(kGetImageTile, c.body, kRoute, &content), c.result) << c.what;
        if (!c.result) {
            ASSERT_NE(content, nullptr);
            CFDataRef data = VXLinkDictGetData(content, "data");
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(CFDataGetLength(data), 20 * 10 * 4 * 2);
        }
        if (content) CFRelease(content);
    }
    // A tile of a layer the document does not hold.
    ASSERT_EQ(serve(kEndImageTransaction, nullptr), 0);
    // Beginning a transaction does not look the layer up, so the unknown id is accepted here and
    // only the tile request below fails.
    ASSERT_EQ(serve(kBeginImageTransaction, transaction(kTransactionRead, kChannelLayer, 9999, 0)), 0);
    EXPECT_EQ(serve(kGetImageTile, tile(0, 0, 5, 5, 4, 16)), -1);
}

TEST_F(Requests, WritesAreCheckedAgainstTheImageAndTheChannelsBeforeTheyLand) {
    using namespace ProxyProtocol;
    // More channel entries than the layer has: refused, no flag changed.
    EXPECT_EQ(serve(kBeginImageTransaction, transaction(kTransactionWrite, kChannelLayer, ids[1], 5)), -1);
    // Five entries against four channels. The flags are checked to show that the count was
    // compared before the first entry was applied, not after four of them.
    for (VXChannelRef c : VXDocGetChannels(ctrlr->mDoc.doc, kChannelLayer, ids[1]))
        EXPECT_FALSE(VXChannelGetDirty(c));
    // A tile whose bytes do not match its size.
    EXPECT_EQ(serve(kSetImageTile, tile(0, 0, 4, 4, 4, 16, 4 * 4 * 4 * 2 - 1)), -1);
    // The tile needs 4 * 4 * 4 * 2 = 128 bytes. The call above sends 127 and this one 130, so both
    // a short and a long buffer are refused.
    EXPECT_EQ(serve(kSetImageTile, tile(0, 0, 4, 4, 4, 16, 4 * 4 * 4 * 2 + 2)), -1);
    // Starts at 7 so that the 0 expected below must come from the image, which shows that neither
    // refused tile wrote its first sample.
    uint16_t before = 7;
    VXImageRef image = VXDocGetImage(ctrlr->mDoc.doc, kChannelLayer, ids[1]);
    // (The transaction above was refused, so the members still name it.)
    ASSERT_NE(image, nullptr);
    VXImageRead2(image, VXRect{0, 0, 1, 1}, 0, 0, &before, 0, 0);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(serve(kSetImageTile, tile(0, 0, 4, 4, 4, 16, 4 * 4 * 4 * 2)), 0);
    uint16_t after = 0;
    VXImageRead2(image, VXRect{0, 0, 1, 1}, 0, 0, &after, 0, 0);
    EXPECT_EQ(after, 0x1111);
}

TEST_F(Requests, EveryOtherRequestAnswersAsTheLinkExpects) {
    using namespace ProxyProtocol;
    EXPECT_EQ(serve("no_such_command", nullptr), -1);
    // Here the command is known and only the route is wrong, so the failure comes from the route
    // check.
    EXPECT_EQ(serve(kGetImageInfo, nullptr, "another_route"), -1);
    // A progress stage outside 0 ... 2 does nothing and is no failure.
    EXPECT_EQ(serve(kProgress, nullptr), 0);
    // No profile: an empty dictionary.
    CFDictionaryRef content = nullptr;
    EXPECT_EQ(serve(kGetColorProfile, nullptr, kRoute, &content), 0);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(content), 0);
    CFRelease(content);
    // The document's information.
    EXPECT_EQ(serve(kGetImageInfo, nullptr, kRoute, &content), 0);
    ASSERT_NE(content, nullptr);
    CFRelease(content);
    // A new layer is the host's copy: with no host to make it the request
    // fails; a selection path without its data is refused.
    EXPECT_EQ(serve(kCreateLayer, nullptr), -1);
    EXPECT_EQ(serve(kSetSelectionPath, nullptr), -1);
    // A companion layer's pixels are dropped once read; the target's stay.
    for (int32_t id : ids) {
        // Each layer gets a full read transaction, because the pixels are dropped when the
        // transaction ends and not when it begins.
        ASSERT_EQ(serve(kBeginImageTransaction, transaction(kTransactionRead, kChannelLayer, id, 0)), 0);
        ASSERT_EQ(serve(kEndImageTransaction, nullptr), 0);
    }
    EXPECT_EQ(VXLayerGetImage(VXDocGetLayerWithID(ctrlr->mDoc.doc, ids[0])), nullptr);
    EXPECT_NE(VXLayerGetImage(VXDocGetLayerWithID(ctrlr->mDoc.doc, ids[1])), nullptr);
    // "resize_doc" keeps the settings "run_completed" brought.
    CFRef<CFDataRef> settings(data(kPlist));
    // Stands for the run info the application sends back. It is released as soon as the dictionary
    // is made, so the request works from the dictionary alone.
    CRunInfo* back = new CRunInfo;
    back->mProductType = 8;
    back->setScriptingParams(settings);
    CFRef<CFDictionaryRef> dict(back->toDictionary());
    back->Release();
    EXPECT_EQ(serve(kRunCompleted, dict, kRoute, &content), 0);
    if (content) CFRelease(content);
    EXPECT_EQ(serve(kResizeDoc, nullptr), 0);
    ASSERT_NE(ctrlr->mResizeData, nullptr);
    // The length equals the plain list without its terminating zero, so the settings arrive whole
    // and with nothing added.
    EXPECT_EQ(CFDataGetLength(ctrlr->mResizeData), CFIndex(std::strlen(kPlist)));
}

TEST(ProxyModes, TheResizeProductTakesEveryColourModeAndTheOthersRgbOnly) {
    const int32_t all[] = {kPSModeBitGray,   kPSModeBitRGB,   kPSModeBitCMYK,  kPSModeBitLab,
                           kPSModeBitGray16, kPSModeBitRGB48, kPSModeBitLab48, kPSModeBitCMYK64};
    for (int32_t bits : all) {
        EXPECT_TRUE(PSProductAcceptsMode(8, bits)) << bits;
        EXPECT_TRUE(PSProductAcceptsMode(11, bits)) << bits;
        // Type 4 takes RGB at 8 and at 16 bits and refuses the other six modes, while types 8 and
        // 11 take all eight.
        EXPECT_EQ(PSProductAcceptsMode(4, bits), bits == kPSModeBitRGB || bits == kPSModeBitRGB48) << bits;
    }
    // Bitmap, indexed, duotone, multichannel: no product but type 11.
    EXPECT_FALSE(PSProductAcceptsMode(8, 0));
    EXPECT_TRUE(PSProductAcceptsMode(11, 0));
    // The mode and the depth together choose the bit: Lab at 16 bits gives the Lab48 bit, not the
    // 8-bit one. A mode without a bit, such as indexed, gives 0, the value that type 8 refuses and
    // type 11 accepts above.
    EXPECT_EQ(PSModeBitsFor(PIFourCC("LbCl"), 16), kPSModeBitLab48);
    EXPECT_EQ(PSModeBitsFor(PIFourCC("Grsc"), 8), kPSModeBitGray);
    EXPECT_EQ(PSModeBitsFor(PIFourCC("Indx"), 8), 0);
}
