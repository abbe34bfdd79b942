// A video's poster frame through FFmpeg's libraries: the first frame that
// decodes at or after one second in (or the very first of a shorter clip),
// converted by libswscale straight to 8-bit RGB at the thumbnail's size.

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

#ifdef VX_HAVE_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Owns each FFmpeg object a call creates, so an early return needs no cleanup of its own. The
// pointers start null and FFmpeg's free functions accept that, so a partly filled Video can be
// destroyed. The container goes last: stream pointers taken from it are valid only while it is
// open.
struct Video {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    ~Video() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Returns the code it logs, so a caller can log and leave in one statement. The callers' failures
// share that code; only the logged text tells them apart.
VXResult videoError(const char* path, const char* what) {
    VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFormatCorrupt, "Video %s: %s", path, what);
    return kVXErrFormatCorrupt;
}

} // namespace

// On success the caller receives the image through outImage. The pixels stay as stored: rotation
// is only reported, in orientation. fullWidth and fullHeight are set before decoding starts, so
// they can hold a size even when the call then fails.
VXResult VXImageFormatDecodeVideoFrame(const char* path, int32_t maxLongSide, VXImageRef* outImage,
                                       int32_t* fullWidth, int32_t* fullHeight, int32_t* orientation) {
    if (outImage) *outImage = nullptr;
    if (orientation) *orientation = 1;
    if (!path || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    // This level is global to the process, not to this file or call.
    av_log_set_level(AV_LOG_QUIET);
    Video v;
    if (avformat_open_input(&v.format, path, nullptr, nullptr) < 0) return videoError(path, "cannot open");
    if (avformat_find_stream_info(v.format, nullptr) < 0) return videoError(path, "no stream information");
    const AVCodec* decoder = nullptr;
    // Passing &decoder limits the choice to streams that this FFmpeg build can decode.
    const int stream = av_find_best_stream(v.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return videoError(path, "no video stream");
    AVStream* st = v.format->streams[stream];
    const int w = st->codecpar->width, h = st->codecpar->height;
    if (w <= 0 || h <= 0) return videoError(path, "no frame size");
    if (VXResult err = VXImageCheckDimensions(w, h, 8, 3)) return err;
    if (fullWidth) *fullWidth = w;
    if (fullHeight) *fullHeight = h;
    // The display matrix turns the stored frames counter-clockwise by this
    // angle; a quarter turn the other way is what orientation 6 undoes.
    if (const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
        matrix && orientation) {
        const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (!std::isnan(angle)) {
            // Rounds to whole clockwise quarter turns and wraps negatives into 0 to 3, since %
            // keeps the sign in C++. An angle of -90 gives -1, then 3, so orientation 8; 90 gives
            // 1, so orientation 6.
            const int quarter = (int(std::lround(angle / 90.0)) % 4 + 4) % 4;
            static const int32_t byQuarter[4] = {1, 6, 3, 8};
            *orientation = byQuarter[quarter];
        }
    }
    v.codec = avcodec_alloc_context3(decoder);
    if (!v.codec || avcodec_parameters_to_context(v.codec, st->codecpar) < 0)
        return VX_LOG_EVENT(kVXErrNoMemory);
    // Must be set before avcodec_open2. With one thread the decoder holds back no frames for frame
    // threading.
    v.codec->thread_count = 1;
    if (avcodec_open2(v.codec, decoder, nullptr) < 0) return videoError(path, "no decoder");
    // One second in, when the clip is longer than two.
    if (v.format->duration > 2 * AV_TIME_BASE) {
        // Seeking with a stream index takes that stream's units: with a time base of 1/90000, one
        // second is 90000. An unknown duration is negative, so such a clip is read from its start.
        const int64_t target = av_rescale_q(AV_TIME_BASE, AVRational{1, AV_TIME_BASE}, st->time_base);
        // The backward flag lands on a keyframe at or before the target, where decoding can begin.
        // A failed seek is no error: reading goes on from the current position.
        if (av_seek_frame(v.format, stream, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(v.codec);
    }
    v.frame = av_frame_alloc();
    v.packet = av_packet_alloc();
    if (!v.frame || !v.packet) return VX_LOG_EVENT(kVXErrNoMemory);
    bool got = false;
    // The limit counts packets of all streams, audio included, so a file that never yields a frame
    // still ends the loop.
    for (int packets = 0; !got && packets < 2000;) {
        const int rc = av_read_frame(v.format, v.packet);
        if (rc < 0) {
            // A null packet makes the decoder give up frames it still holds, which a very short
            // clip may need.
            avcodec_send_packet(v.codec, nullptr); // drain
        } else {
            ++packets;
            if (v.packet->stream_index != stream) {
                av_packet_unref(v.packet);
                continue;
            }
            // The result is not checked, so a packet the decoder rejects does not end the search.
            avcodec_send_packet(v.codec, v.packet);
            av_packet_unref(v.packet);
        }
        // After a real packet, failure usually means that more input is needed. After the drain
        // nothing more can come, so the loop must break; the packet count no longer rises there.
        if (avcodec_receive_frame(v.codec, v.frame) == 0)
            got = true;
        else if (rc < 0)
            break;
    }
    if (!got || v.frame->width <= 0 || v.frame->height <= 0) return videoError(path, "no frame decodes");
    int outW = v.frame->width, outH = v.frame->height;
    if (maxLongSide > 0 && std::max(outW, outH) > maxLongSide) {
        // Only shrinks. A 1920 × 1080 frame with a limit of 256 becomes 256 × 144; the floor of 1
        // keeps a very thin frame from rounding to no height or width.
        const double s = double(maxLongSide) / std::max(outW, outH);
        outW = std::max(1, int(outW * s + 0.5));
        outH = std::max(1, int(outH * s + 0.5));
    }
    v.scaler = sws_getContext(v.frame->width, v.frame->height, AVPixelFormat(v.frame->format), outW, outH,
                              AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
    if (!v.scaler) return videoError(path, "unsupported pixel format");
    VXImageOwner image;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, outW, outH}, 8, 3, kVXColorSpaceRGB, 0,
                                                kVXImageInterleaved, image.out()))
        return err;
    uint8_t* dst[4] = {static_cast<uint8_t*>(VXImageLockBuffer(image)), nullptr, nullptr, nullptr};
    // RGB24 is packed, so only the first plane is used. The stride comes from the image, as its
    // rows may be longer than 3 × outW.
    int dstStride[4] = {int(VXImageGetRowBytes(image)), 0, 0, 0};
    const int rows =
        sws_scale(v.scaler, v.frame->data, v.frame->linesize, 0, v.frame->height, dst, dstStride);
    // Unlocked before the result is tested, so the failure path leaves no lock behind.
    VXImageUnlockBuffer(image);
    if (rows <= 0) return videoError(path, "frame conversion failed");
    *outImage = image.release();
    return kVXNoErr;
}

// Reads only container and stream data and opens no decoder. The size is the stored one, before
// any rotation.
VXResult VXImageFormatGetVideoInfo(const char* path, VXImageFormatVideoInfo* info) {
    if (!path || !info) return VX_LOG_EVENT(kVXErrNullObject);
    *info = VXImageFormatVideoInfo();
    av_log_set_level(AV_LOG_QUIET);
    Video v;
    if (avformat_open_input(&v.format, path, nullptr, nullptr) < 0) return videoError(path, "cannot open");
    // The stream information fills in a duration that the container's
    // header leaves out (an MPEG stream without an index).
    if (avformat_find_stream_info(v.format, nullptr) < 0) return videoError(path, "no stream information");
    // With no decoder requested, a video that this build cannot decode still reports its size and
    // duration.
    const int stream = av_find_best_stream(v.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return videoError(path, "no video stream");
    const AVStream* st = v.format->streams[stream];
    // An unknown size is reported as 0 and is not an error, unlike in the frame decoder.
    info->width = std::max(0, st->codecpar->width);
    info->height = std::max(0, st->codecpar->height);
    // The container's running time; else the video stream's own.
    if (v.format->duration != AV_NOPTS_VALUE && v.format->duration > 0)
        info->durationSeconds = double(v.format->duration) / AV_TIME_BASE;
    else if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        info->durationSeconds = double(st->duration) * av_q2d(st->time_base);
    // Reached even when neither duration is known; durationSeconds then keeps its default.
    return kVXNoErr;
}

#else

// Stands in when VX_HAVE_FFMPEG is not defined, with the same signature, so callers need no
// conditional code.
VXResult VXImageFormatGetVideoInfo(const char* path, VXImageFormatVideoInfo* info) {
    if (info) *info = VXImageFormatVideoInfo();
    VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrNotSupported, "No video reader in this build: %s",
                    path ? path : "");
    return kVXErrNotSupported;
}

VXResult VXImageFormatDecodeVideoFrame(const char* path, int32_t, VXImageRef* outImage, int32_t*, int32_t*,
                                       int32_t* orientation) {
    // Outputs get the same reset values as in the FFmpeg version; the full size is left untouched.
    if (outImage) *outImage = nullptr;
    if (orientation) *orientation = 1;
    VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrNotSupported, "No video decoder in this build: %s",
                    path ? path : "");
    return kVXErrNotSupported;
}

#endif
