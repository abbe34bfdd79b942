/*
 * Encodes RGB frames into a movie file through FFmpeg, one frame at a time. open() builds the
 * chain of container, stream, encoder and reusable frame and writes the header; addFrame() scales
 * a picture into that one frame, sends it to the encoder and writes out whatever packets are
 * ready; finish() drains the rest and adds the trailer. The order is open, addFrame for each
 * picture, then finish, with abort after any failure. Both endings go through release(), which
 * clears the pointers so that nothing is freed twice.
 */
#include "vxvideotimelapsebuilder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace {

struct SizeChoice {
    int32_t width;
    int32_t height;
};
// A choice is the position in these tables, so reordering them changes the meaning of stored
// settings.
constexpr SizeChoice kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}, {4096, 2304}};
constexpr int32_t kRates[] = {30, 25, 24};
// Text, because av_opt_set takes strings. A lower factor means better quality and a larger file.
constexpr const char* kRateFactors[] = {"22", "27", "32"};

QString errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

} // namespace

VXVideoTimeLapseBuilder::VXVideoTimeLapseBuilder() = default;

// A movie that was not finished is closed without a trailer; after finish() there is nothing left
// to close.
VXVideoTimeLapseBuilder::~VXVideoTimeLapseBuilder() {
    abort();
}

bool VXVideoTimeLapseBuilder::frameSizeFor(int32_t choice, int32_t* width, int32_t* height) {
    // On false the outputs keep their values, and frameRateFor() does the same, which callers use
    // to keep a default.
    if (choice < 0 || choice >= int32_t(std::size(kSizes))) return false;
    *width = kSizes[choice].width;
    *height = kSizes[choice].height;
    return true;
}

bool VXVideoTimeLapseBuilder::frameRateFor(int32_t choice, int32_t* fps) {
    if (choice < 0 || choice >= int32_t(std::size(kRates))) return false;
    *fps = kRates[choice];
    return true;
}

// Returns false in every case, so a caller can record the reason and leave in one statement. Code
// 0 means that FFmpeg gave no error number, and only the text is kept.
bool VXVideoTimeLapseBuilder::fail(const char* call, int code) {
    mLastError = QString::fromLatin1(call);
    if (code) mLastError += QStringLiteral(": ") + errorText(code);
    return false;
}

