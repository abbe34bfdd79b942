// The focus stack's and the panorama's browse side over photo files outside
// the catalog: the exposure texts, which photos make a focus set (the kind
// most share, a tie to the current photo's) and their order by the focus
// distance their files give, the depth range and the
// include checks (never the last photo), the alignment of a shifted photo,
// the fused set written as a layered
// photo that reopens with its layers and masks (also for editing, where it
// renders as the flattened result and keeps its masks through the edit
// module's own layered save), a save beside the sources
// that never takes a source's name, raw focus frames, the dialog's
// filmstrip, and the panorama's failure texts, help address, selection
// limits and batch question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <tuple>
#include <string>

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SXDocMemoryCheck.h"
#include "brfocusstackdlg.h"
#include "brfocusstackitems.h"
#include "brfocusstackmgr.h"
#include "brstackmergeio.h"
#include "sxpanoramamgr.h"
#include "sxpanoramaphotobuilder.h"
#include "sxsettings.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imageformats/VXMetaDataPhotoFields.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolSliders.h"
#include "huge_images.h"

#include "photo_fixture.h"
#include "raw_brackets.h"
#include "thread_shortage.h"
#include "unprivileged.h"

namespace {

// A scene of small dots; frame `band` of `bands` is sharp only in its
// horizontal band (the rest is blurred by a 5 x 5 box, three times).
// With `hardEdge`, a black box with a thin white line sits in the middle:
// one edge far stronger than all the other detail, as photos often have.
QImage scene(int w, int h, int band, int bands, quint32 seed = 11, bool hardEdge = false) {
    QImage sharp(w, h, QImage::Format_RGB32);
    sharp.fill(QColor(120, 120, 120));
    QPainter p(&sharp);
    QRandomGenerator rng(seed);
    // Shapes of many sizes (what an aligner matches on at every pyramid
    // level) and fine dots (what tells sharp from blurred). The numbers are
    // drawn in a fixed order (braced lists and one per statement: the order
    // of a call's arguments is the compiler's), so every compiler paints
    // the same scene.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < w * h / 600; ++i) {
        p.setBrush(QColor{int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))});
        const int r = 4 + int(rng.bounded(24));
        const int x = int(rng.bounded(w)) - r;
        const int y = int(rng.bounded(h)) - r;
        p.drawEllipse(x, y, 2 * r, 2 * r);
    }
    for (int i = 0; i < w * h / 30; ++i) {
        const int x = int(rng.bounded(w));
        const int y = int(rng.bounded(h));
        p.fillRect(x, y, 2, 2, QColor{int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))});
    }
    if (hardEdge) {
        p.fillRect(w / 2 - 30, h / 2 - 30, 60, 60, Qt::black);
        p.fillRect(w / 2 - 24, h / 2, 48, 1, Qt::white);
    }
    p.end();
    if (band < 0) return sharp;
    QImage blurred = sharp;
    for (int pass = 0; pass < 3; ++pass) {
        QImage src = blurred;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
                        const QRgb c = src.pixel(xx, yy);
                        r += qRed(c);
                        g += qGreen(c);
                        b += qBlue(c);
                        ++n;
                    }
                blurred.setPixel(x, y, qRgb(r / n, g / n, b / n));
            }
    }
    const int top = band * h / bands, bottom = (band + 1) * h / bands;
    QPainter q(&blurred);
    q.drawImage(QRect(0, top, w, bottom - top), sharp, QRect(0, top, w, bottom - top));
    q.end();
    return blurred;
}

QString writePng(const QString& folder, const QString& name, const QImage& image) {
    const QString path = QDir(folder).filePath(name);
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

double psnr(const QImage& a, const QImage& b) {
    double se = 0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                se += double(d) * d;
                ++n;
            }
        }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / n));
}

QImage toQImage(VXImageRef image) {
    QImage out(VXImageGetWidth(image), VXImageGetHeight(image), QImage::Format_RGB32);
    const bool sixteen = VXImageGetDepth(image) == 16;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int c[3];
            for (int p = 0; p < 3; ++p) {
                const uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
                c[p] = sixteen ? *reinterpret_cast<const uint16_t*>(s) / 257 : s[0];
            }
            out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return out;
}

// The Focus Stacking dialog over `keys` with `current` the current photo,
// running the test route's steps (ending with a cancel); the state it
// reported.
QJsonObject focusDialogState(const QList<VXExploreKey>& keys, const VXExploreKey& current,
                             const QJsonArray& script) {
    BRFocusStackMgr manager;
    manager.setPhotoKeys(keys, current);
    manager.setScript(script);
    EXPECT_EQ(manager.createFocusStack(nullptr), kVXErrCancelled);
    return manager.scriptState();
}

// Three tiles cut side by side from one dotted scene (150 pixels of
// overlap), written as JPEG with the given EXIF tags each; their keys.
QList<VXExploreKey> writePanoramaTiles(const QString& folder, const QString& prefix,
                                       const std::vector<scalora_test::PhotoTags>& tags) {
    const QImage wide = scene(900, 300, -1, 1, 5);
    QList<VXExploreKey> keys;
    for (int i = 0; i < 3; ++i) {
        const QString path = QDir(folder).filePath(QString("%1%2.jpg").arg(prefix).arg(i));
        EXPECT_TRUE(wide.copy(i * 250, 0, 400, 300).save(path, "JPEG", 95));
        if (size_t(i) < tags.size() && !tags[size_t(i)].empty())
            EXPECT_EQ(scalora_test::writePhotoTags(path, tags[size_t(i)]), "");
        keys << BRStackMergeIO::keyForPath(path);
    }
    return keys;
}

} // namespace

TEST(StackMergeIO, ExposureTextsAreRead) {
    struct Case {
        const char* text;
        float iso, shutter, aperture;
    };
    const Case cases[] = {
        {"ISO 200", 200, 0, 0}, {"1/250 s", 0, 0.004f, 0}, {"2 s", 0, 2, 0},
        {"2.5 s", 0, 2.5f, 0},  {"f/5.6", 0, 0, 5.6f},     {"", 0, 0, 0},
        {"ISO", 0, 0, 0},       {"1/0 s", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BRStackMergeIO::parseIso(c.text), c.iso) << c.text;
        EXPECT_FLOAT_EQ(BRStackMergeIO::parseShutter(c.text), c.shutter) << c.text;
        EXPECT_FLOAT_EQ(BRStackMergeIO::parseAperture(c.text), c.aperture) << c.text;
    }
}

TEST(FocusStackItems, TheSetIsTheKindMostPhotosShareATieGoesToTheCurrentPhoto) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage landscape = scene(64, 48, -1, 1), portrait = scene(48, 64, -1, 1);
    QList<VXExploreKey> keys;
    for (int i = 0; i < 3; ++i)
        keys << BRStackMergeIO::keyForPath(writePng(dir.path(), QString("l%1.png").arg(i), landscape));
    for (int i = 0; i < 2; ++i)
        keys << BRStackMergeIO::keyForPath(writePng(dir.path(), QString("p%1.png").arg(i), portrait));
    keys << BRStackMergeIO::keyForPath(dir.filePath("missing.png"));

    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[3], keys), 0);
    EXPECT_EQ(items.count(), 3); // three landscapes beat two portraits, whatever is current
    EXPECT_FALSE(items.allHaveFocusDistance());
    // The selection order stays without focus distances.
    EXPECT_EQ(items.item(0).photo.name, QString("l0.png"));

    const QList<VXExploreKey> tie = {keys[0], keys[1], keys[3], keys[4]};
    ASSERT_EQ(items.setPhotos(keys[4], tie), 0);
    ASSERT_EQ(items.count(), 2);
    EXPECT_EQ(items.item(0).photo.name, QString("p0.png"));
    EXPECT_EQ(items.referenceIndex(), 1);
    ASSERT_EQ(items.setPhotos(VXExploreKey(), tie), 0);
    EXPECT_EQ(items.item(0).photo.name, QString("l0.png")); // no current photo: the kind met first

    // The range and the include checks: the last included photo stays.
    ASSERT_EQ(items.setPhotos(keys[0], keys), 0);
    items.setDepthRange(2, 1);
    EXPECT_EQ(items.nearIndex(), 1);
    EXPECT_EQ(items.farIndex(), 2);
    EXPECT_EQ(items.activeCount(), 2);
    EXPECT_TRUE(items.setIncluded(0, false));
    EXPECT_TRUE(items.setIncluded(1, false));
    EXPECT_FALSE(items.setIncluded(2, false));
    EXPECT_TRUE(items.item(2).included);
    EXPECT_EQ(items.activeCount(), 1);
}

// Photos outside the catalog give their facts from the file: the focus
// distance (the stack sorts near to far, stable for equal distances; one
// photo without a distance keeps the selection order), the exposure the
// panorama evens out, and the turn (a sideways photo counts by its upright
// size).
TEST(FocusStackItems, PhotosOutsideTheCatalogAreSortedByTheFocusDistanceTheirFilesGive) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage frame = scene(64, 48, -1, 1);
    auto write = [&](const QString& name, const scalora_test::PhotoTags& tags) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(frame.save(path, "JPEG", 90));
        EXPECT_EQ(scalora_test::writePhotoTags(path, tags), "") << name.toStdString();
        return BRStackMergeIO::keyForPath(path);
    };
    const VXExploreKey far = write("far.jpg", {{"Exif.Photo.SubjectDistance", "3/1"}});
    const VXExploreKey near = write("near.jpg", {{"Exif.Photo.SubjectDistance", "1/2"},
                                                 {"Exif.Photo.ISOSpeedRatings", "200"},
                                                 {"Exif.Photo.ExposureTime", "1/250"},
                                                 {"Exif.Photo.FNumber", "56/10"}});
    const VXExploreKey middle = write("middle.jpg", {{"Exif.Photo.SubjectDistance", "3/2"}});
    const VXExploreKey alsoMiddle = write("also-middle.jpg", {{"Exif.Photo.SubjectDistance", "3/2"}});
    const VXExploreKey unknown = write("unknown.jpg", {});
    const VXExploreKey sideways = write("sideways.jpg", {{"Exif.Image.Orientation", "6"}});

    BRStackMergePhoto photo;
    ASSERT_EQ(BRStackMergeIO::readPhoto(near, &photo), 0);
    EXPECT_DOUBLE_EQ(photo.focusDistance, 0.5);
    EXPECT_TRUE(photo.exposureKnown());
    EXPECT_FLOAT_EQ(photo.iso, 200.0f);
    EXPECT_FLOAT_EQ(photo.aperture, 5.6f);
    ASSERT_EQ(BRStackMergeIO::readPhoto(unknown, &photo), 0);
    EXPECT_LT(photo.focusDistance, 0.0);
    EXPECT_FALSE(photo.exposureKnown());
    ASSERT_EQ(BRStackMergeIO::readPhoto(sideways, &photo), 0);
    EXPECT_EQ(photo.orientation, 6);
    EXPECT_EQ(photo.width, 48);
    EXPECT_EQ(photo.height, 64);

    struct Case {
        const char* what;
        QList<VXExploreKey> selection;
        bool sorted;
        QStringList order;
    };
    const Case cases[] = {
        {"near to far", {far, middle, near}, true, {"near.jpg", "middle.jpg", "far.jpg"}},
        {"equal distances keep their order",
         {alsoMiddle, far, middle, near},
         true,
         {"near.jpg", "also-middle.jpg", "middle.jpg", "far.jpg"}},
        {"one without a distance", {far, unknown, near}, false, {"far.jpg", "unknown.jpg", "near.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BRFocusStackItems items;
        ASSERT_EQ(items.setPhotos(c.selection[0], c.selection), 0);
        EXPECT_EQ(items.allHaveFocusDistance(), c.sorted);
        QStringList order;
        for (int32_t i = 0; i < items.count(); ++i)
            order << items.item(i).photo.name;
        EXPECT_EQ(order, c.order);
    }
}

namespace {

// The edit module's controller over a layered photo file, opened as layers.
PCStackDocCtrlr* openForEditing(const QString& path) {
    VXDocOwner doc;
    EXPECT_EQ(VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, doc.out()), 0);
    if (!doc) return nullptr;
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc, nullptr, BRStackMergeIO::keyForPath(path), 2, true,
                                                  false, false, nullptr, &made),
              0);
    return made;
}

