// The time-lapse: the movie writer read back with libavformat (container,
// codec, profile, pixel format, size, rate, colour tags, frame count,
// duration, pixels), the parameters' JSON form and running time, fitting,
// the frame analysis, and whole builds over generated frames: flicker
// evened, a shaken frame dropped, a photo without a frame left out, speeds,
// names that are taken, and cancels and failures that leave no file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "moviereader.h"

#include <QComboBox>
#include <QSlider>

#include "sxtimelapse.h"
#include "sxtimelapsedlg.h"
#include "sxtimelapseanalysis.h"
#include "sxtimelapseparams.h"
#include "vxvideotimelapsebuilder.h"

namespace {

std::vector<uint8_t> grey(int w, int h, uint8_t v) {
    return std::vector<uint8_t>(size_t(w) * size_t(h) * 3, v);
}

// Everything in a folder, hidden names too.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(TimelapseBuilder, MoviesReadBackWithTheirCodecSizeRateTagsFramesAndDuration) {
    struct Case {
        int codec, size, rate;
        AVCodecID id;
        const char* ext;
        int pixelFormat, width, height, fps, profile;
    };
    const Case cases[] = {
        {VXVideoSettings::kH264, 0, 0, AV_CODEC_ID_H264, "mp4", AV_PIX_FMT_YUV420P, 1280, 720, 30, -1},
        {VXVideoSettings::kH264, 1, 2, AV_CODEC_ID_H264, "mp4", AV_PIX_FMT_YUV420P, 1920, 1080, 24, -1},
        {VXVideoSettings::kProRes, 0, 1, AV_CODEC_ID_PRORES, "mov", AV_PIX_FMT_YUV422P10LE, 1280, 720, 25, 3},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext + std::to_string(c.fps));
        const QString path = dir.filePath(QString("movie%1.%2").arg(c.fps).arg(c.ext));
        VXVideoTimeLapseBuilder builder;
        VXVideoSettings settings;
        settings.codec = c.codec;
        settings.frameSize = c.size;
        settings.frameRate = c.rate;
        ASSERT_TRUE(builder.open(path, settings)) << builder.lastError().toStdString();
        // Frames of the movie's size and of another size (resampled), in
        // steps of grey.
        const int frames = 7;
        for (int i = 0; i < frames; ++i) {
            const int w = i % 2 ? c.width : 640, h = i % 2 ? c.height : 360;
            std::vector<uint8_t> pixels = grey(w, h, uint8_t(40 + 25 * i));
            ASSERT_TRUE(builder.addFrame(VXSaveFrame{pixels.data(), 1.0f, w, h, 0}))
                << builder.lastError().toStdString();
        }
        ASSERT_TRUE(builder.finish()) << builder.lastError().toStdString();
        const scalora_test::MovieFacts m = scalora_test::readMovie(path);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.codec, c.id);
        EXPECT_EQ(m.pixelFormat, c.pixelFormat);
        if (c.profile >= 0) EXPECT_EQ(m.profile, c.profile);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_NEAR(m.fps, c.fps, 0.01);
        EXPECT_EQ(m.primaries, AVCOL_PRI_BT709);
        EXPECT_EQ(m.transfer, AVCOL_TRC_BT709);
        EXPECT_EQ(m.matrix, AVCOL_SPC_BT709);
        EXPECT_EQ(m.range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(m.frames, frames);
        EXPECT_NEAR(m.duration, double(frames) / c.fps, 0.5 / c.fps);
        // Grey v in full range is 16 + v * 219 / 255 in limited range.
        ASSERT_EQ(int(m.lumaMeans.size()), frames);
        for (int i = 0; i < frames; ++i)
            EXPECT_NEAR(m.lumaMeans[size_t(i)], 16 + (40 + 25 * i) * 219.0 / 255.0, 2.5) << "frame " << i;
    }
}

