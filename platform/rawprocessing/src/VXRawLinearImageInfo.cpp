/*
 * Turns the metadata of a linear image into a tagged byte block and back, and converts samples to
 * scene light. createInfo writes a magic, a version and then the fields through Writer; readInfo
 * walks the same layout with Reader, giving each field its own bounded sub-reader. The setters
 * clean their input so that what they store can be written and read back: non-finite numbers,
 * which Reader rejects, are replaced and names are cut to the length it accepts.
 */
#include "vx/rawprocessing/VXRawLinearImageInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Field tags; each field is tag (1 byte), length (4 bytes), payload.
enum Tag : uint8_t {
    kTagFlags = 1,       // u8: bit 0 raw file, bit 1 DNG
    kTagEncoding = 2,    // i32
    kTagMergeLevel = 3,  // f32
    kTagLens = 4,        // str camera, str lens, f32 focal length, f32 aperture, f32 distance
    kTagCalibration = 5, // f32 x 3 white balance, f64 source mired, str camera
};
constexpr char kMagic[4] = {'V', 'X', 'L', 'I'};
// A limit in bytes, shared by both directions: the setters and Writer cut names to it, while
// Reader fails on a longer one.
constexpr uint32_t kMaxName = 4096;

// Zero stands for "not known": negative, NaN and infinite values all become 0.
float known(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

class Writer {
public:
    void u8(uint8_t v) { mOut.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void f64(double v) { raw(&v, 8); }
    void str(const std::string& s) {
        const uint32_t n = uint32_t(std::min<size_t>(s.size(), kMaxName));
        u32(n);
        mOut.insert(mOut.end(), s.begin(), s.begin() + n);
    }
    // A field: its length is filled in once its payload is written.
    size_t begin(Tag tag) {
        u8(tag);
        u32(0);
        return mOut.size();
    }
    // The length sits in the four bytes just before `start`. With start 11 and one payload byte
    // written, the size is 12, so 1 is stored at offset 7.
    void end(size_t start) {
        const uint32_t n = uint32_t(mOut.size() - start);
        std::memcpy(&mOut[start - 4], &n, 4);
    }
    std::vector<uint8_t> take() { return std::move(mOut); }

private:
    // Little-endian hosts only (the build's targets).
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        mOut.insert(mOut.end(), b, b + n);
    }
    std::vector<uint8_t> mOut;
};

// Failure is sticky: after one short or invalid read, later reads yield zeros or empty strings and
// ok() stays false, so callers can read a whole group and check once.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mAt(data), mEnd(data + size) {}
    bool ok() const { return mOk; }
    bool atEnd() const { return mAt == mEnd; }
    uint8_t u8() {
        uint8_t v = 0;
        raw(&v, 1);
        return v;
    }
    uint16_t u16() {
        uint16_t v = 0;
        raw(&v, 2);
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        raw(&v, 4);
        return v;
    }
    int32_t i32() {
        int32_t v = 0;
        raw(&v, 4);
        return v;
    }
    float f32() {
        float v = 0;
        raw(&v, 4);
        if (!std::isfinite(v)) mOk = false;
        return v;
    }
    double f64() {
        double v = 0;
        raw(&v, 8);
        if (!std::isfinite(v)) mOk = false;
        return v;
    }
    std::string str() {
        const uint32_t n = u32();
        // Compares against the bytes left instead of advancing the pointer first, so a huge stored
        // length cannot carry it past the end.
        if (!mOk || n > kMaxName || size_t(mEnd - mAt) < n) {
            mOk = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(mAt), n);
        mAt += n;
        return s;
    }
    // A reader over the next `n` bytes (the field's payload), skipped here.
    Reader sub(uint32_t n) {
        if (!mOk || size_t(mEnd - mAt) < n) {
            mOk = false;
            return Reader(mEnd, 0);
        }
        Reader r(mAt, n);
        mAt += n;
        return r;
    }

private:
    void raw(void* p, size_t n) {
        if (!mOk || size_t(mEnd - mAt) < n) {
            mOk = false;
            std::memset(p, 0, n);
            return;
        }
        std::memcpy(p, mAt, n);
        mAt += n;
    }
    const uint8_t* mAt;
    const uint8_t* mEnd;
    bool mOk = true;
};

} // namespace

void VXRawLinearImageInfo::setMergeLevel(float stops) {
    mMergeLevel = std::isfinite(stops) ? stops : 0.0f;
}

void VXRawLinearImageInfo::setLensInfo(const std::string& camera, const std::string& lens, float focalLength,
                                       float aperture, float distance) {
    mCamera = camera.substr(0, kMaxName);
    mLens = lens.substr(0, kMaxName);
    mFocalLength = known(focalLength);
    mAperture = known(aperture);
    mDistance = known(distance);
}