// The whole document as the edit module renders it at 100 %, in the
// document's colours.
QImage editRender(PCStackDocCtrlr* ctrlr) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), 0);
    VXCoreImageOwner held(out);
    if (!out) return QImage();
    VXImageOwner pixels;
    EXPECT_EQ(VXImageCreateCopy(out->vxImage(), pixels.out()), 0);
    if (ctrlr->docColorProfile())
        EXPECT_EQ(VXColorProfileConvertProfile2(ctrlr->targetStackCtrlr()->colorProfile(),
                                                ctrlr->docColorProfile(), pixels, pixels,
                                                VXImageGetBounds(pixels), 1, 0),
                  0);
    return toQImage(pixels);
}

// The mean of a layer's mask (0 ... 1) over rows [top, bottom).
double maskMean(VXCoreStackLayer* layer, int top, int bottom) {
    VXImageRef mask = layer->layerMask();
    if (!mask) return -1.0;
    const bool deep = VXImageGetDepth(mask) == 16;
    const VXRect b = VXImageGetBounds(mask);
    double sum = 0;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint8_t* s = VXImageGetSamplePointer(mask, b.x + x, b.y + y, 0);
            sum += deep ? *reinterpret_cast<const uint16_t*>(s) / 65535.0 : s[0] / 255.0;
            ++n;
        }
    return n ? sum / n : -1.0;
}

} // namespace

// The layered result opened for editing: one layer per photo, the farthest
// at the base, each nearer one with its mask over its own sharp band and
// hiding it over the bands of the photos below; rendered it is the
// flattened result, and the edit module's own layered saves (as shown and,
// for backups, as stored) keep the masks.
TEST(FocusStackItems, LayeredResultOpensForEditingWithItsMasksAndRendersAsTheFlattenedOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 160, h = 120, n = 4;
    QList<VXExploreKey> keys;
    for (int i = 0; i < n; ++i)
        keys << BRStackMergeIO::keyForPath(
            writePng(dir.path(), QString("frame%1.png").arg(i), scene(w, h, i, n)));
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[1], keys), 0);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    items.params().threshold = 0.0f;
    QImage flattened;
    QString layeredPath;
    for (bool layered : {false, true}) {
        ASSERT_EQ(items.loadImages(true, nullptr), 0);
        VXDocOwner doc;
        ASSERT_EQ(items.createMergedDocument(layered, doc.out(), nullptr), 0);
        items.releaseFullImages();
        const QString path = BRStackMergeIO::uniqueResultPath(dir.path(), "frame1", "_Focus");
        ASSERT_EQ(BRStackMergeIO::saveLayeredPhoto(path, doc, nullptr), 0);
        if (layered) {
            layeredPath = path;
        } else {
            PCStackDocCtrlrOwner flat(openForEditing(path));
            ASSERT_TRUE(flat);
            flattened = editRender(flat);
        }
    }
    ASSERT_FALSE(flattened.isNull());

    PCStackDocCtrlrOwner opened(openForEditing(layeredPath));
    ASSERT_TRUE(opened);
    auto checkLayers = [&](PCStackDocCtrlr* ctrlr) {
        ASSERT_EQ(ctrlr->layerCount(), n);
        EXPECT_EQ(ctrlr->layerAtIndex(0)->name(), QString("frame3"));
        EXPECT_EQ(ctrlr->layerAtIndex(0)->layerMask(), nullptr);
        // Layer k holds frame n-1-k; its band is rows [band * h / n, ...).
        for (int k = 1; k < n; ++k) {
            SCOPED_TRACE(k);
            VXCoreStackLayer* layer = ctrlr->layerAtIndex(k);
            EXPECT_EQ(layer->name(), QString("frame%1").arg(n - 1 - k));
            ASSERT_NE(layer->layerMask(), nullptr);
            EXPECT_TRUE(layer->layerMaskEnabled());
            const int band = n - 1 - k, margin = h / n / 4;
            EXPECT_GT(maskMean(layer, band * h / n + margin, (band + 1) * h / n - margin), 0.9);
            for (int below = 0; below < k; ++below) {
                const int other = n - 1 - below;
                EXPECT_LT(maskMean(layer, other * h / n + margin, (other + 1) * h / n - margin), 0.1)
                    << "over the band of frame " << other;
            }
        }
        const QImage rendered = editRender(ctrlr);
        ASSERT_EQ(rendered.size(), flattened.size());
        EXPECT_GT(psnr(rendered, flattened), 40.0);
    };
    checkLayers(opened);
    if (HasFatalFailure()) return;

    struct Save {
        const char* name;
        int32_t flags;
    } saves[] = {{"shown.vxphoto", PCStackDocCtrlr::kPCNativeDocAsShown},
                 {"stored.vxphoto", PCStackDocCtrlr::kPCNativeDocAsStored}};
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        VXDocOwner native;
        ASSERT_EQ(opened.get()->createNativeDoc(save.flags, native.out()), 0);
        const QString path = QDir(dir.path()).filePath(save.name);
        VXImageFormatOptionsRef options = nullptr;
        ASSERT_EQ(VXImageFormatOptionsCreate(&options), 0);
        const VXResult saved =
            VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatVXPhoto, options, native, nullptr);
        VXImageFormatOptionsRelease(options);
        ASSERT_EQ(saved, 0);
        PCStackDocCtrlrOwner reopened(openForEditing(path));
        ASSERT_TRUE(reopened);
        checkLayers(reopened);
    }
}

TEST(FocusStackItems, FusedLayeredPhotoBeatsEveryFrameAndReopensWithItsLayersAndMasks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 160, h = 120, n = 3;
    const QImage truth = scene(w, h, -1, 1);
    QList<VXExploreKey> keys;
    double bestFrame = 0;
    for (int i = 0; i < n; ++i) {
        const QImage f = scene(w, h, i, n);
        bestFrame = std::max(bestFrame, psnr(f, truth));
        keys << BRStackMergeIO::keyForPath(writePng(dir.path(), QString("frame%1.png").arg(i), f));
    }
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[1], keys), 0);
    ASSERT_EQ(items.count(), n);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    items.params().threshold = 0.0f;
    VXImageOwner preview;
    ASSERT_EQ(items.fusePreview(preview.out(), nullptr, nullptr), 0);
    const double fusedPsnr = psnr(toQImage(preview), truth);
    EXPECT_GT(fusedPsnr, bestFrame + 4.0) << fusedPsnr << " against the best frame's " << bestFrame;

    // Narrowing the range to one photo gives that photo.
    items.setDepthRange(2, 2);
    VXImageOwner one;
    ASSERT_EQ(items.fusePreview(one.out(), nullptr, nullptr), 0);
    // (resampled onto the reference by its alignment).
    EXPECT_GT(psnr(toQImage(one), scene(w, h, 2, n)), 28.0);
    // The reference photo excluded: the others merge without it.
    ASSERT_EQ(items.setPhotos(keys[0], keys), 0);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    ASSERT_TRUE(items.setIncluded(0, false));
    ASSERT_EQ(items.loadImages(true, nullptr), 0);
    VXDocOwner withoutReference;
    ASSERT_EQ(items.createMergedDocument(false, withoutReference.out(), nullptr), 0);
    items.releaseFullImages();
    ASSERT_EQ(items.setPhotos(keys[1], keys), 0);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    items.setDepthRange(2, 2);
    // A range that leaves the reference photo out still merges at full
    // size (the first active photo stands in for it).
    ASSERT_EQ(items.loadImages(true, nullptr), 0);
    VXDocOwner outside;
    ASSERT_EQ(items.createMergedDocument(true, outside.out(), nullptr), 0);
    EXPECT_EQ(VXDocGetLayerCount(outside), 1);
    items.releaseFullImages();
    items.setDepthRange(0, n - 1);

    for (bool layered : {true, false}) {
        ASSERT_EQ(items.loadImages(true, nullptr), 0);
        VXDocOwner doc;
        ASSERT_EQ(items.createMergedDocument(layered, doc.out(), nullptr), 0);
        items.releaseFullImages();
        const QString path = BRStackMergeIO::uniqueResultPath(dir.path(), "frame1", "_Focus");
        EXPECT_EQ(QFileInfo(path).fileName(),
                  layered ? QString("frame1_Focus.vxphoto") : QString("frame1_Focus 2.vxphoto"));
        VXExploreKey saved;
        ASSERT_EQ(BRStackMergeIO::saveLayeredPhoto(path, doc, &saved), 0);
        EXPECT_EQ(saved.value(), QFileInfo(path).absoluteFilePath());

        VXDocOwner reopened;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, reopened.out()),
                  0);
        ASSERT_EQ(VXDocGetLayerCount(reopened), layered ? n : 1);
        EXPECT_EQ(VXDocGetBounds(reopened).width, w);
        if (layered) {
            // The farthest photo at the base without a mask, the nearer
            // ones above with theirs.
            EXPECT_EQ(VXLayerGetLayerMask(VXDocGetLayerAtIndex(reopened, 0)), nullptr);
            EXPECT_EQ(std::string(VXLayerGetName(VXDocGetLayerAtIndex(reopened, 0))), "frame2");
            for (int i = 1; i < n; ++i)
                EXPECT_NE(VXLayerGetLayerMask(VXDocGetLayerAtIndex(reopened, i)), nullptr) << i;
        }
        // The layers through their masks make the fused photo again (the
        // document library's own flattening).
        VXImageOwner flat;
        ASSERT_EQ(VXDocCreateFlattenedImage(reopened, flat.out()), 0);
        EXPECT_GT(psnr(toQImage(flat), truth), bestFrame + 4.0);
        // And the file carries that photo as its composite.
        VXImageFormatOptionsRef options = nullptr;
        ASSERT_EQ(VXImageFormatOptionsCreate(&options), 0);
        VXImageFormatOptionsSetAlwaysLoadComposite(options, true);
        VXDocOwner withComposite;
        ASSERT_EQ(
            VXImageFormatCreateDocFromFile(path.toUtf8().constData(), options, nullptr, withComposite.out()),
            0);
        VXImageFormatOptionsRelease(options);
        ASSERT_NE(VXDocGetCompositeImage(withComposite), nullptr);
        EXPECT_GT(psnr(toQImage(VXDocGetCompositeImage(withComposite)), truth), bestFrame + 4.0);
    }
    // The sources are untouched.
    for (int i = 0; i < n; ++i)
        EXPECT_GT(psnr(QImage(dir.filePath(QString("frame%1.png").arg(i))), scene(w, h, i, n)), 60.0);
}