TEST(TimelapseBuilder, OpeningRefusesValuesOutsideTheTablesAndWritesNothing) {
    QTemporaryDir dir;
    struct Case {
        int codec, size, rate;
    };
    for (const Case c : {Case{1, 0, 0}, Case{3, 0, 0}, Case{0, 4, 0}, Case{0, 0, 3}, Case{2, -1, 0}}) {
        VXVideoTimeLapseBuilder builder;
        VXVideoSettings s;
        s.codec = c.codec;
        s.frameSize = c.size;
        s.frameRate = c.rate;
        EXPECT_FALSE(builder.open(dir.filePath("bad.mp4"), s)) << c.codec << c.size << c.rate;
        EXPECT_FALSE(builder.lastError().isEmpty());
    }
    // A folder that is not there cannot take the file.
    VXVideoTimeLapseBuilder builder;
    EXPECT_FALSE(builder.open(dir.filePath("missing/movie.mp4"), VXVideoSettings()));
    EXPECT_TRUE(builder.abort());
    VXVideoTimeLapseBuilder never;
    EXPECT_TRUE(never.abort());
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

TEST(TimelapseBuilder, TheExposureTableScalesRoundsAndClampsAndLeavesNearOneAlone) {
    struct Case {
        float factor;
        uint8_t in, out;
    };
    for (const Case c : {Case{2.0f, 128, 255}, Case{2.0f, 100, 200}, Case{0.5f, 101, 51},
                         Case{1.005f, 200, 200}, Case{0.995f, 3, 3}, Case{1.5f, 0, 0}}) {
        std::vector<uint8_t> px = grey(3, 2, c.in);
        VXVideoTimeLapseBuilder::applyExposureTable(px.data(), 3, 2, 0, c.factor);
        for (uint8_t v : px)
            EXPECT_EQ(v, c.out) << c.factor << " " << int(c.in);
    }
}

TEST(TimelapseParams, JsonRoundTripHandEditedValuesAndRunningTime) {
    SXTimelapseParams p;
    p.codec = SXTimelapseParams::kProRes;
    p.timeDilation = 2.0;
    p.resolution = 3;
    p.letterbox = true;
    p.reduceFlicker = true;
    p.outputFile = "/tmp/a.mov";
    SXTimelapseParams back;
    ASSERT_EQ(back.fromJsonBytes(p.toJsonBytes()), 0);
    EXPECT_EQ(back.codec, p.codec);
    EXPECT_EQ(back.timeDilation, 2.0);
    EXPECT_EQ(back.resolution, 3);
    EXPECT_TRUE(back.letterbox);
    EXPECT_TRUE(back.reduceFlicker);
    EXPECT_TRUE(back.outputFile.isEmpty()); // never read back
    const QStringList keys = QJsonDocument::fromJson(p.toJsonBytes()).object().keys();
    for (const char* key :
         {"logging", "inputType", "letterbox", "resolution", "quality", "framerate", "detectCameraMovement",
          "background", "codec", "outputFile", "timeDilation", "reduceFlicker"})
        EXPECT_TRUE(keys.contains(key)) << key;

    // A settings file edited by hand: values outside the choices are the
    // defaults, never an empty frame size; text that is no JSON changes
    // nothing.
    SXTimelapseParams edited;
    ASSERT_EQ(edited.fromJsonBytes(R"({"resolution": 9, "codec": 2, "framerate": 7, "timeDilation": 1.7,
                                       "quality": 0, "inputType": 5})"),
              0);
    const SXTimelapseParams d;
    EXPECT_EQ(edited.resolution, d.resolution);
    EXPECT_FALSE(edited.frameSize().isEmpty());
    EXPECT_EQ(edited.codec, d.codec);
    EXPECT_EQ(edited.framerate, d.framerate);
    EXPECT_EQ(edited.timeDilation, d.timeDilation);
    EXPECT_EQ(edited.quality, d.quality);
    EXPECT_EQ(edited.inputType, d.inputType);
    SXTimelapseParams kept = p;
    EXPECT_EQ(kept.fromJsonBytes("not json"), 1001);
    EXPECT_EQ(kept.codec, p.codec);

    struct Time {
        int photos;
        double speed;
        int fps;
        int frames;
        const char* text;
    };
    for (const Time t : {Time{10, 0.25, 30, 2, "00:00:00:2"}, Time{100, 4, 24, 400, "00:00:16:16"},
                         Time{3000, 1, 25, 3000, "00:02:00:0"}, Time{1000, 1, 25, 1000, "00:00:40:0"}}) {
        SXTimelapseParams q;
        q.timeDilation = t.speed;
        EXPECT_EQ(q.frameCount(t.photos), t.frames);
        EXPECT_EQ(SXTimelapseParams::runningTime(t.frames, t.fps), t.text);
    }
}

