// timelapsebench [--frames N] [--build-photos N]: encoding generated RGB
// frames at 1080p and 4K with H.264 and ProRes through the movie writer,
// against the ffmpeg command line encoding the same frames with the same
// preset, tune, rate factor, group of pictures and B-frames (when ffmpeg is
// on the path): frames per second and file size of each. Then a whole
// build over generated 4K frames at speed 4: seconds, peak memory and the
// most frames held at once (flat, whatever the photo count).

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>
#include <vector>

#include "benchstats.h"
#include "sxtimelapse.h"
#include "vxvideotimelapsebuilder.h"

namespace {

// A moving gradient, frame by frame.
void fillFrame(std::vector<uint8_t>& px, int w, int h, int i) {
    // The caller sizes px to w * h * 3 bytes beforehand, since nothing here grows it. Rows are
    // packed with no padding, which is also the layout rawvideo expects. Each channel wraps at
    // 256: at x = 300 and i = 2, red is 316 & 255 = 60.
    for (int y = 0; y < h; ++y) {
        uint8_t* row = px.data() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x) {
            row[x * 3] = uint8_t((x + i * 8) & 255);
            row[x * 3 + 1] = uint8_t((y + i * 4) & 255);
            row[x * 3 + 2] = uint8_t(((x ^ y) + i) & 255);
        }
    }
}

// A run that did not happen or failed stays at zero in both fields, and main tests for zero before
// it divides.
struct Run {
    double seconds = 0;
    qint64 bytes = 0;
};

// Times opening, filling, encoding and finishing together. The filling counts in encodeOurs and
// encodeCommandLine alike, so the ratio of their times compares like with like. A failure at any
// step gives the zero Run.
Run encodeOurs(const QString& path, int codec, int size, int frames) {
    VXVideoTimeLapseBuilder builder;
    VXVideoSettings s;
    s.codec = codec;
    s.frameSize = size;
    int w = 0, h = 0;
    VXVideoTimeLapseBuilder::frameSizeFor(size, &w, &h);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
    // The frame buffer is allocated before the clock starts, so its cost stays out of the figure.
    const auto start = benchstats::Clock::now();
    if (!builder.open(path, s)) return {};
    for (int i = 0; i < frames; ++i) {
        fillFrame(px, w, h, i);
        if (!builder.addFrame(VXSaveFrame{px.data(), 1.0f, w, h, 0})) return {};
    }
    if (!builder.finish()) return {};
    // The size is read only after finish() has succeeded, when the file is complete.
    return {benchstats::seconds(start), QFileInfo(path).size()};
}

Run encodeCommandLine(const QString& ffmpeg, const QString& path, int codec, int size, int frames) {
    int w = 0, h = 0;
    VXVideoTimeLapseBuilder::frameSizeFor(size, &w, &h);
    // Raw video carries no header, so pixel format, size and rate must come before "-i" to
    // describe the input, and "-" reads it from standard input. "-y" matters because the 4K run
    // writes to the same file name as the 1080p run before it.
    QStringList args = {"-y",    "-loglevel", "error",
                        "-f",    "rawvideo",  "-pix_fmt",
                        "rgb24", "-s",        QString("%1x%2").arg(w).arg(h),
                        "-r",    "30",        "-i",
                        "-"};
    if (codec == VXVideoSettings::kH264)
        args << "-c:v"
             << "libx264"
             << "-preset"
             << "medium"
             << "-tune"
             << "film"
             << "-crf"
             << "22"
             << "-g"
             << "15"
             << "-bf"
             << "1"
             << "-pix_fmt"
             << "yuv420p";
    else
        args << "-c:v"
             << "prores_ks"
             << "-profile:v"
             << "3"
             << "-g"
             << "15"
             << "-bf"
             << "1"
             << "-pix_fmt"
             << "yuv422p10le";
    // Options after the input apply to the output, and the path comes last as the output file.
    args << "-colorspace"
         << "bt709"
         << "-color_primaries"
         << "bt709"
         << "-color_trc"
         << "bt709" << path;
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
    QProcess process;
    const auto start = benchstats::Clock::now();
    process.start(ffmpeg, args);
    if (!process.waitForStarted()) return {};
    for (int i = 0; i < frames; ++i) {
        fillFrame(px, w, h, i);
        process.write(reinterpret_cast<const char*>(px.data()), qint64(px.size()));
        // QProcess buffers what is written, so each frame is drained into the pipe before the next
        // is made. A 3840 x 2160 frame is 24,883,200 bytes, and 120 of them left queued would take
        // about 3 GB.
        while (process.bytesToWrite() > 0)
            process.waitForBytesWritten(-1);
    }
    // Closing the channel gives ffmpeg its end of input. Without it ffmpeg would keep waiting for
    // frames, and the wait below, which has no time limit, would not return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return {benchstats::seconds(start), QFileInfo(path).size()};
}