TEST(FocusStackItems, AlignmentFindsTheShiftBesideAPhotoOfAnotherScene) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 320, h = 240;
    const QImage big = scene(w + 40, h + 40, -1, 1);
    // Frame 1 is frame 0's view moved 6 pixels right and 4 down; frame 2
    // another scene altogether.
    QList<VXExploreKey> keys;
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "a.png", big.copy(20, 20, w, h)));
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "b.png", big.copy(26, 24, w, h)));
    const QImage other = scene(w, h, -1, 1, 97);
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "c.png", other));
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[0], keys), 0);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    // The transforms map each photo onto the reference the aligner took;
    // between a and b they differ by the shift.
    double ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(items.item(0).alignTransform.map(100, 100, &ax, &ay));
    ASSERT_TRUE(items.item(1).alignTransform.map(100, 100, &bx, &by));
    EXPECT_NEAR(bx - ax, 6.0, 0.5);
    EXPECT_NEAR(by - ay, 4.0, 0.5);
    EXPECT_TRUE(items.item(0).included);
    EXPECT_TRUE(items.item(1).included);
    // (Whether the photo of another scene leaves the stack is the
    // aligner's score: it scores it 0.7 or more on most runs but not all,
    // so that is not asserted here.)
    // Without alignment every photo keeps its place.
    items.setAlignEnabled(false);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    EXPECT_TRUE(items.item(1).alignTransform.isIdentity());
}

// Where the system makes no new thread the stack is still loaded and
// aligned, each share on the calling thread (a worker that could not be
// made threw std::system_error, which ended the program).
TEST(FocusStackItems, PhotosAreAlignedWhereNoThreadCanBeMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 320, h = 240;
    const QImage big = scene(w + 40, h + 40, -1, 1);
    QList<VXExploreKey> keys;
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "a.png", big.copy(20, 20, w, h)));
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "b.png", big.copy(26, 24, w, h)));
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "c.png", big.copy(23, 22, w, h)));
    // The child runs as another user: the photos are its own.
    scalora_test::handToUnprivilegedUser(dir.path().toStdString());
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&] {
        BRFocusStackItems items;
        if (items.setPhotos(keys[0], keys) || items.loadImages(false, nullptr)) return 10;
        if (const VXResult err = items.alignImages(nullptr)) return 20 + err % 50;
        if (items.count() != 3) return 5;
        double ax = 0, ay = 0, bx = 0, by = 0;
        if (!items.item(0).alignTransform.map(100, 100, &ax, &ay) ||
            !items.item(1).alignTransform.map(100, 100, &bx, &by))
            return 3;
        return std::abs(bx - ax - 6.0) < 0.5 && std::abs(by - ay - 4.0) < 0.5 ? 0 : 4;
    });
    ASSERT_NE(outcome.code, scalora_test::kLimitDidNotBind) << "the thread limit did not bind";
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

// Photos too small for the focus stack's alignment or the panorama's
// feature search are refused before any decode, in words that give the
// size the merge needs; nothing is stitched or stacked.
TEST(MergeInputs, PhotosTooSmallForTheFocusStackOrThePanoramaAreRefusedInWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct { int w, h; } sizes[] = {{1, 1}, {1, 64}, {48, 300}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(QString("%1 x %2").arg(s.w).arg(s.h).toStdString());
        QList<VXExploreKey> keys;
        for (int i = 0; i < 3; ++i)
            keys << BRStackMergeIO::keyForPath(writePng(dir.path(),
                                                        QString("s%1_%2x%3.png").arg(i).arg(s.w).arg(s.h),
                                                        scene(s.w, s.h, -1, 1, 7 + i)));
        QStringList seen;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            if (r.kind == QLatin1String("message")) seen << r.title + ": " + r.text;
            return int(QMessageBox::Ok);
        });
        BRFocusStackMgr focus;
        focus.setPhotoKeys(keys, keys[0]);
        EXPECT_EQ(focus.createFocusStack(nullptr), kVXErrCancelled);
        SXPanoramaMgr* panorama = SXPanoramaMgr::instance();
        EXPECT_EQ(panorama->mergePhotos(keys, keys[0], nullptr), kVXErrCancelled);
        TessolDialogSeam::setResponder({});
        ASSERT_EQ(seen.size(), 2) << seen.join("\n").toStdString();
        for (const auto& [i, title, merge] :
             {std::tuple{0, "Focus Stack", "a focus stack"}, std::tuple{1, "Panorama", "a panorama"}}) {
            EXPECT_TRUE(seen[i].startsWith(
                QString("%1: Creating %2 needs photos at least 64 x 64 pixels; \"s").arg(title, merge)))
                << seen[i].toStdString();
            EXPECT_TRUE(seen[i].contains(QString("(%1 x %2 pixels)").arg(s.w).arg(s.h)))
                << seen[i].toStdString();
            EXPECT_TRUE(seen[i].endsWith("smaller. Choose larger photos and try again."))
                << seen[i].toStdString();
        }
    }
}

// Photos whose merge needs more memory than the process can have are
// refused from their headers before any pixel is decoded, by the focus
// stack and the panorama alike: a child whose address space is capped 2 GB
// above what it uses (as a memory limit caps a user's session) is told in
// words and stays small (30000 x 20000 photos decoded 4.2-5.4 GB, then said
// "Could not recover from 1002 error."). Where the merge needs most of what
// is free, the user is asked first, and No decodes nothing.
TEST(MergeInputs, HugePhotosAreRefusedOrAskedAboutBeforeAnyDecode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<VXExploreKey> keys;
    for (int i = 0; i < 3; ++i) {
        const QString path = QDir(dir.path()).filePath(QString("huge%1.png").arg(i));
        ASSERT_TRUE(scalora_test::writeHugePng(path.toStdString(), 30000, 20000, 8, 2, 3));
        keys << BRStackMergeIO::keyForPath(path);
    }
    const struct {
        const char* title;
        const char* merge;
    } merges[] = {{"Focus Stack", "a focus stack"}, {"Panorama", "a panorama"}};
    const auto run = [&](int which) {
        if (which == 0) {
            BRFocusStackMgr focus;
            focus.setPhotoKeys(keys, keys[0]);
            return focus.createFocusStack(nullptr);
        }
        return SXPanoramaMgr::instance()->mergePhotos(keys, keys[0], nullptr);
    };
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(merges[which].title);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            uint64_t pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            const rlim_t limit = rlim_t(pages * uint64_t(::sysconf(_SC_PAGESIZE)) + (2ull << 30));
            const rlimit cap{limit, limit};
            if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(90);
            QStringList seen;
            TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
                if (r.kind == QLatin1String("message")) seen << r.title + ": " + r.text;
                return int(QMessageBox::Ok);
            });
            const VXResult result = run(which);
            rusage use{};
            ::getrusage(RUSAGE_SELF, &use);
            const bool small = uint64_t(use.ru_maxrss) * 1024 < (600ull << 20);
            const QString start = QString("%1: Creating %2 from these 3 photos needs about ")
                                      .arg(merges[which].title, merges[which].merge);
            const bool said = seen.size() == 1 && seen[0].startsWith(start) &&
                              seen[0].contains("of memory, and this computer has ") &&
                              seen[0].endsWith(" in all. Choose fewer or smaller photos.");
            if (!said) std::fprintf(stderr, "%s\n", qPrintable(seen.join("\n")));
            ::_exit(result != kVXErrCancelled ? 92 : !said ? 93 : !small ? 94 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                  : "signal " + std::to_string(WTERMSIG(status)))
            << " (92: not refused; 93: not in words; 94: decoded)";
    }

    // Most of the free memory: asked, and No leaves it at that.
    SXDocSetMemoryProbe([](uint64_t* available, uint64_t* total) {
        *available = 20'000'000'000ull;
        *total = 64'000'000'000ull;
    });
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(merges[which].title);
        QStringList seen;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            if (r.kind == QLatin1String("message")) seen << r.title + ": " + r.text;
            return int(QMessageBox::No);
        });
        EXPECT_EQ(run(which), kVXErrCancelled);
        TessolDialogSeam::setResponder({});
        ASSERT_EQ(seen.size(), 1) << seen.join("\n").toStdString();
        EXPECT_TRUE(seen[0].startsWith(QString("%1: Creating %2 from these 3 photos needs about ")
                                           .arg(merges[which].title, merges[which].merge)))
            << seen[0].toStdString();
        EXPECT_TRUE(seen[0].contains("of memory; this computer has 20.0 GB available."))
            << seen[0].toStdString();
    }
    SXDocSetMemoryProbe({});
}

TEST(Panorama, FailureTextsAndTheHelpAddress) {
    struct Case {
        VXResult code;
        std::string text, file;
        int32_t line;
        QString title, info;
    };
    const Case cases[] = {
        {1, "", "", 0, "Not Enough Photos to Create a Panorama",
         "We were not able to find enough common features"},
        {2, "", "", 0, "Sorry, these photos won't align correctly", ""},
        {3, "", "", 0, "Sorry, these photos are too different from each other", ""},
        {1007, "", "", 0, "", ""},
        // Other failures say what happened and what to do, never a bare
        // code (where the stitcher stopped goes to the log).
        {1205, "too large", "", 0, "Could not create the panorama",
         "There was not enough memory to create a panorama. Choose fewer or smaller photos"},
        {1002, "", "", 0, "Could not create the panorama", "There was not enough memory"},
        {1005, "", "", 0, "Could not create the panorama",
         "These photos could not be combined into a panorama: they differ too much"},
        {1001, "bad", "/build/opencv/modules/stitching/src/blenders.cpp", 412,
         "Could not create the panorama",
         "Something unexpected stopped the creation of a panorama (code 1001); the log tells more."},
        {1059, "", "", 0, "Could not create the panorama", "One of the photos could not be read"},
    };
    for (const Case& c : cases) {
        QString title, info;
        SXPanoramaMgr::describeFailure(c.code, c.text, c.file, c.line, &title, &info);
        EXPECT_EQ(title, c.title) << c.code;
        if (c.info.isEmpty())
            EXPECT_TRUE(info.isEmpty()) << c.code << " " << info.toStdString();
        else
            EXPECT_TRUE(info.startsWith(c.info)) << c.code << " " << info.toStdString();
    }
    const struct {
        const char* url;
        bool open;
    } urls[] = {{SXPanoramaMgr::kHelpUrl, true},
                {"http://example.org/help", true},
                {"file:///etc/passwd", false},
                {"javascript:alert(1)", false},
                {"", false},
                {"https://", false},
                {"ftp://example.org/a", false}};
    for (const auto& u : urls)
        EXPECT_EQ(SXPanoramaMgr::isOpenableHelpUrl(u.url), u.open) << u.url;
    // The address is a setting; one that is not a web address gives way to
    // the built-in article.
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    for (const auto& u : urls) {
        settings->setPanoramaHelpUrl(QString::fromLatin1(u.url));
        EXPECT_EQ(SXPanoramaMgr::helpUrl(), QString::fromLatin1(u.open ? u.url : SXPanoramaMgr::kHelpUrl))
            << u.url;
    }
    settings->setPanoramaHelpUrl(QString());
    EXPECT_EQ(SXPanoramaMgr::helpUrl(), QString::fromLatin1(SXPanoramaMgr::kHelpUrl));
}