TEST(TimelapseFit, FillCropsToTheFramesShapeAndLetterboxCentres) {
    EXPECT_EQ(SXTimelapseFit::fillRect(4000, 3000, 1920, 1080), QRect(0, 374, 4000, 2252));
    EXPECT_EQ(SXTimelapseFit::fillRect(1920, 1080, 1920, 1080), QRect(0, 0, 1920, 1080));
    const QRect tall = SXTimelapseFit::fillRect(3000, 4000, 1920, 1080);
    EXPECT_EQ(tall.width(), 3000);
    EXPECT_NEAR(double(tall.width()) / tall.height(), 1.778, 0.01);
    EXPECT_EQ(SXTimelapseFit::letterboxRect(3000, 4000, QRect(0, 0, 1920, 1080)), QRect(555, 0, 810, 1080));

    // Letterboxed onto a black canvas: the bars stay black.
    VXImageOwner canvas, source;
    ASSERT_EQ(SXTimelapse::makeCanvas(192, 108, canvas.out()), 0);
    ASSERT_EQ(SXTimelapse::makeCanvas(30, 40, source.out()), 0);
    VXImageFill(source.get(), 200);
    ASSERT_EQ(SXTimelapse::fitFrame(source.get(), canvas.get(), true, QRect(0, 0, 192, 108)), 0);
    EXPECT_EQ(*VXImageGetSamplePointer(canvas.get(), 5, 50, 0), 0);
    EXPECT_EQ(*VXImageGetSamplePointer(canvas.get(), 186, 50, 1), 0);
    EXPECT_EQ(*VXImageGetSamplePointer(canvas.get(), 96, 54, 2), 200);
    EXPECT_NE(SXTimelapse::fitFrame(nullptr, canvas.get(), true, QRect(0, 0, 192, 108)), 0);
}

TEST(TimelapseAnalysis, ExposureJumpsArePulledBackToTheLastSteadyFrameAndMovesSkipped) {
    // Uniform frames whose 80th percentile is their value.
    auto run = [](const std::vector<int>& levels, int32_t flags, const std::vector<int>& shifted = {}) {
        SXTimelapseAnalysis a;
        for (size_t i = 0; i < levels.size(); ++i) {
            std::vector<uint8_t> px(64 * 48 * 3);
            const bool shake = std::find(shifted.begin(), shifted.end(), int(i)) != shifted.end();
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    // A pattern around the level; a shaken frame's moved.
                    const int xx = shake ? x + 5 : x;
                    const int v = levels[i] + (((xx / 4 + y / 4) % 2) ? 20 : -20);
                    for (int c = 0; c < 3; ++c)
                        px[size_t((y * 64 + x) * 3 + c)] = uint8_t(std::clamp(v, 0, 255));
                }
            a.addFrame(int32_t(i), px.data(), 64, 48);
        }
        a.evaluate(flags);
        return a;
    };
    const SXTimelapseAnalysis flicker = run({100, 101, 140, 139, 101}, SXTimelapseAnalysis::kReduceFlicker);
    ASSERT_EQ(flicker.frames().size(), 5u);
    EXPECT_FLOAT_EQ(flicker.frames()[0].exposure, 1.0f);
    EXPECT_FLOAT_EQ(flicker.frames()[1].exposure, 1.0f);
    EXPECT_NEAR(flicker.frames()[2].exposure, 121.0 / 160.0, 1e-4); // percentiles are level + 20
    EXPECT_NEAR(flicker.frames()[3].exposure, 121.0 / 159.0, 1e-4);
    EXPECT_FLOAT_EQ(flicker.frames()[4].exposure, 1.0f);
    // Without flicker reduction the factors are 1.
    const SXTimelapseAnalysis steady = run({100, 101, 140, 139}, 0);
    for (const SXTimelapseFrameStats& f : steady.frames())
        EXPECT_FLOAT_EQ(f.exposure, 1.0f);

    // A shaken frame is skipped, not the one after it (which moved back),
    // and never either of the first two.
    const std::vector<int> flat(8, 100);
    SXTimelapseAnalysis moved = run(flat, SXTimelapseAnalysis::kDetectMovement, {4});
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(moved.frames()[i].skip, i == 4) << i;
    const SXTimelapseAnalysis early = run(flat, SXTimelapseAnalysis::kDetectMovement, {1});
    EXPECT_FALSE(early.frames()[0].skip);
    EXPECT_FALSE(early.frames()[1].skip);
    moved.removeSkipped();
    EXPECT_EQ(moved.frames().size(), 7u);
    EXPECT_EQ(moved.frameAt(4)->index, 5);
    EXPECT_EQ(moved.frameAt(9), nullptr);

    // A black frame gets factor 1, not infinity; a frame of another pixel
    // count has no motion and overruns nothing.
    SXTimelapseAnalysis odd;
    std::vector<uint8_t> a = grey(64, 48, 120), black = grey(64, 48, 0), big = grey(200, 100, 90);
    odd.addFrame(0, a.data(), 64, 48);
    odd.addFrame(1, black.data(), 64, 48);
    odd.addFrame(2, big.data(), 200, 100);
    odd.evaluate(SXTimelapseAnalysis::kReduceFlicker | SXTimelapseAnalysis::kDetectMovement);
    EXPECT_FLOAT_EQ(odd.frames()[1].exposure, 1.0f);
    EXPECT_FLOAT_EQ(odd.frames()[2].motion, 0.0f);
}

