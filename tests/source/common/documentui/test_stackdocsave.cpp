// The stack document saver with edit documents: flattened JPEG and TIFF
// and the layered photo carry the edit stack's rendering; a stack holding
// filters this build lacks writes nothing and leaves the earlier file as it
// was; the settings save stores the archive under the edit-settings
// identifier and the rendering in the export cache; proxies are reduced
// layered documents.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

#include "VXCoreStackDocSave.h"
#include "documentui_test_util.h"
#include "sxhostconfig.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundleLayer.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXNDService.h"
#include "vx/document/VXMetaData.h"
#include "vx/widgets/TessolDialogSeam.h"

using namespace docuitest;

namespace {

// An edit document of a 64 x 40 photo with a strong film grain.
PCStackDocCtrlr* grainedEditDoc(VXDocRef* outDoc = nullptr) {
    VXDocRef doc =
        VXDocCreateWithParams(VXRect{0, 0, 64, 40}, kVXColorSpaceRGB, 16, 3, kVXDensityUnitInch, 240, 240);
    VXImageOwner image(gradientImage(64, 40, 16));
    VXDocSetCompositeImage(doc, image.get());
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc, nullptr, VXExploreKey(), 2, false, true, false,
                                                  nullptr, &made),
              kVXNoErr);
    VXCoreStackBundle* grain = nullptr;
    EXPECT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                       &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    if (outDoc)
        *outDoc = doc;
    else
        VXDocRelease(doc);
    return made;
}

QByteArray savedBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file read back with its composite (a layered photo's too).
VXDocRef readSaved(const QString& path) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetAlwaysLoadComposite(options.get(), true);
    VXDocRef doc = nullptr;
    VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options.get(), nullptr, &doc);
    return doc;
}

// The rendering the export would make of the document, in its own profile
// (sRGB for a photo without one).
VXImageRef directEditRender(PCStackDocCtrlr* doc, float mag = 1.0f, const char* renderID = "test") {
    VXCoreImage* out = nullptr;
    doc->createImage(VXCoreStackCreateImageParams(mag, renderID), &out);
    VXCoreImageOwner held(out);
    // A copy of the pixels: the render itself is the stack's to keep.
    VXImageRef pixels = nullptr;
    if (out) EXPECT_EQ(VXImageCreateCopy(out->vxImage(), &pixels), kVXNoErr);
    if (pixels && doc->docColorProfile())
        EXPECT_EQ(VXColorProfileConvertProfile2(doc->targetStackCtrlr()->colorProfile(),
                                                doc->docColorProfile(), pixels, pixels,
                                                VXImageGetBounds(pixels), 1, 0),
                  kVXNoErr);
    return pixels;
}

bool hasTemporaryFiles(const QString& folder) {
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.contains(QLatin1String("tmp"))) return true;
    return false;
}

} // namespace