bool VXVideoTimeLapseBuilder::open(const QString& path, const VXVideoSettings& settings) {
    // Drops whatever an earlier open() left behind. A failure further down returns with the chain
    // half built, and abort() or the destructor frees that part.
    abort();
    // The encoders' statistics are no news for the log.
    av_log_set_level(AV_LOG_ERROR);
    mSettings = settings;
    mPath = path;
    mFrameCounter = 0;
    mLastError.clear();
    const char* formatName = settings.codec == VXVideoSettings::kH264     ? "mp4"
                             : settings.codec == VXVideoSettings::kProRes ? "mov"
                                                                          : nullptr;
    if (!formatName) return fail("unknown codec", 0);
    if (!frameSizeFor(settings.frameSize, &mWidth, &mHeight)) return fail("unknown frame size", 0);
    if (!frameRateFor(settings.frameRate, &mFps)) return fail("unknown frame rate", 0);

    // libx264 for H.264; FFmpeg's own ProRes encoder (prores_ks, profile
    // 3 = HQ) for ProRes.
    const AVCodec* codec = settings.codec == VXVideoSettings::kH264
                               ? avcodec_find_encoder(AV_CODEC_ID_H264)
                               : avcodec_find_encoder_by_name("prores_ks");
    if (!codec && settings.codec == VXVideoSettings::kProRes)
        codec = avcodec_find_encoder(AV_CODEC_ID_PRORES);
    if (!codec) return fail("no encoder for the codec", 0);

    const QByteArray utf8 = path.toUtf8();
    int err = avformat_alloc_output_context2(&mContainer, nullptr, formatName, utf8.constData());
    if (err < 0 || !mContainer) return fail("avformat_alloc_output_context2", err);
    if (!(mContainer->oformat->flags & AVFMT_NOFILE)) {
        if ((err = avio_open2(&mContainer->pb, utf8.constData(), AVIO_FLAG_WRITE, nullptr, nullptr)) < 0)
            return fail("avio_open2", err);
        // Tells finish() and abort() that the file is theirs to close.
        mFileOpen = true;
    }
    mStream = avformat_new_stream(mContainer, nullptr);
    if (!mStream) return fail("avformat_new_stream", AVERROR(ENOMEM));
    mEncoder = avcodec_alloc_context3(codec);
    if (!mEncoder) return fail("avcodec_alloc_context3", AVERROR(ENOMEM));

    mEncoder->width = mWidth;
    mEncoder->height = mHeight;
    // One tick is one frame, so the frame counter serves directly as the time stamp: frame 45 at
    // 30 per second is shown at 1.5 seconds.
    mEncoder->time_base = AVRational{1, mFps};
    mEncoder->framerate = AVRational{mFps, 1};
    // A key frame at least about every half second, 15 frames at 30 and 12 at 25 or 24, which
    // keeps seeking quick.
    mEncoder->gop_size = mFps / 2;
    // With B-frames the encoder holds pictures back and emits packets out of display order, so
    // finish() has to drain it.
    mEncoder->max_b_frames = 1;
    mEncoder->bit_rate = 0;
    mEncoder->codec_type = AVMEDIA_TYPE_VIDEO;
    // The encoder's own threads, one per processor (its default is one).
    mEncoder->thread_count = 0;
    // Every size is HD or above: BT.709, limited range, as players assume.
    mEncoder->color_primaries = AVCOL_PRI_BT709;
    mEncoder->color_trc = AVCOL_TRC_BT709;
    mEncoder->colorspace = AVCOL_SPC_BT709;
    mEncoder->color_range = AVCOL_RANGE_MPEG;
    if (settings.codec == VXVideoSettings::kH264) {
        mEncoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // Any other quality, such as the -1 for an unknown choice, leaves the encoder's own
        // defaults.
        if (settings.quality >= 0 && settings.quality <= 2) {
            av_opt_set(mEncoder->priv_data, "preset", "medium", 0);
            av_opt_set(mEncoder->priv_data, "tune", "film", 0);
            av_opt_set(mEncoder->priv_data, "crf", kRateFactors[settings.quality], 0);
        }
    } else {
        mEncoder->pix_fmt = AV_PIX_FMT_YUV422P10LE;
        mEncoder->profile = 3;
    }
    mDestFormat = mEncoder->pix_fmt;
    // MP4 and QuickTime keep the codec's headers once in the file header, not in the stream. The
    // flag has an effect only when set before avcodec_open2.
    if (mContainer->oformat->flags & AVFMT_GLOBALHEADER) mEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if ((err = avcodec_open2(mEncoder, codec, nullptr)) < 0) return fail("avcodec_open2", err);
    // After the open: the stream gets its own copy of the extradata.
    if ((err = avcodec_parameters_from_context(mStream->codecpar, mEncoder)) < 0)
        return fail("avcodec_parameters_from_context", err);
    // Only a request: avformat_write_header may choose another time base, which is why
    // writePackets() rescales each packet.
    mStream->time_base = mEncoder->time_base;
    mStream->avg_frame_rate = mEncoder->framerate;

    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    if (!mFrame || !mPacket) return fail("av_frame_alloc", AVERROR(ENOMEM));
    mFrame->width = mWidth;
    mFrame->height = mHeight;
    mFrame->format = mDestFormat;
    mFrame->color_primaries = AVCOL_PRI_BT709;
    mFrame->color_trc = AVCOL_TRC_BT709;
    mFrame->colorspace = AVCOL_SPC_BT709;
    mFrame->color_range = AVCOL_RANGE_MPEG;
    // The buffer is sized from the width, height and format set above, so those must come first.
    if ((err = av_frame_get_buffer(mFrame, 0)) < 0) return fail("av_frame_get_buffer", err);
    if ((err = avformat_write_header(mContainer, nullptr)) < 0) return fail("avformat_write_header", err);
    return true;
}

// Brightens or darkens through a table of 256 entries instead of a multiplication per byte. With
// factor 1.5, 100 becomes 150 and 200 would be 300, so it is held at 255. Factors within 0.01 of 1
// leave the pixels as they are.
void VXVideoTimeLapseBuilder::applyExposureTable(uint8_t* pixels, int32_t width, int32_t height,
                                                 int32_t rowBytes, float factor) {
    if (!pixels || std::fabs(factor - 1.0f) <= 0.01f) return;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const double mapped = double(v) * double(factor) + 0.5;
        table[v] = uint8_t(std::clamp(int64_t(mapped), int64_t(0), int64_t(255)));
    }
    // Steps by the full row but changes only width * 3 bytes, so padding at the end of a row stays
    // untouched.
    const size_t row = size_t(rowBytes > 0 ? rowBytes : width * 3);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + size_t(y) * row;
        for (int32_t x = 0; x < width * 3; ++x)
            p[x] = table[p[x]];
    }
}

