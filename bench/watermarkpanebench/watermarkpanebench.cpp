// watermarkpanebench: the export dialog's watermark preview.
//  1. One composition of five entries (three texts, two logos, one of them
//     repeated) on a 350-pixel preview, through the pane's composition,
//     against the same five drawings made with the bare watermark object
//     on the same image. Goal: a ratio below 1.2.
//  2. Compositions per second while a slider is dragged (the size changes
//     between compositions).
//  3. The time from queueing to the first preview (350 pixels, with the
//     pane's job flags and the sRGB display transform) of a 24-megapixel
//     JPEG and of a raw file (a 24-megapixel DNG written by our writer).
//
// usage: watermarkpanebench [--runs N]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "benchstats.h"
#include "sxexportwatermarkpane.h"
#include "sxexportwatermarkparams.h"
#include "sxwatermarkpanebase.h"
#include "sxwatermarkpreset2.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

// Compares the pane's composition of five watermark entries with the same drawings made directly,
// then measures a simulated slider drag and the wait for a first preview. The composition parts
// work on synthetic images held in memory, while the preview part first writes a JPEG and a DNG to
// a temporary folder and sends them through a preview service. The entries are shared by the first
// two parts: the drag changes one of them in place, so they are released only after it ends. Fixed
// seeds make the pixels the same in every run.
VXImageOwner makeImage(int w, int h, int planes, uint32_t seed) {
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, planes, kVXColorSpaceRGB, planes == 4 ? 1 : 0,
                             kVXImageInterleaved, image.out());
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(size_t(w) * size_t(planes));
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t((i * 7 + size_t(y) * 3 + (rng() & 31)) & 0xff);
        // Four-plane images get an alpha checkerboard of 8-pixel squares, so a blend meets both
        // clear and opaque areas: x = 0, y = 0 gives 0, and x = 8, y = 0 gives 255.
        if (planes == 4)
            for (int x = 0; x < w; ++x)
                row[size_t(x) * 4 + 3] = (x / 8 + y / 8) % 2 ? 255 : 0;
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, -1, row.data(), 0, 0);
    }
    return image;
}

// Returns a new entry that the caller must Release. Fields not set here, such as the inset, font
// and text colour, keep their constructed values, and the bare renderer reads them from the entry
// too.
SXExportWatermarkEntry* entry(int type, int location, int size, bool repeat, const QString& text) {
    auto* e = new SXExportWatermarkEntry();
    e->mType = type;
    e->mLocation = location;
    e->mSize = size;
    e->mOpacity = 70;
    e->mRepeat = repeat;
    e->mText = text;
    e->mFile = QStringLiteral("logo.png");
    e->mFileFactory = true;
    return e;
}

// Saves a generated photo as a one-layer document in the given format. The same image serves as
// the layer and as the composite. Returns false if the layer cannot be made or filled, or if
// saving fails.
bool writeFile(const QString& path, int type, int w, int h) {
    VXImageOwner image = makeImage(w, h, 3, 7);
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 300, 300));
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 0, 1, 0, -1);
    if (!layer || VXLayerSetImage(layer, image.get())) return false;
    VXDocSetCompositeImage(doc.get(), image.get());
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options.get(), doc.get(),
                                nullptr) == kVXNoErr;
}

