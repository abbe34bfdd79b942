// Failures through the engine glue reach the log once: where they are
// found, not again at every level they pass on their way up.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "MXFilterContext.h"
#include "glue_test_util.h"
#include "vx/core/VXLog.h"

using namespace gluetest;

namespace {

// The log's error entries while alive.
struct ErrorLog {
    std::mutex lock;
    std::vector<std::string> errors;
    ErrorLog() {
        VXLogSetSink(
            [](std::string_view e, void* self) {
                auto* log = static_cast<ErrorLog*>(self);
                std::lock_guard<std::mutex> guard(log->lock);
                if (e.find(" error ") != std::string_view::npos) log->errors.emplace_back(e);
            },
            this);
    }
    ~ErrorLog() { VXLogSetSink(nullptr, nullptr); }
    std::vector<std::string> entries() {
        std::lock_guard<std::mutex> guard(lock);
        return errors;
    }
};

} // namespace

TEST(GlueLog, AFailingEngineJobLeavesOneErrorLine) {
    Counted<SXDoc> doc(makeDoc(8, 8, 8, 1));
    VXImageOwner layer;
    ASSERT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, layer.out()));
    VXImageOwner out;
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 4, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                          out.out()));
    Counted<MXCustomDataSource> ds(new MXCustomDataSource());
    ASSERT_EQ(0, ds->setImages(8, 8, doc.get(), layer.get(), layer.get()));
    ds->update();
    MXFilterContext context(nullptr, ds.get());

    // An enlargement far beyond what the engine addresses: its set-up
    // refuses it, the write-back, the data source and the filter context
    // pass the code on.
    MXLayerRecord record;
    record.layerImage = layer.get();
    record.destination = out.get();
    record.scene = MXScene(double(1 << 26), double(1 << 26), 0, 0, 8, 8);
    ErrorLog log;
    const VXResult err = context.runLayerSize(&record);
    const std::vector<std::string> lines = log.entries();
    EXPECT_LT(err, 0) << "an engine code";
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string() : lines.back());
    EXPECT_NE(lines[0].find(std::to_string(err)), std::string::npos) << lines[0];
    EXPECT_FALSE(ds->jobRunning());
}