TEST(StackDocSave, FlattenedAndLayeredFilesCarryTheEditStack) {
    const QString folder = freshFolder("stacksave");
    PCStackDocCtrlrOwner doc(grainedEditDoc());
    VXImageOwner direct(directEditRender(doc.get()));
    ASSERT_TRUE(direct);
    struct Row {
        const char* name;
        int32_t format;
        int32_t depth;
        double tolerance; // mean 8-bit steps: JPEG's loss, TIFF's none
    } rows[] = {{"grain.jpg", kVXImageFormatJPEG, 8, 6.0},
                {"grain.tif", kVXImageFormatTIFF, 16, 0.5},
                {"grain.vxphoto", kVXImageFormatVXPhoto, 16, 0.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(folder).filePath(row.name);
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->mFormat = row.format;
        save.get()->mDepth = row.depth;
        ASSERT_EQ(save.get()->save(nullptr, path, doc.get(), nullptr), kVXNoErr);
        EXPECT_EQ(save.get()->resultPath(), path);
        VXDocOwner back(readSaved(path));
        ASSERT_TRUE(back);
        VXImageRef pixels = VXDocGetCompositeOrFirstLayerImage(back.get());
        ASSERT_TRUE(pixels);
        EXPECT_EQ(VXImageGetWidth(pixels), 64);
        EXPECT_EQ(VXImageGetHeight(pixels), 40);
        // The written pixels are the stack's rendering (grain and all), not
        // the photo as it came.
        EXPECT_LE(meanStepDifference(pixels, direct.get()), row.tolerance);
        VXImageOwner plain(gradientImage(64, 40, 16));
        EXPECT_GT(meanStepDifference(pixels, plain.get()), row.tolerance);
        if (row.format == kVXImageFormatVXPhoto) {
            // The layer keeps the photo's own pixels; the settings go to the
            // settings service.
            ASSERT_EQ(VXDocGetLayerCount(back.get()), 1);
            EXPECT_LE(meanStepDifference(VXLayerGetImage(VXDocGetLayerAtIndex(back.get(), 0)), plain.get()),
                      0.5);
        }
    }
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

// A smart photo: a Photoshop file whose picture is the edit (what other
// programs show), carrying the settings and the photo's own pixels; read
// back here it is a smart photo again, and it opens for editing with its
// filter as it was saved. Before, the save refused (1025) and wrote nothing.
TEST(StackDocSave, ASmartPhotoKeepsItsEditsBesideTheFlattenedPictureAndOpensForEditingAgain) {
    const QString folder = freshFolder("stacksave-smart");
    PCStackDocCtrlrOwner doc(grainedEditDoc());
    VXImageOwner direct(directEditRender(doc.get()));
    ASSERT_TRUE(direct);
    VXImageOwner plain(gradientImage(64, 40, 16));
    CFDataRef archive = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> archiveOwner(archive);
    const std::vector<uint8_t> settings(CFDataGetBytePtr(archive),
                                        CFDataGetBytePtr(archive) + CFDataGetLength(archive));

    const QString path = QDir(folder).filePath("smart.psd");
    VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
    save.get()->mFormat = kVXImageFormatPSD;
    save.get()->mSmartPhoto = true;
    ASSERT_EQ(save.get()->save(nullptr, path, doc.get(), nullptr), kVXNoErr);
    EXPECT_EQ(save.get()->resultPath(), path);
    EXPECT_FALSE(hasTemporaryFiles(folder));
    EXPECT_EQ(VXImageFormatGetTypeFromData(savedBytes(path).constData(), size_t(savedBytes(path).size())),
              kVXImageFormatPSD);

    // Read back by the document library: the flattened picture is the edit,
    // the settings are the stack's, the child holds the photo's own pixels.
    VXDocOwner back(readSaved(path));
    ASSERT_TRUE(back);
    ASSERT_TRUE(VXDocIsSmartPhoto(back.get()));
    EXPECT_LE(meanStepDifference(VXDocGetCompositeOrFirstLayerImage(back.get()), direct.get()), 0.5);
    EXPECT_GT(meanStepDifference(VXDocGetCompositeOrFirstLayerImage(back.get()), plain.get()), 0.5);
    VXDocPhotoSettingsRef photo = VXDocGetPhotoSettings(back.get());
    EXPECT_EQ(VXDocPhotoSettingsGetData(photo), settings);
    EXPECT_EQ(VXDocPhotoSettingsGetVersion(photo), SXHostConfig::editSettingsID().toStdString());
    EXPECT_GT(VXDocPhotoSettingsGetModified(photo), 0);
    VXDocRef child = VXDocGetChildDoc(back.get());
    ASSERT_EQ(VXDocGetLayerCount(child), 1);
    EXPECT_LE(meanStepDifference(VXLayerGetImage(VXDocGetLayerAtIndex(child, 0)), plain.get()), 0.5);
    EXPECT_FALSE(VXLayerGetStackSettings(VXDocGetLayerAtIndex(child, 0)).empty());

    // Written again by any other save (a tool that changed the picture
    // saves the document it read): the picture alone, no stale settings.
    {
        const QString again = QDir(folder).filePath("again.psd");
        ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(again).constData(), kVXImageFormatPSD, nullptr,
                                       back.get(), nullptr),
                  kVXNoErr);
        VXDocOwner plainAgain(readSaved(again));
        ASSERT_TRUE(plainAgain);
        EXPECT_FALSE(VXDocIsSmartPhoto(plainAgain.get()));
        EXPECT_LE(meanStepDifference(VXDocGetCompositeOrFirstLayerImage(plainAgain.get()), direct.get()),
                  0.5);
    }

    // What a reader of the composite alone (a thumbnail, another program)
    // sees: the edited picture, no more.
    {
        VXImageFormatOptionsOwner options;
        VXImageFormatOptionsCreate(options.out());
        VXImageFormatOptionsSetCompositeOnly(options.get(), true);
        VXDocOwner flat;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options.get(), nullptr,
                                                 flat.out()),
                  kVXNoErr);
        EXPECT_FALSE(VXDocIsSmartPhoto(flat.get()));
        EXPECT_LE(meanStepDifference(VXDocGetCompositeOrFirstLayerImage(flat.get()), direct.get()), 0.5);
    }

    // Opened for editing: the photo's pixels with the grain filter on them,
    // rendering what was saved, under the smart photo's name.
    PCStackDocCtrlr* reopened = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(back.get(), nullptr, VXExploreKey(), 2, true, true, false,
                                                  nullptr, &reopened),
              kVXNoErr);
    PCStackDocCtrlrOwner reopenedOwner(reopened);
    EXPECT_EQ(reopened->docPath().toString(), path);
    auto* grain = dynamic_cast<VXCoreStackBundleFilmGrain*>(
        reopened->targetPCStackCtrlr()->findBundle(QString::fromLatin1(PCModel::kBundleFilmGrain)));
    ASSERT_NE(grain, nullptr);
    EXPECT_FLOAT_EQ(grain->grainAmount(), 1.0f);
    VXImageOwner again(directEditRender(reopened));
    ASSERT_TRUE(again);
    EXPECT_LE(meanStepDifference(again.get(), direct.get()), 0.5);

    // A resource that cannot be read: the file opens as its flattened
    // picture.
    {
        QByteArray bytes = savedBytes(path);
        const int at = bytes.indexOf("VXSP");
        ASSERT_GE(at, 0);
        bytes[at + 7] = char(9); // a version this build does not know
        const QString damaged = QDir(folder).filePath("damaged.psd");
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        VXDocOwner flat(readSaved(damaged));
        ASSERT_TRUE(flat);
        EXPECT_FALSE(VXDocIsSmartPhoto(flat.get()));
        EXPECT_LE(meanStepDifference(VXDocGetCompositeOrFirstLayerImage(flat.get()), direct.get()), 0.5);
    }
}