void VXRawLinearImageInfo::setCalibrateInfo(const VXRawCalibrateInfo& info) {
    mCalibration = info;
    // An unusable gain becomes 1, which is neutral for a multiplier, whereas an unusable mired
    // value becomes 0.
    for (float& g : mCalibration.whiteBalance)
        if (!(std::isfinite(g) && g > 0)) g = 1;
    if (!(std::isfinite(mCalibration.sourceMired) && mCalibration.sourceMired > 0))
        mCalibration.sourceMired = 0;
    mCalibration.cameraName = mCalibration.cameraName.substr(0, kMaxName);
    mHasCalibration = true;
}

// Undoes the sRGB curve if the encoding has one, then scales by two to the merge level. An sRGB
// sample of 0.5 is about 0.214 linear; at merge level 2 it gives about 0.856.
double VXRawLinearImageInfo::sceneLight(double sample) const {
    const double v = std::clamp(sample, 0.0, 1.0);
    const double light =
        mEncoding == kEncodingSRGB ? (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) : v;
    return light * std::exp2(double(mMergeLevel));
}

std::vector<uint8_t> VXRawLinearImageInfo::createInfo() const {
    Writer w;
    for (char c : kMagic)
        w.u8(uint8_t(c));
    w.u16(kVersion);
    size_t at = w.begin(kTagFlags);
    w.u8(uint8_t((mRawFile ? 1 : 0) | (mDNG ? 2 : 0)));
    w.end(at);
    at = w.begin(kTagEncoding);
    w.i32(mEncoding);
    w.end(at);
    at = w.begin(kTagMergeLevel);
    w.f32(mMergeLevel);
    w.end(at);
    at = w.begin(kTagLens);
    w.str(mCamera);
    w.str(mLens);
    w.f32(mFocalLength);
    w.f32(mAperture);
    w.f32(mDistance);
    w.end(at);
    // The field's presence is itself the flag: without it, readInfo leaves the calibration unset.
    if (mHasCalibration) {
        at = w.begin(kTagCalibration);
        for (float g : mCalibration.whiteBalance)
            w.f32(g);
        w.f64(mCalibration.sourceMired);
        w.str(mCalibration.cameraName);
        w.end(at);
    }
    return w.take();
}

bool VXRawLinearImageInfo::readInfo(const std::vector<uint8_t>& bytes) {
    Reader r(bytes.data(), bytes.size());
    for (char c : kMagic)
        if (r.u8() != uint8_t(c)) return false;
    const uint16_t version = r.u16();
    if (!r.ok() || version < 1 || version > kVersion) return false;
    // Fields are gathered in a fresh object and copied over this one only at the end, so a failed
    // read changes nothing and an absent field takes its default, not this object's old value.
    VXRawLinearImageInfo read;
    while (r.ok() && !r.atEnd()) {
        const uint8_t tag = r.u8();
        const uint32_t length = r.u32();
        Reader f = r.sub(length);
        switch (tag) {
        case kTagFlags: {
            const uint8_t flags = f.u8();
            read.mRawFile = flags & 1;
            read.mDNG = flags & 2;
            break;
        }
        case kTagEncoding:
            read.setEncoding(f.i32());
            break;
        case kTagMergeLevel:
            read.mMergeLevel = f.f32();
            break;
        case kTagLens: {
            // Separate declarations keep the reads in stored order; as arguments of one call their
            // order would be unspecified.
            const std::string camera = f.str(), lens = f.str();
            const float focal = f.f32(), aperture = f.f32(), distance = f.f32();
            read.setLensInfo(camera, lens, focal, aperture, distance);
            break;
        }
        case kTagCalibration: {
            VXRawCalibrateInfo c;
            for (float& g : c.whiteBalance)
                g = f.f32();
            c.sourceMired = f.f64();
            c.cameraName = f.str();
            read.setCalibrateInfo(c);
            break;
        }
        default:
            break; // a later field: skipped
        }
        // Catches a payload too short for its tag or a non-finite number in it. A longer payload
        // passes, its extra bytes ignored.
        if (!f.ok()) return false;
    }
    // Still needed after the loop: an unknown tag whose length overruns the data fails only in
    // `r`, since its sub-reader is never read.
    if (!r.ok()) return false;
    *this = read;
    return true;
}

// Calibration values count only when both sides have one; numbers are compared exactly, without
// tolerance.
bool VXRawLinearImageInfo::operator==(const VXRawLinearImageInfo& o) const {
    const VXRawCalibrateInfo &a = mCalibration, &b = o.mCalibration;
    const bool calibration =
        mHasCalibration == o.mHasCalibration &&
        (!mHasCalibration || (std::equal(a.whiteBalance, a.whiteBalance + 3, b.whiteBalance) &&
                              a.sourceMired == b.sourceMired && a.cameraName == b.cameraName));
    return mRawFile == o.mRawFile && mDNG == o.mDNG && mEncoding == o.mEncoding &&
           mMergeLevel == o.mMergeLevel && mCamera == o.mCamera && mLens == o.mLens &&
           mFocalLength == o.mFocalLength && mAperture == o.mAperture && mDistance == o.mDistance &&
           calibration;
}