// ------------------------------------------------------------- whole builds

namespace {

// Generated frames for client keys named "frameNN": a textured scene with
// a moving square; a gain per frame and frames shifted (shaken), missing
// (no image) or cancelled.
class FakeFrames : public ISXTimelapseFrameSource {
public:
    std::map<int, int> gain; // frame -> brightness gain in percent
    std::set<int> shaken;
    std::set<int> missing;
    int width = 320, height = 180;
    bool async = true;
    std::function<void(int)> onQueued;
    std::atomic<int> queuedCount{0};
    std::atomic<int> cancelledCount{0};

    ~FakeFrames() override {
        for (std::thread& t : threads)
            t.join();
    }
    static int indexOf(const VXExploreKey& key) { return QFileInfo(key.value()).baseName().mid(5).toInt(); }

    VXResult queueFrame(const VXExploreKey& key, const SXTimelapseParams& params, int32_t, int32_t, Done done,
                        int32_t* outJobID) override {
        const int i = indexOf(key);
        const int id = ++queuedCount;
        *outJobID = id;
        if (onQueued) onQueued(i);
        // Analysis jobs ask for a small rendering.
        const bool small = params.frameSize().isEmpty();
        auto work = [this, i, id, small, done] {
            if (missing.count(i) || cancelledJobs.count(id)) {
                done(nullptr);
                return;
            }
            VXImageOwner image;
            const int w = small ? width / 2 : width, h = small ? height / 2 : height;
            SXTimelapse::makeCanvas(w, h, image.out());
            auto* px = static_cast<uint8_t*>(VXImageLockBuffer(image.get()));
            const size_t row = VXImageGetRowBytes(image.get());
            const int shift = shaken.count(i) ? w / 8 : 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int sx = (x + shift) * 320 / w, sy = y * 180 / h;
                    int v = ((sx / 16 + sy / 16) % 2) ? 150 : 70;
                    const int squareX = 20 + i * 6;
                    if (sx >= squareX && sx < squareX + 30 && sy >= 60 && sy < 90) v = 230;
                    if (gain.count(i)) v = v * (100 + gain.at(i)) / 100;
                    for (int c = 0; c < 3; ++c)
                        px[size_t(y) * row + size_t(x) * 3 + size_t(c)] = uint8_t(std::clamp(v, 0, 255));
                }
            VXImageUnlockBuffer(image.get());
            done(image.get());
        };
        if (async) {
            std::lock_guard<std::mutex> lock(mutex);
            threads.emplace_back(work);
        } else {
            work();
        }
        return kVXNoErr;
    }
    void cancelFrame(int32_t jobID) override {
        ++cancelledCount;
        std::lock_guard<std::mutex> lock(mutex);
        cancelledJobs.insert(jobID);
    }

private:
    std::mutex mutex;
    std::vector<std::thread> threads;
    std::set<int> cancelledJobs;
};

QList<VXExploreKey> photoKeys(const QString& folder, int n) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < n; ++i)
        keys << VXExploreKey(QString("%1/frame%2.jpg").arg(folder).arg(i, 2, 10, QChar('0')),
                             VXExploreKey::kOriginClient);
    return keys;
}