// Where a smart photo goes: another extension asked for becomes ".psd"; the
// photo being edited is never written over (the smart photo goes beside it
// under a numbered name and the photo keeps its bytes).
TEST(StackDocSave, ASmartPhotoGoesBesideThePhotoItWasMadeFrom) {
    const QString folder = freshFolder("stacksave-smart-place");
    PCStackDocCtrlrOwner doc(grainedEditDoc());
    {
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->mSmartPhoto = true;
        ASSERT_EQ(save.get()->save(nullptr, QDir(folder).filePath("edit.jpg"), doc.get(), nullptr), kVXNoErr);
        EXPECT_EQ(save.get()->resultPath(), QDir(folder).filePath("edit.psd"));
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("edit.jpg")));
    }
    const QString original = QDir(folder).filePath("photo.psd");
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the photo's own bytes");
    }
    doc.get()->setDocPath(VXQtPath(original));
    VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
    save.get()->mSmartPhoto = true;
    ASSERT_EQ(save.get()->save(nullptr, original, doc.get(), nullptr), kVXNoErr);
    EXPECT_NE(save.get()->resultPath(), original);
    EXPECT_TRUE(QFileInfo::exists(save.get()->resultPath()));
    EXPECT_EQ(savedBytes(original), QByteArray("the photo's own bytes"));
    VXDocOwner back(readSaved(save.get()->resultPath()));
    EXPECT_TRUE(VXDocIsSmartPhoto(back.get()));
    EXPECT_FALSE(hasTemporaryFiles(folder));
}

TEST(StackDocSave, FiltersThisBuildLacksWriteNothingAndLeaveTheEarlierFile) {
    const QString folder = freshFolder("stacksave-unknown");
    PCStackDocCtrlrOwner doc(grainedEditDoc());
    CFDataRef archive = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> held(archive);
    QByteArray text(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)), int(CFDataGetLength(archive)));
    const int groups = text.indexOf("<key>Groups</key>");
    text.insert(text.indexOf("<array>", groups) + 7,
                "<dict><key>ClassID</key><string>PCGroupFromANewerVersion</string></dict>");
    CFRef<CFDataRef> future(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.constData()), CFIndex(text.size())));
    ASSERT_EQ(doc.get()->loadArchive(future.get()), kVXNoErr);
    ASSERT_TRUE(doc.get()->hasUnknownNodes());

    for (int32_t format : {kVXImageFormatJPEG, kVXImageFormatTIFF, kVXImageFormatVXPhoto}) {
        SCOPED_TRACE(format);
        const QString path = QDir(folder).filePath(QStringLiteral("earlier.%1").arg(format));
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier file");
        earlier.close();
        const QByteArray before = savedBytes(path);
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->mFormat = format;
        EXPECT_EQ(save.get()->save(nullptr, path, doc.get(), nullptr), kVXErrNotSupported);
        EXPECT_EQ(savedBytes(path), before);
        EXPECT_TRUE(save.get()->resultPath().isEmpty());
    }
    EXPECT_FALSE(hasTemporaryFiles(folder));
    // The settings keep them for the next save.
    CFDataRef again = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, again), kVXNoErr);
    CFRef<CFDataRef> againHeld(again);
    EXPECT_TRUE(
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(again)), int(CFDataGetLength(again)))
            .contains("PCGroupFromANewerVersion"));
}

