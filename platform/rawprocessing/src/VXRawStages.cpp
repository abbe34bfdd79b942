/*
 * Turns a sensor's colour mosaic into 16-bit RGB rows, a strip at a time, by pulling: a render
 * call asks its source stage for the rows it needs and works on what comes back. The debayer
 * stands at the head and reads the sensor view instead of a source, giving a site its own colour
 * and a green; smoothing refines that green, the chroma stage fills in the missing red and blue
 * from it, and the matrix and 16-bit steps follow. Strips hold three floats per pixel and are
 * addressed by picture row, since margins can make a source strip begin above the rows asked for.
 * Sensor, mosaic and matrix must be set before rendering.
 */
#include "vx/rawprocessing/VXRawStages.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/rawprocessing/VXRawFileSupport.h"

namespace {

// A row or column index mirrored into [0, n): about the first and last
// site, which keeps the mosaic's parity (n >= 3); tiny pictures clamp.
inline int32_t mirror(int32_t i, int32_t n) {
    // With a single site the reflection below would swing between 1 and -1 without end.
    if (n < 3) return std::clamp(i, 0, n - 1);
    // Loops because one reflection can land beyond the other edge: with n = 3, index -3 becomes 3
    // and then 1.
    while (i < 0 || i >= n) {
        if (i < 0) i = -i;
        // With n = 6, index 7 becomes 10 - 7 = 3: still odd, so it still meets the same mosaic
        // colour.
        if (i >= n) i = 2 * (n - 1) - i;
    }
    return i;
}

// Keeps flat places an even mean where changes weight neighbours.
constexpr float kFloor = 1.0f / 1024;

// Sizes the strip and zeroes it, so planes a stage does not write read as 0. Failure comes back as
// false for the caller to log.
bool allocate(VXRawStrip* out, int32_t y, int32_t rows, int32_t width) {
    out->y = y;
    out->rows = rows;
    out->width = width;
    try {
        out->px.assign(size_t(rows) * size_t(width) * 3, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Rows of a source strip by picture row, mirrored at the picture's edges.
struct RowsOf {
    const VXRawStrip& strip;
    int32_t height;
    const float* operator()(int32_t r) const {
        // The strip holds just the picture rows around the request, so the mirrored row is also
        // held within those; the strip must have at least one row.
        return strip.row(std::clamp(mirror(r, height), strip.y, strip.y + strip.rows - 1));
    }
};

// Columns mirrored at the picture's edges, as pixel offsets (x 3).
struct ColumnsOf {
    std::vector<int32_t> at; // index c + pad
    int32_t pad;
    // Accepts columns -pad to width + pad - 1. With width 6 and pad 2, column -2 gives pixel 2,
    // offset 6, and column 7 gives pixel 3, offset 9.
    ColumnsOf(int32_t width, int32_t pad) : at(size_t(width + 2 * pad)), pad(pad) {
        for (int32_t c = -pad; c < width + pad; ++c)
            at[size_t(c + pad)] = mirror(c, width) * 3;
    }
    int32_t operator()(int32_t c) const { return at[size_t(c + pad)]; }
};

} // namespace

// ---- the chain

VXResult VXRawFilter::checkRows(int32_t y, int32_t rows) const {
    // The strip must lie wholly inside the picture; margins are added later and may reach past it.
    // Cancelling is returned without a log entry, as it is no error.
    if (rows < 1 || y < 0 || y + rows > height() || width() < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    if (cancelled()) return kVXErrCancelled;
    return 0;
}

// Cuts the margin off at the picture's edges: rows 0 to 9 with margin 2 fetch rows 0 to 11. The
// reader mirrors what is missing.
VXResult VXRawFilter::renderSource(int32_t y, int32_t rows, int32_t margin, VXRawStrip* out) const {
    if (!mSource) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t from = std::max(0, y - margin), to = std::min(height(), y + rows + margin);
    return mSource->render(from, to - from, out);
}

// ---- debayer

bool VXRawSimpleDebayer::setupTransforms(const VXRawProxyBuilder& builder) {
    return setupTransforms(builder.sensorView());
}

bool VXRawSimpleDebayer::setupTransforms(const VXRawSensorView& sensor) {
    // Levels repeat by the period but colours by row and column parity, so a period has to hold
    // whole 2 x 2 cells. A refused view also drops the earlier one, so no render goes on with an
    // old sensor.
    if (!sensor.valid() || sensor.periodRows % 2 || sensor.periodCols % 2) {
        mSensor = VXRawSensorView();
        return false;
    }
    mSensor = sensor;
    return true;
}

VXResult VXRawSimpleDebayer::render(int32_t y, int32_t rows, VXRawStrip* out) const {
    if (!mSensor.valid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = checkRows(y, rows)) return err;
    const int32_t w = mSensor.width, h = mSensor.height;
    constexpr int32_t pad = 2;
    // The sites' light, rows y - 2 ... y + rows + 1 and two columns each
    // side, mirrored.
    const int32_t span = w + 2 * pad;
    std::vector<float> light;
    try {
        light.resize(size_t(rows + 2 * pad) * size_t(span));
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    const int32_t pr = mSensor.periodRows, pc = mSensor.periodCols;
    for (int32_t i = 0; i < rows + 2 * pad; ++i) {
        // Black and scale are looked up by the mirrored row, so a reflected row gets the levels of
        // the sensor row it really came from.
        const int32_t r = mirror(y - pad + i, h);
        const uint16_t* s = mSensor.data + size_t(r) * mSensor.pitch;
        const float* black = &mSensor.black[size_t(r % pr) * size_t(pc)];
        const float* scale = &mSensor.scale[size_t(r % pr) * size_t(pc)];
        // Starts `pad` floats in, which makes d[-2] to d[w + 1] valid.
        float* d = &light[size_t(i) * size_t(span) + pad];
        for (int32_t c = 0; c < w; ++c) {
            const int32_t k = c % pc;
            // With black 512 and scale 0.001, a sample of 600 gives 0.088, and one of 500 falls
            // below black and gives 0.
            d[c] = std::min(1.0f, std::max(0.0f, float(s[c]) - black[k]) * scale[k]);
        }
        // Has to follow the loop above, as it copies finished sites: d[-1] takes d[1], and d[w]
        // takes d[w - 2].
        for (int32_t c = 1; c <= pad; ++c) {
            d[-c] = d[mirror(-c, w)];
            d[w - 1 + c] = d[mirror(w - 1 + c, w)];
        }
    }
    if (!allocate(out, y, rows, w)) return VX_LOG_EVENT(kVXErrNoMemory);
    for (int32_t i = 0; i < rows; ++i) {
        if (cancelled()) return kVXErrCancelled;
        const int32_t r = y + i;
        // Buffer row i is picture row r - 2, so the five pointers run from r - 2 to r + 2 with the
        // site's own row in the middle.
        const float* m2 = &light[size_t(i) * size_t(span) + pad];
        const float* m1 = m2 + span;
        const float* c0 = m1 + span;
        const float* p1 = c0 + span;
        const float* p2 = p1 + span;
        float* o = out->row(r);
        for (int32_t c = 0; c < w; ++c, o += 3) {
            // The colour number is also the plane's index in the strip; 1 is green.
            const int32_t k = mSensor.colour[r & 1][c & 1];
            const float v = c0[c];
            o[k] = v;
            if (k == 1) continue;
            // Green along the flatter direction: the neighbours' mean,
            // corrected by the curvature of the site's own colour.
            const float lh = 2 * v - c0[c - 2] - c0[c + 2], lv = 2 * v - m2[c] - p2[c];
            // Both the step between the two greens and the bend of the site's own colour count
            // against a direction, so an edge that shows in either one steers away from it.
            const float dh = std::abs(c0[c - 1] - c0[c + 1]) + std::abs(lh);
            const float dv = std::abs(m1[c] - p1[c]) + std::abs(lv);
            // A site of 0.5 between own-colour neighbours of 0.4 has lh = 0.2; with greens of 0.3
            // on both sides the estimate is 0.3 + 0.05 = 0.35.
            const float gh = 0.5f * (c0[c - 1] + c0[c + 1]) + 0.25f * lh;
            const float gv = 0.5f * (m1[c] + p1[c]) + 0.25f * lv;
            const float g = dh < dv ? gh : dv < dh ? gv : 0.5f * (gh + gv);
            o[1] = std::clamp(g, 0.0f, 1.0f);
        }
    }
    return 0;
}

// ---- colour-difference smoothing

void VXRawGradientSmooth::setMosaic(const int32_t colour[2][2]) {
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
            mColour[r][c] = colour[r][c];
}

VXResult VXRawGradientSmooth::render(int32_t y, int32_t rows, VXRawStrip* out) const {
    if (VXResult err = checkRows(y, rows)) return err;
    VXRawStrip src;
    // Two rows of margin, because the nearest sites of the same colour lie two rows away.
    if (VXResult err = renderSource(y, rows, 2, &src)) return err;
    const int32_t w = width(), h = height();
    if (!allocate(out, y, rows, w)) return VX_LOG_EVENT(kVXErrNoMemory);
    const RowsOf at{src, h};
    const ColumnsOf col(w, 2);
    for (int32_t r = y; r < y + rows; ++r) {
        if (cancelled()) return kVXErrCancelled;
        const float* s = at(r);
        const float* n = at(r - 2);
        const float* sN = at(r - 1);
        const float* sS = at(r + 1);
        const float* so = at(r + 2);
        float* o = out->row(r);
        // Green sites and measured colours pass through unchanged. Below, reading stays on the
        // source rows, so smoothed greens never feed into their neighbours.
        std::copy(s, s + size_t(w) * 3, o);
        for (int32_t c = 0; c < w; ++c) {
            const int32_t k = mColour[r & 1][c & 1];
            if (k == 1) continue;
            const int32_t x = col(c) + 0, xw = col(c - 2), xe = col(c + 2), x1w = col(c - 1),
                          x1e = col(c + 1);
            const float own = s[x + k], g = s[x + 1];
            // Each same-colour neighbour's difference, weighted by the
            // change towards it (its colour and the green between).
            const float dW = s[xw + 1] - s[xw + k], dE = s[xe + 1] - s[xe + k];
            const float dN = n[x + 1] - n[x + k], dS = so[x + 1] - so[x + k];
            // No change at all gives a weight of 1024, a total change of 0.1 about 9.9; the floor
            // also keeps the division from meeting zero.
            const float wW = 1.0f / (kFloor + std::abs(own - s[xw + k]) + std::abs(g - s[x1w + 1]));
            const float wE = 1.0f / (kFloor + std::abs(own - s[xe + k]) + std::abs(g - s[x1e + 1]));
            const float wN = 1.0f / (kFloor + std::abs(own - n[x + k]) + std::abs(g - sN[x + 1]));
            const float wS = 1.0f / (kFloor + std::abs(own - so[x + k]) + std::abs(g - sS[x + 1]));
            const float around = (wW * dW + wE * dE + wN * dN + wS * dS) / (wW + wE + wN + wS);
            // Half the site's own difference, half its neighbours': own 0.4, green 0.5 and around
            // 0.06 give 0.08, so green becomes 0.48.
            const float d = 0.5f * ((g - own) + around);
            o[x + 1] = std::clamp(own + d, 0.0f, 1.0f);
        }
    }
    return 0;
}

// ---- red and blue

void VXRawChroma::setRawSource(const VXRawSimpleDebayer* raw) {
    // Copies the pattern as it is now, so a sensor set on the debayer later is not picked up; null
    // keeps the present pattern.
    if (!raw) return;
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
            mColour[r][c] = raw->sensor().colour[r][c];
}

bool VXRawChroma::setupTransforms(const VXRawProxyBuilder& builder) {
    const VXRawSensorView& s = builder.sensorView();
    if (!s.valid()) return false;
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
            mColour[r][c] = s.colour[r][c];
    return true;
}

VXResult VXRawChroma::render(int32_t y, int32_t rows, VXRawStrip* out) const {
    if (VXResult err = checkRows(y, rows)) return err;
    VXRawStrip src;
    if (VXResult err = renderSource(y, rows, 1, &src)) return err;
    const int32_t w = width(), h = height();
    if (!allocate(out, y, rows, w)) return VX_LOG_EVENT(kVXErrNoMemory);
    const RowsOf at{src, h};
    const ColumnsOf col(w, 1);
    for (int32_t r = y; r < y + rows; ++r) {
        if (cancelled()) return kVXErrCancelled;
        const float* up = at(r - 1);
        const float* s = at(r);
        const float* dn = at(r + 1);
        float* o = out->row(r);
        for (int32_t c = 0; c < w; ++c, o += 3) {
            const int32_t x = col(c), xw = col(c - 1), xe = col(c + 1);
            const int32_t k = mColour[r & 1][c & 1];
            const float g = s[x + 1];
            o[1] = g;
            // A neighbour's colour difference counts the more the closer
            // its green is to this site's: across an edge between colours
            // the differences do not carry over.
            auto weight = [g](float otherGreen) { return 1.0f / (kFloor + std::abs(g - otherGreen)); };
            // With g = 0.5, neighbour greens 0.5 and 0.3 weigh 1024 and about 5; differences of
            // 0.1 and 0.4 then average to about 0.101, giving 0.601.
            auto fromPair = [&](const float* a, int32_t ax, const float* b, int32_t bx, int32_t plane) {
                const float wa = weight(a[ax + 1]), wb = weight(b[bx + 1]);
                return g + (wa * (a[ax + plane] - a[ax + 1]) + wb * (b[bx + plane] - b[bx + 1])) / (wa + wb);
            };
            if (k == 1) {
                // A green site has one missing colour beside it in the row and the other above and
                // below.
                const int32_t kh = mColour[r & 1][(c + 1) & 1], kv = mColour[(r + 1) & 1][c & 1];
                o[kh] = std::clamp(fromPair(s, xw, s, xe, kh), 0.0f, 1.0f);
                o[kv] = std::clamp(fromPair(up, x, dn, x, kv), 0.0f, 1.0f);
            } else {
                o[k] = s[x + k];
                // Swaps red (0) and blue (2); the four diagonal neighbours are the sites that
                // measured the other colour.
                const int32_t other = 2 - k;
                const float* rowOf[4] = {up, up, dn, dn};
                // Hides the row accessor of the same name, so the rows must be fetched before this
                // point.
                const int32_t at[4] = {xw, xe, xw, xe};
                float sum = 0, total = 0;
                for (int32_t i = 0; i < 4; ++i) {
                    const float* q = rowOf[i] + at[i];
                    const float wq = weight(q[1]);
                    sum += wq * (q[other] - q[1]);
                    total += wq;
                }
                o[other] = std::clamp(g + sum / total, 0.0f, 1.0f);
            }
        }
    }
    return 0;
}

// ---- colour

bool VXRawColorAdv::setupTransforms(const VXRawProxyBuilder& builder) {
    const VXRawSensorView& s = builder.sensorView();
    if (!s.valid()) return false;
    setMatrix(s.cameraToRGB);
    return true;
}

void VXRawColorAdv::setMatrix(const float cameraToRGB[3][3]) {
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            mMatrix[r][c] = cameraToRGB[r][c];
}

VXResult VXRawColorAdv::render(int32_t y, int32_t rows, VXRawStrip* out) const {
    if (VXResult err = checkRows(y, rows)) return err;
    // Renders straight into the caller's strip and then converts it in place.
    if (VXResult err = renderSource(y, rows, 0, out)) return err;
    const float(*m)[3] = mMatrix;
    float* p = out->px.data();
    for (size_t i = 0, n = size_t(out->rows) * size_t(out->width); i < n; ++i, p += 3) {
        // All three inputs are read before the first write, since each output mixes them. Results
        // are not clamped here and may leave 0 to 1.
        const float r = p[0], g = p[1], b = p[2];
        p[0] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        p[1] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        p[2] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
    }
    // Cancelling is looked at once, after the work, so a cancelled call may leave a fully
    // converted strip behind.
    return cancelled() ? kVXErrCancelled : 0;
}

// ---- output

VXResult VXRawOutput::render(int32_t y, int32_t rows, VXRawStrip* out) const {
    if (VXResult err = checkRows(y, rows)) return err;
    return renderSource(y, rows, 0, out);
}

VXResult VXRawOutput::renderStrip(int32_t x, int32_t firstRow, int32_t width, int32_t rows, uint16_t* pixels,
                                  size_t rowSamples) const {
    // Takes whole rows only; `rowSamples` counts 16-bit samples, not bytes, and may exceed the
    // row's width.
    if (!pixels || x != 0 || width != this->width() || rowSamples < size_t(width) * 3)
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXRawStrip strip;
    // Runs before any pixel is written, so a failure leaves the caller's buffer untouched.
    if (VXResult err = render(firstRow, rows, &strip)) return err;
    for (int32_t i = 0; i < rows; ++i) {
        const float* s = strip.row(firstRow + i);
        uint16_t* d = pixels + size_t(i) * rowSamples;
        // Adding 0.5 before truncating rounds to nearest: 0.5 gives 32768, and 1.0 gives 65535.5,
        // cut to 65535, so nothing wraps. Samples past the width stay as they were.
        for (int32_t c = 0; c < width * 3; ++c)
            d[c] = uint16_t(std::clamp(s[c], 0.0f, 1.0f) * 65535.0f + 0.5f);
    }
    return 0;
}
