#pragma once
// A rendering kept in the export cache for a catalog photo, as the edit
// module keeps one when it saves the photo's settings: a plain green image
// (a colour no test photo holds) in the edit stack's working profile, which
// goes out in sRGB, covering `covered` at 100 %.

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "vx/framework/VXExportCacheMgr.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace kept_rendering {

inline void keepGreen(const QString& guid, int32_t width, int32_t height, const VXRect& covered) {
    VXExportCacheMgr* cache = VXExportCacheMgr::sharedInstance();
    if (!cache->isInitialized() || cache->limitBytes() < (int64_t(64) << 20))
        ASSERT_EQ(cache->initialize(QStringLiteral("test"), int64_t(64) << 20), kVXNoErr);
    VXColorProfileOwner srgb, working;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()), kVXNoErr);
    VXImageOwner green;
    const VXRect bounds{0, 0, width, height};
    ASSERT_EQ(VXImageCreateWithParams2(bounds, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, green.out()),
              kVXNoErr);
    std::vector<uint16_t> px(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i + 1] = px[i + 3] = 0xFFFF;
    ASSERT_EQ(VXImageWrite2(green.get(), bounds, 0, 3, px.data(), 0, 0), kVXNoErr);
    ASSERT_EQ(
        VXColorProfileConvertProfile2(srgb.get(), working.get(), green.get(), green.get(), bounds, 0, 0),
        kVXNoErr);
    ASSERT_EQ(cache->saveCachedImage(guid, green.get(), working.get(), covered, srgb.get()), kVXNoErr);
}

// Whether an 8-bit colour is the green above, back in sRGB.
inline bool isGreen(int r, int g, int b) {
    return g > 200 && r < 60 && b < 60;
}

} // namespace kept_rendering
