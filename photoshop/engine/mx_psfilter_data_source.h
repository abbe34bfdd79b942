#pragma once
// The engine filter's working object over the host document: bound to the
// filter record of the current call, it owns the channel access, the tile
// store, the band tiles, the gallery-wrap wing sets and the current engine
// job, and carries the resize settings. It resizes stored channels back into
// the host document and builds and writes the gallery-wrap wings.

#include <cstdint>
#include <vector>

#include "mx_engine_glue.h"
#include "mx_image_access.h"
#include "scale_job.h"

namespace mxps {

struct MXWingSet {
    bool valid = false;
    MXImageTile tiles[8]; // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
};

// Strip depth and blur of a gallery-wrap method; false for a method that
// has no strip (the default 4, or any unknown value).
bool MXWrapMethodStrip(int32_t method, int32_t thickness, int32_t& depth, bool& blur);

class MXPSFilterRecordDataSource {
public:
    MXPSFilterRecordDataSource() { resetSettings(); }
    ~MXPSFilterRecordDataSource();
    MXPSFilterRecordDataSource(const MXPSFilterRecordDataSource&) = delete;
    MXPSFilterRecordDataSource& operator=(const MXPSFilterRecordDataSource&) = delete;

    void resetSettings();
    VXResult attach(const PIFilterRecord* record, int32_t width, int32_t height);
    void setCropScene(const MXScene& scene);
    void invalidateWings();

    VXResult writeAlphaData(const MXWriteRequest& request);
    VXResult writeLayerData(const MXWriteRequest& request);
    VXResult readStoredRegion(MXTileFileRecord* file, MXImageTile& tile);
    VXResult writeWings();
    void endEngine() { mJob.End(); }

    const PIFilterRecord* record = nullptr;
    MXImageAccess access;
    MXImageStore store;
    MXImageTile dstBandTile, srcBandTile, renderTile, workTile;
    std::vector<MXWingSet> wingSets;
    MXScene documentScene;
    MXScene cropScene;
    MXResizeSettings settings;
    float wingScaleX = 1.0f, wingScaleY = 1.0f;
    int32_t wrapThickness = 0;
    int32_t wrapMethod = 4;
    bool wrapEnabled = false;
    float overlayRed = 0, overlayGreen = 0, overlayBlue = 0, overlayAlpha = 0;

private:
    void progress(int32_t done);
    bool aborted();
    VXResult writeStoredChannel(MXTileFileRecord* file, const MXWriteRequest& request, uint32_t format,
                                const ScaleGlobalOptions& options, const MXChannelRef* target,
                                int32_t channel, int32_t channels);
    VXResult buildWings();
    VXResult buildWing(MXImageTile& wing, const MXScene& source, const MXScene& dest, bool blur,
                       int32_t mirror);
    VXResult renderRegion(MXImageTile& tile);
    VXResult blendOverlay(MXImageTile& tile);

    stng::ScaleJob mJob;
};

// The 11 × 11 box blur of the wings, over 1-, 2- or 4-byte channels.
VXResult boxBlurTile(MXImageTile& tile);

} // namespace mxps
