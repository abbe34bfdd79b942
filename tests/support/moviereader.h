/*
 * Opens a movie, copies the video stream's header facts into a plain struct, then decodes that
 * stream to its end to count frames and average their luma. Packets go to the decoder one at a
 * time, and a shared lambda collects whatever frames are ready after each.
 */
#pragma once
// What a movie file holds, read back in-process with libavformat and
// libavcodec: container, codec, profile, pixel format, size, rate, colour
// tags, duration, and every frame decoded (its count and mean luma).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QString>

#include <string>
#include <vector>

namespace scalora_test {

// What a movie holds, read back in-process.
struct MovieFacts {
    // Set only after decoding has run to the end; stays false when the file cannot be opened or
    // has no video stream.
    bool ok = false;
    std::string container;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = -1;
    int pixelFormat = -1;
    int width = 0, height = 0;
    double fps = 0.0;
    // FFmpeg's enum values as ints; an untagged stream gives its "unspecified" values (2, 2, 2 and
    // 0), not -1.
    int primaries = -1, transfer = -1, matrix = -1, range = -1;
    int frames = 0;
    double duration = 0.0;
    std::vector<double> lumaMeans; // the mean luma of each decoded frame
};

inline MovieFacts readMovie(const QString& path) {
    MovieFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return facts;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return facts;
    }
    AVStream* stream = format->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    // The demuxer's name, which can be a list: an MP4 gives "mov,mp4,m4a,3gp,3g2,mj2".
    facts.container = format->iformat->name;
    facts.codec = par->codec_id;
    facts.profile = par->profile;
    facts.pixelFormat = par->format;
    facts.width = par->width;
    facts.height = par->height;
    facts.fps = av_q2d(stream->avg_frame_rate);
    facts.primaries = par->color_primaries;
    facts.transfer = par->color_trc;
    facts.matrix = par->color_space;
    facts.range = par->color_range;
    // Ticks to seconds: 90000 ticks of 1/30000 make 3.0.
    facts.duration = stream->duration * av_q2d(stream->time_base);
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(ctx, par);
    avcodec_open2(ctx, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // A packet may yield no frame or several, since decoders hold frames back for reordering.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++facts.frames;
            double sum = 0;
            const int bytes = frame->format == AV_PIX_FMT_YUV422P10LE ? 2 : 1;
            for (int y = 0; y < frame->height; y += 4)
                for (int x = 0; x < frame->width; x += 4) {
                    // Rows step by linesize, which may include padding beyond the width.
                    const uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * bytes;
                    // Dividing by 4 puts 10-bit luma on the 8-bit scale: 64 becomes 16.
                    sum += bytes == 2 ? (p[0] | (p[1] << 8)) / 4.0 : p[0];
                }
            facts.lumaMeans.push_back(sum / ((frame->height / 4.0) * (frame->width / 4.0)));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        drain();
    }
    // A null packet flushes the decoder; without it the last delayed frames would go uncounted.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
    facts.ok = true;
    return facts;
}

} // namespace scalora_test
