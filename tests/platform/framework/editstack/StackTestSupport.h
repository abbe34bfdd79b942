#pragma once
// Shared by the edit-stack tests: small 16-bit images with known pixels, a
// test group class, and a stack of one group holding the framework's bundles.

#include <vector>

#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/imaging/VXImage.h"

namespace stacktest {

inline constexpr const char* kTestGroup = "TestGroup";
inline constexpr const char* kTestCrop = "TestBundleCrop";
inline constexpr const char* kTestSharpen = "TestBundleSharpening";
inline constexpr const char* kTestGrain = "TestBundleFilmGrain";
inline constexpr const char* kTestPlain = "TestBundlePlain";

// Registers the test node classes and the test group's bundle infos (once).
inline void registerTestNodes() {
    VXCoreStackNode::registerOnce("stacktest", [] {
        VXCoreStackNode::registerNode(kTestGroup, [] { return new VXCoreStackGroup(); });
        VXCoreStackNode::registerNode(kTestCrop, [] { return new VXCoreStackBundleCrop(); });
        VXCoreStackNode::registerNode(kTestSharpen, [] { return new VXCoreStackBundleSharpening(); });
        VXCoreStackNode::registerNode(kTestGrain, [] { return new VXCoreStackBundleFilmGrain(); });
        VXCoreStackNode::registerNode(kTestPlain, [] { return new VXCoreStackBundle(); });
        auto* mgr = new VXCoreStackBundleInfoMgr();
        mgr->addInfo(
            {kTestGroup, kTestCrop, "Crop", true, kVXCoreStackFlagFixed | kVXCoreStackFlagResettable});
        mgr->addInfo({kTestGroup, kTestSharpen, "Sharpening", true, kVXCoreStackFlagResettable});
        mgr->addInfo({kTestGroup, kTestGrain, "Film Grain", false, kVXCoreStackFlagResettable});
        mgr->addInfo({kTestGroup, kTestPlain, "Plain", true, kVXCoreStackFlagResettable});
        const VXResult err = VXCoreStackCtrlr::registerBundleInfoMgr(kTestGroup, mgr);
        mgr->Release();
        return err;
    });
}

// A 16-bit image; pixel (x, y) has the samples `fill(x, y, plane)`.
template <typename F>
VXImageRef makeImage(int32_t w, int32_t h, int32_t planes, int32_t transparency, F fill, int32_t x0 = 0,
                     int32_t y0 = 0) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{x0, y0, w, h}, 16, planes,
                             planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, transparency,
                             kVXImageInterleaved, &image);
    std::vector<uint16_t> px(size_t(w) * h * planes);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p)
                px[(size_t(y) * w + x) * planes + p] = uint16_t(fill(x, y, p));
    VXImageWrite2(image, VXRect{x0, y0, w, h}, 0, -1, px.data(), 0, 0);
    return image;
}

// Every sample of the image, interleaved, in its bounds.
inline std::vector<uint16_t> samples(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint16_t> px(size_t(b.width) * b.height * VXImageGetNumPlanes(image));
    VXImageRead2(image, b, 0, -1, px.data(), 0, 0);
    return px;
}

inline uint16_t sampleAt(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    uint16_t v[8] = {};
    VXImageRead2(image, VXRect{x, y, 1, 1}, 0, -1, v, 0, 0);
    return v[plane];
}

// A controller over `image` with one test group holding the bundles of
// `classIDs` in order (made from the group's infos). The caller releases it.
inline VXCoreStackCtrlr* makeStack(VXImageRef image, const std::vector<const char*>& classIDs) {
    registerTestNodes();
    auto* ctrlr = new VXCoreStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    VXCoreStackNode* node = nullptr;
    VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, kTestGroup, &node);
    auto* group = static_cast<VXCoreStackGroup*>(node);
    ctrlr->insertGroupAtIndex(group, -1);
    for (const char* id : classIDs) {
        VXCoreStackBundle* bundle = nullptr;
        VXCoreStackCtrlr::createBundleInstance(ctrlr->bundleInfoWithClassID(group, id), bundle);
        bundle->setEnabled(true);
        group->insertNodeAtIndex(bundle, -1);
        bundle->Release();
    }
    group->Release();
    return ctrlr;
}

} // namespace stacktest