struct Build {
    VXResult result = -1;
    QString path;
    int peakFrames = 0;
};

Build build(FakeFrames& frames, const QList<VXExploreKey>& keys, const SXTimelapseParams& params,
            std::function<bool()> cancelled = {}) {
    SXTimelapse::BuildEnv env;
    env.frames = &frames;
    env.threads = 2;
    env.progress.cancelled = cancelled;
    // Every photo a landscape of one shape, unless named "portrait".
    env.facts = [](const VXExploreKey& key, SXTimelapsePhotoFacts* f) {
        f->name = QFileInfo(key.value()).fileName();
        f->orientation = 1;
        const bool portrait = key.value().contains("portrait");
        f->width = portrait ? 1800 : 3200;
        f->height = portrait ? 3200 : 1800;
        return kVXNoErr;
    };
    SXTimelapseRunState state;
    Build b;
    b.result = SXTimelapse::buildMovie(&state, keys.first(), keys, params, env, &b.path);
    b.peakFrames = state.peakFramesHeld();
    EXPECT_EQ(state.framesHeld(), 0); // nothing is left behind
    return b;
}

SXTimelapseParams movieParams(const QString& folder) {
    SXTimelapseParams p;
    p.resolution = 1; // 720p
    p.detectCameraMovement = false;
    p.outputFile = folder + "/frame00.mp4";
    return p;
}

} // namespace

TEST(TimelapseRun, FramesSpeedsAndTakenNamesGiveTheRightMovies) {
    QTemporaryDir dir;
    const QList<VXExploreKey> keys = photoKeys(dir.path(), 9);
    struct Case {
        double speed;
        std::set<int> missing;
        int frames;
    };
    // 9 photos: at 0.5 the photos 0, 2, 4, 6, 8; at 0.25 0, 4, 8; at 2
    // every photo twice; a photo without a frame leaves the movie.
    const Case cases[] = {{1.0, {}, 9},  {0.5, {}, 5},  {0.25, {}, 3},
                          {2.0, {}, 18}, {1.0, {3}, 8}, {3.0, {8}, 24}};
    QStringList written;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " missing " + std::to_string(c.missing.size()));
        FakeFrames frames;
        frames.missing = c.missing;
        SXTimelapseParams p = movieParams(dir.path());
        p.timeDilation = c.speed;
        const Build b = build(frames, keys, p);
        ASSERT_EQ(b.result, 0);
        // The first movie takes the reference's name; later ones the next
        // free number: nothing is written over.
        EXPECT_EQ(QFileInfo(b.path).fileName(),
                  written.isEmpty() ? QString("frame00.mp4") : QString("frame00 %1.mp4").arg(written.size()));
        written << b.path;
        const scalora_test::MovieFacts m = scalora_test::readMovie(b.path);
        EXPECT_EQ(m.frames, c.frames);
        EXPECT_EQ(m.width, 1280);
        EXPECT_NEAR(m.duration, c.frames / 30.0, 0.5 / 30.0);
    }
    // Only the movies are left: no temporary.
    EXPECT_EQ(entriesOf(dir.path()).size(), written.size());
}

TEST(TimelapseRun, FlickerIsEvenedAndAShakenFrameDropped) {
    QTemporaryDir dir;
    const QList<VXExploreKey> keys = photoKeys(dir.path(), 10);
    FakeFrames frames;
    frames.gain[5] = 60; // one frame much brighter
    frames.shaken = {7};
    SXTimelapseParams p = movieParams(dir.path());
    p.reduceFlicker = true;
    p.detectCameraMovement = true;
    const Build b = build(frames, keys, p);
    ASSERT_EQ(b.result, 0);
    const scalora_test::MovieFacts m = scalora_test::readMovie(b.path);
    ASSERT_EQ(m.frames, 9); // the shaken frame is left out
    // The bright frame is brought back near its neighbours.
    EXPECT_NEAR(m.lumaMeans[5], m.lumaMeans[4], 6.0);

    // Without flicker reduction the brightness step stays.
    FakeFrames plain;
    plain.gain[5] = 60;
    SXTimelapseParams q = movieParams(dir.path());
    const scalora_test::MovieFacts n = scalora_test::readMovie(build(plain, keys, q).path);
    ASSERT_EQ(n.frames, 10);
    EXPECT_GT(n.lumaMeans[5] - n.lumaMeans[4], 25.0);
}