TEST(StackDocSave, SettingsGoToTheSettingsServiceAndTheRenderingToTheExportCache) {
    // The product's configuration names the edit-settings identifier.
    ASSERT_NE(SXHostConfig::sharedInstance(), nullptr);
    ASSERT_FALSE(SXHostConfig::preferredSettingsKey().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
    ASSERT_EQ(kVXNoErr, VXNDService::initialize(params));
    params->Release();
    VXNDService* service = VXNDService::sharedInstance();
    ASSERT_NE(service, nullptr);
    VXExportCacheMgr::sharedInstance()->initialize("test", int64_t(64) << 20);

    VXDocRef photo = nullptr;
    PCStackDocCtrlrOwner doc(grainedEditDoc(&photo));
    VXDocOwner photoOwner(photo);
    doc.get()->setExploreGlobalID(QStringLiteral("photo-guid"));
    VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
    ASSERT_EQ(save.get()->saveSettings(doc.get(), QSize(32, 32)), kVXNoErr);
    EXPECT_FALSE(save.get()->savedKey().isEmpty());

    VXNDSettingsWrapper* stored = nullptr;
    ASSERT_EQ(
        service->getSettingForPhotoCopy("photo-guid", &stored, SXHostConfig::preferredSettingsKey(), false),
        kVXNoErr);
    ASSERT_NE(stored, nullptr);
    const QByteArray archive = stored->archive();
    stored->Release();
    // The stored settings rebuild the same rendering from the photo.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    PCStackDocCtrlr* rebuilt = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(photo, data.get(), VXExploreKey(), 2, false, true, false,
                                                  nullptr, &rebuilt),
              kVXNoErr);
    PCStackDocCtrlrOwner rebuiltOwner(rebuilt);
    VXImageOwner a(directEditRender(doc.get())), b(directEditRender(rebuilt));
    EXPECT_EQ(meanStepDifference(a.get(), b.get()), 0.0);
    // The export cache holds the fitted rendering (32 x 20).
    EXPECT_TRUE(VXExportCacheMgr::sharedInstance()->cachedSizeExists("photo-guid", QSize(32, 20)));
    VXExportCacheMgr::sharedInstance()->invalidate("photo-guid");
    EXPECT_FALSE(VXExportCacheMgr::sharedInstance()->cachedSizeExists("photo-guid", QSize(32, 20)));

    // A photo without a GUID has nowhere to keep its settings.
    PCStackDocCtrlrOwner loose(grainedEditDoc());
    EXPECT_EQ(save.get()->saveSettings(loose.get()), kVXErrNotFound);
    EXPECT_EQ(save.get()->saveSettings(nullptr), kVXErrNullObject);
    service->shutdown();
    VXNDService::setSharedInstance(nullptr);
}

TEST(StackDocSave, ProxiesAreReducedLayeredDocuments) {
    PCStackDocCtrlrOwner doc(grainedEditDoc());
    VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
    CFDataRef data = nullptr;
    ASSERT_EQ(save.get()->createProxyData(doc.get(), 0.5, 2, nullptr, &data), kVXNoErr);
    CFRef<CFDataRef> held(data);
    VXDocRef proxy = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromStream(CFDataGetBytePtr(data), size_t(CFDataGetLength(data)),
                                               kVXImageFormatVXPhoto, nullptr, &proxy),
              kVXNoErr);
    VXDocOwner proxyOwner(proxy);
    EXPECT_EQ(VXDocGetBounds(proxy).width, 32);
    EXPECT_EQ(VXDocGetBounds(proxy).height, 20);
    EXPECT_EQ(VXDocGetLayerCount(proxy), 1);
    for (double scale : {0.0, 1.5, -1.0}) {
        SCOPED_TRACE(scale);
        CFDataRef none = nullptr;
        EXPECT_EQ(save.get()->createProxyData(doc.get(), scale, 2, nullptr, &none), kVXErrInternal);
        EXPECT_EQ(none, nullptr);
    }
}

