#pragma once
// The movie writer of a time-lapse: an MP4 file with H.264 (libx264) or a
// QuickTime file with ProRes HQ, written through FFmpeg's libraries. It
// takes 8-bit RGB frames one after another, evens a frame's exposure by a
// factor when asked, converts (and, when the sizes differ, resamples) each
// frame to the encoder's pixel format with the BT.709 coefficients, and
// tags the stream BT.709, limited range. Every FFmpeg call is checked: a
// failure makes the call answer false with the reason in lastError(), and
// the caller aborts the movie. One writer writes one movie, on one thread.

#include <QString>

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

struct VXVideoSettings {
    enum Codec : int32_t { kH264 = 0, kProRes = 2 };
    int32_t codec = kH264;
    int32_t frameRate = 0; // 0 = 30, 1 = 25, 2 = 24 frames per second
    int32_t frameSize = 1; // 0 = 1280x720, 1 = 1920x1080, 2 = 3840x2160, 3 = 4096x2304
    int32_t reserved = 0;
    int32_t quality = 0; // H.264 rate factor 22, 27, 32 for 0, 1, 2; ProRes ignores it
};

// One frame handed to the writer: packed 8-bit RGB (rows of rowBytes bytes,
// width * 3 when 0). The caller keeps the pixels; an exposure factor other
// than 1 rewrites them in place.
struct VXSaveFrame {
    uint8_t* pixels = nullptr;
    float exposure = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
};

class VXVideoTimeLapseBuilder {
public:
    VXVideoTimeLapseBuilder();
    ~VXVideoTimeLapseBuilder();
    VXVideoTimeLapseBuilder(const VXVideoTimeLapseBuilder&) = delete;
    VXVideoTimeLapseBuilder& operator=(const VXVideoTimeLapseBuilder&) = delete;

    // The movie's frame size and rate for the settings' choices; false for
    // a value outside the tables.
    static bool frameSizeFor(int32_t choice, int32_t* width, int32_t* height);
    static bool frameRateFor(int32_t choice, int32_t* fps);

    // Creates the file at `path` and sets the encoder up. False (nothing
    // more may be called but abort) for a codec, size or rate outside the
    // tables, a missing encoder or a file that cannot be made.
    bool open(const QString& path, const VXVideoSettings& settings);
    // Encodes one frame (any size: resampled with Lanczos when it differs
    // from the movie's).
    bool addFrame(const VXSaveFrame& frame);
    // Frames are encoded as they are handed over: nothing is ever pending.
    bool waitForPendingFrame() { return false; }
    // Drains the encoder, writes the trailer and closes the file.
    bool finish();
    // Closes the file without a trailer (the caller removes it); nothing to
    // do when the movie was never opened.
    bool abort();

    int32_t frameWidth() const { return mWidth; }
    int32_t frameHeight() const { return mHeight; }
    int32_t framesAdded() const { return mFrameCounter; }
    // What failed last, in words ("avcodec_open2: Invalid argument").
    const QString& lastError() const { return mLastError; }

    // v * factor + 0.5, truncated and clamped to 0..255, for every byte.
    static void applyExposureTable(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                                   float factor);

private:
    bool fail(const char* call, int code);
    bool writePackets(bool draining);
    void release();

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mFps = 30;
    int32_t mFrameCounter = 0;
    AVFormatContext* mContainer = nullptr;
    AVStream* mStream = nullptr;
    AVFrame* mFrame = nullptr;
    AVCodecContext* mEncoder = nullptr;
    AVPacket* mPacket = nullptr;
    SwsContext* mScaler = nullptr;
    QString mPath;
    VXVideoSettings mSettings;
    int mDestFormat = -1;
    bool mFileOpen = false;
    QString mLastError;
};