TEST(TimelapseRun, CancelsAndFailuresLeaveNoFile) {
    QTemporaryDir dir;
    const QList<VXExploreKey> keys = photoKeys(dir.path(), 30);
    // Cancelled while the frames are encoded, and while they are analysed.
    for (bool analyse : {false, true}) {
        FakeFrames frames;
        std::atomic<bool> cancel{false};
        frames.onQueued = [&](int i) {
            if (i == 12) cancel = true;
        };
        SXTimelapseParams p = movieParams(dir.path());
        p.detectCameraMovement = analyse;
        const Build b = build(frames, keys, p, [&] { return cancel.load(); });
        EXPECT_EQ(b.result, kVXErrCancelled);
        EXPECT_TRUE(b.path.isEmpty());
        // The cancel stopped the queueing: the later photos were never
        // asked for.
        EXPECT_LT(frames.queuedCount.load(), 30);
        EXPECT_TRUE(entriesOf(dir.path()).isEmpty()) << entriesOf(dir.path()).join(", ").toStdString();
    }
    // Fewer than two photos; one photo left with a frame; a folder that
    // cannot take the movie.
    struct Case {
        QList<VXExploreKey> keys;
        std::set<int> missing;
        QString folder;
        VXResult result;
    };
    const QList<VXExploreKey> withPortraits = {keys[0], VXExploreKey(dir.filePath("portrait1.jpg"), 1),
                                               VXExploreKey(dir.filePath("portrait2.jpg"), 1)};
    const Case cases[] = {{keys.mid(0, 1), {}, dir.path(), 1106},
                          {withPortraits, {}, dir.path(), 1106},
                          {keys.mid(0, 3), {1, 2}, dir.path(), 1003},
                          {keys.mid(0, 3), {}, dir.filePath("missing"), 1001}};
    for (const Case& c : cases) {
        FakeFrames frames;
        frames.missing = c.missing;
        SXTimelapseParams p = movieParams(c.folder);
        EXPECT_EQ(build(frames, c.keys, p).result, c.result);
        EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
    }
    EXPECT_EQ(SXTimelapse::errorText(1106), "There are not enough photos to create the Time-Lapse.");
    // Other failures say what happened and what to do, never a bare code.
    EXPECT_EQ(SXTimelapse::errorText(1005),
              "The Time-Lapse could not be made with these settings and photos. "
              "Choose another movie size or codec, and try again.");
    EXPECT_EQ(SXTimelapse::errorText(1002),
              "There was not enough memory to make the Time-Lapse. Choose a smaller "
              "movie size or close other programs, and try again.");
    EXPECT_EQ(SXTimelapse::errorText(1003),
              "Something unexpected stopped the Time-Lapse (code 1003); the log "
              "tells more. Try again, perhaps with fewer photos.");
}

TEST(TimelapseRun, FramesAreHeldOnlyAFewAheadOfTheMovie) {
    QTemporaryDir dir;
    const QList<VXExploreKey> keys = photoKeys(dir.path(), 60);
    for (double speed : {1.0, 4.0}) {
        FakeFrames frames;
        frames.width = 160;
        frames.height = 90;
        SXTimelapseParams p = movieParams(dir.path());
        p.timeDilation = speed;
        const Build b = build(frames, keys, p);
        ASSERT_EQ(b.result, 0);
        EXPECT_LE(b.peakFrames, 8) << speed;
        QFile::remove(b.path);
    }
}

