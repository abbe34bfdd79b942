// The proxy road's parts on their own: where the application's settings
// meet the engine's preference list, the wait and its main-thread queue,
// and the message texts.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "CRunInfo.h"
#include "ps_proxy_messages.h"
#include "ps_proxy_settings.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/proxysupport/VXProxyWait.h"

namespace {

using namespace mxps;

const char kPlist[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\"><dict><key>WidthMagPref</key><real>2</real></dict></plist>\n";

CFDataRef data(const std::string& bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
}

} // namespace

TEST(ProxySettingsContract, PlainAndCombinedSettingsGiveTheSamePreferenceListAndBrokenOnesNone) {
    CFRef<CFDataRef> plain(data(kPlist));
    CFRef<CFDataRef> extended(data("extended settings"));
    CFRef<CFDataRef> combined(CRunInfo::makeCombinedSettings(plain, extended));
    ASSERT_TRUE(combined);
    std::vector<uint8_t> a, b;
    EXPECT_EQ(EnginePreferencesFromScriptingParams(plain, &a), 0);
    EXPECT_EQ(EnginePreferencesFromScriptingParams(combined, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a.begin(), a.end()), kPlist);

    struct Case {
        const char* what;
        std::string bytes;
        VXResult code;
    } cases[] = {
        {"not a property list", "resize settings", kVXErrBadMessage},
        {"a list that is no dictionary", "<plist version=\"1.0\"><array/></plist>", kVXErrBadMessage},
        {"combined lengths beyond the data", std::string("combined") + std::string("\xff\xff\xff\x7f\0\0\0\0", 8),
         kVXErrBadMessage},
    };
    for (const Case& c : cases) {
        CFRef<CFDataRef> d(data(c.bytes));
        std::vector<uint8_t> out{1};
        EXPECT_EQ(EnginePreferencesFromScriptingParams(d, &out), c.code) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::vector<uint8_t> out;
    EXPECT_EQ(EnginePreferencesFromScriptingParams(nullptr, &out), kVXErrNullObject);
}

namespace {

struct Posted {
    std::thread::id ranOn;
    std::atomic<int> runs{0};
};

void record(void* p) {
    auto* posted = static_cast<Posted*>(p);
    posted->ranOn = std::this_thread::get_id();
    ++posted->runs;
}

struct Worker {
    VXProxyWaitCtrlrRef ctrlr = nullptr;
    Posted posted;
    int32_t stopWith = 1;
    VXResult postResult = -1;
};

void postThenStop(void* p) {
    auto* w = static_cast<Worker*>(p);
    w->postResult = VXProcessRunOnMainThread2(record, &w->posted, 0, 0);
    while (w->posted.runs.load() == 0)
        std::this_thread::yield();
    VXProxyWaitCtrlrStop2(w->ctrlr, w->stopWith);
}

} // namespace

TEST(ProxyWait, TasksPostedByOtherThreadsRunOnTheWaitingThreadAndTheStopDecidesTheOutcome) {
    for (int32_t success : {1, 0}) {
        Worker w;
        w.stopWith = success;
        w.ctrlr = VXProxyWaitCtrlrCreate();
        const int32_t normal = VXProxyWaitCtrlrRun(w.ctrlr, "Scalora", 1, postThenStop, &w);
        EXPECT_EQ(normal, success);
        EXPECT_EQ(w.postResult, 0);
        EXPECT_EQ(w.posted.runs.load(), 1);
        EXPECT_EQ(w.posted.ranOn, std::this_thread::get_id());
        VXProxyWaitCtrlrRelease(w.ctrlr);
    }
}

TEST(ProxyWait, WithoutARunningWaitNothingRunsAndACancelBeforeTheRunEndsItAtOnce) {
    Posted posted;
    EXPECT_EQ(VXProcessRunOnMainThread2(record, &posted, 0, 0), 1016);
    EXPECT_EQ(posted.runs.load(), 0);

    VXProxyWaitCtrlrRef c = VXProxyWaitCtrlrCreate();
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