// Stands in for real photo decoding: queueFrame makes a plain image and hands it to done before it
// returns, so a build's time holds no file reading or decoding.
class GeneratedFrames : public ISXTimelapseFrameSource {
public:
    VXResult queueFrame(const VXExploreKey& key, const SXTimelapseParams& params, int32_t, int32_t, Done done,
                        int32_t* id) override {
        *id = ++mNext;
        const QRect f = params.frameSize().isEmpty() ? QRect(0, 0, 640, 360) : params.frameSize();
        VXImageOwner image;
        SXTimelapse::makeCanvas(f.width(), f.height(), image.out());
        // The shade follows the length of the key's value, modulo 256: 40 characters give 280,
        // stored as 24. Keys of equal length give the same shade.
        VXImageFill(image.get(), uint8_t(key.value().size() * 7));
        done(image.get());
        return kVXNoErr;
    }
    // Nothing is ever pending here, because the frame is delivered inside queueFrame.
    void cancelFrame(int32_t) override {}

private:
    int32_t mNext = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int frames = benchstats::argValue(argc, argv, "--frames", 120);
    const int photos = benchstats::argValue(argc, argv, "--build-photos", 250);
    QTemporaryDir dir;
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    std::printf("encoding %d frames (ffmpeg command line: %s)\n", frames,
                ffmpeg.isEmpty() ? "not installed" : ffmpeg.toUtf8().constData());
    std::printf("%-8s %-7s %10s %10s %10s %10s %8s %8s\n", "codec", "size", "fps", "MB", "cli fps", "cli MB",
                "time x", "size %");
    for (int codec : {VXVideoSettings::kH264, VXVideoSettings::kProRes})
        for (int size : {1, 2}) {
            const QString ext = codec == VXVideoSettings::kH264 ? "mp4" : "mov";
            const Run ours = encodeOurs(dir.filePath("ours." + ext), codec, size, frames);
            Run cli;
            if (!ffmpeg.isEmpty())
                cli = encodeCommandLine(ffmpeg, dir.filePath("cli." + ext), codec, size, frames);
            // "time x" is our time over ffmpeg's, so 2.00 means twice as slow. "size %" is the
            // difference relative to ffmpeg's file: 110 MB against 100 MB prints 10.0.
            std::printf("%-8s %-7s %10.1f %10.1f %10.1f %10.1f %8.2f %8.1f\n",
                        codec == VXVideoSettings::kH264 ? "H.264" : "ProRes", size == 1 ? "1080p" : "4K",
                        ours.seconds > 0 ? frames / ours.seconds : 0.0, ours.bytes / 1e6,
                        cli.seconds > 0 ? frames / cli.seconds : 0.0, cli.bytes / 1e6,
                        cli.seconds > 0 ? ours.seconds / cli.seconds : 0.0,
                        cli.bytes > 0 ? 100.0 * double(ours.bytes - cli.bytes) / double(cli.bytes) : 0.0);
        }

    // Whole builds at 4K and speed 4 over generated frames: the peak memory
    // and the frames held stay flat whatever the photo count.
    VXResult err = kVXNoErr;
    // The default of 250 photos gives builds of 62 and 250, so the two printed peaks can be
    // compared.
    for (int count : {photos / 4, photos}) {
        GeneratedFrames source;
        QList<VXExploreKey> keys;
        for (int i = 0; i < count; ++i)
            keys << VXExploreKey(dir.filePath(QString("photo%1.jpg").arg(i)), VXExploreKey::kOriginClient);
        SXTimelapseParams params;
        params.resolution = 3;
        params.timeDilation = 4.0;
        params.detectCameraMovement = false;
        params.outputFile = dir.filePath("build.mp4");
        SXTimelapse::BuildEnv env;
        env.frames = &source;
        // hardware_concurrency() may return 0 when the count is unknown, hence the floor of one
        // thread.
        env.threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
        // The facts are supplied directly because the photo paths name files that are never
        // written.
        env.facts = [](const VXExploreKey& key, SXTimelapsePhotoFacts* f) {
            f->name = key.value();
            f->orientation = 1;
            f->width = 3840;
            f->height = 2160;
            return kVXNoErr;
        };
        SXTimelapseRunState state;
        QString path;
        // Resetting before each build keeps the encoding runs and the smaller build out of this
        // peak.
        benchstats::resetPeak();
        const auto start = benchstats::Clock::now();
        err = SXTimelapse::buildMovie(&state, keys.first(), keys, params, env, &path);
        const double s = benchstats::seconds(start);
        std::printf(
            "build: %d photos, %d frames at 4K speed 4: result %d, %.1f s (%.1f frames/s), peak %ld MiB, "
            "at most %d frames held\n",
            count, count * 4, int(err), s, count * 4 / s, benchstats::resettablePeakMiB(),
            state.peakFramesHeld());
        QFile::remove(path);
        // Stopping here keeps the error for the exit status, which a later successful build would
        // otherwise overwrite.
        if (err) break;
    }
    return err ? 1 : 0;
}
