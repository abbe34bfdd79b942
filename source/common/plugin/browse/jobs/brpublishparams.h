#pragma once
// What one publish request uploads and where: the signed-in authorisation,
// the chosen gallery, the catalog items in selection order, the photo size
// and whether the photos' metadata goes with them. Made by the publish
// dialog, filled with the keys by the controller and handed to the job.
// Reference counted; filled on the GUI thread, then only read.

#include <QList>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXRemoteAlbum.h"

class BRPublishParams : public CBaseCore {
public:
    // The photo sizes of the size choice (its item data).
    enum PhotoSize : int32_t { kSizeNone = 0, kSizeFull = 1, kSizeMedium = 2, kSizeLarge = 3 };
    // The long side a size fits in: 0 for full size (the rendering as it
    // is), 2000 or 4000; -1 for no size chosen or an unknown one.
    static int32_t longSideLimit(int32_t photoSize);

    BRPublishParams() = default;

    // Each holds a reference to the new object and lets go of the old.
    void setAlbum(VXRemoteAlbum* album);
    VXRemoteAlbum* album() const { return mAlbum.get(); }
    void setAuthorization(VXAuthorize* authorize);
    VXAuthorize* authorization() const { return mAuthorization.get(); }

    bool useMetadata = true;
    QList<VXExploreKey> keys;
    int32_t photoSize = kSizeNone;

protected:
    ~BRPublishParams() override = default;

private:
    VXRefOwner<VXRemoteAlbum> mAlbum;
    VXRefOwner<VXAuthorize> mAuthorization;
};
