// The controller's host work in this process: the layer view handler on
// documents with groups, hidden layers and a background, and the requests
// that write into the host (create_layer, a selection path, a new
// selection, a layer mask with its hide-all mask) through filter and
// selection entries of this process, so the command descriptors find this
// process's proxy document. Also the filter-record transfer of hosts
// without channel ports and the host's profile.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "CRunInfo.h"
#include "PSTestHost.h"
#include "ProxyProtocol.h"
#include "ps_ctrlr.h"
#include "ps_doc_builder.h"
#include "ps_filter_record_image.h"
#include "ps_host_context.h"
#include "tessollayerviewhandler.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/ipc/CHTTPMessage.h"
#include "vx/ipc/VXLink.h"

namespace {

using namespace pshost;
using mxps::TessolLayerViewHandler;

constexpr const char* kFilterID = "test.proxy.hiddenfilter";
constexpr const char* kSelectionID = "test.proxy.hiddenselection";

// The plug-in's two entries, built into this process.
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

void localSelection(int16_t selector, PISelectionParams* params, intptr_t* data, int16_t* result) {
    using namespace mxps;
    *result = 0;
    if (!params || selector != 1) return;
    CDocBuilder builder;
    builder.selectionRecord = params;
    *result = int16_t(builder.RunCommand());
}

Layer group(const Document& d, const std::string& name, LayerKind kind, bool visible, int32_t id) {
    Layer l;
    l.name = name;
    l.kind = kind;
    l.visible = visible;
    l.id = id;
    (void)d;
    return l;
}

Layer pixel(const Document& d, const std::string& name, bool visible, int32_t id) {
    Layer l = MakeLayer(d, name, LayerKind::Pixel, uint32_t(id), false);
    l.visible = visible;
    l.id = id;
    return l;
}

std::vector<std::string> names(const Document& d) {
    std::vector<std::string> out;
    for (const Layer& l : d.layers)
        out.push_back(l.name);
    return out;
}

class HostInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        mxps::HostContext().basic = PSTestHost::basicSuite();
        mxps::HostContext().hostSignature = PIFourCC("8BIM");
        host.addPlugin(PIFourCC("8BFM"), kFilterID, reinterpret_cast<void*>(&localFilter));
        host.addPlugin(PIFourCC("8BSM"), kSelectionID, reinterpret_cast<void*>(&localSelection));
    }
    void TearDown() override {
        mxps::ReleaseAllSuites();
        mxps::HostContext().basic = nullptr;
    }
    int count(PICode event) const {
        int n = 0;
        for (const PlayedEvent& e : host.played)
            n += e.event == event;
        return n;
    }
    PSTestHost host;
};

// Top down: Above, a visible group with a layer, the target, a hidden
// layer, a visible layer and the background.
Document layered(int32_t depth = 8) {
    Document d = MakeDocument(Mode::RGB, depth, 24, 16, 3);
    d.layers.insert(d.layers.begin(), pixel(d, "Below", true, 7));
    d.layers.insert(d.layers.begin(), pixel(d, "Hidden", false, 6));
    d.layers.insert(d.layers.begin(), pixel(d, "Target", true, 5));
    d.layers.insert(d.layers.begin(), group(d, "</Layer group>", LayerKind::GroupEnd, true, 4));
    d.layers.insert(d.layers.begin(), pixel(d, "In group", true, 3));
    d.layers.insert(d.layers.begin(), group(d, "Group", LayerKind::GroupStart, true, 8));
    d.layers.insert(d.layers.begin(), pixel(d, "Above", true, 9));
    d.target = 4;
    return d;
}

} // namespace

