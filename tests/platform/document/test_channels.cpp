/*
 * Describes channels and whole documents as CFDictionary info, builds new objects from that info
 * and compares the two sides field by field. The helper hostDoc assembles its layers, mask and
 * alpha group from channels made by channel(), and expectSameChannels does the comparing for
 * single channels, layers and groups alike. The remaining checks hand over info with impossible
 * values and expect an error with no object. References made here are released by hand, in the
 * helpers as well as in the tests.
 */
#include "vx/document/VXDoc.h"

#include <gtest/gtest.h>

namespace {

// Derives the fields from the arguments so that a lost or swapped field shows up in a comparison:
// index 1 with prefix "Image" gives host type 8, external ID "Image-1", dirty set and target
// clear. The caller owns the returned reference.
VXChannelRef channel(int32_t kind, int32_t index, VXRect bounds, const char* prefix) {
    VXChannelRef c = VXChannelCreate();
    VXChannelSetBounds(c, bounds);
    VXChannelSetHostChannelType(c, 7 + index);
    VXChannelSetDepth(c, 16);
    VXChannelSetKind(c, kind);
    VXChannelSetIndex(c, index);
    // The sign after the prefix is outside ASCII, so the round trip covers multi-byte names too.
    VXChannelSetName(c, (std::string(prefix) + " ☀").c_str());
    VXChannelSetTarget(c, index == 0);
    VXChannelSetExternalID(c, (std::string(prefix) + "-" + std::to_string(index)).c_str());
    VXChannelSetTileSize(c, 256, 128);
    VXChannelSetDirty(c, index % 2 == 1);
    return c;
}

// The size check comes first because the loop indexes b by a's length. A failed ASSERT leaves only
// this helper, and the calling test goes on. Tile sizes are compared with the constants set in
// channel(), so both lists must stem from it.
void expectSameChannels(const std::vector<VXChannelRef>& a, const std::vector<VXChannelRef>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(VXRectEqual(VXChannelGetBounds(a[i]), VXChannelGetBounds(b[i])));
        EXPECT_EQ(VXChannelGetHostChannelType(a[i]), VXChannelGetHostChannelType(b[i]));
        EXPECT_EQ(VXChannelGetDepth(a[i]), VXChannelGetDepth(b[i]));
        EXPECT_EQ(VXChannelGetKind(a[i]), VXChannelGetKind(b[i]));
        EXPECT_EQ(VXChannelGetIndex(a[i]), VXChannelGetIndex(b[i]));
        EXPECT_EQ(VXChannelGetName(a[i]), VXChannelGetName(b[i]));
        EXPECT_EQ(VXChannelGetTarget(a[i]), VXChannelGetTarget(b[i]));
        EXPECT_EQ(VXChannelGetExternalID(a[i]), VXChannelGetExternalID(b[i]));
        EXPECT_EQ(VXChannelGetDirty(a[i]), VXChannelGetDirty(b[i]));
        int32_t w = 0, h = 0;
        VXChannelGetTileSize(b[i], &w, &h);
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 128);
    }
}

// The caller releases the document. Its layers differ in name, origin, host ID and target flag:
// "Background" sits at {0, 0, 100, 80} with host ID 4000, "Top" at {10, 5, 100, 80} with 4001.
VXDocRef hostDoc() {
    VXDocRef doc =
        VXDocCreateWithParams({0, 0, 300, 200}, kVXColorSpaceRGB, 16, 4, kVXDensityUnitInch, 72, 72);
    VXDocSetImageMode(doc, kVXImageModeRGB);
    VXDocSetInTileSize(doc, 256, 256);
    VXDocSetOutTileSize(doc, 512, 512);
    for (int l = 0; l < 2; ++l) {
        VXLayerRef layer = VXDocAddLayerParams(doc, l ? "Top" : "Background", {l * 10, l * 5, 100, 80}, 1, 1,
                                               kVXBlendNormal, -1);
        VXLayerSetHostLayerID(layer, 4000 + l);
        VXLayerSetLayerType(layer, 1);
        VXLayerSetTarget(layer, l == 1);
        std::vector<VXChannelRef> channels;
        // Indices run on across the kinds: 0 to 2 are image channels, 3 is transparency, and the
        // top layer's mask takes 4.
        for (int i = 0; i < 4; ++i)
            channels.push_back(channel(i < 3 ? kVXChannelKindImage : kVXChannelKindTransparency, i,
                                       VXLayerGetBounds(layer), i < 3 ? "Image" : "Transparency"));
        if (l == 1)
            channels.push_back(channel(kVXChannelKindLayerMask, 4, VXLayerGetBounds(layer), "LayerMask"));
        VXLayerAddChannels(layer, channels);
        // Only the creation references go here. The tests read these channels back through the
        // layer, which therefore has to keep them alive itself.
        for (VXChannelRef c : channels)
            VXChannelRelease(c);
        if (l == 1) VXDocSetTargetLayer(doc, layer);
    }
    // The second rectangle lies inside the first, so the union of both is {0, 0, 300, 200}, the
    // bounds later expected of the group's image.
    std::vector<VXChannelRef> alpha = {channel(kVXChannelKindAlpha, 0, {0, 0, 300, 200}, "Alpha"),
                                       channel(kVXChannelKindAlpha, 1, {10, 10, 50, 50}, "Alpha")};
    VXChannelGroupRef group = VXChannelGroupCreate(alpha);
    VXDocSetAlphaGroup(doc, group);
    VXChannelGroupRelease(group);
    for (VXChannelRef c : alpha)
        VXChannelRelease(c);
    return doc;
}

} // namespace

