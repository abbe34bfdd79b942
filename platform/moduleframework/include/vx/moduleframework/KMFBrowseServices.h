#pragma once
// What other modules may ask of the browse module without reaching into
// it: whether its grid holds a photo, cached previews of a photo, the
// preview sizes, a preview rendered for a path, two option flags the
// modules share, and a fresh rendering of a photo made elsewhere. The application makes one object behind
// this interface when it starts the module plug-ins and hands it to the host (KMFHost::setBrowseServices).
//
// Reference counted. GUI thread only.

#include <QSize>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

struct VXImage;
struct VXColorProfile;
struct VXRect;

class KMFBrowseServices : public CBaseCore {
public:
    // Whether the browse grid holds the key now (false without a browse
    // controller).
    virtual bool gridContainsKey(const VXExploreKey& key) = 0;
    // Whether the key is the browse module's current location or lies in
    // its current view (false without a browse controller).
    virtual bool isInCurrentView(const VXExploreKey& key) = 0;
    // The two shared option flags.
    virtual void options(bool& a, bool& b) = 0;
    virtual void setOptions(bool a, bool b) = 0;
    // The preview "magic" and "fit" sizes.
    virtual void magicAndFitSizes(QSize& magic, QSize& fit) = 0;
    // A photo's preview from the browse module's disk caches; image is null
    // when there is none (one reference for the caller otherwise).
    virtual VXResult readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level,
                                       const QString& variant, VXImage** image) = 0;
    // Renders the preview of the photo at a path into output.
    virtual VXResult renderPreviewForPath(const QString& path, VXImage** output, int32_t argument,
                                          const QString& text) = 0;
    // Another module rendered a photo anew (an edit, a save): the browse
    // grid, views and disk caches take that rendering at once instead of
    // rendering the photo again. photoId is the photo's catalog GUID;
    // profile is the image's colour profile (null: sRGB). 1005 for an empty
    // identifier or no image; otherwise the browse module's result.
    virtual VXResult updatePreviewsForEdit(const QString& photoId, VXImage* image, VXColorProfile* profile,
                                           const QString& text) = 0;
    // A new photo's preview from the module that made it (its pixels at
    // hand): the browse module shows it at once instead of rendering the new
    // file. `bounds` is the photo's size at 100 %. Hosts without browse
    // caches answer 1026.
    virtual VXResult storePreview(const QString& guid, VXImage* image, VXColorProfile* profile,
                                  const VXRect& bounds) {
        (void)guid, (void)image, (void)profile, (void)bounds;
        return kVXErrNullObject;
    }

protected:
    ~KMFBrowseServices() override = default;
};
