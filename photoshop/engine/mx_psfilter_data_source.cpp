/*
 * Feeds picture data through the scaling engine in bands and hands the results to the host. For
 * layers and alpha channels, stored tiles are assembled into a source band, scaled and written
 * channel by channel. For a gallery wrap, strips along the picture's edges are rendered, mirrored
 * into eight wings around it, optionally blurred and tinted, then written per channel. Both paths
 * share one engine job and the same band tiles, so a run must end before the next begins. attach
 * has to succeed before anything is read or written.
 */
#include "mx_psfilter_data_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ps_host_context.h"
#include "vx/core/VXLog.h"

namespace mxps {

namespace {

constexpr const char* kDataSourceLogName = "photoshop/engine/mx_psfilter_data_source";
constexpr int32_t kWingSetCount = 20;

// Logs and hands the code back, so a failing path can report and return in one statement.
VXResult dataSourceFailed(VXResult code, int line) {
    VXLogError("VXImaging", code, kDataSourceLogName, line);
    return code;
}

MXScene sceneOf(float sx, float sy, float x, float y, float w, float h) {
    MXScene s;
    s.scaleX = sx;
    s.scaleY = sy;
    s.left = x;
    s.top = y;
    s.width = w;
    s.height = h;
    return s;
}

} // namespace

// Gives the depth of the picture strip that a wing is made from, and whether the wing is blurred.
// Methods 0 and 1 take the full thickness, 2 and 3 a rounded quarter of it: 100 gives 25. A
// thickness of 1 rounds to a depth of 0, so methods 2 and 3 return false for it.
bool MXWrapMethodStrip(int32_t method, int32_t thickness, int32_t& depth, bool& blur) {
    switch (method) {
    case 0:
        depth = thickness;
        blur = false;
        break;
    case 1:
        depth = thickness;
        blur = true;
        break;
    case 2:
        depth = int32_t(thickness * 0.25 + 0.5);
        blur = false;
        break;
    case 3:
        depth = int32_t(thickness * 0.25 + 0.5);
        blur = true;
        break;
    default:
        depth = 0;
        blur = false;
        return false;
    }
    return depth > 0;
}

MXPSFilterRecordDataSource::~MXPSFilterRecordDataSource() {
    mJob.End();
    wingSets.clear();
    store.clear();
    access.clear();
}

void MXPSFilterRecordDataSource::resetSettings() {
    settings = MXResizeSettings();
    wrapThickness = 0;
    // 4 is not a method MXWrapMethodStrip accepts, so buildWings refuses to run until a real
    // method and thickness are set.
    wrapMethod = 4;
    wrapEnabled = false;
    overlayRed = overlayGreen = overlayBlue = overlayAlpha = 0;
    wingScaleX = wingScaleY = 1.0f;
}

VXResult MXPSFilterRecordDataSource::attach(const PIFilterRecord* rec, int32_t width, int32_t height) {
    record = rec;
    if (VXResult err = access.init(rec)) return err;
    if (VXResult err = store.init(rec, width, height)) return err;
    documentScene = sceneOf(1, 1, 0, 0, float(width), float(height));
    try {
        // The sets are built aside and swapped in, so running out of memory leaves the member as
        // it was. A later attach keeps the sets that exist.
        if (wingSets.size() != size_t(kWingSetCount)) {
            std::vector<MXWingSet> sets(kWingSetCount);
            wingSets.swap(sets);
        }
    } catch (const std::bad_alloc&) {
        return dataSourceFailed(kVXErrPSMemory, __LINE__);
    }
    return 0;
}

void MXPSFilterRecordDataSource::setCropScene(const MXScene& scene) {
    // An unchanged crop keeps the finished wings; a different one moves their positions, so they
    // must be rebuilt.
    if (scene == cropScene) return;
    cropScene = scene;
    invalidateWings();
}

// Clears the flags but keeps the tiles, whose buffers the next build can reuse through reserve.
void MXPSFilterRecordDataSource::invalidateWings() {
    for (MXWingSet& s : wingSets)
        s.valid = false;
}

void MXPSFilterRecordDataSource::progress(int32_t done) {
    if (record && record->progressProc) record->progressProc(done, 100);
}

bool MXPSFilterRecordDataSource::aborted() {
    return record && record->abortProc && record->abortProc();
}

// Fills the tile from each stored tile it overlaps. The geometry must be at scale 1, since stored
// tiles are addressed in document pixels. An empty region succeeds without opening the file, and
// parts of the region that no stored tile covers are not written.
VXResult MXPSFilterRecordDataSource::readStoredRegion(MXTileFileRecord* file, MXImageTile& tile) {
    if (tile.geometry.scaleX != 1.0f || tile.geometry.scaleY != 1.0f)
        return dataSourceFailed(kVXErrPSParam, __LINE__);
    const int32_t left = tile.geometry.pixelLeft(), top = tile.geometry.pixelTop();
    const int32_t right = left + tile.pixelWidth(), bottom = top + tile.pixelHeight();
    if (right <= left || bottom <= top) return 0;
    // Keeps tile indices inside the store. right and bottom are exclusive, hence the - 1 below: a
    // region that ends exactly on a tile border does not pull in the next tile.
    auto clampTo = [](int32_t v, int32_t n) { return std::clamp(v, 0, std::max(0, n - 1)); };
    const int32_t c0 = clampTo(left / kMXStoreTileSize, store.tilesAcross);
    const int32_t c1 = clampTo((right - 1) / kMXStoreTileSize, store.tilesAcross);
    const int32_t r0 = clampTo(top / kMXStoreTileSize, store.tilesDown);
    const int32_t r1 = clampTo((bottom - 1) / kMXStoreTileSize, store.tilesDown);
    if (VXResult err = OpenTileFile(file)) return err;
    MXImageTile stored;
    VXResult result = 0;
    for (int32_t row = r0; row <= r1 && result == 0; ++row)
        for (int32_t col = c0; col <= c1; ++col) {
            if ((result = store.readTile(file, col, row, stored)) != 0) break;
            // The overlap is found in document pixels, then expressed relative to each tile. If
            // the region starts at column 100 and the stored tile at 64, copying starts at column
            // 0 of the region and column 36 of the stored tile.
            const int32_t sl = stored.geometry.pixelLeft(), st = stored.geometry.pixelTop();
            const int32_t ol = std::max(left, sl), ot = std::max(top, st);
            const int32_t orr = std::min(right, sl + stored.pixelWidth());
            const int32_t ob = std::min(bottom, st + stored.pixelHeight());
            if (orr <= ol || ob <= ot) continue;
            MXRect d{ot - top, ol - left, ob - top, orr - left};
            MXRect s{ot - st, ol - sl, ob - st, orr - sl};
            // A failed copy is logged and the loop goes on; the returned result reflects reading
            // the stored tiles.
            if (VXResult err = ScaleCopyRect(tile.data(), stored.data(), d, s, tile.rowBytes, stored.rowBytes,
                                             tile.bytesPerChannel, tile.channelCount, 0, 0))
                VXLogError("VXImaging", err, kDataSourceLogName, __LINE__);
        }
    // Breaks from the loops end up here too, so a file that was opened is closed after a failed
    // read as well.
    CloseTileFile(file);
    return result;
}

// Scales one stored channel and writes it to the target band by band, so neither the whole source
// nor the whole result has to be in memory. The caller chooses the engine format and options;
// channel and channels serve the progress figure.
VXResult MXPSFilterRecordDataSource::writeStoredChannel(MXTileFileRecord* file, const MXWriteRequest& request,
                                                        uint32_t format, const ScaleGlobalOptions& options,
                                                        const MXChannelRef* target, int32_t channel,
                                                        int32_t channels) {
    if (mJob.Active()) return dataSourceFailed(kVXErrPSParam, __LINE__);
    const MXScene& r = request.scene;
    // Source and destination cover the same rectangle, at scale 1 and at the requested scale. A
    // width of 1000 from left edge 0 at scale 0.5 gives 1000 source and 500 destination pixels.
    const MXScene src = sceneOf(1, 1, r.left, r.top, r.width, r.height);
    const MXScene dst = sceneOf(r.scaleX, r.scaleY, r.left, r.top, r.width, r.height);
    ScaleParameterRecord params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.srcWidth = src.pixelWidth();
    params.srcHeight = src.pixelHeight();
    params.dstWidth = dst.pixelWidth();
    params.dstHeight = dst.pixelHeight();
    params.mode = format;
    params.quality = MXQualityFor(options.reservedValue);
    params.tiled = 1;
    if (VXResult err = mJob.Setup(options, &params)) return err; // logged by the engine
    // The engine counts source bands from the corner of the region, while readStoredRegion expects
    // document positions, so this origin is added to each source band. Destination bands stay
    // relative to the output.
    const int32_t originX = src.pixelLeft(), originY = src.pixelTop();
    const int32_t bpc = store.bytesPerChannel;
    VXResult result = 0;
    while (!mJob.Done()) {
        const int32_t* sb = mJob.SrcTile();
        const int32_t* db = mJob.DstTile();
        dstBandTile.setGeometry(sceneOf(1, 1, float(db[0]), float(db[1]), float(db[2]), float(db[3])), 1,
                                bpc);
        srcBandTile.setGeometry(
            sceneOf(1, 1, float(originX + sb[0]), float(originY + sb[1]), float(sb[2]), float(sb[3])), 1,
            bpc);
        // Band sizes can differ, so both tiles are reserved anew each time; a buffer that is
        // already large enough is kept.
        if ((result = dstBandTile.reserve()) != 0) break;
        if ((result = srcBandTile.reserve()) != 0) break;
        if ((result = readStoredRegion(file, srcBandTile)) != 0) break;
        if ((result = mJob.Run(srcBandTile.data(), srcBandTile.rowBytes, dstBandTile.data(),
                               dstBandTile.rowBytes)) != 0)
            break;
        const int32_t percent = mJob.PercentDone();
        // Each channel gets an equal share of the bar. Halfway through channel 1 of 4 the figure
        // is 50 / 4 + 25 + 0.5 = 38.
        progress(channels <= 1 ? percent
                               : int32_t(percent / double(channels) + channel * 100.0 / channels + 0.5));
        // The host is asked once per band, before the band is written. Bands written earlier stay
        // with the host after a cancel.
        if (aborted()) {
            result = kVXErrCancelled;
            break;
        }
        if (!target) {
            result = dataSourceFailed(kVXErrPSParam, __LINE__);
            break;
        }
        if ((result = access.writeChannel(target, dstBandTile)) != 0) break;
    }
    // Failures inside the loop break rather than return so that they pass here; a job left active
    // would make the next channel's check refuse to start.
    endEngine();
    return result;
}

VXResult MXPSFilterRecordDataSource::writeAlphaData(const MXWriteRequest& request) {
    progress(0);
    uint32_t format = 0;
    VXResult result = MXAlphaFormat(store.bytesPerChannel, format);
    if (result == 0) {
        // A copy, so that turning grain and sharpening off for the alpha channel leaves the
        // request's own options alone.
        ScaleGlobalOptions options = request.engineOptions;
        options.filmGrainOn = 0;
        options.sharpenOn = 0;
        const MXChannelRef* target = request.index >= 0 && request.index < int32_t(access.alpha.size())
                                         ? &access.alpha[size_t(request.index)]
                                         : nullptr;
        result = writeStoredChannel(request.files, request, format, options, target, 0, 1);
    }
    progress(100);
    return result;
}

VXResult MXPSFilterRecordDataSource::writeLayerData(const MXWriteRequest& request) {
    progress(0);
    uint32_t format = 0;
    VXResult result = MXLayerFormat(store.bytesPerChannel, format);
    // Here index is the number of channels and files an array with one entry for each, whereas
    // writeAlphaData takes index as a channel's position.
    if (result == 0 && (!request.files || request.index <= 0))
        result = dataSourceFailed(kVXErrPSParam, __LINE__);
    for (int32_t i = 0; result == 0 && i < request.index; ++i) {
        // A channel beyond the host's targets gets null, which writeStoredChannel turns into a
        // parameter error instead of reading past the list.
        const MXChannelRef* target = i < int32_t(access.target.size()) ? &access.target[size_t(i)] : nullptr;
        result = writeStoredChannel(&request.files[i], request, format, request.engineOptions, target, i,
                                    request.index);
    }
    endEngine();
    progress(100);
    return result;
}

// ---- Gallery-wrap wings -----------------------------------------------------------------------------

VXResult MXPSFilterRecordDataSource::writeWings() {
    // Without attach there are no sets to fill. Wings are built on first use and reused while the
    // set stays valid.
    if (wingSets.empty()) return dataSourceFailed(kVXErrPSParam, __LINE__);
    if (!wingSets[0].valid)
        if (VXResult err = buildWings()) return err;
    MXWingSet& set = wingSets[0];
    const bool transparency = record && record->documentInfo && record->documentInfo->targetTransparency;
    for (int32_t i = 0; i < int32_t(access.merged.size()); ++i)
        for (MXImageTile& wing : set.tiles) {
            // The extracted tile belongs to this loop. Errors from the writes below are held in
            // err until it has been deleted.
            MXImageTile* one = wing.extractChannel(i);
            if (!one) return dataSourceFailed(kVXErrNoMemory, __LINE__);
            VXResult err = access.writeTargetChannel(i, *one);
            // Transparency is written once per wing, along with channel 0. That tile's colour
            // samples have already gone out, so it can be overwritten with the opaque value.
            if (err == 0 && i == 0 && transparency) {
                // The wings are opaque, whatever the layer held there. In the
                // host's 16-bit range opaque is 32768, not 0xFFFF.
                if (one->bytesPerChannel == 2 && GetHostKind() == 1) {
                    auto* v = reinterpret_cast<uint16_t*>(one->data());
                    std::fill(v, v + one->byteCount() / 2, uint16_t(0x8000));
                } else {
                    one->fill(0xFF);
                }
                err = access.writeTransparency(*one);
            }
            delete one;
            if (err) return err;
        }
    return 0;
}

// Places eight wings around the picture, in coordinates where the picture is shifted by the
// thickness T. For a 1000 by 800 document with T = 100, wing scales of 1 and no crop, the picture
// starts at B = C = 100 and ends at R = 1100 and M = 900, and the wings fill the outer 1200 by
// 1000.
VXResult MXPSFilterRecordDataSource::buildWings() {
    const int32_t T = wrapThickness;
    int32_t D = 0;
    bool blur = false;
    if (T <= 0 || !MXWrapMethodStrip(wrapMethod, T, D, blur))
        return dataSourceFailed(kVXErrBadArgument, __LINE__);
    const bool crop = !cropScene.isEmpty();
    const MXScene& s = crop ? cropScene : documentScene;
    const float x = s.left, y = s.top, w = s.width, h = s.height;
    const float cx = crop ? cropScene.left : 0, cy = crop ? cropScene.top : 0;
    const float B = cx + T, C = cy + T, E = wingScaleX * w, F = wingScaleY * h;
    const float R = T + (x + w) * wingScaleX, M = T + (y + h) * wingScaleY;
    const float t = float(T), d = float(D);
    // The entries run clockwise from the top left corner. Each source strip lies just inside the
    // edge its wing touches: with the numbers above and D = 25, the top right wing at column 1100
    // is taken from columns 1075 to 1100. mirror is 1 for the side wings, 2 for top and bottom,
    // and 3 for the corners, which combine both.
    struct Wing {
        MXScene dst, src;
        int32_t mirror;
    } wings[8] = {
        {sceneOf(1, 1, cx, cy, t, t), sceneOf(1, 1, B, C, d, d), 3},
        {sceneOf(1, 1, B, cy, E, t), sceneOf(1, 1, B, C, E, d), 2},
        {sceneOf(1, 1, R, cy, t, t), sceneOf(1, 1, R - d, C, d, d), 3},
        {sceneOf(1, 1, R, C, t, F), sceneOf(1, 1, R - d, C, d, F), 1},
        {sceneOf(1, 1, R, M, t, t), sceneOf(1, 1, R - d, M - d, d, d), 3},
        {sceneOf(1, 1, B, M, E, t), sceneOf(1, 1, B, M - d, E, d), 2},
        {sceneOf(1, 1, cx, M, t, t), sceneOf(1, 1, B, M - d, d, d), 3},
        {sceneOf(1, 1, cx, C, t, F), sceneOf(1, 1, B, C, d, F), 1},
    };
    MXWingSet& set = wingSets[0];
    // The set counts as valid again once all eight wings are done, so a failure halfway makes the
    // next writeWings start over.
    set.valid = false;
    for (int k = 0; k < 8; ++k)
        if (VXResult err = buildWing(set.tiles[k], wings[k].src, wings[k].dst, blur, wings[k].mirror))
            return err;
    set.valid = true;
    return 0;
}

// Renders the source strip into workTile, brings it to the host's range, stretches and mirrors it
// into the wing, then applies blur and overlay in that order.
VXResult MXPSFilterRecordDataSource::buildWing(MXImageTile& wing, const MXScene& source, const MXScene& dest,
                                               bool blur, int32_t mirror) {
    const int32_t channels = int32_t(access.merged.size());
    const int32_t bpc = store.bytesPerChannel;
    wing.setGeometry(dest, channels, bpc);
    if (VXResult err = wing.reserve()) return err;
    workTile.setGeometry(source, channels, bpc);
    if (VXResult err = workTile.reserve()) return err;
    // renderRegion clips to documentScene, but strip positions include the shift by the thickness.
    // A strip at 1075 to 1100 would fall outside a 1000 pixel document, so the scene is widened to
    // 1200 for the call and restored before the error is looked at.
    const MXScene saved = documentScene;
    documentScene.width += 2.0f * wrapThickness;
    documentScene.height += 2.0f * wrapThickness;
    VXResult err = renderRegion(workTile);
    documentScene = saved;
    if (err) return err;
    // Host kind 1 uses the shorter 16-bit range, so samples are halved: 65535 becomes 32767. This
    // has to come before blendOverlay, which scales its colour to the same range.
    if (bpc == 2 && GetHostKind() == 1) {
        auto* v = reinterpret_cast<uint16_t*>(workTile.data());
        const int64_t n = workTile.byteCount() / 2;
        for (int64_t i = 0; i < n; ++i)
            v[i] = v[i] < 2 ? 0 : uint16_t(v[i] >> 1);
    }
    // Whole tile to whole tile: when the strip is thinner than the wing, a depth of 25 is
    // stretched over a thickness of 100.
    MXRect d{0, 0, wing.pixelHeight(), wing.pixelWidth()};
    MXRect s{0, 0, workTile.pixelHeight(), workTile.pixelWidth()};
    if ((err = ScaleCopyRect(wing.data(), workTile.data(), d, s, wing.rowBytes, workTile.rowBytes, bpc,
                             channels, 3, mirror)) != 0)
        return err;
    // The blur works on the stretched wing, so its window is measured in output pixels.
    if (blur)
        if ((err = boxBlurTile(wing)) != 0) return err;
    if (overlayAlpha > 0)
        if ((err = blendOverlay(wing)) != 0) return err;
    return 0;
}

// Scales the area around the tile at the wing scales and copies the wanted part out of it. The
// area reaches 8 pixels further on each side, so the engine sees real neighbours at the tile's
// edges, and is clipped to documentScene. A tile at columns 1075 to 1100 in a 1200 pixel scene
// renders columns 1067 to 1108.
VXResult MXPSFilterRecordDataSource::renderRegion(MXImageTile& tile) {
    const int32_t channels = int32_t(access.merged.size());
    const int32_t bpc = store.bytesPerChannel;
    const int32_t docW = documentScene.pixelWidth(), docH = documentScene.pixelHeight();
    const int32_t tl = tile.geometry.pixelLeft(), tt = tile.geometry.pixelTop();
    const int32_t rl = std::max(0, tl - 8), rt = std::max(0, tt - 8);
    const int32_t rr = std::min(docW, tl + tile.pixelWidth() + 8),
                  rb = std::min(docH, tt + tile.pixelHeight() + 8);
    // Nothing is left after clipping when the tile lies well outside the scene; the engine is not
    // started for an empty area.
    if (rr <= rl || rb <= rt) return dataSourceFailed(kVXErrPSParam, __LINE__);
    const MXScene region = sceneOf(1, 1, float(rl), float(rt), float(rr - rl), float(rb - rt));
    renderTile.setGeometry(
        sceneOf(wingScaleX, wingScaleY, float(rl), float(rt), float(rr - rl), float(rb - rt)), channels, bpc);
    if (VXResult err = renderTile.reserve()) return err;
    uint32_t format = 0;
    const int32_t imageMode = record ? record->imageMode : 0;
    if (VXResult err = MXWrapFormat(imageMode, bpc, format)) return err;
    if (mJob.Active()) return dataSourceFailed(kVXErrPSParam, __LINE__);
    ScaleParameterRecord params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.srcWidth = region.pixelWidth();
    params.srcHeight = region.pixelHeight();
    params.dstWidth = renderTile.pixelWidth();
    params.dstHeight = renderTile.pixelHeight();
    params.mode = format;
    params.quality = MXQualityFor(settings.algorithm);
    params.tiled = 1;
    ScaleGlobalOptions options = MXEngineOptions(settings);
    if (VXResult err = mJob.Setup(options, &params)) return err;
    VXResult result = 0;
    while (!mJob.Done()) {
        const int32_t* sb = mJob.SrcTile();
        const int32_t* db = mJob.DstTile();
        // Band positions are relative to the rendered area, so its corner is added to get the
        // position to read from the host.
        srcBandTile.setGeometry(
            sceneOf(1, 1, float(rl + sb[0]), float(rt + sb[1]), float(sb[2]), float(sb[3])), channels, bpc);
        if ((result = srcBandTile.reserve()) != 0) break;
        if ((result = access.readTile(srcBandTile)) != 0) break;
        // The render tile holds the whole region: the band's first pixel
        // inside it is where the engine writes.
        uint8_t* out =
            renderTile.data() + int64_t(db[1]) * renderTile.rowBytes + int64_t(db[0]) * renderTile.pixelBytes;
        if ((result = mJob.Run(srcBandTile.data(), srcBandTile.rowBytes, out, renderTile.rowBytes)) != 0)
            break;
    }
    endEngine();
    if (result) return result;
    // The reused buffer can still hold pixels of an earlier wing, so it is cleared before the
    // copy.
    tile.fill(0);
    // copyOverlap may change the scene it is given, so it gets a copy and the tile keeps its
    // geometry.
    MXScene part = tile.geometry;
    return tile.copyOverlap(part, renderTile);
}

// Converts the overlay colour from RGB to the document's colour space, then blends it over the
// tile. The red, green and blue values are expected in the range 0 to 1, as they are scaled
// straight to integers.
VXResult MXPSFilterRecordDataSource::blendOverlay(MXImageTile& tile) {
    const PIColorSpaceProcs* suite = nullptr;
    try {
        suite = PSColorSpaceSuite();
    } catch (uint32_t code) {
        return dataSourceFailed(VXResult(code), __LINE__);
    } catch (...) {
        return dataSourceFailed(-1, __LINE__);
    }
    const int32_t mode = record ? record->imageMode : 0;
    // first is the slot of the converted four-element colour where the document's channels begin:
    // 3 for gray, 1 for RGB and Lab, 0 for CMYK.
    int32_t space = kPISpaceRGB, first = 0;
    switch (mode) {
    case kPIModeGrayScale:
    case kPIModeGray16:
        space = kPISpaceGray;
        first = 3;
        break;
    case kPIModeRGB:
    case kPIModeRGB48:
        space = kPISpaceRGB;
        first = 1;
        break;
    case kPIModeCMYK:
    case kPIModeCMYK64:
        space = kPISpaceCMYK;
        first = 0;
        break;
    case kPIModeLab:
    case kPIModeLab48:
        space = kPISpaceLab;
        first = 1;
        break;
    default:
        space = kPISpaceRGB;
        first = 0;
        break;
    }
    const float opacity = std::clamp(overlayAlpha, 0.0f, 1.0f);
    if (tile.bytesPerChannel == 1) {
        // RGB components sit in slots 1 to 3. A component of 0.5 becomes 127.5 + 0.5 = 128.
        uint8_t color[4] = {0, uint8_t(int(overlayRed * 255 + 0.5f)), uint8_t(int(overlayGreen * 255 + 0.5f)),
                            uint8_t(int(overlayBlue * 255 + 0.5f))};
        if (PIErr32 err = suite->Convert8(kPISpaceRGB, space, color, 1))
            return dataSourceFailed(PSWiden(err), __LINE__);
        // Moves the used components to the front, so picked[k] belongs to channel k. Gray takes
        // slot 3 alone; the bound of 4 stops channels beyond the colour from reading past the
        // array.
        uint8_t picked[4] = {};
        for (int k = 0; k < tile.channelCount && first + k < 4; ++k)
            picked[k] = color[first + k];
        tile.blendOverlay8(overlayRed, overlayGreen, overlayBlue, opacity, mode, picked);
    } else {
        // Must match the range buildWing left the samples in: 32767 after halving for host kind 1,
        // otherwise 65535.
        const float full = GetHostKind() == 1 ? 32767.0f : 65535.0f;
        uint16_t color[4] = {0, uint16_t(int(full * overlayRed + 0.5f)),
                             uint16_t(int(full * overlayGreen + 0.5f)),
                             uint16_t(int(full * overlayBlue + 0.5f))};
        if (PIErr32 err = suite->Convert16(kPISpaceRGB, space, color, 1))
            return dataSourceFailed(PSWiden(err), __LINE__);
        uint16_t picked[4] = {};
        for (int k = 0; k < tile.channelCount && first + k < 4; ++k)
            picked[k] = color[first + k];
        tile.blendOverlay16(opacity, picked, first);
    }
    return 0;
}

// Averages 11 samples along each row, then 11 along each column. A lone 110 in a black tile
// becomes 10 across its row and then, by 10 / 11 rounded, 1 over an 11 by 11 square. Samples are
// treated as unsigned integers of 1, 2 or 4 bytes; an empty tile succeeds untouched.
VXResult boxBlurTile(MXImageTile& tile) {
    const int32_t w = tile.pixelWidth(), h = tile.pixelHeight(), n = tile.channelCount,
                  bpc = tile.bytesPerChannel;
    if (w <= 0 || h <= 0) return 0;
    if (bpc != 1 && bpc != 2 && bpc != 4) return dataSourceFailed(kVXErrPSParam, __LINE__);
    constexpr int32_t kRadius = 5, kWindow = 2 * kRadius + 1;
    std::vector<double> rows;
    try {
        // Holds the whole first pass as doubles, 8 bytes per sample: 1200 by 100 pixels with 3
        // channels take 2.88 MB. Doubles keep sums of eleven 32-bit samples exact.
        rows.resize(size_t(w) * size_t(h) * size_t(n));
    } catch (const std::bad_alloc&) {
        return dataSourceFailed(kVXErrNoMemory, __LINE__);
    }
    auto get = [&](int32_t x, int32_t y, int32_t c) -> double {
        const uint8_t* p = tile.data() + int64_t(y) * tile.rowBytes + int64_t(x) * tile.pixelBytes + c * bpc;
        if (bpc == 1) return *p;
        if (bpc == 2) {
            // memcpy reads the sample without requiring the address to be aligned for its type.
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    auto put = [&](int32_t x, int32_t y, int32_t c, double value) {
        uint8_t* p = tile.data() + int64_t(y) * tile.rowBytes + int64_t(x) * tile.pixelBytes + c * bpc;
        // Rounds to the nearest integer; the limits below keep the value from wrapping when it is
        // narrowed.
        const uint64_t v = uint64_t(value + 0.5);
        if (bpc == 1)
            *p = uint8_t(std::min<uint64_t>(v, 255));
        else if (bpc == 2) {
            uint16_t s = uint16_t(std::min<uint64_t>(v, 65535));
            std::memcpy(p, &s, 2);
        } else {
            uint32_t s = uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu));
            std::memcpy(p, &s, 4);
        }
    };
    // Horizontal pass, end samples repeated beyond the row.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t c = 0; c < n; ++c)
            for (int32_t x = 0; x < w; ++x) {
                double sum = 0;
                // At the first pixel the clamp counts sample 0 six times and samples 1 to 5 once,
                // so the divisor stays 11 and edges do not darken.
                for (int32_t k = -kRadius; k <= kRadius; ++k)
                    sum += get(std::clamp(x + k, 0, w - 1), y, c);
                rows[(size_t(y) * w + x) * n + c] = double(uint64_t(sum / kWindow + 0.5));
            }
    // Vertical pass over the rows, end rows repeated.
    for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < n; ++c)
            for (int32_t y = 0; y < h; ++y) {
                double sum = 0;
                // Reads the stored first pass, not the tile, because put is already overwriting
                // the tile's column.
                for (int32_t k = -kRadius; k <= kRadius; ++k)
                    sum += rows[(size_t(std::clamp(y + k, 0, h - 1)) * w + x) * n + c];
                put(x, y, c, sum / kWindow);
            }
    return 0;
}

} // namespace mxps
