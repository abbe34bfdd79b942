#pragma once
// The develop chain's per-pixel step over rows of linear light, one plane
// each (red, green, blue): gains (white balance and exposure), a 3 x 3
// colour matrix (saturation, adaptation), then a tone curve on luminance
// that scales the three planes alike, so hues keep. The vector kernels
// (chosen at run time for the processor, like the engine's) give the bytes
// of the portable loop.

#include <cstddef>
#include <cstdint>
#include <vector>

struct VXEffectsPixelProgram {
    float gain[3] = {1, 1, 1};
    bool useMatrix = false;
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows: out = M * in
    float luma[3] = {0.2126f, 0.7152f, 0.0722f};
    // Luminance to new luminance, at u = sqrt(Y / kToneMax) * (size - 1)
    // sampled (interpolated linearly between samples); empty skips the step.
    static constexpr float kToneMax = 16.0f;
    std::vector<float> tone;
};

// Whether the program changes nothing (unit gains, no matrix, no curve).
bool VXEffectsPixelProgramIsIdentity(const VXEffectsPixelProgram& program);
// Runs the program over `n` pixels of the three rows, in place.
void VXEffectsRunPixelProgram(const VXEffectsPixelProgram& program, float* r, float* g, float* b, size_t n);
// The portable loop (the reference the vector kernels match).
void VXEffectsRunPixelProgramPortable(const VXEffectsPixelProgram& program, float* r, float* g, float* b,
                                      size_t n);

// Rows between an image's interleaved 16-bit samples (three colour samples
// of `stride` samples a pixel) and three planes of linear light, through a
// tone curve's tables (VXEffectsToneCurve: 65536 decode entries; encode
// entries at sqrt(linear) * encodeSize). The encode has vector builds as
// above; the decode is the table's lookups, one load a sample.
void VXEffectsDecodeRow(const uint16_t* in, int32_t stride, const float* decode, float* r, float* g, float* b,
                        size_t n);
void VXEffectsEncodeRow(const float* r, const float* g, const float* b, const float* encode,
                        int32_t encodeSize, uint16_t* out, int32_t stride, size_t n);

// Fills `program.tone` from a curve on luminance (`curve(Y)` for Y in
// 0 ... kToneMax), `samples` samples.
template <typename F>
void VXEffectsPixelProgramSetTone(VXEffectsPixelProgram* program, F curve, int32_t samples = 4097) {
    program->tone.resize(size_t(samples));
    for (int32_t i = 0; i < samples; ++i) {
        const double u = double(i) / double(samples - 1);
        program->tone[size_t(i)] = float(curve(u * u * double(VXEffectsPixelProgram::kToneMax)));
    }
}