// Each control of the dialog changes the fused preview the user sees:
// Despeckle, Threshold, Sensitivity, Show Masks and back, the Depth of
// Field range, Max and an exclusion; excluding the last included photo is
// refused and changes nothing.
TEST(FocusStackDlg, EachControlChangesThePreviewAndTheLastPhotoStaysIncluded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int n = 3;
    QList<VXExploreKey> keys;
    for (int i = 0; i < n; ++i)
        keys << BRStackMergeIO::keyForPath(
            writePng(dir.path(), QString("frame%1.png").arg(i), scene(160, 120, i, n)));
    struct Step {
        QJsonObject action;
        bool changes;
    };
    const Step steps[] = {
        {{{"align", true}}, false}, // already on: the first preview
        {{{"despeckle", 9}}, true},    {{{"threshold", 40}}, true},    {{{"sensitivity", 18}}, true},
        {{{"showMasks", true}}, true}, {{{"showMasks", false}}, true}, {{{"range", QJsonArray{2, 2}}}, true},
        {{{"max", true}}, true},       {{{"exclude", 0}}, true},       {{{"exclude", 1}}, true},
        {{{"exclude", 2}}, false}, // the last included photo
    };
    QJsonArray script;
    for (const Step& step : steps)
        script.append(step.action);
    const QJsonObject state = focusDialogState(keys, keys[1], script);
    ASSERT_TRUE(state.value("knownSteps").toBool());
    const QJsonArray previews = state.value("stepPreviews").toArray();
    ASSERT_EQ(previews.size(), int(std::size(steps)));
    EXPECT_NE(previews[0].toString(), "none");
    for (int i = 1; i < previews.size(); ++i)
        EXPECT_EQ(previews[i].toString() != previews[i - 1].toString(), steps[i].changes)
            << QJsonDocument(steps[i].action).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(state.value("included").toArray(), (QJsonArray{false, false, true}));
    EXPECT_EQ(state.value("photos").toString(), "1 of 3 Photos");
}

// Where the saved stack opens: Develop for a new user, Effects, or back to
// browse; the choice (and Layered Results) is kept for the next dialog,
// also when that one is cancelled.
TEST(FocusStackDlg, OpenInIsDevelopEffectsOrBrowseAndIsKept) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    settings->setFocusStackOpenIn(-1);
    settings->setFocusStackLayeredOutput(false);
    BRFocusStackMgr manager;
    struct Row {
        int pick;
        const char* text;
        QString module;
    };
    const Row rows[] = {{2, "Return to Browse", QString()},
                        {1, "Effects", VXQtStringFromCF(kVXKMFPluginIDChromix)},
                        {0, "Develop", VXQtStringFromCF(kVXKMFPluginIDDevelop)}};
    {
        BRFocusStackDlg first(&manager, nullptr);
        auto* combo = first.findChild<QComboBox*>(QStringLiteral("mOpenInCombo"));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), "Develop");
        EXPECT_EQ(first.openInPluginId(), VXQtStringFromCF(kVXKMFPluginIDDevelop));
        EXPECT_FALSE(first.layeredResults());
        ASSERT_TRUE(first.applyAction(QJsonObject{{"layered", true}}));
        ASSERT_TRUE(first.applyAction(QJsonObject{{"openIn", QString()}}));
        ASSERT_TRUE(first.applyAction(QJsonObject{{"cancel", true}}));
    }
    EXPECT_EQ(settings->focusStackOpenIn(), 2);
    EXPECT_TRUE(settings->focusStackLayeredOutput());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        settings->setFocusStackOpenIn(row.pick);
        BRFocusStackDlg dialog(&manager, nullptr);
        EXPECT_EQ(dialog.state().value("openInText").toString(), row.text);
        EXPECT_EQ(dialog.openInPluginId(), row.module);
        EXPECT_TRUE(dialog.layeredResults());
    }
    settings->setFocusStackOpenIn(-1);
    settings->setFocusStackLayeredOutput(false);
}

// The settings the dialog starts with (Threshold 1 %) fuse every band from
// its sharp photo: one edge far stronger than the rest of the frame must not
// make the threshold keep the reference photo nearly everywhere.
TEST(FocusStackItems, TheStartingThresholdTakesEachBandFromItsSharpPhotoBesideAHardEdge) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 240, h = 200, n = 4;
    const QImage truth = scene(w, h, -1, 1, 11, true);
    QList<VXExploreKey> keys;
    std::vector<QImage> frames;
    for (int i = 0; i < n; ++i) {
        frames.push_back(scene(w, h, i, n, 11, true));
        keys << BRStackMergeIO::keyForPath(writePng(dir.path(), QString("f%1.png").arg(i), frames.back()));
    }
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[1], keys), 0);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    EXPECT_FLOAT_EQ(items.params().threshold, 0.01f);
    VXImageOwner preview, segments;
    ASSERT_EQ(items.fusePreview(preview.out(), segments.out(), nullptr), 0);
    // Each band's pixels name their own photo (index i spread over 0 ... 255)
    // away from the box and the band borders.
    for (int band = 0; band < n; ++band) {
        int own = 0, all = 0;
        for (int y = band * h / n + 6; y < (band + 1) * h / n - 6; ++y)
            for (int x = 0; x < w; ++x) {
                if (std::abs(x - w / 2) < 36 && std::abs(y - h / 2) < 36) continue;
                const int v = *VXImageGetSamplePointer(segments, x, y, 0);
                own += std::abs(v - band * 255 / (n - 1)) < 8 ? 1 : 0;
                ++all;
            }
        EXPECT_GT(own, all * 8 / 10) << "band " << band << ": " << own << " of " << all;
    }
    double bestFrame = 0;
    for (const QImage& f : frames)
        bestFrame = std::max(bestFrame, psnr(f, truth));
    EXPECT_GT(psnr(toQImage(preview), truth), bestFrame + 4.0);
}

// The saved result carries the reference photo's facts for its own upright
// pixels: camera and capture time as the reference has them, the upright
// size, no turn left to apply (the frames were stored sideways).
TEST(FocusStackItems, TheSavedResultCarriesTheReferencesFactsForItsUprightPixels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 96, h = 64;
    QList<VXExploreKey> keys;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QString("side%1.jpg").arg(i));
        ASSERT_TRUE(scene(w, h, i, 2).save(path, "JPEG", 95));
        ASSERT_EQ(
            scalora_test::writePhotoTags(path, {{"Exif.Image.Orientation", "6"},
                                                {"Exif.Image.Make", "Frame Maker"},
                                                {"Exif.Image.Model", i == 0 ? "Near One" : "Far One"},
                                                {"Exif.Photo.DateTimeOriginal", "2026:05:04 03:02:01"},
                                                {"Exif.Photo.SubjectDistance", i == 0 ? "1/2" : "4/1"}}),
            "");
        keys << BRStackMergeIO::keyForPath(path);
    }
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[0], keys), 0);
    ASSERT_EQ(items.count(), 2);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    ASSERT_EQ(items.loadImages(true, nullptr), 0);
    VXDocOwner doc;
    ASSERT_EQ(items.createMergedDocument(true, doc.out(), nullptr), 0);
    items.releaseFullImages();
    const QString path = BRStackMergeIO::uniqueResultPath(dir.path(), "side0", "_Focus");
    VXExploreKey saved;
    ASSERT_EQ(BRStackMergeIO::saveLayeredPhoto(path, doc, &saved), 0);

    VXDocOwner reopened;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, reopened.out()), 0);
    EXPECT_EQ(VXDocGetBounds(reopened).width, h);
    EXPECT_EQ(VXDocGetBounds(reopened).height, w);
    VXMetaDataRef meta = VXDocGetMetaData(reopened);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(VXMetaDataGetMakeCopy(meta), "Frame Maker");
    EXPECT_EQ(VXMetaDataGetModelCopy(meta), "Near One");
    int32_t mw = 0, mh = 0;
    VXMetaDataGetDimensions(meta, &mw, &mh);
    EXPECT_EQ(mw, h);
    EXPECT_EQ(mh, w);
    EXPECT_LE(VXMetaDataGetOrientation(meta), 1);
    // The file's own facts as a reader of the file sees them.
    BRStackMergePhoto photo;
    ASSERT_EQ(BRStackMergeIO::readPhoto(saved, &photo), 0);
    EXPECT_EQ(photo.width, h);
    EXPECT_EQ(photo.height, w);
    EXPECT_DOUBLE_EQ(photo.focusDistance, 0.5);
}