// Takes packets until the encoder has no more. Between frames that is EAGAIN, meaning it wants
// another picture first; while draining, the loop ends at AVERROR_EOF.
bool VXVideoTimeLapseBuilder::writePackets(bool draining) {
    for (;;) {
        const int err = avcodec_receive_packet(mEncoder, mPacket);
        if (err == AVERROR(EAGAIN) && !draining) return true;
        if (err == AVERROR_EOF) return true;
        if (err < 0) return fail("avcodec_receive_packet", err);
        // Each frame lasts one tick of the encoder's time base.
        if (mPacket->duration <= 0) mPacket->duration = 1;
        // If the container settled on 1/15360 for a 30 frame movie, tick 2 becomes 1024. Without
        // this the movie would play at the wrong speed.
        av_packet_rescale_ts(mPacket, mEncoder->time_base, mStream->time_base);
        mPacket->stream_index = mStream->index;
        const int written = av_interleaved_write_frame(mContainer, mPacket);
        av_packet_unref(mPacket);
        if (written < 0) return fail("av_interleaved_write_frame", written);
    }
}

bool VXVideoTimeLapseBuilder::addFrame(const VXSaveFrame& frame) {
    if (!mEncoder || !mFrame) return fail("the movie is not open", 0);
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return fail("a frame without pixels", 0);
    const int32_t rowBytes = frame.rowBytes > 0 ? frame.rowBytes : frame.width * 3;
    // Works on the caller's pixels, so the same buffer handed over twice with a factor other than
    // 1 is scaled twice.
    applyExposureTable(frame.pixels, frame.width, frame.height, rowBytes, frame.exposure);
    // The encoder may still hold the previous picture's buffer. This gives the frame a fresh one
    // in that case, so the scaling below does not overwrite a picture waiting to be encoded.
    int err = av_frame_make_writable(mFrame);
    if (err < 0) return fail("av_frame_make_writable", err);
    const bool sameSize = frame.width == mWidth && frame.height == mHeight;
    // The context is reused while the sizes stay the same and rebuilt when a picture of another
    // size arrives.
    mScaler = sws_getCachedContext(mScaler, frame.width, frame.height, AV_PIX_FMT_RGB24, mWidth, mHeight,
                                   AVPixelFormat(mDestFormat), sameSize ? SWS_BICUBIC : SWS_LANCZOS, nullptr,
                                   nullptr, nullptr);
    if (!mScaler) return fail("sws_getCachedContext", 0);
    // RGB in full range to BT.709 YUV in limited range (swscale's default
    // is BT.601, which shifts every colour).
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Set for each frame, since the context may have just been rebuilt with the defaults. The 1
    // marks full range input, the 0 after the second table limited range output; the last three
    // values leave brightness, contrast and saturation neutral.
    sws_setColorspaceDetails(mScaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    const uint8_t* source[1] = {frame.pixels};
    const int strides[1] = {rowBytes};
    if (sws_scale(mScaler, source, strides, 0, frame.height, mFrame->data, mFrame->linesize) <= 0)
        return fail("sws_scale", 0);
    mFrame->pts = mFrameCounter;
    if ((err = avcodec_send_frame(mEncoder, mFrame)) < 0) return fail("avcodec_send_frame", err);
    // Counted only once the encoder has taken the picture, so a refused one leaves no gap in the
    // time stamps.
    ++mFrameCounter;
    return writePackets(false);
}

bool VXVideoTimeLapseBuilder::finish() {
    if (!mEncoder || !mContainer) return fail("the movie is not open", 0);
    // A null frame tells the encoder that no more pictures follow. From here on it accepts none,
    // so addFrame() cannot be used again on this movie.
    int err = avcodec_send_frame(mEncoder, nullptr);
    if (err < 0 && err != AVERROR_EOF) return fail("avcodec_send_frame", err);
    if (!writePackets(true)) return false;
    // The trailer holds the index that players need and must follow the last packet.
    if ((err = av_write_trailer(mContainer)) < 0) return fail("av_write_trailer", err);
    if (mFileOpen) {
        // Closing flushes what is still buffered, so a full disk may show up only here. The flag
        // is cleared before the check, so a later abort() does not close the file again.
        err = avio_closep(&mContainer->pb);
        mFileOpen = false;
        if (err < 0) return fail("avio_closep", err);
    }
    release();
    return true;
}

bool VXVideoTimeLapseBuilder::abort() {
    // The file must be closed before release(), because avformat_free_context does not close it.
    if (mContainer && mFileOpen) avio_closep(&mContainer->pb);
    mFileOpen = false;
    release();
    return true;
}

// The stream belongs to the container and is freed with it, so its pointer is only cleared. The
// frame count and the last error survive, and can still be read after abort() or finish().
void VXVideoTimeLapseBuilder::release() {
    if (mContainer) avformat_free_context(mContainer);
    mContainer = nullptr;
    mStream = nullptr;
    avcodec_free_context(&mEncoder);
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    sws_freeContext(mScaler);
    mScaler = nullptr;
}