// A photo shown turned (its camera's orientation, or a rotate in the edit
// module) is written by a layered save as it shows: upright layers on the
// turned canvas and orientation 1, so it opens again as it was seen, not
// turned a second time. A backup keeps the layers as stored, beside the
// settings that turn them.
TEST(StackDocSave, ALayeredSaveOfATurnedPhotoWritesItsLayersUpright) {
    const QString folder = freshFolder("turnedsave");
    VXDocOwner source(
        VXDocCreateWithParams(VXRect{0, 0, 64, 40}, kVXColorSpaceRGB, 16, 3, kVXDensityUnitInch, 240, 240));
    VXImageOwner plain(gradientImage(64, 40, 16));
    VXDocSetCompositeImage(source.get(), plain.get());
    VXMetaDataOwner meta;
    ASSERT_EQ(VXMetaDataCreate(meta.out()), kVXNoErr);
    VXMetaDataSetOrientation(meta.get(), 6);
    VXDocSetMetaData(source.get(), meta.get());
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(source.get(), nullptr, VXExploreKey(), 2, false, true,
                                                  false, nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner doc(made);
    ASSERT_EQ(doc.get()->orientAsCatalog(6), kVXNoErr);
    VXImageOwner upright;
    ASSERT_EQ(VXImageCreateRotatedImage(plain.get(), VXMetaDataCalcRotateDirection(6, 1), upright.out()),
              kVXNoErr);
    ASSERT_EQ(VXImageGetWidth(upright.get()), 40);

    struct Row {
        const char* what;
        bool backup;
        int32_t width, height;
        bool layerUpright;
    } rows[] = {{"layered save", false, 40, 64, true}, {"backup", true, 64, 40, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = QDir(folder).filePath(row.backup ? "turned.backup.vxphoto" : "turned.vxphoto");
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->mFormat = kVXImageFormatVXPhoto;
        ASSERT_EQ(row.backup ? save.get()->saveBackup(doc.get(), path, nullptr)
                             : save.get()->save(nullptr, path, doc.get(), nullptr),
                  kVXNoErr);
        VXDocOwner back(readSaved(path));
        ASSERT_TRUE(back);
        EXPECT_EQ(VXDocGetBounds(back.get()).width, row.width);
        EXPECT_EQ(VXDocGetBounds(back.get()).height, row.height);
        ASSERT_EQ(VXDocGetLayerCount(back.get()), 1);
        VXImageRef layer = VXLayerGetImage(VXDocGetLayerAtIndex(back.get(), 0));
        ASSERT_TRUE(layer);
        EXPECT_LE(meanStepDifference(layer, row.layerUpright ? upright.get() : plain.get()), 0.5);
        if (row.backup) continue;
        ASSERT_TRUE(VXDocGetMetaData(back.get()));
        EXPECT_EQ(VXMetaDataGetOrientation(VXDocGetMetaData(back.get())), 1);
        // Opened as the loader opens it (the catalog reads the file's own
        // orientation): shown once turned, as before the save.
        PCStackDocCtrlr* reopened = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(back.get(), nullptr, VXExploreKey(), 2, true, true,
                                                      false, nullptr, &reopened),
                  kVXNoErr);
        PCStackDocCtrlrOwner reopenedOwner(reopened);
        ASSERT_EQ(reopened->orientAsCatalog(VXMetaDataGetOrientation(VXDocGetMetaData(back.get()))),
                  kVXNoErr);
        VXImageOwner shown(directEditRender(reopened));
        ASSERT_TRUE(shown);
        EXPECT_LE(meanStepDifference(shown.get(), upright.get()), 0.5);
    }
}

namespace {

// A 64 x 40 photo of two layers: a gradient below and, over part of it, a
// turned gradient shown through a layer mask that covers only part of the
// layer (a ramp from hiding to showing), the mask's colour outside it
// `outside`.
VXDocRef maskedLayeredDoc(int32_t outside) {
    VXDocRef doc =
        VXDocCreateWithParams(VXRect{0, 0, 64, 40}, kVXColorSpaceRGB, 16, 3, kVXDensityUnitInch, 240, 240);
    VXImageOwner below(gradientImage(64, 40, 16));
    VXLayerOwner base(VXLayerCreateWithParams("Base", kVXColorSpaceRGB, 16, VXRect{0, 0, 64, 40}, 0, 0));
    VXLayerSetImage(base.get(), below.get());
    VXDocAddLayer(doc, base.get(), -1, 0);

    const VXRect tb{8, 4, 40, 30};
    VXImageOwner flat(gradientImage(tb.width, tb.height, 16)), above;
    VXImageCreateRotatedImage(flat.get(), kVXRotate180, above.out());
    VXImageAdjustBounds(above.get(), tb);
    VXLayerOwner top(VXLayerCreateWithParams("Top", kVXColorSpaceRGB, 16, tb, 0, 0));
    VXLayerSetImage(top.get(), above.get());
    VXImageOwner mask;
    const VXRect mb{12, 6, 30, 20};
    VXImageCreateWithParams2(mb, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, mask.out());
    std::vector<uint16_t> row(size_t(mb.width));
    for (int x = 0; x < mb.width; ++x)
        row[size_t(x)] = uint16_t(x * 65535 / (mb.width - 1));
    for (int y = mb.y; y < mb.y + mb.height; ++y)
        VXImageWrite2(mask.get(), VXRect{mb.x, y, mb.width, 1}, 0, 0, row.data(), 0, 0);
    VXLayerCreateLayerMask2(top.get(), mask.get());
    VXMaskSetDefaultColor(VXLayerGetLayerMask(top.get()), outside);
    VXDocAddLayer(doc, top.get(), -1, 0);
    VXDocSetTargetLayer(doc, VXDocGetLayerAtIndex(doc, 1));
    // Opened as a layered photo is (by its file type).
    VXDocSetPath(doc, "/tmp/masked.vxphoto");
    return doc;
}

PCStackDocCtrlr* openLayered(VXDocRef doc) {
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc, nullptr, VXExploreKey(), 2, true, true, false, nullptr,
                                                  &made),
              kVXNoErr);
    return made;
}

} // namespace