TEST(TimelapseChecks, PhotosOfTheReferencesOrientationAndShapeAreKept) {
    // By name: "upright" has no orientation tag (it stands as one tagged
    // 1), "turned" is tagged 6, "square" is 1:1, "near" is 1.509 against
    // 1.5, "far" 1.51, "gone" cannot be read (left out), "sync" stops the
    // check.
    auto facts = [](const VXExploreKey& key, SXTimelapsePhotoFacts* f) -> VXResult {
        const QString n = QFileInfo(key.value()).baseName();
        if (n == "gone") return VXResult(kVXErrNotFound);
        f->name = n + "%.jpg";
        f->orientation = n == "upright" ? 0 : n == "turned" ? 6 : 1;
        f->width = n == "square" ? 1000 : n == "near" ? 1509 : n == "far" ? 1510 : 1500;
        f->height = 1000;
        f->fromSync = n == "sync";
        return kVXNoErr;
    };
    QList<VXExploreKey> keys;
    for (const char* n : {"ref", "upright", "turned", "square", "near", "far", "gone"})
        keys << VXExploreKey(QString("/p/%1.jpg").arg(n), VXExploreKey::kOriginClient);
    QList<VXExploreKey> valid;
    QString message;
    ASSERT_EQ(SXTimelapse::collectValidPhotos(keys[0], keys, &valid, &message, facts), 0);
    QStringList names;
    for (const VXExploreKey& k : valid)
        names << QFileInfo(k.value()).baseName();
    EXPECT_EQ(names, (QStringList{"ref", "upright", "near"}));
    EXPECT_TRUE(message.isEmpty());

    // Photos of mixed shapes: the few of the first one's shape are no
    // movie, and the message says why the others were left out (it said
    // "not enough photos").
    ASSERT_EQ(SXTimelapse::collectValidPhotos(keys[0], {keys[0], keys[2], keys[3], keys[5], keys[3]}, &valid,
                                              &message, facts),
              0);
    EXPECT_TRUE(valid.isEmpty());
    EXPECT_EQ(message,
              "A Time-Lapse needs at least two photos of the shape and orientation of \"ref%.jpg\"; of "
              "the 5 photos, 1 turned otherwise and 3 of another shape (width to height) were left out. "
              "Choose photos of one shape and try again.");
    ASSERT_EQ(SXTimelapse::collectValidPhotos(keys[0], {keys[6]}, &valid, &message, facts), 0);
    EXPECT_EQ(message, "There are not enough valid photos to create a Time-Lapse.");

    const VXExploreKey sync("/p/sync.jpg", VXExploreKey::kOriginClient);
    EXPECT_EQ(SXTimelapse::collectValidPhotos(keys[0], {keys[0], sync}, &valid, &message, facts), 1088);
    EXPECT_TRUE(valid.isEmpty());
    EXPECT_EQ(message, "Time-Lapse does not accept photos from Nimbrel.");

    // A video is no photo.
    SXTimelapsePhotoFacts video;
    EXPECT_EQ(SXTimelapse::readPhotoFacts(VXExploreKey("/p/clip.mp4", VXExploreKey::kOriginClient), &video),
              kVXErrNotFound);
}

TEST(TimelapseDialog, TitleFrameRangeAndQualityFollowTheControls) {
    QList<VXExploreKey> ten;
    for (int i = 0; i < 10; ++i)
        ten << VXExploreKey(QString("/p/f%1.jpg").arg(i), VXExploreKey::kOriginClient);
    SXTimelapseDlg dialog(ten, nullptr);
    auto* quality = dialog.findChild<QComboBox*>("mQuality");
    auto* codec = dialog.findChild<QComboBox*>("mCodec");
    auto* frame = dialog.findChild<QSlider*>("mPreviewFrame");
    ASSERT_TRUE(quality && codec && frame);
    SXTimelapseParams p;
    p.timeDilation = 0.25;
    p.framerate = 1;
    p.codec = SXTimelapseParams::kProRes;
    dialog.applyParams(p);
    EXPECT_EQ(dialog.windowTitle(), "Time-Lapse (2 frames -- 00:00:00:2)");
    EXPECT_EQ(frame->maximum(), 2);
    EXPECT_FALSE(quality->isEnabled());
    codec->setCurrentIndex(codec->findData(SXTimelapseParams::kH264));
    EXPECT_TRUE(quality->isEnabled());
    SXTimelapseParams back;
    dialog.readControls(&back);
    EXPECT_EQ(back.timeDilation, 0.25);
    EXPECT_EQ(back.codec, SXTimelapseParams::kH264);

    // Speeds above 1 show each photo for several frames; below, frames skip
    // photos.
    struct Case {
        int frame;
        double speed;
        int photo;
    };
    for (const Case c : {Case{3, 2.0, 1}, Case{19, 2.0, 9}, Case{1, 0.25, 4}, Case{2, 0.5, 4},
                         Case{5, 1.0, 5}, Case{40, 4.0, 9}})
        EXPECT_EQ(SXTimelapseDlg::photoForFrame(c.frame, c.speed, 10), c.photo) << c.frame << " " << c.speed;
}
