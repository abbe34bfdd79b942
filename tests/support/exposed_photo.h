#pragma once
// A photo's own edit stack (as the edit module builds it) with its colour
// tone's Exposure set, and that stack's saved settings: what a photo edited
// to a given exposure holds, for comparing the views that show it.

#include <gtest/gtest.h>

#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackDocBuilder.h"

namespace edittest {

struct ExposedPhoto {
    PCStackDocCtrlrOwner ctrlr; // null when it could not be made
    CFRef<CFDataRef> settings;  // its archive
};

// Fills `out` with the stack `doc` opens with, its Exposure at `ev`.
inline void exposePhoto(VXDoc* doc, float ev, ExposedPhoto* out) {
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc, nullptr, VXExploreKey(), 2, false, true, true, nullptr,
                                                  &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    if (!made) return;
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1,
                                                       &bundle),
              kVXNoErr);
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle);
    EXPECT_TRUE(tone);
    if (!tone) return;
    tone->setExposure(ev);
    CFDataRef archive = nullptr;
    EXPECT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
    out->settings = CFRef<CFDataRef>(archive);
    if (archive) out->ctrlr.reset(ctrlr.release());
}

} // namespace edittest