// A layered photo whose layers carry masks opens, renders, merges and saves
// as the document library flattens it: the masks hide what they cover
// (a focus stack's layers are all whole-canvas layers shown through masks).
TEST(StackDocSave, LayerMasksOfALayeredPhotoShowInTheEditRenderAndSurviveASave) {
    const QString folder = freshFolder("maskedsave");
    struct Row {
        int32_t outside;     // the mask's colour beyond its own rectangle
        int32_t orientation; // how the catalog shows the photo
    } rows[] = {{255, 1}, {0, 1}, {255, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "outside " << row.outside << " orientation " << row.orientation);
        VXDocOwner source(maskedLayeredDoc(row.outside));
        VXImageOwner flattened, expected;
        ASSERT_EQ(VXDocCreateFlattenedImage(source.get(), flattened.out()), kVXNoErr);
        ASSERT_EQ(VXImageCreateRotatedImage(
                      flattened.get(), VXMetaDataCalcRotateDirection(row.orientation, 1), expected.out()),
                  kVXNoErr);
        // Without the mask the top layer would cover its whole rectangle.
        VXLayerRef topLayer = VXDocGetLayerAtIndex(source.get(), 1);
        VXMaskSetEnabled(VXLayerGetLayerMask(topLayer), false);
        VXImageOwner unmasked;
        ASSERT_EQ(VXDocCreateFlattenedImage(source.get(), unmasked.out()), kVXNoErr);
        VXMaskSetEnabled(VXLayerGetLayerMask(topLayer), true);
        ASSERT_GT(meanStepDifference(unmasked.get(), flattened.get()), 3.0);

        PCStackDocCtrlrOwner doc(openLayered(source.get()));
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc.get()->layerCount(), 2);
        ASSERT_TRUE(doc.get()->layerAtIndex(1)->layerMask());
        ASSERT_EQ(doc.get()->orientAsCatalog(row.orientation), kVXNoErr);
        VXImageOwner shown(directEditRender(doc.get()));
        ASSERT_TRUE(shown);
        EXPECT_LE(meanStepDifference(shown.get(), expected.get()), 0.6);

        // A half-size render (the view, the thumbnail) masks alike.
        {
            VXImageOwner half(directEditRender(doc.get(), 0.5f, "Previewer"));
            ASSERT_TRUE(half);
            VXImageOwner reduced;
            const VXRect eb = VXImageGetBounds(expected.get());
            ASSERT_EQ(VXImageCreateScaledImage2(expected.get(), eb.width / 2, eb.height / 2, reduced.out()),
                      kVXNoErr);
            ASSERT_EQ(VXImageGetWidth(half.get()), eb.width / 2);
            EXPECT_LE(meanStepDifference(half.get(), reduced.get()), 2.0);
        }

        // A layered save keeps the mask; the file flattens and reopens as
        // it showed.
        const QString path = QDir(folder).filePath(
            QStringLiteral("masked-%1-%2.vxphoto").arg(row.outside).arg(row.orientation));
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->mFormat = kVXImageFormatVXPhoto;
        ASSERT_EQ(save.get()->save(nullptr, path, doc.get(), nullptr), kVXNoErr);
        VXDocOwner back(readSaved(path));
        ASSERT_TRUE(back);
        ASSERT_EQ(VXDocGetLayerCount(back.get()), 2);
        EXPECT_TRUE(VXLayerGetLayerMask(VXDocGetLayerAtIndex(back.get(), 1)));
        VXImageOwner backFlat;
        ASSERT_EQ(VXDocCreateFlattenedImage(back.get(), backFlat.out()), kVXNoErr);
        EXPECT_LE(meanStepDifference(backFlat.get(), expected.get()), 0.6);
        PCStackDocCtrlrOwner reopened(openLayered(back.get()));
        ASSERT_TRUE(reopened);
        VXImageOwner again(directEditRender(reopened.get()));
        ASSERT_TRUE(again);
        EXPECT_LE(meanStepDifference(again.get(), expected.get()), 0.6);
    }
}