// Depth of Field is one track with a near and a far handle over the photos
// in focus order: dragging a handle narrows the photos taking part (live,
// while it moves), the handles never cross, Max opens the range again; the
// warning beside it shows, with its reason, when focus distances are
// missing.
TEST(FocusStackDlg, DepthOfFieldIsOneTrackWithANearAndAFarHandle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int n = 4;
    QList<VXExploreKey> keys;
    for (int i = 0; i < n; ++i)
        keys << BRStackMergeIO::keyForPath(
            writePng(dir.path(), QString("frame%1.png").arg(i), scene(96, 72, i, n)));
    BRFocusStackMgr manager;
    BRFocusStackItems* items = manager.items();
    ASSERT_EQ(items->setPhotos(keys[0], keys), 0);
    ASSERT_EQ(items->loadImages(false, nullptr), 0);
    BRFocusStackDlg dialog(&manager, nullptr);
    dialog.showFocusWarning(!items->allHaveFocusDistance());
    auto* warning = dialog.findChild<QLabel*>(QStringLiteral("mWarnIcon"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isHidden());
    EXPECT_TRUE(warning->isEnabled());
    EXPECT_EQ(warning->toolTip(),
              QString::fromUtf8("Photos couldn\u2019t be sorted automatically based on focus "
                                "depth metadata. The Depth of Field slider may show "
                                "inconsistent results."));

    auto* depth = dialog.findChild<TessolHSliderEditWidget*>(QStringLiteral("sliderFocus"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->labelText(), "Depth of Field");
    EXPECT_EQ(depth->sliderHandles(), TessolHSliderBase::kHandleLower | TessolHSliderBase::kHandleUpper);
    EXPECT_EQ(depth->minimum(), 0);
    EXPECT_EQ(depth->maximum(), n - 1);
    dialog.resize(1100, 700);
    dialog.show();
    QApplication::processEvents();
    TessolHSliderBase* track = depth->slider();
    const int y = track->height() / 2;
    auto drag = [&](TessolHSliderBase::SliderHandle handle, int to, int* activeWhileMoving) {
        const QPoint from(track->xForPosition(track->position(handle)), y);
        const QPoint end(track->xForPosition(to), y);
        QMouseEvent press(QEvent::MouseButtonPress, from, track->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &press);
        QMouseEvent move(QEvent::MouseMove, end, track->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(track, &move);
        *activeWhileMoving = items->activeCount();
        QMouseEvent release(QEvent::MouseButtonRelease, end, track->mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(track, &release);
    };
    int moving = 0;
    drag(TessolHSliderBase::kHandleUpper, 2, &moving);
    EXPECT_EQ(moving, 3); // live, before the handle is let go
    EXPECT_EQ(dialog.state().value("far").toInt(), 2);
    drag(TessolHSliderBase::kHandleLower, 1, &moving);
    EXPECT_EQ(items->nearIndex(), 1);
    EXPECT_EQ(items->farIndex(), 2);
    EXPECT_EQ(items->activeCount(), 2);
    EXPECT_FALSE(items->isActive(0));
    EXPECT_FALSE(items->isActive(3));
    // The near handle taken past the far one stops at it.
    drag(TessolHSliderBase::kHandleLower, 3, &moving);
    EXPECT_LE(depth->lowerValue(), depth->upperValue());
    EXPECT_LE(items->nearIndex(), items->farIndex());
    EXPECT_GE(items->activeCount(), 1);
    ASSERT_TRUE(dialog.applyAction(QJsonObject{{"max", true}}));
    EXPECT_EQ(depth->lowerValue(), 0);
    EXPECT_EQ(depth->upperValue(), n - 1);
    EXPECT_EQ(items->activeCount(), n);
    ASSERT_TRUE(dialog.applyAction(QJsonObject{{"cancel", true}}));
}

// A photo moved against the reference does not reach the frame's far edges:
// there the result shows the reference photo, never black (black beside
// the picture reads as the sharpest detail of all), in the preview, the
// flattened result and the layered one.
TEST(FocusStackItems, WhereAMovedPhotoDoesNotReachTheReferenceShows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 240, h = 180;
    // Sharp at the top (frame 0) and at the bottom (frame 1), frame 1's
    // view moved 6 pixels left and 4 up: it leaves the reference's last
    // columns and rows, in its own sharp band too.
    const QImage top = scene(w + 40, h + 40, 0, 2), bottom = scene(w + 40, h + 40, 1, 2);
    QList<VXExploreKey> keys;
    const QImage reference = top.copy(20, 20, w, h);
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "a.png", reference));
    keys << BRStackMergeIO::keyForPath(writePng(dir.path(), "b.png", bottom.copy(14, 16, w, h)));
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[0], keys), 0);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    ASSERT_EQ(items.alignImages(nullptr), 0);
    ASSERT_TRUE(items.item(1).included);
    ASSERT_FALSE(items.item(1).alignTransform.isIdentity());
    // The mean level of the last rows and columns against the reference's.
    auto edgeGap = [&](const QImage& image) {
        double gap = 0;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (y < h - 3 && x < w - 4) continue;
                const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
                gap += std::abs(qGray(a) - qGray(b));
                ++n;
            }
        return gap / n;
    };
    VXImageOwner preview;
    ASSERT_EQ(items.fusePreview(preview.out(), nullptr, nullptr), 0);
    EXPECT_LT(edgeGap(toQImage(preview)), 20.0);
    for (bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "layered" : "flattened");
        ASSERT_EQ(items.loadImages(true, nullptr), 0);
        VXDocOwner doc;
        ASSERT_EQ(items.createMergedDocument(layered, doc.out(), nullptr), 0);
        items.releaseFullImages();
        EXPECT_LT(edgeGap(toQImage(VXDocGetCompositeImage(doc))), 20.0);
        VXImageOwner flat;
        ASSERT_EQ(VXDocCreateFlattenedImage(doc, flat.out()), 0);
        EXPECT_LT(edgeGap(toQImage(flat)), 20.0);
    }
}

// A JPEG beside 16-bit TIFFs of the same size is one kind of photo: the set
// loads, fuses and saves at 16 bits instead of failing on the mixed depths.
TEST(FocusStackItems, EightAndSixteenBitPhotosStackTogether) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<VXExploreKey> keys;
    const std::pair<const char*, const char*> files[] = {
        {"jpg", "near.jpg"}, {"tif", "middle.tif"}, {"tif", "far.tif"}};
    for (const auto& [kind, name] : files) {
        const QString path = dir.filePath(name);
        ASSERT_EQ(scalora_test::writePhotoFixture(kind, path, {}), "") << name;
        keys << BRStackMergeIO::keyForPath(path);
    }
    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[0], keys), 0);
    ASSERT_EQ(items.count(), 3);
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    for (int i = 0; i < items.count(); ++i)
        EXPECT_EQ(VXImageGetDepth(items.item(i).proxy), 16) << i;
    ASSERT_EQ(items.alignImages(nullptr), 0);
    VXImageOwner preview;
    ASSERT_EQ(items.fusePreview(preview.out(), nullptr, nullptr), 0);
    ASSERT_EQ(items.loadImages(true, nullptr), 0);
    VXDocOwner doc;
    ASSERT_EQ(items.createMergedDocument(true, doc.out(), nullptr), 0);
    items.releaseFullImages();
    EXPECT_EQ(VXDocGetDepth(doc), 16);
    EXPECT_EQ(VXDocGetBounds(doc).width, 96);
    VXExploreKey saved;
    ASSERT_EQ(BRStackMergeIO::saveLayeredPhoto(BRStackMergeIO::uniqueResultPath(dir.path(), "near", "_Focus"),
                                               doc, &saved),
              0);
}

// The dialog's filmstrip shows the photos near to far, each cell with its
// focus distance (the reference marked), its check box and its picture (no
// rating or rotate controls; dimmed while the photo is left out); a
// click on a box excludes the photo (the count follows), a click on the
// last included photo's box is refused and the box stays checked.
TEST(FocusStackDlg, TheFilmstripShowsDistancesAndItsBoxesIncludePhotos) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* distances[] = {"3/1", "1/2", "3/2"};
    QList<VXExploreKey> keys;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QString("frame%1.jpg").arg(i));
        ASSERT_TRUE(scene(160, 120, i, 3).save(path, "JPEG", 92));
        ASSERT_EQ(scalora_test::writePhotoTags(path, {{"Exif.Photo.SubjectDistance", distances[i]}}), "");
        keys << BRStackMergeIO::keyForPath(path);
    }
    const QJsonArray script{QJsonObject{{"exclude", 0}}, QJsonObject{{"exclude", 2}},
                            QJsonObject{{"exclude", 1}}, QJsonObject{{"cancel", true}}};
    const QJsonObject state = focusDialogState(keys, keys[2], script);
    ASSERT_TRUE(state.value("knownSteps").toBool());
    EXPECT_FALSE(state.value("warningShown").toBool());
    const QJsonArray cells = state.value("cells").toArray();
    ASSERT_EQ(cells.size(), 3);
    const QString labels[] = {"0.50 m  frame1.jpg", "\u2605 1.50 m  frame2.jpg", "3.00 m  frame0.jpg"};
    const int checked[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject cell = cells[i].toObject();
        EXPECT_EQ(cell.value("label").toString(), labels[i]);
        EXPECT_EQ(cell.value("checked").toInt(), checked[i]);
        EXPECT_TRUE(cell.value("picture").toBool());
        // The box only: no stars, like or rotate controls on a merge's cell.
        EXPECT_FALSE(cell.value("metaControls").toBool());
        // A photo left out shows dimmed (the frames' mean grey is alike).
        if (!checked[i])
            EXPECT_LT(cell.value("pictureLevel").toDouble(),
                      0.6 * cells[1].toObject().value("pictureLevel").toDouble());
    }
    EXPECT_EQ(state.value("included").toArray(), (QJsonArray{false, true, false}));
    EXPECT_EQ(state.value("photos").toString(), "1 of 3 Photos");
}

// Raw focus frames (CFA DNGs, each sharp in its own band) are developed by
// the raw stages for the proxies and at full size, make one set of their
// own kind beside a JPEG, and fuse sharper than any one of them: the truth
// is the all-sharp scene developed the same way.
TEST(FocusStackItems, RawFramesAreDevelopedAndFuseSharperThanEachFrame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 320, h = 240, n = 3;
    auto writeRaw = [&](const QString& name, int band) {
        const QImage picture = scene(w, h, band, n);
        stng::testing::RawBracketSpec spec;
        spec.width = w;
        spec.height = h;
        spec.seed = uint32_t(band + 3);
        spec.light = [picture](int x, int y, int plane) {
            const QRgb c = picture.pixel(x, y);
            const int v = plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c);
            return 0.8 * std::pow(v / 255.0, 2.2);
        };
        const QString path = dir.filePath(name);
        EXPECT_TRUE(stng::testing::writeCfaDng(path.toStdString(), spec)) << name.toStdString();
        return BRStackMergeIO::keyForPath(path);
    };
    QList<VXExploreKey> keys;
    for (int i = 0; i < n; ++i)
        keys << writeRaw(QString("frame%1.dng").arg(i), i);
    // A JPEG of the same size is of another kind: the raw frames are most.
    const QString jpeg = dir.filePath("other.jpg");
    ASSERT_TRUE(scene(w, h, -1, 1).save(jpeg, "JPEG", 90));
    keys << BRStackMergeIO::keyForPath(jpeg);
    BRStackMergePhoto truthPhoto;
    ASSERT_EQ(BRStackMergeIO::readPhoto(writeRaw("truth.dng", -1), &truthPhoto), 0);
    EXPECT_TRUE(truthPhoto.raw);
    VXImageOwner truthImage;
    ASSERT_EQ(BRStackMergeIO::loadImage(truthPhoto, 0, truthImage.out(), nullptr, nullptr), 0);
    const QImage truth = toQImage(truthImage);
    ASSERT_EQ(truth.width(), w);

    BRFocusStackItems items;
    ASSERT_EQ(items.setPhotos(keys[1], keys), 0);
    ASSERT_EQ(items.count(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(items.item(i).photo.raw) << i;
    ASSERT_EQ(items.loadImages(false, nullptr), 0);
    double bestFrame = 0;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(VXImageGetWidth(items.item(i).proxy), w) << i;
        bestFrame = std::max(bestFrame, psnr(toQImage(items.item(i).proxy), truth));
    }
    ASSERT_EQ(items.alignImages(nullptr), 0);
    VXImageOwner preview;
    ASSERT_EQ(items.fusePreview(preview.out(), nullptr, nullptr), 0);
    const double fused = psnr(toQImage(preview), truth);
    EXPECT_GT(fused, bestFrame + 3.0) << fused << " against the best frame's " << bestFrame;

    ASSERT_EQ(items.loadImages(true, nullptr), 0);
    VXDocOwner doc;
    ASSERT_EQ(items.createMergedDocument(false, doc.out(), nullptr), 0);
    items.releaseFullImages();
    EXPECT_EQ(VXDocGetBounds(doc).width, w);
    EXPECT_EQ(VXDocGetBounds(doc).height, h);
    VXImageOwner flat;
    ASSERT_EQ(VXDocCreateFlattenedImage(doc, flat.out()), 0);
    EXPECT_GT(psnr(toQImage(flat), truth), bestFrame + 3.0);
}

