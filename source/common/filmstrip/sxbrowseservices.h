#pragma once
// The application's browse services: what other modules ask of the browse
// module (grid membership, cached previews, preview sizes, a preview for a
// path, two shared option flags, fresh renderings of photos edited
// elsewhere), answered through the browse plug-in and
// its controller when they exist. The main window makes one while it starts
// the module plug-ins and hands it to the host.
//
// GUI thread only.

#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFBrowseServices.h"

class SXBrowseServices : public KMFBrowseServices {
public:
    SXBrowseServices() = default;

    bool gridContainsKey(const VXExploreKey& key) override;
    bool isInCurrentView(const VXExploreKey& key) override;
    void options(bool& a, bool& b) override;
    void setOptions(bool a, bool b) override;
    void magicAndFitSizes(QSize& magic, QSize& fit) override;
    // 1005 for an empty key, 1026 without a browse plug-in; 0 without an
    // image when the plug-in has no browse controller yet.
    VXResult readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level,
                               const QString& variant, VXImage** image) override;
    // 1005 without an output or a path, 1026 without a browse plug-in;
    // otherwise the browse module's render (its long side the argument).
    VXResult renderPreviewForPath(const QString& path, VXImage** output, int32_t argument,
                                  const QString& text) override;
    // 1005 (logged) for an empty identifier or no image; 0 without a browse
    // module (no caches to refresh); otherwise the browse module's result,
    // logged here unless it is 0 or 1007.
    VXResult updatePreviewsForEdit(const QString& photoId, VXImage* image, VXColorProfile* profile,
                                   const QString& text) override;
    // A new photo's preview from where it was made (a merge's result, whose
    // pixels are at hand): the browse grid, views and disk caches take it at
    // once instead of rendering the new file. `bounds` is the photo's size
    // at 100 % (the image may be smaller). 1005 (logged) for an empty
    // identifier, no image or empty bounds; otherwise as
    // updatePreviewsForEdit.
    VXResult storePreview(const QString& guid, VXImage* image, VXColorProfile* profile,
                          const VXRect& bounds) override;

protected:
    ~SXBrowseServices() override = default;

private:
    bool mOptionA = false;
    bool mOptionB = false;
};