namespace {

// The length of each layer record's mask data in a PSD (or PSB) file's
// layer-and-mask section, in record order (20 or more: the layer has a
// mask); empty when the section cannot be read.
std::vector<uint32_t> psdLayerMaskLengths(const QByteArray& file) {
    std::vector<uint32_t> out;
    size_t at = 0;
    auto take = [&](size_t n) -> uint64_t {
        if (at + n > size_t(file.size())) {
            at = size_t(file.size()) + 1;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | uint8_t(file[int(at + i)]);
        at += n;
        return v;
    };
    if (!file.startsWith("8BPS")) return out;
    at = 4;
    const bool big = take(2) == 2;
    at = 26;
    at += size_t(take(4)); // colour mode data
    at += size_t(take(4)); // image resources
    take(big ? 8 : 4);     // layer and mask information
    take(big ? 8 : 4);     // layer information
    const int16_t count = int16_t(take(2));
    for (int i = 0; i < std::abs(count) && at <= size_t(file.size()); ++i) {
        at += 16; // the rectangle
        const size_t channels = size_t(take(2));
        at += channels * (big ? 10 : 6);
        at += 12; // blend signature and key, opacity, clipping, flags, filler
        const size_t extra = size_t(take(4));
        const size_t next = at + extra;
        out.push_back(uint32_t(take(4)));
        at = next;
    }
    if (at > size_t(file.size())) out.clear();
    return out;
}

} // namespace

// A layered PSD or PSB written from an edit document keeps each layer's
// mask, as other applications read it: in the file the masked layer's
// record carries its mask, the file reads back with it and flattens as the
// edit showed. Before, every layer was written unmasked.
TEST(StackDocSave, ALayeredPsdKeepsTheLayerMasks) {
    const QString folder = freshFolder("maskedpsd");
    for (const int32_t format : {kVXImageFormatPSD, kVXImageFormatPSB}) {
        SCOPED_TRACE(format);
        VXDocOwner source(maskedLayeredDoc(255));
        VXImageOwner expected;
        ASSERT_EQ(VXDocCreateFlattenedImage(source.get(), expected.out()), kVXNoErr);
        PCStackDocCtrlrOwner doc(openLayered(source.get()));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc.get()->layerAtIndex(1)->layerMask());
        const QString path =
            QDir(folder).filePath(format == kVXImageFormatPSD ? QStringLiteral("masked.psd") : "masked.psb");
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->mFormat = format;
        ASSERT_EQ(save.get()->save(nullptr, path, doc.get(), nullptr), kVXNoErr);

        const std::vector<uint32_t> masks = psdLayerMaskLengths(savedBytes(path));
        ASSERT_EQ(masks.size(), 2u);
        EXPECT_EQ(masks[0], 0u) << "the bottom layer has no mask";
        EXPECT_GE(masks[1], 20u) << "the top layer's mask is in its record";

        VXDocOwner back(readSaved(path));
        ASSERT_TRUE(back);
        ASSERT_EQ(VXDocGetLayerCount(back.get()), 2);
        VXMaskRef mask = VXLayerGetLayerMask(VXDocGetLayerAtIndex(back.get(), 1));
        ASSERT_TRUE(mask);
        EXPECT_TRUE(VXMaskGetEnabled(mask));
        VXImageOwner backFlat;
        ASSERT_EQ(VXDocCreateFlattenedImage(back.get(), backFlat.out()), kVXNoErr);
        EXPECT_LE(meanStepDifference(backFlat.get(), expected.get()), 0.6);

        // psd-tools, reading on its own, finds the top layer's mask where
        // the layer lies, turned on.
        QProcess oracle;
        oracle.start(QStringLiteral(SCALORA_PYTHON),
                     {QStringLiteral(SCALORA_PSD_ORACLE), path, QDir(folder).filePath("composite.raw")});
        ASSERT_TRUE(oracle.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(oracle.readAllStandardOutput())
                                      .split('\n', Qt::SkipEmptyParts)
                                      .filter("layer\t");
        ASSERT_EQ(lines.size(), 2) << oracle.readAllStandardError().toStdString();
        // layer name left top right bottom visible opacity blend, then the
        // mask's flag, bounds, default colour and disabled flag.
        EXPECT_EQ(lines[0].split('\t').value(9), "0") << lines[0].toStdString();
        EXPECT_EQ(lines[1].split('\t').mid(9).join(' '), "1 8 4 48 34 0 0") << lines[1].toStdString();
    }
}

namespace {

// Each layer's settings archive, as text.
std::vector<QByteArray> layerArchives(PCStackDocCtrlr* doc) {
    std::vector<QByteArray> out;
    for (int32_t i = 0; i < doc->layerCount(); ++i) {
        CFDataRef archive = nullptr;
        EXPECT_EQ(doc->layerAtIndex(i)->imageStackCtrlr()->createArchive(nullptr, archive), kVXNoErr);
        CFRef<CFDataRef> held(archive);
        out.push_back(archive ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                                           int(CFDataGetLength(archive)))
                              : QByteArray());
    }
    return out;
}

// The kinds of bundle each layer's stack holds, group by group.
std::vector<QStringList> layerBundles(PCStackDocCtrlr* doc) {
    std::vector<QStringList> out;
    for (int32_t i = 0; i < doc->layerCount(); ++i) {
        QStringList kinds;
        VXCoreStackCtrlr* stack = doc->layerAtIndex(i)->imageStackCtrlr();
        for (int32_t g = 0; g < stack->groupCount(); ++g)
            if (VXCoreStackGroup* group = stack->groupAtIndex(g))
                for (int32_t b = 0; b < group->bundleCount(); ++b)
                    if (VXCoreStackBundle* bundle = group->bundleAtIndex(b)) kinds << bundle->classID();
        out.push_back(kinds);
    }
    return out;
}

} // namespace