TEST_F(HostInProcess, TheViewHandlerMergesEachSideNextToTheTargetAndLeavesTheDocumentAsItWas) {
    host.doc = layered();
    const std::vector<std::string> before = names(host.doc);
    {
        TessolLayerViewHandler view;
        EXPECT_EQ(view.targetName, "Target");
        ASSERT_EQ(view.run(false), 0);
        // Above: "Above" and the grouped layer (the group makes it a merge);
        // below: "Below" and the background, never the hidden layer.
        ASSERT_EQ(view.above.layers.size(), 2u);
        EXPECT_EQ(view.above.layers[1].kind, TessolLayerViewHandler::kKindInGroup);
        ASSERT_EQ(view.below.layers.size(), 2u);
        EXPECT_EQ(view.below.layers[0].name, "Below");
        EXPECT_TRUE(view.below.layers[1].background);
        EXPECT_TRUE(view.above.ownsMerged);
        EXPECT_TRUE(view.below.ownsMerged);
        EXPECT_EQ(count(PIFourCC("Dplc")), 2);
        EXPECT_EQ(count(PIFourCC("Mrg2")), 2);
        // The merged layers stand right above and below the target.
        const int32_t t = host.doc.indexOfID(5);
        ASSERT_GT(t, 0);
        EXPECT_EQ(host.doc.layers[size_t(t - 1)].id, view.above.layerID);
        EXPECT_EQ(host.doc.layers[size_t(t + 1)].id, view.below.layerID);
        EXPECT_EQ(host.doc.layers.size(), before.size() + 2);
        EXPECT_EQ(host.doc.layers[size_t(host.doc.target)].id, 5);
    }
    EXPECT_EQ(names(host.doc), before);
    EXPECT_EQ(host.doc.layers[size_t(host.doc.target)].id, 5);
}

