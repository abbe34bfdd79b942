/*
 * Maps the size choice to its long-side limit and holds the gallery and authorisation, adding the
 * new reference before dropping the old so that setting the same object twice keeps it.
 */
#include "brpublishparams.h"

int32_t BRPublishParams::longSideLimit(int32_t photoSize) {
    switch (photoSize) {
    case kSizeFull:
        return 0;
    case kSizeMedium:
        return 2000;
    case kSizeLarge:
        return 4000;
    default:
        return -1;
    }
}

void BRPublishParams::setAlbum(VXRemoteAlbum* album) {
    if (album) album->AddRef();
    mAlbum.reset(album);
}

void BRPublishParams::setAuthorization(VXAuthorize* authorize) {
    if (authorize) authorize->AddRef();
    mAuthorization.reset(authorize);
}