// The panorama command over a selection: fewer than 2 or more than 40
// photos say "Not Enough Photos to Create a Panorama" and stitch nothing; a
// selection with a folder asks the batch question first, and Cancel there
// makes nothing (1007).
TEST(Panorama, SelectionLimitsAndTheBatchQuestion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tile = writePng(dir.path(), "tile.png", scene(64, 48, -1, 1));
    QStringList asked;
    int batchAnswer = QMessageBox::Cancel;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
        asked << request.title;
        return request.title == "Batch Panorama" ? batchAnswer : int(QMessageBox::Ok);
    });
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    struct Case {
        int photos;
        const char* box;
    };
    for (const Case& c :
         {Case{1, "Not Enough Photos to Create a Panorama"}, Case{41, "Too Many Photos for a Panorama"}}) {
        SCOPED_TRACE(c.photos);
        asked.clear();
        QList<VXExploreKey> keys;
        for (int i = 0; i < c.photos; ++i)
            keys << BRStackMergeIO::keyForPath(tile);
        EXPECT_EQ(manager->createFromSelection(keys, keys.first(), false, nullptr), 0);
        EXPECT_EQ(asked, QStringList{c.box});
    }
    // A folder in the selection: the question, then nothing on Cancel.
    const QString folder = dir.filePath("shoot");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QFile::copy(tile, QString("%1/t%2.png").arg(folder).arg(i)));
    asked.clear();
    const QList<VXExploreKey> withFolder{VXExploreKey(folder, VXExploreKey::kOriginClient),
                                         BRStackMergeIO::keyForPath(tile)};
    EXPECT_EQ(manager->createFromSelection(withFolder, {}, true, nullptr), kVXErrCancelled);
    EXPECT_EQ(asked, QStringList{"Batch Panorama"});
    EXPECT_EQ(QDir(folder).entryList({"*.vxphoto"}).size(), 0);
    // The folders of a selection: the folder, not the photo beside it.
    EXPECT_EQ(SXPanoramaMgr::folderPaths(withFolder), QStringList{QFileInfo(folder).absoluteFilePath()});
    TessolDialogSeam::setResponder({});
}

// A batch folder the user may not write to: the stitch runs, the batch log
// says "Could not write to folder" (1073), the summary counts it as failed,
// and nothing is written there.
TEST(Panorama, ABatchFolderThatCannotBeWrittenIsLoggedAndGetsNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("shoot");
    ASSERT_TRUE(QDir().mkpath(folder));
    writePanoramaTiles(folder, "t", {});
    scalora_test::handToUnprivilegedUser(dir.path().toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QStringList created, lines;
    VXResult result = 0;
    {
        scalora_test::AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.ok());
        result = SXPanoramaMgr::instance()->runBatch({folder}, nullptr, &created, &lines);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(result, 0); // the batch ran; its log tells the folder's failure
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(lines.contains(QString("Could not write to folder %1").arg(QDir::toNativeSeparators(folder))))
        << lines.join("\n").toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "Batch Panorama: 0 created, 0 folders with too few photos, 1 failed");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Exposures are evened out to the photo nearest the mean brightness only
// when every photo gives ISO, shutter time and aperture: one photo without
// them leaves every photo as it is.
TEST(Panorama, ExposuresAreEvenedOnlyWhenEveryPhotoGivesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* times[] = {"1/100", "1/125", "1/80"};
    for (const bool oneMissing : {false, true}) {
        SCOPED_TRACE(oneMissing ? "one photo without exposure data" : "every photo with exposure data");
        std::vector<scalora_test::PhotoTags> tags;
        for (int i = 0; i < 3; ++i)
            tags.push_back({{"Exif.Photo.ISOSpeedRatings", "200"},
                            {"Exif.Photo.ExposureTime", times[i]},
                            {"Exif.Photo.FNumber", "8/1"}});
        if (oneMissing) tags[2].clear();
        const QList<VXExploreKey> keys =
            writePanoramaTiles(dir.path(), QString("%1-t").arg(oneMissing), tags);
        SXPanoramaMgr* manager = SXPanoramaMgr::instance();
        manager->setScript(QJsonArray{QJsonObject{{"cancel", true}}});
        EXPECT_EQ(manager->mergePhotos(keys, keys[0], nullptr), kVXErrCancelled);
        manager->setScript(QJsonArray());
        ASSERT_TRUE(manager->scriptState().contains("exposuresEvened"));
        EXPECT_EQ(manager->scriptState().value("exposuresEvened").toBool(), !oneMissing);
    }
}

// The dialog's Edges, File Size and Open in are kept when it is cancelled
// too, and the next dialog starts with them; a new user's dialog starts
// with Crop, 100 % and Browse.
TEST(Panorama, TheDialogsChoicesAreKeptOnCancelAndShownNextTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    settings->setPanoramaEdgeOption(-1);
    settings->setPanoramaSizeOption(-1);
    settings->setPanoramaOpenOption(-1);
    const QList<VXExploreKey> keys = writePanoramaTiles(dir.path(), "t", {});
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    manager->setScript(QJsonArray{QJsonObject{{"cancel", true}}});
    EXPECT_EQ(manager->mergePhotos(keys, keys[0], nullptr), kVXErrCancelled);
    EXPECT_EQ(manager->scriptState().value("edges").toInt(), 1);
    EXPECT_EQ(manager->scriptState().value("size").toInt(), 1);
    EXPECT_EQ(settings->panoramaOpenOption(), 0);
    // Cancel, then Save, as the HDR and focus stacking dialogs have them.
    EXPECT_EQ(manager->scriptState().value("buttons").toArray(), (QJsonArray{"Cancel", "Save"}));

    manager->setScript(QJsonArray{QJsonObject{{"edges", 2}}, QJsonObject{{"size", 0}},
                                  QJsonObject{{"openIn", VXQtStringFromCF(kVXKMFPluginIDDevelop)}},
                                  QJsonObject{{"cancel", true}}});
    EXPECT_EQ(manager->mergePhotos(keys, keys[0], nullptr), kVXErrCancelled);
    EXPECT_EQ(settings->panoramaEdgeOption(), 2);
    EXPECT_EQ(settings->panoramaSizeOption(), 0);
    EXPECT_EQ(settings->panoramaOpenOption(), 1);
    EXPECT_EQ(manager->scriptState().value("restitches").toInt(), 0); // edges never stitch again

    manager->setScript(QJsonArray{QJsonObject{{"cancel", true}}});
    EXPECT_EQ(manager->mergePhotos(keys, keys[0], nullptr), kVXErrCancelled);
    manager->setScript(QJsonArray());
    EXPECT_EQ(manager->scriptState().value("edges").toInt(), 2);
    EXPECT_EQ(manager->scriptState().value("size").toInt(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.vxphoto"}).size(), 0);
    settings->setPanoramaEdgeOption(-1);
    settings->setPanoramaSizeOption(-1);
    settings->setPanoramaOpenOption(-1);
}

// The white balance an edit settings archive holds, and the Kelvin balance
// written into one: a Kelvin pair reads as such, relative values as
// relative; settings without the raw-decode item, a root that is no
// dictionary, an item nested deeper than the search goes and data that is
// no property list give nothing and are never rewritten.
TEST(Panorama, TheWhiteBalanceOfSettingsIsReadAndWrittenOnlyWhereItBelongs) {
    const auto item = [](const QString& params) {
        return QString("<dict><key>ClassID</key><string>PCBundleColorTone</string><key>Items</key><array>"
                       "<dict><key>ClassID</key><string>VXCoreFilterRAWDecodeStage2</string><key>Params</key>"
                       "<dict>%1</dict></dict></array></dict>")
            .arg(params);
    };
    const auto plist = [](const QString& root) {
        return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">%1</plist>")
            .arg(root)
            .toUtf8();
    };
    const QString kelvin = item("<key>RAWDecodeUseKelvinKey</key><integer>1</integer>"
                                "<key>RAWDecodeTempKelvinKey</key><real>4800</real>"
                                "<key>RAWDecodeTintKelvinKey</key><real>-7</real>");
    const QString relative = item("<key>RAWDecodeUseKelvinKey</key><false/>"
                                  "<key>ColorEnhancerTemp</key><real>0.25</real>"
                                  "<key>ColorEnhancerTint</key><real>-0.5</real>");
    const QString groups = "<dict><key>Groups</key><array><dict><key>Bundles</key><array>%1</array></dict>"
                           "</array></dict>";
    QString deep = kelvin;
    for (int i = 0; i < 70; ++i)
        deep = "<array>" + deep + "</array>";
    struct Case {
        const char* name;
        QByteArray settings;
        bool kelvin;
        float temperature, tint; // read (99 untouched)
        bool rewritable;
    };
    const Case cases[] = {
        {"a Kelvin pair", plist(groups.arg(kelvin)), true, 4800, -7, true},
        {"relative values", plist(groups.arg(relative)), false, 0.25f, -0.5f, true},
        {"no raw-decode item", plist("<dict><key>Groups</key><array/></dict>"), false, 99, 99, false},
        {"an array at the root", plist("<array>" + kelvin + "</array>"), false, 99, 99, false},
        {"nested too deep", plist("<dict><key>Deep</key>" + deep + "</dict>"), false, 99, 99, false},
        {"no property list", QByteArray("not settings"), false, 99, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 99, m = 99;
        EXPECT_EQ(SXPanoramaPhotoBuilder::readKelvinWhiteBalance(c.settings, &t, &m), c.kelvin);
        EXPECT_FLOAT_EQ(t, c.temperature);
        EXPECT_FLOAT_EQ(m, c.tint);
        QByteArray written = c.settings;
        EXPECT_EQ(SXPanoramaPhotoBuilder::applyKelvinWhiteBalance(&written, 6100, 12, 5200, 3), c.rewritable);
        if (!c.rewritable) {
            EXPECT_EQ(written, c.settings);
            continue;
        }
        t = m = 0;
        EXPECT_TRUE(SXPanoramaPhotoBuilder::readKelvinWhiteBalance(written, &t, &m));
        EXPECT_FLOAT_EQ(t, 6100);
        EXPECT_FLOAT_EQ(m, 12);
    }
    // A new stack's settings take the balance too.
    QByteArray fresh;
    ASSERT_EQ(SXPanoramaPhotoBuilder::defaultSettings(&fresh), 0);
    float t = 0, m = 0;
    EXPECT_FALSE(SXPanoramaPhotoBuilder::readKelvinWhiteBalance(fresh, &t, &m));
    ASSERT_TRUE(SXPanoramaPhotoBuilder::applyKelvinWhiteBalance(&fresh, 5000, -4));
    EXPECT_TRUE(SXPanoramaPhotoBuilder::readKelvinWhiteBalance(fresh, &t, &m));
    EXPECT_FLOAT_EQ(t, 5000);
    EXPECT_FLOAT_EQ(m, -4);
}

// Raw tiles of one scene whose camera guessed another white balance for
// each (automatic white balance): developed each with its own, their greys
// differ; the panorama renders every one with the reference photo's light,
// so they come out alike and like the reference as it is. One photo
// without exposure data leaves each with its own balance.
TEST(Panorama, RawTilesShotWithAutomaticWhiteBalanceComeOutWithOneBalance) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 240, h = 160;
    const QImage picture = scene(w, h, -1, 1, 7);
    // The first is the camera's true response; the others lean warm and cool.
    static const float neutrals[3][3] = {{0.55f, 1.0f, 0.7f}, {0.75f, 1.0f, 0.52f}, {0.42f, 1.0f, 0.9f}};
    auto writeTiles = [&](const QString& prefix, bool allExposures) {
        QList<VXExploreKey> keys;
        for (int i = 0; i < 3; ++i) {
            stng::testing::RawBracketSpec spec;
            spec.width = w;
            spec.height = h;
            spec.seed = uint32_t(i + 1);
            spec.asShotNeutral = neutrals[i];
            spec.light = [picture](int x, int y, int plane) {
                const QRgb c = picture.pixel(x, y);
                const int v = plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c);
                return 0.6 * std::pow(v / 255.0, 2.2);
            };
            if (!allExposures && i == 2) spec.iso = 0;
            const QString path = dir.filePath(QString("%1%2.dng").arg(prefix).arg(i));
            EXPECT_TRUE(stng::testing::writeCfaDng(path.toStdString(), spec));
            keys << BRStackMergeIO::keyForPath(path);
        }
        return keys;
    };
    // The mean red and blue of a photo over its green.
    auto cast = [](VXImageRef image) {
        const QImage q = toQImage(image);
        double r = 0, g = 0, b = 0;
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.width(); ++x) {
                r += qRed(q.pixel(x, y));
                g += qGreen(q.pixel(x, y));
                b += qBlue(q.pixel(x, y));
            }
        return std::pair<double, double>(r / g, b / g);
    };
    const QList<VXExploreKey> keys = writeTiles("t", true);
    std::vector<BRStackMergePhoto> photos(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(BRStackMergeIO::readPhoto(keys[i], &photos[size_t(i)]), 0);
        ASSERT_TRUE(photos[size_t(i)].raw);
    }
    float temperature = 0, tint = 0;
    ASSERT_EQ(SXPanoramaPhotoBuilder::referenceWhiteBalance(photos[0], &temperature, &tint), 0);
    EXPECT_GT(temperature, 2000);
    SXPanoramaPhotoBuilder builder;
    builder.setKelvinWhiteBalance(temperature, tint);
    std::vector<std::pair<double, double>> own, common;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        VXImageOwner plain, balanced;
        ASSERT_EQ(BRStackMergeIO::loadImage(photos[size_t(i)], 0, plain.out(), nullptr), 0);
        QByteArray settings;
        ASSERT_EQ(builder.makeSettings(photos[size_t(i)], &settings), 0);
        ASSERT_FALSE(settings.isEmpty());
        ASSERT_EQ(BRStackMergeIO::loadImage(photos[size_t(i)], 0, balanced.out(), nullptr, nullptr, settings),
                  0);
        own.push_back(cast(plain));
        common.push_back(cast(balanced));
    }
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each its own: casts a tenth apart and more.
        EXPECT_GT(std::abs(own[size_t(i)].first - own[0].first) +
                      std::abs(own[size_t(i)].second - own[0].second),
                  0.1);
        // One light: the reference's rendering, within 3 %.
        EXPECT_NEAR(common[size_t(i)].first, own[0].first, 0.03 * own[0].first);
        EXPECT_NEAR(common[size_t(i)].second, own[0].second, 0.03 * own[0].second);
    }
    EXPECT_NEAR(common[0].first, own[0].first, 0.02 * own[0].first);
    EXPECT_NEAR(common[0].second, own[0].second, 0.02 * own[0].second);

    // The dialog shows the photos' wide working space as sRGB: colourful as
    // the reference photo rendered to sRGB, not washed out.
    auto chroma = [](VXImageRef image) {
        const QImage q = toQImage(image);
        double sum = 0;
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.width(); ++x) {
                const QRgb c = q.pixel(x, y);
                sum += std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            }
        return sum / (double(q.width()) * q.height());
    };
    VXImageOwner referenceImage;
    VXColorProfileOwner referenceProfile;
    ASSERT_EQ(BRStackMergeIO::loadImage(photos[0], 0, referenceImage.out(), referenceProfile.out()), 0);
    ASSERT_TRUE(referenceProfile);
    const double wide = chroma(referenceImage);
    ASSERT_EQ(
        VXColorProfileConvertImageInPlace(referenceImage, referenceProfile, VXColorProfileSharedSRGB(), 0),
        0);
    const double shownAsSRGB = chroma(referenceImage);
    ASSERT_GT(shownAsSRGB, wide * 1.2); // the two differ plainly

    // The merge shares the reference's light only when every photo gives
    // its exposure.
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "every photo with exposure data" : "one photo without");
        const QList<VXExploreKey> set = all ? keys : writeTiles("n", false);
        manager->setScript(QJsonArray{QJsonObject{{"cancel", true}}});
        manager->mergePhotos(set, set[0], nullptr);
        manager->setScript(QJsonArray());
        ASSERT_TRUE(manager->scriptState().contains("whiteBalanceKelvin"));
        // Nearer the sRGB rendering than the wide one (the reduced preview
        // averages the finest dots away, so not equal to it).
        EXPECT_GT(manager->scriptState().value("previewChroma").toDouble(), (wide + shownAsSRGB) / 2);
        if (all)
            EXPECT_NEAR(manager->scriptState().value("whiteBalanceKelvin").toDouble(), temperature, 1.0);
        else
            EXPECT_EQ(manager->scriptState().value("whiteBalanceKelvin").toDouble(), 0.0);
    }
}

