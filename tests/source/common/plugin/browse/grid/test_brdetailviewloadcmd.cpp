// The blocking load of a document into a stack-document controller on the
// command's own thread.
#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <thread>

#include "brdetailviewloadcmd.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/imaging/VXImage.h"

namespace {

// Hands back one reference to a 60 x 40 document, which the caller must drop with VXDocRelease.
// The thumbnail decides whether a load gets as far as the builder: without it the Results row
// expects kVXNoErr, no controller and zero builds.
VXDocRef makeDoc(bool withPreview) {
    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, 60, 40}, kVXColorSpaceRGB, 8, 3, 0, 72, 72);
    if (withPreview) {
        VXImageRef image = nullptr;
        EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 60, 40}, 8, 3, kVXColorSpaceRGB, 0, 0, &image),
                  kVXNoErr);
        VXDocSetThumbnail(doc, image);
        VXImageRelease(image);
    }
    return doc;
}

TEST(DetailViewLoadCmd, Results) {
    // Nonzero, so the builder below returns it at once; the rows expect load to hand the same
    // number back unchanged.
    constexpr VXResult kBuildFailed = 1020;
    struct Row {
        const char* name;
        bool doc;
        bool preview;
        VXResult build; // what the build answers
        bool progress;
        VXResult expected;
        bool ctrlr;
        int builds;
    };
    const Row rows[] = {
        {"no document", false, false, kVXNoErr, false, kVXErrBadArgument, false, 0},
        {"neither preview nor raw data", true, false, kVXNoErr, false, kVXNoErr, false, 0},
        {"built", true, true, kVXNoErr, false, kVXNoErr, true, 1},
        {"built under the progress", true, true, kVXNoErr, true, kVXNoErr, true, 1},
        // The build's own code: the caller keeps the picture it shows.
        {"build failed", true, true, kBuildFailed, false, kBuildFailed, false, 1},
        {"build failed under the progress", true, true, kBuildFailed, true, kBuildFailed, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int builds = 0;
        BRDetailViewLoadCmd cmd;
        cmd.setBuilder([&](const BRDetailViewLoadRequest& request, PCStackDocCtrlr** out) {
            ++builds;
            EXPECT_EQ(request.width, 60);
            // A failing row returns before the output pointer is touched; zero falls through to
            // the real build.
            if (row.build) return row.build;
            return BRDetailViewLoadThread::defaultBuild(request, out);
        });
        cmd.start();
        VXDocRef doc = row.doc ? makeDoc(row.preview) : nullptr;
        // A non-null start value, so a load that leaves the output alone fails the null check in
        // rows that expect no controller.
        PCStackDocCtrlr* ctrlr = reinterpret_cast<PCStackDocCtrlr*>(&builds); // overwritten
        EXPECT_EQ(cmd.load(doc, false, nullptr, 60, 40, nullptr, row.progress, VXExploreKey("k"), &ctrlr),
                  row.expected);
        EXPECT_EQ(ctrlr != nullptr, row.ctrlr);
        EXPECT_EQ(builds, row.builds);
        if (ctrlr) ctrlr->Release();
        if (doc) VXDocRelease(doc);
    }
}

// The first load is held inside its builder until the second has returned, so a second load that
// waited its turn would hang the test instead of passing.
TEST(DetailViewLoadCmd, ASecondLoadWhileOneRunsIsRefusedAtOnce) {
    QSemaphore entered;
    QSemaphore release;
    BRDetailViewLoadCmd cmd;
    cmd.setBuilder([&](const BRDetailViewLoadRequest& request, PCStackDocCtrlr** out) {
        entered.release();
        release.acquire();
        return BRDetailViewLoadThread::defaultBuild(request, out);
    });
    cmd.start();
    VXDocRef doc = makeDoc(true);
    std::atomic<VXResult> second{-1};
    std::thread other([&] {
        // Without this wait, "b" could enter the builder first and block there, since the release
        // that frees it comes only after its own load returns.
        entered.acquire();
        PCStackDocCtrlr* ctrlr = nullptr;
        second = cmd.load(doc, true, nullptr, 60, 40, nullptr, false, VXExploreKey("b"), &ctrlr);
        release.release();
    });
    PCStackDocCtrlr* ctrlr = nullptr;
    EXPECT_EQ(cmd.load(doc, true, nullptr, 60, 40, nullptr, false, VXExploreKey("a"), &ctrlr), kVXNoErr);
    // The thread uses this function's locals by reference, so it must end before they are read or
    // destroyed.
    other.join();
    EXPECT_EQ(second.load(), 1066);
    ASSERT_NE(ctrlr, nullptr);
    // The key shows that the refused request did not replace the running one.
    EXPECT_EQ(ctrlr->docKey(), VXExploreKey("a"));
    ctrlr->Release();
    VXDocRelease(doc);
}

} // namespace