TEST(VXChannel, InfoRoundTripAndPeerChecks) {
    VXChannelRef c = channel(kVXChannelKindSelection, 3, {1, 2, 30, 40}, "Selection");
    CFDictionaryRef info = VXChannelGetInfoCopy(c);
    VXChannelRef back = nullptr;
    ASSERT_EQ(VXChannelCreateWithInfo(info, &back), kVXNoErr);
    expectSameChannels({c}, {back});
    CFRelease(info);
    // Nothing resets back after this release, so the null check at the end of the test shows that
    // a failed creation clears its output.
    VXChannelRelease(back);
    // A channel wider than any image, and one of an unknown kind.
    VXChannelSetBounds(c, {0, 0, 400000, 1});
    info = VXChannelGetInfoCopy(c);
    EXPECT_EQ(VXChannelCreateWithInfo(info, &back), kVXErrInternal);
    CFRelease(info);
    // Valid bounds again, which leaves the unknown kind as the only reason for the next refusal.
    VXChannelSetBounds(c, {0, 0, 4, 4});
    VXChannelSetKind(c, 9);
    info = VXChannelGetInfoCopy(c);
    EXPECT_EQ(VXChannelCreateWithInfo(info, &back), kVXErrInternal);
    EXPECT_EQ(back, nullptr);
    CFRelease(info);
    VXChannelRelease(c);
}

TEST(VXChannel, DocumentInfoRoundTrip) {
    VXDocRef doc = hostDoc();
    CFDictionaryRef info = VXDocGetInfoCopy(doc);
    ASSERT_NE(info, nullptr);
    VXDocRef back = nullptr;
    ASSERT_EQ(VXDocCreateWithInfo(info, &back), kVXNoErr);
    CFRelease(info);
    EXPECT_TRUE(VXRectEqual(VXDocGetBounds(back), VXRect{0, 0, 300, 200}));
    EXPECT_EQ(VXDocGetDepth(back), 16);
    int32_t w = 0, h = 0;
    VXDocGetOutTileSize(back, &w, &h);
    EXPECT_EQ(w, 512);
    ASSERT_EQ(VXDocGetLayerCount(back), 2);
    for (int i = 0; i < 2; ++i) {
        // Layers are paired by position, so a changed stacking order fails here as well.
        VXLayerRef a = VXDocGetLayerAtIndex(doc, i), b = VXDocGetLayerAtIndex(back, i);
        EXPECT_EQ(VXLayerGetID(a), VXLayerGetID(b));
        EXPECT_EQ(VXLayerGetName(a), VXLayerGetName(b));
        EXPECT_EQ(VXLayerGetHostLayerID(a), VXLayerGetHostLayerID(b));
        EXPECT_EQ(VXLayerGetTarget(a), VXLayerGetTarget(b));
        EXPECT_TRUE(VXRectEqual(VXLayerGetBounds(a), VXLayerGetBounds(b)));
        expectSameChannels(VXLayerGetChannels(a), VXLayerGetChannels(b));
        expectSameChannels(VXLayerGetMaskChannels(a), VXLayerGetMaskChannels(b));
    }
    const int32_t topID = VXLayerGetID(VXDocGetLayerAtIndex(back, 1));
    EXPECT_EQ(VXLayerGetID(VXDocGetTargetLayer(back)), topID);
    // The top layer was given five channels in one call; they are found again by kind, three image
    // channels plus transparency here and the mask on its own.
    EXPECT_EQ(VXDocGetChannels(back, kVXDocImageLayer, topID).size(), 4u);
    EXPECT_EQ(VXDocGetChannels(back, kVXDocImageLayerMask, topID).size(), 1u);
    expectSameChannels(VXDocGetChannels(doc, kVXDocImageAlpha, 0),
                       VXDocGetChannels(back, kVXDocImageAlpha, 0));
    // The alpha group's image spans the union of its channels, one plane each.
    ASSERT_EQ(VXChannelGroupCreateImage(VXDocGetAlphaGroup(back)), kVXNoErr);
    VXImageRef alpha = VXDocGetImage(back, kVXDocImageAlpha, 0);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(VXImageGetNumPlanes(alpha), 2);
    EXPECT_TRUE(VXRectEqual(VXImageGetBounds(alpha), VXRect{0, 0, 300, 200}));
    // hostDoc sets no selection, and asking for its image answers null instead of the alpha image
    // just created.
    EXPECT_EQ(VXDocGetImage(back, kVXDocImageSelection, 0), nullptr);
    VXDocRelease(back);
    VXDocRelease(doc);
}

TEST(VXChannel, DocumentInfoFromAPeerIsChecked) {
    VXDocRef doc = hostDoc();
    // Two layers claiming one id.
    VXLayerSetID(VXDocGetLayerAtIndex(doc, 1), VXLayerGetID(VXDocGetLayerAtIndex(doc, 0)));
    CFDictionaryRef info = VXDocGetInfoCopy(doc);
    VXDocRef back = nullptr;
    EXPECT_EQ(VXDocCreateWithInfo(info, &back), kVXErrInternal);
    EXPECT_EQ(back, nullptr);
    CFRelease(info);
    // A document without a usable size.
    CFMutableDictionaryRef empty = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(VXDocCreateWithInfo(empty, &back), kVXErrInternal);
    CFRelease(empty);
    VXDocRelease(doc);
}
