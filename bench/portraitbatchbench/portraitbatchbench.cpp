// The portrait batch over 24-megapixel portraits (6000 x 4000):
//   portraitbatchbench [--photos N] [--runs N]
// writes N JPEGs of OpenCV's sample portrait (tests/fixtures/faces) scaled
// up on a textured photo, then times the batch (gather, and for each photo:
// read, faces found as it shows, one retouch per face, rendered, saved as
// JPEG and its settings stored in a catalog and settings service of its
// own) and prints photos per minute, against a bare pass over the same
// photos: read, faces found, written again as JPEG without a retouch.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchstats.h"
#include "brportraitbatch.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

// Every photo is local and no sidecar is known.
class NoSidecars : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    // The output pointer is left unwritten in this and the two lookups below, so a caller has to
    // go by the returned error.
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

// The portrait placed on a 6000 x 4000 grey texture.
bool makePhoto(const std::string& face, const QString& path) {
    // small keeps the decoded document until the function returns; portrait is taken from it
    // without an owner of its own and is read only while small lives.
    VXDocOwner small;
    if (VXImageFormatCreateDocFromFile(face.c_str(), nullptr, nullptr, small.out()) != kVXNoErr) return false;
    VXImageRef portrait = VXDocGetCompositeOrFirstLayerImage(small.get());
    const VXRect pb = VXImageGetBounds(portrait);
    // Tightly packed, three bytes a pixel and no row padding, which the stride passed to the read
    // and the index arithmetic below both rely on.
    std::vector<uint8_t> in(size_t(pb.width) * pb.height * 3);
    if (VXImageRead2(portrait, pb, 0, 2, in.data(), size_t(pb.width) * 3, 0) != kVXNoErr) return false;
    // The portrait fills a centred square: left is (6000 - 3000) / 2 = 1500 and top is (4000 -
    // 3000) / 2 = 500. The square has to stay inside w x h, because the copy below does no
    // clipping.
    const int32_t w = 6000, h = 4000, side = 3000, left = 1500, top = 500;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    // A fixed seed gives the same texture in every photo and every run, so timings stay
    // comparable.
    uint32_t seed = 12345;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte of the seed lands in 20..89: a top byte of 200 gives 200 % 70 = 60, stored
        // as 80.
        px[i] = uint8_t(20 + (seed >> 24) % 70);
    }
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Nearest-neighbour scaling in integers. For a portrait 512 wide, x = 1500 reads
            // column 256 and x = 2999 reads column 511, so the source index stays below the width.
            // Width and height scale separately, so a portrait that is not square is stretched.
            const int32_t sx = x * pb.width / side, sy = y * pb.height / side;
            for (int32_t c = 0; c < 3; ++c)
                px[(size_t(top + y) * w + left + x) * 3 + c] = in[(size_t(sy) * pb.width + sx) * 3 + c];
        }
    const VXRect bounds{0, 0, w, h};
    VXImageOwner image;
    // Both calls return non-zero on failure, and the write is not tried when the image could not
    // be created.
    if (VXImageCreateWithParams2(bounds, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out()) ||
        VXImageWrite2(image.get(), bounds, 0, 2, px.data(), size_t(w) * 3, 0))
        return false;
    // Declared after image, so doc is released first and its composite image is still held at that
    // point.
    VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 300, 300));
    VXDocSetCompositeImage(doc.get(), image.get());
    return VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatJPEG, nullptr, doc.get(), nullptr) ==
           kVXNoErr;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when constructed; it replaces a
    // value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = benchstats::argValue(argc, argv, "--photos", 3);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    const std::string face = std::string(dir ? dir : ".") + "/tests/fixtures/faces/portrait_man.jpg";
    QTemporaryDir temp;
    const QString source = temp.filePath("photos");
    QDir().mkpath(source);
    // Runs before the services start, so a failure can return without shutting anything down.
    for (int i = 0; i < photos; ++i)
        if (!makePhoto(face, source + QStringLiteral("/portrait %1.jpg").arg(i))) {
            std::fprintf(stderr,
                         "portraitbatchbench: cannot make the photos from %s (set SCALORA_SOURCE_DIR)\n",
                         face.c_str());
            return 1;
        }

    // The catalog and the settings store both live under temp, so each start of the program begins
    // with empty ones.
    VXExploreParams catalogParams;
    catalogParams.setValue(VXExploreParams::kDatastoreLocation,
                           QVariant::fromValue(VXQtPath(temp.filePath("catalog"), true)));
    bool upgrade = false;
    VXExploreService::initialize(nullptr, catalogParams, false, &upgrade);
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->runLoaderThread();
    auto* nd = new VXNDServiceParams();
    nd->setDatabaseLocation(VXQtPath(temp.filePath("settings/NDService"), true));
    nd->setUserPresetFileLocation(VXQtPath(temp.filePath("settings/Presets"), true));
    nd->setFactoryPresetFileLocation(VXQtPath(temp.filePath("settings/Factory"), true));
    nd->setWriteSidecarFiles(false);
    auto* none = new NoSidecars();
    nd->setSidecarPathResolver(none);
    // Gives up this function's reference; none is not to be used from here on.
    none->Release();
    VXNDService::initialize(nd);
    nd->Release();

    // Counts on through both passes, so no call reuses an output folder name of an earlier one.
    int run = 0;
    int saved = 0;
    const double batch = benchstats::medianTime(runs, [&] {
        VXBatchSaveParams p;
        p.sourcePath = source;
        p.destinationPath = temp.filePath(QStringLiteral("out %1").arg(run++));
        p.fileType = kVXImageFormatJPEG;
        p.jpegQuality = 90;
        // A new job for each run. Its outputs are counted as soon as run returns, and saved keeps
        // the count of the last run only.
        BRPortraitBatchJob job(p);
        job.run(nullptr);
        saved = int(job.succeededOutputs().size());
    });
    const double bare = benchstats::medianTime(runs, [&] {
        const QString out = temp.filePath(QStringLiteral("bare %1").arg(run++));
        QDir().mkpath(out);
        // Takes every file in the folder, so source must hold nothing but the generated photos.
        const QStringList names = QDir(source).entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) {
            VXDocOwner doc;
            // A photo that cannot be read is passed over without a message.
            if (VXImageFormatCreateDocFromFile((source + "/" + name).toUtf8().constData(), nullptr, nullptr,
                                               doc.out()))
                continue;
            std::vector<VXEffectsFace> faces;
            // The faces found are thrown away; only the time spent finding them matters.
            VXEffectsFindFaces(VXDocGetCompositeOrFirstLayerImage(doc.get()), &faces);
            VXImageFormatSaveDoc((out + "/" + name).toUtf8().constData(), kVXImageFormatJPEG, nullptr,
                                 doc.get(), nullptr);
        }
    });
    std::printf("portrait batch, %d photos of 6000 x 4000 (JPEG out), %d runs (medians)\n", photos, runs);
    // The rate uses the number of photos asked for, not the number saved: 3 photos in 6 s print as
    // 30.0 photos/min. Read it together with the saved count.
    std::printf("  batch:        %8.2f s  (%d saved)  %6.1f photos/min\n", batch, saved,
                photos * 60.0 / batch);
    std::printf("  bare pass:    %8.2f s               %6.1f photos/min\n", bare, photos * 60.0 / bare);
    // What the batch costs beyond reading, finding faces and writing: 12 s against 8 s prints
    // 1.50x.
    std::printf("  ratio (batch / bare): %.2fx\n", batch / bare);
    // Each service is shut down while its shared pointer still reaches it, and both before temp
    // goes out of scope and removes the folder with their databases.
    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
    VXExploreService::sharedInstance()->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