// Queues one job and blocks until its callback has run, which turns the asynchronous service into
// a single measured time in milliseconds. The callback captures locals by reference, so this
// function must not return before the callback has signalled.
double firstPreviewMs(VXPreviewSvc* svc, const QString& path) {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    VXResult result = kVXNoErr;
    auto* params = new VXPreviewSvcParams();
    params->setUrl(VXQtPath(path));
    params->setHighQualityThumbnailSize(QSize(350, 350));
    params->setDisplayTransforms({QStringLiteral("sRGB IEC61966-2.1")});
    params->setPriority(120);
    params->setThreads(0);
    params->setFlags(kVXPreviewJobHighQuality | kVXPreviewJobRenderPhoto);
    params->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
        // The lock is held through notify_all, so the waiting thread cannot see finished, return
        // and destroy the condition variable while it is still being notified.
        std::lock_guard<std::mutex> g(lock);
        result = r.result;
        finished = true;
        done.notify_all();
    });
    // The clock starts after the parameters are filled in, so it covers queueing, the job itself
    // and the wake-up of this thread.
    const auto start = std::chrono::steady_clock::now();
    int32_t id = -1;
    svc->queueJob(params, &id);
    params->Release();
    std::unique_lock<std::mutex> g(lock);
    // The predicate covers a callback that ran before this wait began, as well as spurious
    // wake-ups.
    done.wait(g, [&] { return finished; });
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result) std::printf("  (the job answered %d)\n", int(result));
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application is constructed, so this has to come first. A
    // value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int runs = 9;
    // Stopping one short of argc guarantees that a value follows the option. Text that is not a
    // number gives 0, which is raised to 1 run.
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));

    // The preview of a 6000 x 4000 photo, and two logos.
    const VXRect photo{0, 0, 6000, 4000};
    // The height keeps the photo's proportions: 4000 * 350 / 6000 = 233.3, cut to 233.
    VXImageOwner base = makeImage(350, 233, 3, 1);
    VXImageOwner logo = makeImage(1200, 600, 4, 2);
    SXWatermarkPaneBase::installLogoFolders();
    std::vector<SXExportWatermarkEntry*> owned = {
        entry(1, 4, 50, false, QStringLiteral("© Scalora 2022")),
        entry(1, 0, 20, false, QStringLiteral("Top")), entry(1, 8, 30, false, QStringLiteral("Bottom right")),
        entry(2, 6, 15, false, QString()), entry(2, 2, 10, true, QString())};
    // A read-only list of the same objects, so a change made through owned is seen by the next
    // composition.
    std::vector<const SXExportWatermarkEntry*> entries(owned.begin(), owned.end());
    // Returns the in-memory logo for whatever path is asked, with a new reference for each call,
    // so no logo file is read during the timing.
    auto logoOf = [&](const VXQtPath&) { return VXImageRetain(logo.get()); };
    auto expand = [](const QString& text) { return text; };

    const double composed = benchstats::medianTime(runs, [&] {
        VXImageOwner out;
        SXExportWatermarkPane::composeEntries(base.get(), photo, entries, logoOf, expand, false, out.out());
    });
    // The bare renderer: the same five drawings, one after the other.
    const double bare = benchstats::medianTime(runs, [&] {
        // Starts from another reference to the preview. Each drawing goes into a new image that
        // becomes the input of the next, so the marks pile up in entry order.
        VXImageOwner working(VXImageRetain(base.get()));
        for (const SXExportWatermarkEntry* e : entries) {
            SXWatermarkPreset2* mark = new SXWatermarkPreset2();
            mark->setOpacity(e->mOpacity);
            mark->setInset(e->mInset);
            mark->setLocation(e->mLocation);
            mark->setSize(e->mSize);
            VXImageOwner made;
            if (e->mType == 2) {
                mark->setRepeat(e->mRepeat);
                // The logo is scaled down as the photo was to its preview: 1200 * 350 / 6000 = 70
                // wide, and 600 * 233 / 4000 = 34.95, cut to 34 high.
                const int lw = int(1200.0 * 350 / 6000), lh = int(600.0 * 233 / 4000);
                const QRect rect = mark->computeRect(QRect(0, 0, 350, 233), false, QRect(0, 0, lw, lh));
                // The opacity 0.7 matches the 70 that entry() stores.
                mark->applyToImage(working.get(), logo.get(), rect, 0.7f, made.out());
            } else {
                mark->setText(e->mText);
                mark->setFontFamily(e->mTextFont);
                mark->setTextColor(e->mTextFontColor);
                mark->applyText(working.get(), 0.7f, made.out());
            }
            mark->Release();
            // If a drawing yields no image, the previous result is carried on to the next entry.
            if (made) working = std::move(made);
        }
    });
    {
        VXImageOwner out;
        // An untimed composition that reports how many entries were drawn, since the ratio
        // compares equal work only if all five were.
        const int drawn = SXExportWatermarkPane::composeEntries(base.get(), photo, entries, logoOf, expand,
                                                                false, out.out());
        std::printf("entries drawn by one composition: %d of 5\n", drawn);
    }
    std::printf("composition of 5 entries on 350x233: pane %.2f ms, bare renderer %.2f ms, ratio %.2f\n",
                composed * 1e3, bare * 1e3, composed / bare);

    // A drag: the size changes between compositions.
    const auto start = std::chrono::steady_clock::now();
    int count = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        // The size runs from 20 to 79 and starts again: count 59 gives 79, count 60 gives 20.
        owned[0]->mSize = 20 + count % 60;
        VXImageOwner out;
        SXExportWatermarkPane::composeEntries(base.get(), photo, entries, logoOf, expand, false, out.out());
        ++count;
    }
    // The last composition may end after the two seconds, so the rate is divided by the time
    // really spent.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("compositions per second while dragging: %.0f\n", count / seconds);
    // From here on the pointers in entries are no longer valid either.
    for (SXExportWatermarkEntry* e : owned)
        e->Release();

    // The first preview of a 24-megapixel JPEG and DNG.
    QTemporaryDir dir;
    const QString jpeg = dir.path() + "/photo.jpg", dng = dir.path() + "/photo.dng";
    if (!writeFile(jpeg, kVXImageFormatJPEG, 6000, 4000) || !writeFile(dng, kVXImageFormatDNG, 6000, 4000)) {
        std::printf("could not write the photos\n");
        return 1;
    }
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    std::vector<double> j, d;
    // At most three rounds, even with the default of 9 runs. Both files are queued once a round,
    // each job finishing before the next is queued.
    for (int i = 0; i < std::min(runs, 3); ++i) {
        j.push_back(firstPreviewMs(svc, jpeg));
        d.push_back(firstPreviewMs(svc, dng));
    }
    std::printf("first preview (350 px) of a 24-megapixel JPEG: %.0f ms; of a 24-megapixel DNG: %.0f ms\n",
                benchstats::median(j), benchstats::median(d));
    svc->shutdown();
    svc->Release();
    return 0;
}