TEST_F(HostInProcess,
       TheViewHandlerDuplicatesNothingWhereOneLayerStandsForASideOrTheHostTakesNoLayerCommands) {
    struct Case {
        const char* what;
        PICode signature;
        bool plain; // no group, the background hidden: one plain layer a side
        const char* above;
        const char* below;
        int duplicates;
    } cases[] = {
        {"single layers", PIFourCC("8BIM"), true, "Above", "Below", 0},
        {"another host", PIFourCC("KMF "), false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.played.clear();
        host.doc = layered();
        if (c.plain) {
            host.doc.layers.erase(host.doc.layers.begin() + 1, host.doc.layers.begin() + 4);
            host.doc.target = 1;
            host.doc.layers.back().visible = false;
        }
        mxps::HostContext().hostSignature = c.signature;
        TessolLayerViewHandler view;
        ASSERT_EQ(view.run(false), 0);
        EXPECT_EQ(view.above.name, c.above);
        EXPECT_EQ(view.below.name, c.below);
        EXPECT_EQ(count(PIFourCC("Dplc")), c.duplicates);
    }
}

TEST_F(HostInProcess, WithTheTargetIncludedTheSideBelowIsAlwaysMergedAndAnOnlyTargetGivesNoSides) {
    // Only the target: nothing to stand for either side.
    host.doc = MakeDocument(Mode::RGB, 8, 16, 12, 5);
    host.doc.layers.insert(host.doc.layers.begin(), pixel(host.doc, "Target", true, 2));
    host.doc.layers.back().visible = false;
    host.doc.target = 0;
    {
        TessolLayerViewHandler view;
        ASSERT_EQ(view.run(false), 0);
        EXPECT_TRUE(view.above.name.empty());
        EXPECT_TRUE(view.below.name.empty());
        EXPECT_EQ(view.above.layerID, -1);
        EXPECT_EQ(count(PIFourCC("Dplc")), 0);
    }
    // Included, the target alone is duplicated for the side below and its
    // copy goes again at the end; the target itself stays.
    {
        TessolLayerViewHandler view;
        ASSERT_EQ(view.run(true), 0);
        ASSERT_EQ(view.below.layers.size(), 1u);
        EXPECT_TRUE(view.below.layers[0].target);
        EXPECT_NE(view.below.layerID, 2);
        EXPECT_EQ(count(PIFourCC("Dplc")), 1);
        EXPECT_EQ(count(PIFourCC("Mrg2")), 0);
    }
    EXPECT_EQ(host.doc.layers.size(), 2u);
    EXPECT_EQ(host.doc.layers[0].id, 2);
}

namespace {

// A controller of another product (the resize product sends the merged
// image only) started on the host document, with requests served by hand.
struct Controller {
    mxps::ProxyRun run;
    mxps::CPSCtrlr* c = nullptr;
    CRunInfo* info = nullptr;
    explicit Controller(int32_t productType = 5) {
        info = new CRunInfo();
        info->mProductType = productType;
        info->mProduct = CRunInfo::productForType(productType);
        CFRef<CFStringRef> f(CFStringCreateWithCString(nullptr, kFilterID, kCFStringEncodingUTF8));
        CFRef<CFStringRef> s(CFStringCreateWithCString(nullptr, kSelectionID, kCFStringEncodingUTF8));
        info->setHiddenFilterID(f);
        info->setHiddenSelectionID(s);
        run.runInfo = info;
        c = new mxps::CPSCtrlr(&run);
    }
    ~Controller() {
        c->Release();
        info->Release();
    }
    VXResult start() {
        bool proceed = true;
        return c->Startup(info, proceed);
    }
    // Serves one request; the response's result and content.
    VXResult request(const char* cmd, CFDictionaryRef content, CFDictionaryRef* answer = nullptr,
                     const char* name = nullptr) {
        CFRef<CFStringRef> route(
            CFStringCreateWithCString(nullptr, ProxyProtocol::kRoute, kCFStringEncodingUTF8));
        CFRef<CFStringRef> command(CFStringCreateWithCString(nullptr, cmd, kCFStringEncodingUTF8));
        auto* req = new CHTTPMessage(kHTTPMethodPost, route, command);
        if (content) req->SetContent(content);
        if (name) req->SetParam(ProxyProtocol::kName, name);
        auto* resp = new CHTTPMessage(CHTTPMessage::kResponse);
        c->mRequest = req;
        c->mResponse = resp;
        c->mPendingRequests = 1;
        c->HandleRequest();
        const VXResult result = VXLinkReplyResult(resp->GetMessage());
        if (answer) {
            *answer = resp->GetResponse();
            if (*answer) CFRetain(*answer);
        }
        c->mRequest = c->mResponse = nullptr;
        req->Release();
        resp->Release();
        return result;
    }
};

CFMutableDictionaryRef dict() {
    return VXLinkDictCreate();
}

} // namespace

TEST_F(HostInProcess, TheProxyDocumentCarriesTheCompanionLayersWithTheirIdentifiersAndTheHostIsLeftAsItWas) {
    host.doc = layered(16);
    host.doc.layers[4].mask.assign(size_t(24 * 16), 100); // the target's layer mask
    const std::vector<std::string> before = names(host.doc);
    Controller ctl;
    ASSERT_EQ(ctl.start(), 0);
    VXDocRef doc = ctl.c->mDoc.doc;
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(VXDocGetLayerCount(doc), 3);
    VXLayerRef above = VXDocGetLayerAtIndex(doc, 0), target = VXDocGetLayerAtIndex(doc, 1),
               below = VXDocGetLayerAtIndex(doc, 2);
    EXPECT_EQ(VXLayerGetName(target), "Target");
    EXPECT_TRUE(VXLayerGetTarget(target));
    EXPECT_EQ(VXLayerGetHostLayerID(target), 5);
    EXPECT_EQ(VXLayerGetLayerType(above), 1);
    EXPECT_EQ(VXLayerGetLayerType(below), 2);
    EXPECT_FALSE(VXLayerGetTarget(above));
    // Three planes, transparency and mask of the target, one running index.
    const std::vector<VXChannelRef> all = VXLayerGetChannels(target);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(VXChannelGetExternalID(all[3]), "Transparency-3");
    ASSERT_EQ(VXLayerGetMaskChannels(target).size(), 1u);
    EXPECT_EQ(VXChannelGetExternalID(VXLayerGetMaskChannels(target)[0]), "LayerMask-4");
    // The merged copies are gone from the host and the target is selected.
    EXPECT_EQ(names(host.doc), before);
    EXPECT_EQ(host.doc.layers[size_t(host.doc.target)].id, 5);
}

TEST_F(HostInProcess, CreateLayerDuplicatesTheHostTargetUnderTheNameAndAnswersTheNewProxyLayer) {
    host.doc = MakeDocument(Mode::RGB, 8, 20, 10, 4);
    host.doc.layers.insert(host.doc.layers.begin(), pixel(host.doc, "Target", true, 2));
    host.doc.target = 0;
    Controller ctl;
    ASSERT_EQ(ctl.start(), 0);
    struct Case {
        std::string name;
        std::string hostName;
    } cases[] = {
        {"Sharpen", "Sharpen"},
        // 1022 bytes and a three-byte character: cut before the character.
        {std::string(1022, 'a') + "\xE2\x82\xAC", std::string(1022, 'a')},
    };
    for (const Case& c : cases) {
        CFDictionaryRef answer = nullptr;
        ASSERT_EQ(ctl.request(ProxyProtocol::kCreateLayer, nullptr, &answer, c.name.c_str()), 0);
        CFRef<CFDictionaryRef> own(answer);
        ASSERT_TRUE(answer);
        const int32_t id = VXLinkDictGetInt(answer, ProxyProtocol::kLayerID, int32_t(-1));
        VXLayerRef made = VXDocGetLayerWithID(ctl.c->mDoc.doc, id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(VXLayerGetName(made), c.hostName);
        const Layer& hostTarget = host.doc.layers[size_t(host.doc.target)];
        EXPECT_EQ(hostTarget.name, c.hostName);
        EXPECT_EQ(VXLayerGetHostLayerID(made), hostTarget.id);
    }
}

TEST_F(HostInProcess, SelectionPathNewSelectionAndLayerMaskWritesReachTheHost) {
    host.doc = MakeDocument(Mode::RGB, 8, 20, 10, 4);
    host.doc.layers.insert(host.doc.layers.begin(), pixel(host.doc, "Target", true, 2));
    host.doc.target = 0;
    Controller ctl; // a plug-in that makes a new selection
    CPluginInfo* plugin = CPluginInfo::create(nullptr, nullptr, 2);
    ASSERT_NE(plugin, nullptr);
    ctl.info->appendPlugin(plugin);
    plugin->Release();
    ASSERT_EQ(ctl.start(), 0);
    VXDocRef doc = ctl.c->mDoc.doc;

    // The path: the bytes and the treatment reach the host's selection
    // record; a request without data or with an oversized one is refused.
    {
        CFRef<CFMutableDictionaryRef> body(dict());
        const uint8_t path[] = {1, 2, 3, 4, 5};
        CFRef<CFDataRef> raw(CFDataCreate(nullptr, path, sizeof path));
        CFDictionarySetValue(body, CFSTR("raw"), raw);
        VXLinkDictSetInt(body, ProxyProtocol::kSelectionPathTreatment, 2);
        EXPECT_EQ(ctl.request(ProxyProtocol::kSetSelectionPath, body), 0);
        EXPECT_EQ(host.doc.path, std::vector<uint8_t>(path, path + 5));
        EXPECT_EQ(host.doc.pathTreatment, 2);
        CFRef<CFMutableDictionaryRef> none(dict());
        VXLinkDictSetInt(none, ProxyProtocol::kSelectionPathTreatment, 2);
        EXPECT_EQ(ctl.request(ProxyProtocol::kSetSelectionPath, none), -1);
    }

    // The new selection: the application writes its plane, marks it dirty
    // and ends the transaction; the host's selection becomes it.
    {
        VXChannelGroupRef sel = VXDocGetNewSelection(doc);
        ASSERT_NE(sel, nullptr);
        std::vector<uint8_t> plane(20 * 10, 0);
        for (int i = 0; i < 20 * 5; ++i)
            plane[size_t(i)] = 255;
        ASSERT_EQ(VXImageWrite2(VXChannelGroupGetImage(sel), VXRect{0, 0, 20, 10}, 0, 0, plane.data(), 0, 0),
                  0);
        CFRef<CFMutableDictionaryRef> body(dict());
        VXLinkDictSetInt(body, ProxyProtocol::kTransactionType, 2);
        VXLinkDictSetInt(body, ProxyProtocol::kType, ProxyProtocol::kChannelSelectionWrite);
        VXChannelSetDirty(VXChannelGroupGetChannels(sel)[0], true);
        ASSERT_EQ(ctl.request(ProxyProtocol::kBeginImageTransaction, body), 0);
        ASSERT_EQ(ctl.request(ProxyProtocol::kEndImageTransaction, nullptr), 0);
        ASSERT_EQ(host.doc.selection.size(), 200u);
        EXPECT_EQ(host.doc.selection[0], 255);
        EXPECT_EQ(host.doc.selection[150], 0);
    }

    // A layer mask where the layer had none: both documents get one (the
    // host's hides everything) before the tiles arrive; the write fills it.
    {
        VXLayerRef layer = VXDocGetTargetLayer(doc);
        const int32_t id = VXLayerGetID(layer);
        CFRef<CFMutableDictionaryRef> body(dict());
        VXLinkDictSetInt(body, ProxyProtocol::kTransactionType, 2);
        VXLinkDictSetInt(body, ProxyProtocol::kType, ProxyProtocol::kChannelLayerMask);
        VXLinkDictSetInt(body, ProxyProtocol::kLayerID, id);
        ASSERT_EQ(ctl.request(ProxyProtocol::kBeginImageTransaction, body), 0);
        ASSERT_NE(VXLayerGetLayerMask(layer), nullptr);
        ASSERT_FALSE(host.doc.layers[0].mask.empty());
        EXPECT_EQ(host.doc.layers[0].mask[0], 0);
        std::vector<uint8_t> plane(20 * 10, 200);
        ASSERT_EQ(VXImageWrite2(VXMaskGetImage(VXLayerGetLayerMask(layer)), VXRect{0, 0, 20, 10}, 0, 0,
                                plane.data(), 0, 0),
                  0);
        VXChannelSetDirty(VXLayerGetMaskChannels(layer)[0], true);
        ASSERT_EQ(ctl.request(ProxyProtocol::kEndImageTransaction, nullptr), 0);
        EXPECT_EQ(host.doc.layers[0].mask[57], 200);
        // A mask of a layer the document does not hold: -1, nothing made.
        VXLinkDictSetInt(body, ProxyProtocol::kLayerID, 4711);
        EXPECT_EQ(ctl.request(ProxyProtocol::kBeginImageTransaction, body), -1);
    }
}

TEST_F(HostInProcess, TheHostProfileTravelsWithTheDocumentAndAHandleShorterThanItsSizeIsNotRead) {
    // A valid profile from the colour library itself.
    VXColorProfileRef srgb = nullptr;
    ASSERT_EQ(VXColorProfileCreateWithName("sRGB", &srgb), 0);
    size_t size = 0;
    const uint8_t* bytes = VXColorProfileGetICCData(srgb, &size);
    ASSERT_GT(size, 0u);
    struct Case {
        const char* what;
        PICode signature;
        int32_t shortBy;
        bool profile;
    } cases[] = {
        {"the editor: from the description", PIFourCC("8BIM"), 0, true},
        {"another host: from the record's handle", PIFourCC("vxUn"), 0, true},
        {"another host whose handle is short", PIFourCC("vxUn"), 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.doc = MakeDocument(Mode::RGB, 8, 12, 8, 4);
        host.doc.iccProfile.assign(bytes, bytes + size);
        host.hostSignature = c.signature;
        host.channelPorts = c.signature == PIFourCC("8BIM");
        host.shortProfileHandle = c.shortBy;
        Controller ctl(8);
        ASSERT_EQ(ctl.start(), 0);
        host.channelPorts = true;
        VXColorProfileRef got = VXDocGetColorProfile(ctl.c->mDoc.doc);
        EXPECT_EQ(got != nullptr && VXColorProfileGetICCData(got, nullptr) != nullptr, c.profile);
    }
    VXColorProfileRelease(srgb);
}

TEST_F(HostInProcess, AHostWithoutChannelPortsHandsTheLayerThroughTheFilterRecordInItsTiles) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        host.doc = MakeDocument(Mode::RGB, depth, 700, 30, 9);
        host.doc.layers.insert(host.doc.layers.begin(), pixel(host.doc, "Target", true, 2));
        host.doc.target = 0;
        host.doc.layers.back().visible = false; // no companion layers
        // The host's largest sample, and one above its range.
        host.doc.layers[0].channels[0][0] = host.doc.maxValue();
        if (depth == 16) host.doc.layers[0].channels[0][1] = 40000;
        host.hostSignature = PIFourCC("vxUn");
        host.channelPorts = false;
        host.recordTileSize = 0; // the plug-in's 512 x 512
        host.advanceStateCalls = 0;
        Controller ctl;
        ASSERT_EQ(ctl.start(), 0);
        VXDocRef doc = ctl.c->mDoc.doc;
        VXLayerRef layer = VXDocGetTargetLayer(doc);
        ASSERT_NE(layer, nullptr);
        const std::vector<VXChannelRef> channels = VXLayerGetChannels(layer);
        ASSERT_EQ(channels.size(), 4u);
        EXPECT_EQ(VXChannelGetExternalID(channels[3]), "Transparency-3");
        // Two tiles across.
        EXPECT_EQ(host.advanceStateCalls, 2);
        uint16_t got[2] = {0, 0};
        ASSERT_EQ(VXImageRead2(VXLayerGetImage(layer), VXRect{0, 0, 2, 1}, 0, 0, got, 0, 0), 0);
        if (depth == 16) {
            // Widened to the full range; above the host's range clamps.
            EXPECT_EQ(VXDocGetOptions(doc), 3);
            EXPECT_EQ(got[0], 65535);
            EXPECT_EQ(got[1], 65535);
        } else {
            EXPECT_EQ(got[0] & 0xFF, 255);
        }
        // A write goes back through the record in the host's range.
        const uint16_t full = depth == 16 ? 65535 : 0x8080;
        ASSERT_EQ(VXImageWrite2(VXLayerGetImage(layer), VXRect{3, 2, 1, 1}, 1, 1, &full, 0, 0), 0);
        for (VXChannelRef ch : channels)
            VXChannelSetDirty(ch, true);
        CFRef<CFMutableDictionaryRef> body(dict());
        VXLinkDictSetInt(body, ProxyProtocol::kTransactionType, 2);
        VXLinkDictSetInt(body, ProxyProtocol::kType, ProxyProtocol::kChannelLayer);
        VXLinkDictSetInt(body, ProxyProtocol::kLayerID, VXLayerGetID(layer));
        ASSERT_EQ(ctl.request(ProxyProtocol::kBeginImageTransaction, body), 0);
        ASSERT_EQ(ctl.request(ProxyProtocol::kEndImageTransaction, nullptr), 0);
        EXPECT_EQ(host.doc.layers[0].channels[1][2 * 700 + 3], depth == 16 ? 32768 : 0x80);
        host.channelPorts = true;
        host.hostSignature = PIFourCC("8BIM");
    }
}

TEST(FilterRecordRange, SixteenBitSamplesWidenAndNarrowWithoutWrapping) {
    uint16_t v[] = {0, 1, 16384, 32768, 32769, 65535};
    mxps::ExpandHostRange16(v, 6);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[2], 32767);
    EXPECT_EQ(v[3], 65535);
    EXPECT_EQ(v[4], 65535) << "above the host's range clamps";
    EXPECT_EQ(v[5], 65535);
    uint16_t w[] = {0, 65535, 32767};
    mxps::CompressHostRange16(w, 3);
    EXPECT_EQ(w[1], 32768);
    EXPECT_EQ(w[2], 16384);
}
