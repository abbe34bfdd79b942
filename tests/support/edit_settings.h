#pragma once
// Saved edit settings for tests: the archive of a photo's edit stack with a
// strong film grain (optionally holding a group of a class this build
// cannot make, as a newer version would write), for the photo file at a
// path.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/imageformats/VXImageFormat.h"

namespace edittest {

inline QByteArray filmGrainArchive(const QString& photoPath, bool unknownGroup = false) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXDocOwner doc;
    EXPECT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(photoPath).constData(), options.get(), nullptr,
                                             doc.out()),
              kVXNoErr);
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    if (!made) return QByteArray();
    PCStackDocCtrlrOwner ctrlr(made);
    VXCoreStackBundle* grain = nullptr;
    EXPECT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                       &grain),
              kVXNoErr);
    if (grain) static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    CFDataRef archive = nullptr;
    EXPECT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> held(archive);
    if (!archive) return QByteArray();
    QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)), int(CFDataGetLength(archive)));
    if (unknownGroup)
        bytes.insert(bytes.indexOf("<array>", bytes.indexOf("<key>Groups</key>")) + 7,
                     "<dict><key>ClassID</key><string>PCGroupFromANewerVersion</string></dict>");
    return bytes;
}

} // namespace edittest