// A batch folder's photos: supported photos only (no text file, no earlier
// result, nothing in a sub-folder), by name, at most the command's 40; a
// folder with fewer than two is not merged, and one that is gone says so.
TEST(Panorama, ABatchFolderListsItsPhotosByNameUpToTheCommandsLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage tiny = scene(16, 12, -1, 1);
    struct Case {
        const char* name;
        int photos;
        int listed;
        bool usable;
    };
    for (const Case& c : {Case{"many", 45, 40, true}, Case{"two", 2, 2, true}, Case{"one", 1, 1, false},
                          Case{"none", 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(c.name);
        ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
        for (int i = c.photos - 1; i >= 0; --i)
            writePng(folder, QString("p%1.png").arg(i, 2, 10, QChar('0')), tiny);
        writePng(folder + "/sub", "inner.png", tiny);
        QFile text(folder + "/notes.txt");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("notes");
        text.close();
        ASSERT_TRUE(QFile::copy(writePng(dir.path(), "result.png", tiny), folder + "/p00 Pano.vxphoto"));
        SXPanoramaFolderJob job;
        job.path = folder;
        EXPECT_EQ(SXPanoramaMgr::collectFolderPhotos(&job), 0);
        ASSERT_EQ(job.photos.size(), c.listed);
        EXPECT_EQ(job.usable, c.usable);
        for (int i = 0; i < c.listed; ++i)
            EXPECT_EQ(QFileInfo(job.photos[i].value()).fileName(),
                      QString("p%1.png").arg(i, 2, 10, QChar('0')));
    }
    SXPanoramaFolderJob gone;
    gone.path = dir.filePath("gone");
    EXPECT_EQ(SXPanoramaMgr::collectFolderPhotos(&gone), kVXErrFileNotFound);
    EXPECT_FALSE(gone.usable);
}

// Cancelling a batch: while its folders' photos are gathered, no folder is
// merged; during the second folder's stitch, the third is not merged. The
// summary ends the log either way, and no folder is left with a file it
// should not have.
TEST(Panorama, ABatchCancelledWhileGatheringOrStitchingMergesNoFurtherFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList folders;
    for (int i = 0; i < 3; ++i) {
        const QString folder = dir.filePath(QString("f%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        writePanoramaTiles(folder, "t", {});
        folders << folder;
    }
    struct Case {
        const char* cancelledProgress;
        int merged;
    };
    for (const Case& c : {Case{"Gathering Panorama Batch Work", 0}, Case{"Panorama: f1", 1}}) {
        SCOPED_TRACE(c.cancelledProgress);
        for (const QString& folder : folders)
            for (const QString& made : QDir(folder).entryList({"*.vxphoto"}))
                QFile::remove(QDir(folder).filePath(made));
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        const QString title = c.cancelledProgress;
        const auto connection =
            QObject::connect(progress, &TessolProgressMgr::runStarting, [progress, title] {
                // As the progress's Cancel button does.
                if (progress->title() != title) return;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QProgressDialog*>(w)) emit dialog->canceled();
            });
        QStringList created, lines;
        EXPECT_EQ(SXPanoramaMgr::instance()->runBatch(folders, nullptr, &created, &lines), kVXErrCancelled);
        QObject::disconnect(connection);
        EXPECT_EQ(created.size(), c.merged);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(QDir(folders[i]).entryList({"*.vxphoto"}).size(), i < c.merged ? 1 : 0) << i;
        EXPECT_TRUE(lines.contains("Operation was canceled")) << lines.join("\n").toStdString();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(
            lines.last(),
            QString("Batch Panorama: %1 created, 0 folders with too few photos, 0 failed").arg(c.merged));
    }
}

namespace {

// A host that keeps the usage events it is told of, timers as "start " and
// "stop " with the name.
class RecordingHost : public KMFHost {
public:
    QStringList events;
    void trackFeature(const QString& feature) override { events << feature; }
    bool trackFeatureStart(const QString& feature) override {
        events << "start " + feature;
        return true;
    }
    bool trackFeatureStop(const QString& feature) override {
        events << "stop " + feature;
        return true;
    }
};

} // namespace

// The usage events of the two merges: the dialog opened, a full-size merge
// with its photo count and its time, and a failure by its reason (the
// panorama's at full size after the half-size retry).
TEST(Panorama, TheMergesRecordTheirUsageEventsThroughTheHost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingHost host;
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    SXPanoramaMgr::Browse browse;
    browse.host = &host;
    manager->setBrowse(browse);
    const QList<VXExploreKey> keys = writePanoramaTiles(dir.path(), "t", {});
    manager->setScript(QJsonArray{QJsonObject{{"size", 1}}, QJsonObject{{"save", true}}});
    QString saved;
    EXPECT_EQ(manager->mergePhotos(keys, keys[0], nullptr, &saved), 0);
    // The count is of the photos the stitcher used (2 or 3 of these).
    ASSERT_EQ(host.events.size(), 5) << host.events.join(", ").toStdString();
    EXPECT_TRUE(host.events[2] == "PanoCount_2" || host.events[2] == "PanoCount_3")
        << host.events[2].toStdString();
    host.events.removeAt(2);
    EXPECT_EQ(host.events.join(", "), "PanoOpen, PanoMerge, start PanoMergeTime, stop PanoMergeTime");
    // Photos that share nothing: no box without a screen's answer, but the
    // failure's event.
    host.events.clear();
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    const QList<VXExploreKey> apart{
        BRStackMergeIO::keyForPath(writePng(dir.path(), "a.png", scene(200, 150, -1, 1, 1))),
        BRStackMergeIO::keyForPath(writePng(dir.path(), "b.png", scene(200, 150, -1, 1, 2)))};
    manager->setScript(QJsonArray{QJsonObject{{"cancel", true}}});
    EXPECT_NE(manager->mergePhotos(apart, apart[0], nullptr), 0);
    manager->setScript(QJsonArray());
    TessolDialogSeam::setResponder({});
    ASSERT_EQ(host.events.size(), 1) << host.events.join(", ").toStdString();
    EXPECT_TRUE(host.events[0].startsWith("PanoError_")) << host.events[0].toStdString();
    manager->setBrowse({});

    // The focus stack's dialog.
    host.events.clear();
    QList<VXExploreKey> frames;
    for (int i = 0; i < 3; ++i)
        frames << BRStackMergeIO::keyForPath(
            writePng(dir.path(), QString("f%1.png").arg(i), scene(160, 120, i, 3)));
    BRFocusStackMgr focus;
    BRFocusStackMgr::Browse focusBrowse;
    focusBrowse.host = &host;
    focus.setBrowse(focusBrowse);
    focus.setPhotoKeys(frames, frames[0]);
    focus.setScript(QJsonArray{QJsonObject{{"cancel", true}}});
    EXPECT_EQ(focus.createFocusStack(nullptr), kVXErrCancelled);
    EXPECT_EQ(host.events.join(", "), "FocusStackOpen");
}

// Where Save puts the panorama when the key photo's folder will not do: a
// folder the user may not write to says so and asks for another place until
// one can be written (or the user cancels: nothing is written); a cloud-sync
// key photo asks for the folder first, starting in the browse default
// location.
TEST(Panorama, SaveAsksForAnotherFolderUntilOneCanBeWrittenAndForACloudPhotosFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shoot = dir.filePath("shoot"), locked = dir.filePath("locked"), open = dir.filePath("open");
    for (const QString& f : {shoot, locked, open})
        ASSERT_TRUE(QDir().mkpath(f));
    const QList<VXExploreKey> keys = writePanoramaTiles(shoot, "t", {});
    scalora_test::handToUnprivilegedUser(dir.path().toStdString());
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    const QString browseDefault = settings->browseDefaultPhotoLocation().toString();
    struct Case {
        const char* name;
        bool cloudKey;
        QStringList answers; // folder dialog answers in turn; empty: cancel
        int boxes;           // "no write permission" boxes
        QString written;     // folder of the file, empty: none
    };
    const Case cases[] = {
        {"unwritable, then unwritable, then open", false, {locked, open}, 2, open},
        {"unwritable, then cancel", false, {QString()}, 1, QString()},
        {"cloud photo, a folder", true, {open}, 0, open},
        {"cloud photo, cancel", true, {QString()}, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {shoot, locked, open})
            for (const QString& made : QDir(f).entryList({"*.vxphoto"}))
                QFile::remove(QDir(f).filePath(made));
        int boxes = 0;
        QStringList asked, starts;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
            if (request.text.startsWith("You do not have write permissions")) ++boxes;
            return int(QMessageBox::Ok);
        });
        int answer = 0;
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
            if (request.kind != "folder") return false;
            asked << request.title;
            starts << request.initial.toString();
            const QString a = answer < c.answers.size() ? c.answers[answer++] : QString();
            *value = a;
            return !a.isEmpty();
        });
        ASSERT_EQ(::chmod(QFile::encodeName(shoot).constData(), c.cloudKey ? 0755 : 0555), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        SXPanoramaMgr* manager = SXPanoramaMgr::instance();
        manager->setScript(QJsonArray{QJsonObject{{"save", true}}});
        QString saved;
        VXResult result = 0;
        {
            scalora_test::AsUnprivilegedUser nobody;
            ASSERT_TRUE(nobody.ok());
            const VXExploreKey keyPhoto =
                c.cloudKey ? VXExploreKey(keys[1].value(), VXExploreKey::kOriginNimbrel) : keys[1];
            result = manager->mergePhotos(keys, keyPhoto, nullptr, &saved);
        }
        manager->setScript(QJsonArray());
        ::chmod(QFile::encodeName(shoot).constData(), 0755);
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(asked.size(), c.answers.size());
        if (c.cloudKey) {
            ASSERT_FALSE(asked.isEmpty());
            EXPECT_EQ(asked[0], "Choose a directory");
            EXPECT_EQ(starts[0], browseDefault);
        } else {
            for (const QString& title : asked)
                EXPECT_EQ(title, "Choose an alternate place to save the panorama");
        }
        EXPECT_EQ(result, c.written.isEmpty() ? VXResult(kVXErrCancelled) : VXResult(0));
        EXPECT_EQ(QFileInfo(saved).absolutePath(),
                  c.written.isEmpty() ? QString() : QFileInfo(c.written).absoluteFilePath());
        for (const QString& f : {shoot, locked, open})
            EXPECT_EQ(QDir(f).entryList({"*.vxphoto"}).size(), f == c.written ? 1 : 0) << f.toStdString();
    }
}

