// The proxy document's layer read inside the editor, timed: the same
// 6000 x 4000 target layer through the channel ports and through the filter
// record's advanceState (editors without channel ports), at 8 and 16 bits,
// and the layer view handler's merge of the visible layers above and below
// the target. The plug-in's code runs in this process against the test
// host (no application, no link).
//
//   psrecordbench [--width W] [--height H]   (default 6000 4000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CRunInfo.h"
#include "PSTestHost.h"
#include "ps_ctrlr.h"
#include "ps_doc_builder.h"
#include "ps_host_context.h"
#include "tessollayerviewhandler.h"
#include "vx/corefoundation/CFRef.h"
#include "benchstats.h"

using namespace pshost;
using benchstats::Clock;
using benchstats::seconds;

namespace {

constexpr const char* kFilterID = "bench.proxy.hiddenfilter";

void localFilter(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    using namespace mxps;
    *result = 0;
    if (!record || !data || selector == kPIFilterAbout) return;
    auto* filter = static_cast<PIFilterRecord*>(record);
    const PIBasicSuite* previous = HostContext().basic;
    HostContext().basic = filter->sSPBasic;
    *result = CDocBuilder::RunFilterCall(selector, filter, data);
    HostContext().basic = previous;
}

// Starts a controller of another product on the document: the document
// built and its target layer read (no companions: the rest is hidden).
double startOnce(PSTestHost& host) {
    CRunInfo* info = new CRunInfo();
    info->mProductType = 5;
    info->mProduct = CRunInfo::productForType(5);
    CFRef<CFStringRef> f(CFStringCreateWithCString(nullptr, kFilterID, kCFStringEncodingUTF8));
    info->setHiddenFilterID(f);
    info->setHiddenSelectionID(f);
    mxps::ProxyRun run;
    run.runInfo = info;
    auto* c = new mxps::CPSCtrlr(&run);
    bool proceed = true;
    const auto start = Clock::now();
    const VXResult err = c->Startup(info, proceed);
    const double s = seconds(start);
    c->Release();
    info->Release();
    if (err) {
        std::fprintf(stderr, "start failed: %d\n", err);
        std::exit(1);
    }
    (void)host;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    int32_t width = 6000, height = 4000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
    }
    PSTestHost host;
    mxps::HostContext().basic = PSTestHost::basicSuite();
    host.addPlugin(PIFourCC("8BFM"), kFilterID, reinterpret_cast<void*>(&localFilter));
    std::printf("layer read of %d x %d (colours and transparency), best of 3\n", width, height);
    std::printf("| depth | channel ports | filter record | record / ports speed |\n|---|---|---|---|\n");
    for (int32_t depth : {8, 16}) {
        double best[2] = {1e9, 1e9};
        for (int way = 0; way < 2; ++way) {
            host.channelPorts = way == 0;
            host.hostSignature = way == 0 ? PIFourCC("8BIM") : PIFourCC("vxUn");
            mxps::HostContext().hostSignature = host.hostSignature;
            for (int k = 0; k < 3; ++k) {
                host.doc = MakeDocument(Mode::RGB, depth, width, height, 3);
                host.doc.layers.insert(host.doc.layers.begin(),
                                       MakeLayer(host.doc, "Target", LayerKind::Pixel, 4, false));
                host.doc.layers[0].id = 2;
                host.doc.layers.back().visible = false;
                host.doc.target = 0;
                best[way] = std::min(best[way], startOnce(host));
            }
        }
        const double mb = double(width) * height * 4 * (depth / 8) / 1e6;
        std::printf("| %d-bit | %.0f MB/s (%.2f s) | %.0f MB/s (%.2f s) | %.2f |\n", depth, mb / best[0],
                    best[0], mb / best[1], best[1], best[0] / best[1]);
    }
    // The view handler: a visible layer and a group above, a layer and the
    // background below; two duplicates, two merges, two moves, two deletes.
    host.channelPorts = true;
    host.hostSignature = PIFourCC("8BIM");
    mxps::HostContext().hostSignature = host.hostSignature;
    host.doc = MakeDocument(Mode::RGB, 8, width, height, 3);
    auto layer = [&](const char* name, LayerKind kind, int32_t id) {
        Layer l = MakeLayer(host.doc, name, kind, uint32_t(id), false);
        l.id = id;
        if (kind != LayerKind::Pixel) l.channels.clear();
        return l;
    };
    host.doc.layers.insert(host.doc.layers.begin(), layer("Below", LayerKind::Pixel, 7));
    host.doc.layers.insert(host.doc.layers.begin(), layer("Target", LayerKind::Pixel, 5));
    host.doc.layers.insert(host.doc.layers.begin(), layer("</Layer group>", LayerKind::GroupEnd, 4));
    host.doc.layers.insert(host.doc.layers.begin(), layer("In group", LayerKind::Pixel, 3));
    host.doc.layers.insert(host.doc.layers.begin(), layer("Group", LayerKind::GroupStart, 8));
    host.doc.layers.insert(host.doc.layers.begin(), layer("Above", LayerKind::Pixel, 9));
    host.doc.target = 4;
    host.played.clear();
    const auto start = Clock::now();
    {
        mxps::TessolLayerViewHandler view;
        if (view.run(false) != 0) return 1;
    }
    std::printf("view handler (8-bit, both sides merged and removed again): %.2f s, %zu host events\n",
                seconds(start), host.played.size());
    mxps::ReleaseAllSuites();
    return 0;
}
