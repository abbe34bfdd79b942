#pragma once
// The stages that make a 2x2 mosaic's sensor data RGB, one strip of rows at
// a time, so bands of rows run on their own threads:
//
//   VXRawSimpleDebayer   reads the sensor (black taken off, white balanced,
//                        clipped at white) and estimates green at the red
//                        and blue sites along the flatter direction, the
//                        neighbours' mean corrected by the site's own
//                        curvature (a Laplacian of its colour);
//   VXRawGradientSmooth  smooths the colour difference (green minus the
//                        site's colour) at red and blue sites over their
//                        same-colour neighbours, each weighted by how little
//                        the picture changes towards it: fewer zippers;
//   VXRawChroma          fills red and blue from the colour differences of
//                        the nearest sites of that colour (a row's or a
//                        column's pair at green sites, the four diagonals at
//                        the others): colour follows the green detail
//                        instead of bleeding across edges;
//   VXRawColorAdv        the camera's colours to linear sRGB (its matrix);
//   VXRawOutput          a strip as 16-bit RGB.
//
// Chained by setSource in that order; setupTransforms takes the sensor's
// layout, levels, white balance and matrix from the proxy builder that
// prepared the file. Each stage asks its source for the rows it needs
// around the strip (mirrored at the picture's edges, so an edge pixel
// sees its own colour's neighbours). The stages keep no state between
// strips: one chain serves every band at once.
//
// Threads: render and renderStrip from any number of threads at once once
// the chain is set up; setup on one thread before. A raised cancel flag
// (setCancelPtr on each stage) ends a strip with 1007.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"

class VXRawProxyBuilder;

// A 2x2 mosaic's unpacked sensor data as the stages read it.
struct VXRawSensorView {
    const uint16_t* data = nullptr; // the first visible site
    size_t pitch = 0;               // samples from one row to the next
    int32_t width = 0, height = 0;  // visible sites
    int32_t colour[2][2] = {};      // 0 red, 1 green, 2 blue of each site of a cell
    // Per site of the repeating period (periodRows x periodCols, both
    // even): a sample's light is clamp((value - black) x scale, 0, 1), the
    // scale holding the white balance.
    int32_t periodRows = 2, periodCols = 2;
    std::vector<float> black, scale;
    // Camera (white balanced) to linear sRGB.
    float cameraToRGB[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    bool valid() const {
        return data && width >= 2 && height >= 2 && periodRows >= 2 && periodCols >= 2 &&
               black.size() == size_t(periodRows) * size_t(periodCols) && scale.size() == black.size();
    }
};

// Rows [y, y + rows) of a picture `width` wide: three floats a pixel.
struct VXRawStrip {
    int32_t y = 0, rows = 0, width = 0;
    std::vector<float> px;
    float* row(int32_t absoluteRow) { return px.data() + size_t(absoluteRow - y) * size_t(width) * 3; }
    const float* row(int32_t absoluteRow) const {
        return px.data() + size_t(absoluteRow - y) * size_t(width) * 3;
    }
};

class VXRawFilter : public VXRawBase {
public:
    virtual ~VXRawFilter() = default;
    void setSource(VXRawFilter* source) { mSource = source; }
    VXRawFilter* source() const { return mSource; }
    virtual int32_t width() const { return mSource ? mSource->width() : 0; }
    virtual int32_t height() const { return mSource ? mSource->height() : 0; }
    // Rows [y, y + rows), every column, into `out` (resized). 1005 for rows
    // outside the picture or a stage without its source or set-up, 1007
    // when cancelled, 1002 when memory runs out.
    virtual VXResult render(int32_t y, int32_t rows, VXRawStrip* out) const = 0;

protected:
    // The source's rows around [y, y + rows), `margin` each side, cut at
    // the picture's edges.
    VXResult renderSource(int32_t y, int32_t rows, int32_t margin, VXRawStrip* out) const;
    // Checks shared by every render.
    VXResult checkRows(int32_t y, int32_t rows) const;
    VXRawFilter* mSource = nullptr;
};

class VXRawSimpleDebayer : public VXRawFilter {
public:
    // The sensor of the builder's last prepared file; false (and nothing
    // to render) when it has none.
    bool setupTransforms(const VXRawProxyBuilder& builder);
    bool setupTransforms(const VXRawSensorView& sensor);
    int32_t width() const override { return mSensor.width; }
    int32_t height() const override { return mSensor.height; }
    // Each pixel: its own colour's light in its plane, green estimated in
    // plane 1 at red and blue sites, the third plane 0.
    VXResult render(int32_t y, int32_t rows, VXRawStrip* out) const override;
    const VXRawSensorView& sensor() const { return mSensor; }

private:
    VXRawSensorView mSensor;
};

class VXRawGradientSmooth : public VXRawFilter {
public:
    // The mosaic comes from the source (a debayer, or a stage over one).
    void setMosaic(const int32_t colour[2][2]);
    VXResult render(int32_t y, int32_t rows, VXRawStrip* out) const override;

private:
    int32_t mColour[2][2] = {{0, 1}, {1, 2}};
};

class VXRawChroma : public VXRawFilter {
public:
    // The debayer whose sensor layout the colours are placed by.
    void setRawSource(const VXRawSimpleDebayer* raw);
    bool setupTransforms(const VXRawProxyBuilder& builder);
    VXResult render(int32_t y, int32_t rows, VXRawStrip* out) const override;

private:
    int32_t mColour[2][2] = {{0, 1}, {1, 2}};
};

class VXRawColorAdv : public VXRawFilter {
public:
    bool setupTransforms(const VXRawProxyBuilder& builder);
    void setMatrix(const float cameraToRGB[3][3]);
    VXResult render(int32_t y, int32_t rows, VXRawStrip* out) const override;

private:
    float mMatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

class VXRawOutput : public VXRawFilter {
public:
    // Renders rows [firstRow, firstRow + rows) of columns [x, x + width)
    // as 16-bit RGB (clipped to 0 ... 1) into `pixels`, `rowSamples`
    // samples a row. Only whole rows (x 0, the picture's width) are
    // rendered; others give 1005. The strip's working rows are released
    // before it returns.
    VXResult renderStrip(int32_t x, int32_t firstRow, int32_t width, int32_t rows, uint16_t* pixels,
                         size_t rowSamples) const;
    VXResult render(int32_t y, int32_t rows, VXRawStrip* out) const override;
};