// The size the dialog shows for each Edges choice at 50 % and 100 % is the
// size of the file Save writes. Tiles of odd sizes make copies at about,
// not exactly, half size.
TEST(Panorama, TheFileWrittenHasTheSizeTheDialogShows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage wide = scene(1001, 301, -1, 1, 5);
    QList<VXExploreKey> keys;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QString("odd%1.jpg").arg(i));
        ASSERT_TRUE(wide.copy(i * 270, 0, 461, 301).save(path, "JPEG", 95));
        keys << BRStackMergeIO::keyForPath(path);
    }
    struct Case {
        int edges, size;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {1, 0}, {2, 0}};
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("edges %1, size %2").arg(c.edges).arg(c.size).toStdString());
        for (const QString& made : QDir(dir.path()).entryList({"*.vxphoto"}))
            QFile::remove(dir.filePath(made));
        manager->setScript(QJsonArray{QJsonObject{{"edges", c.edges}}, QJsonObject{{"size", c.size}},
                                      QJsonObject{{"save", true}}});
        QString path;
        ASSERT_EQ(manager->mergePhotos(keys, keys[0], nullptr, &path), kVXNoErr);
        manager->setScript(QJsonArray());
        const QString shown =
            manager->scriptState().value(c.size == 1 ? "sizeText" : "halfSizeText").toString();
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.toUtf8().constData(), &info), kVXNoErr)
            << path.toStdString();
        EXPECT_TRUE(shown.endsWith(QString(" (%1x%2)").arg(info.width).arg(info.height)))
            << shown.toStdString() << " shown, " << info.width << "x" << info.height << " written";
    }
}

// The saved panorama keeps its key photo's camera, capture date and place
// (so it stays in the Dates pane and on the map) for its own upright pixels,
// with or without "Add Panoramic Metadata"; with it, its XMP says it is a
// panorama that viewers may pan (GPano), cropped from a whole sphere about
// its own size. EXIF read back from the file.
TEST(Panorama, TheSavedPanoramaKeepsTheKeyPhotosMetadataAndCanSayItIsPannable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const scalora_test::PhotoTags tags = {{"Exif.Image.Make", "Pano Maker"},
                                          {"Exif.Image.Model", "Wide One"},
                                          {"Exif.Photo.DateTimeOriginal", "2026:05:04 03:02:01"},
                                          {"Exif.Photo.FocalLengthIn35mmFilm", "35"},
                                          {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                          {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 24/1"},
                                          {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                          {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 3/1"}};
    const QList<VXExploreKey> keys = writePanoramaTiles(dir.path(), "t", {tags, tags, tags});
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    for (const bool pannable : {false, true}) {
        SCOPED_TRACE(pannable);
        for (const QString& made : QDir(dir.path()).entryList({"*.vxphoto"}))
            QFile::remove(dir.filePath(made));
        SXPanoramaMgr* manager = SXPanoramaMgr::instance();
        manager->setScript(QJsonArray{QJsonObject{{"metadata", pannable}}, QJsonObject{{"edges", 1}},
                                      QJsonObject{{"size", 1}}, QJsonObject{{"save", true}}});
        QString path;
        ASSERT_EQ(manager->mergePhotos(keys, keys[1], nullptr, &path), kVXNoErr);
        manager->setScript(QJsonArray());
        EXPECT_EQ(settings->panoramaAddMetadata(), pannable); // the choice is kept
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.toUtf8().constData(), &info), kVXNoErr);
        VXMetaDataOwner meta;
        ASSERT_EQ(VXMetaDataCreateFromFile(path.toStdString(), meta.out()), kVXNoErr);
        ASSERT_TRUE(meta);
        EXPECT_EQ(VXMetaDataGetMakeCopy(meta.get()), "Pano Maker");
        EXPECT_EQ(VXMetaDataGetModelCopy(meta.get()), "Wide One");
        std::string captured, changed;
        ASSERT_EQ(VXMetaDataGetDatesCopy(meta.get(), &captured, &changed), kVXNoErr);
        EXPECT_EQ(captured.substr(0, 19), "2026-05-04T03:02:01");
        VXMetaDataPhotoFields fields;
        ASSERT_EQ(VXMetaDataGetPhotoFieldsCopy(meta.get(), &fields), kVXNoErr);
        EXPECT_NE(fields.gps.find("48°51'24"), std::string::npos) << fields.gps;
        EXPECT_NE(fields.gps.find("2°21'3"), std::string::npos) << fields.gps;
        int32_t mw = 0, mh = 0;
        VXMetaDataGetDimensions(meta.get(), &mw, &mh);
        EXPECT_EQ(mw, info.width);
        EXPECT_EQ(mh, info.height);
        EXPECT_LE(VXMetaDataGetOrientation(meta.get()), 1);
        const std::string xmp = VXMetaDataGetRawXMP(meta.get());
        EXPECT_EQ(xmp.find("UsePanoramaViewer") != std::string::npos, pannable) << xmp;
        if (!pannable) continue;
        auto number = [&](const std::string& name) {
            const size_t at = xmp.find("GPano:" + name);
            if (at == std::string::npos) return -1L;
            const size_t digits = xmp.find_first_of("0123456789", at + name.size() + 6);
            return std::stol(xmp.substr(digits));
        };
        EXPECT_EQ(number("CroppedAreaImageWidthPixels"), info.width);
        EXPECT_EQ(number("CroppedAreaImageHeightPixels"), info.height);
        // A full turn at the photos' scale: the tiles were laid flat, so
        // their 35 mm lens says how much of the turn a tile's 400 pixels
        // cover.
        EXPECT_NEAR(number("FullPanoWidthPixels"), 2.0 * M_PI * 400.0 / (2.0 * std::atan(18.0 / 35.0)),
                    0.05 * 2700.0);
        EXPECT_EQ(number("FullPanoHeightPixels"), number("FullPanoWidthPixels") / 2);
        EXPECT_GE(number("SourcePhotosCount"), 2); // the photos the stitch used
    }
    settings->setPanoramaAddMetadata(false);
}