// A layered save keeps each layer's own settings with the layer: opened
// again for an edit, every layer has its filters, its exposure and its
// layer bundle's limits and mask back, and the edit renders as before. A
// file without them (from an earlier build) opens with the layers' pixels
// alone, and a record that cannot be read leaves only its layer without
// settings.
TEST(StackDocSave, ALayeredSaveKeepsEachLayersSettingsForTheNextEdit) {
    const QString folder = freshFolder("layersettings");
    VXDocOwner source(maskedLayeredDoc(255));
    PCStackDocCtrlrOwner doc(openLayered(source.get()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc.get()->layerCount(), 2);
    auto stackOf = [](PCStackDocCtrlr* d, int32_t i) {
        return static_cast<PCStackCtrlr*>(d->layerAtIndex(i)->imageStackCtrlr());
    };
    // A film grain below; above, a copy's +2 exposure, a grain of its own
    // and a layer bundle showing the layer over the highlights through a
    // luminosity mask.
    for (int32_t i = 0; i < 2; ++i) {
        VXCoreStackBundle* grain = nullptr;
        ASSERT_EQ(stackOf(doc.get(), i)
                      ->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
                  kVXNoErr);
        static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(i == 0 ? 1.0f : 0.6f);
    }
    VXCoreStackBundle* tone = nullptr;
    ASSERT_EQ(
        stackOf(doc.get(), 1)->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &tone),
        kVXNoErr);
    static_cast<VXCoreStackBundleColorTone*>(tone)->setExposure(2.0f);
    VXCoreStackBundleLayer* bundle = nullptr;
    ASSERT_EQ(VXCoreStackBundleLayer::make(stackOf(doc.get(), 1), &bundle), kVXNoErr);
    bundle->blendingOptionsStackItem()->setParamInt("BlendingOptionsApplyType", 1);
    ASSERT_EQ(stackOf(doc.get(), 1)->makeLuminosityMask(bundle), kVXNoErr);
    const std::vector<QByteArray> archives = layerArchives(doc.get());
    VXImageOwner edited(directEditRender(doc.get()));
    ASSERT_TRUE(edited);
    PCStackDocCtrlrOwner plain(openLayered(source.get()));
    VXImageOwner unedited(directEditRender(plain.get()));
    ASSERT_GT(meanStepDifference(edited.get(), unedited.get()), 3.0) << "the settings must show";

    const QString path = QDir(folder).filePath(QStringLiteral("settings.vxphoto"));
    VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
    save.get()->mFormat = kVXImageFormatVXPhoto;
    ASSERT_EQ(save.get()->save(nullptr, path, doc.get(), nullptr), kVXNoErr);
    EXPECT_FALSE(hasTemporaryFiles(folder));
    // What other programs read stays as it was: the composite is the edit's
    // rendering, the layers the photo's own pixels.
    {
        VXDocOwner back(readSaved(path));
        ASSERT_TRUE(back);
        EXPECT_LE(meanStepDifference(VXDocGetCompositeImage(back.get()), edited.get()), 0.6);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_LE(meanStepDifference(VXLayerGetImage(VXDocGetLayerAtIndex(back.get(), i)),
                                         VXLayerGetImage(VXDocGetLayerAtIndex(source.get(), i))),
                      0.5)
                << i;
    }

    struct Row {
        const char* what;
        std::function<void(VXDocRef)> change;
        bool belowKept, aboveKept;
    } const rows[] = {
        {"as saved", [](VXDocRef) {}, true, true},
        {"a file from before layers kept their settings",
         [](VXDocRef d) {
             for (int32_t i = 0; i < VXDocGetLayerCount(d); ++i)
                 VXLayerSetStackSettings(VXDocGetLayerAtIndex(d, i), {});
         },
         false, false},
        {"unreadable settings above",
         [](VXDocRef d) {
             VXLayerSetStackSettings(VXDocGetLayerAtIndex(d, 1), {'n', 'o', 't', ' ', 'x'});
         },
         true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VXDocOwner back(readSaved(path));
        ASSERT_TRUE(back);
        row.change(back.get());
        PCStackDocCtrlrOwner reopened(openLayered(back.get()));
        ASSERT_TRUE(reopened);
        ASSERT_EQ(reopened.get()->layerCount(), 2);
        // Kept settings come back as they were archived; a layer without
        // them holds what a fresh stack of its pixels holds.
        const std::vector<QByteArray> got = layerArchives(reopened.get());
        const std::vector<QStringList> kinds = layerBundles(reopened.get()), none = layerBundles(plain.get());
        if (row.belowKept)
            EXPECT_EQ(got[0], archives[0]);
        else
            EXPECT_EQ(kinds[0], none[0]);
        if (row.aboveKept)
            EXPECT_EQ(got[1], archives[1]);
        else
            EXPECT_EQ(kinds[1], none[1]);
        EXPECT_EQ(reopened.get()->layerAtIndex(1)->layerBundle() != nullptr, row.aboveKept);
        VXImageOwner again(directEditRender(reopened.get()));
        ASSERT_TRUE(again);
        if (row.belowKept && row.aboveKept) EXPECT_LE(meanStepDifference(again.get(), edited.get()), 0.6);
        if (!row.belowKept && !row.aboveKept) EXPECT_LE(meanStepDifference(again.get(), unedited.get()), 0.6);
        if (row.belowKept != row.aboveKept) {
            EXPECT_GT(meanStepDifference(again.get(), edited.get()), 1.0);
            EXPECT_GT(meanStepDifference(again.get(), unedited.get()), 1.0);
        }
    }
}
