#pragma once
// What linear pixels are, kept with them so they can be read as scene light
// again: whether they came from a raw file through our stages (and whether
// that was a DNG), how their 16-bit samples code the light (proportional,
// or through the sRGB curve), the merge level of an HDR merge (the base
// bracket's white lies that many stops below a sample of 1), the camera and
// lens with the focal length, f-number and focus distance, and the decode's
// calibration (white balance gains, the source's light, the camera's name).
//
// createInfo writes the record as bytes (a layered photo keeps them on the
// layer); readInfo reads them back. The bytes are little-endian: the magic
// "VXLI", a version, then tagged fields; a reader skips fields it does not
// know, so later fields do not break older readers.
//
// Threads: a value type; any thread.

#include <cstdint>
#include <string>
#include <vector>

struct VXRawCalibrateInfo {
    // The gains the decode applied to the camera's red, green and blue
    // (green 1).
    float whiteBalance[3] = {1, 1, 1};
    // The light the source was shot under, in mired (0: not measured).
    double sourceMired = 0;
    // LibRaw's name of the camera ("Make Model"); empty when not raw.
    std::string cameraName;
};

class VXRawLinearImageInfo {
public:
    static constexpr uint16_t kVersion = 1;
    // How the samples code the light (the merge's output kinds).
    enum Encoding : int32_t { kEncodingLinear = 0, kEncodingSRGB = 1 };

    bool rawFile() const { return mRawFile; }
    void setRawFile(bool raw) { mRawFile = raw; }
    bool isDNG() const { return mDNG; }
    void setDNG(bool dng) { mDNG = dng; }
    int32_t encoding() const { return mEncoding; }
    // Values other than the two kinds count as linear.
    void setEncoding(int32_t encoding) {
        mEncoding = encoding == kEncodingSRGB ? kEncodingSRGB : kEncodingLinear;
    }
    float mergeLevel() const { return mMergeLevel; }
    // Non-finite levels count as 0.
    void setMergeLevel(float stops);

    // The camera and lens names and the focal length (mm), f-number and
    // focus distance (m) of the shot; 0 where unknown (negative or
    // non-finite values count as unknown).
    void setLensInfo(const std::string& camera, const std::string& lens, float focalLength, float aperture,
                     float distance);
    const std::string& cameraName() const { return mCamera; }
    const std::string& lensName() const { return mLens; }
    float focalLength() const { return mFocalLength; }
    float aperture() const { return mAperture; }
    float distance() const { return mDistance; }

    void setCalibrateInfo(const VXRawCalibrateInfo& info);
    bool hasCalibrateInfo() const { return mHasCalibration; }
    const VXRawCalibrateInfo& calibrateInfo() const { return mCalibration; }

    // The light of a sample (0 ... 1) relative to the base bracket's white:
    // the sample decoded by its encoding, times 2^mergeLevel.
    double sceneLight(double sample) const;

    // The record as bytes.
    std::vector<uint8_t> createInfo() const;
    // Reads bytes createInfo wrote (of this version or an older one). False,
    // and the record left as it was, for bytes that are not such a record
    // (another magic, a newer version, a field running past the end, a
    // name longer than 4 KB, a non-finite number).
    bool readInfo(const std::vector<uint8_t>& bytes);

    bool operator==(const VXRawLinearImageInfo& other) const;
    bool operator!=(const VXRawLinearImageInfo& other) const { return !(*this == other); }

private:
    bool mRawFile = false, mDNG = false, mHasCalibration = false;
    int32_t mEncoding = kEncodingLinear;
    float mMergeLevel = 0;
    std::string mCamera, mLens;
    float mFocalLength = 0, mAperture = 0, mDistance = 0;
    VXRawCalibrateInfo mCalibration;
};
