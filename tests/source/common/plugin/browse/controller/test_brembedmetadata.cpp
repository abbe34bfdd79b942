// Embed Metadata and the hand-offs over a real catalogued folder of real
// files (the JPEG, TIFF and PSB fixtures, a layered PSD, a PSD with layer
// groups, a DNG and a video), the browse controller over an offscreen grid,
// every file read back with Exiv2 and the image-format readers.

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

#include "unprivileged.h"
#include "brcontroller.h"
#include "brembedmetadata.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "sxsettings.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/" + name;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An XMP text of a file (or of a sidecar), empty when it has none. Exiv2
// reads the file; large documents (PSB), which it does not read, give their
// XMP packet through our reader and Exiv2 parses that.
std::string xmpValue(const QString& path, const char* key) {
    Exiv2::XmpData xmp;
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        xmp = image->xmpData();
    } catch (const Exiv2::Error&) {
        VXDocOwner doc;
        if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr,
                                           doc.out()) ||
            !doc || !VXDocGetMetaData(doc.get()))
            return "<unread>";
        if (Exiv2::XmpParser::decode(xmp, VXMetaDataGetRawXMP(VXDocGetMetaData(doc.get()))) != 0)
            return "<unparsed>";
    }
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it == xmp.end() ? std::string() : it->toString();
}

long exifOrientation(const QString& path) {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return it == image->exifData().end() ? 0 : it->toLong();
}

struct DocFacts {
    int32_t width = 0, height = 0, layers = 0;
    // Each layer's name, blend, opacity and visibility.
    std::vector<std::string> layerRecords;
};

DocFacts docFacts(const QString& path) {
    DocFacts facts;
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()) ||
        !doc)
        return facts;
    const VXRect b = VXDocGetBounds(doc.get());
    facts.width = b.width;
    facts.height = b.height;
    facts.layers = VXDocGetLayerCount(doc.get());
    for (VXLayerRef layer : VXDocGetLayers(doc.get()))
        facts.layerRecords.push_back(VXLayerGetName(layer) + " " + std::to_string(VXLayerGetBlend(layer)) +
                                     " " + std::to_string(VXLayerGetOpacity(layer)) +
                                     (VXLayerGetVisible(layer) ? " shown" : " hidden"));
    return facts;
}

// The first colour sample of a pixel of a file's composite (or first
// layer); -1 when the file does not read.
int sampleAt(const QString& path, int x, int y) {
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()) ||
        !doc)
        return -1;
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    if (!image) return -1;
    const auto* base = static_cast<const uint8_t*>(VXImageLockBuffer(image));
    const uint8_t* p = base + size_t(y) * VXImageGetRowBytes(image) + size_t(x) * VXImageGetColBytes(image);
    const int value = VXImageGetPlaneBytes(image) == 2 ? *reinterpret_cast<const uint16_t*>(p) : *p;
    VXImageUnlockBuffer(image);
    return value;
}

// What the message boxes were asked, answered with Ok unless told.
struct EmbedDialogs {
    QList<TessolDialogRequest> asked;
    int answer = QMessageBox::Ok;
    QStringList titles() const {
        QStringList out;
        for (const TessolDialogRequest& r : asked)
            out << r.title;
        return out;
    }
};

constexpr const char* kTitle = "Chelsea on the sofa";

class EmbedMetadata : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        ASSERT_TRUE(QDir().mkpath(folderPath()));
        copy("cat.jpg", "photo one.jpg");
        copy("cat16.tif", "turned.tif");
        copy("im-rgb16.psb", "layers.psb");
        copy("gimp-rgb8.psd", "groups.psd");
        // A layered PSD our reader takes whole, and a DNG, both written here.
        saveAs(fixture("im-rgb16.psb"), "layers.psd", kVXImageFormatPSD);
        saveAs(fixture("cat.jpg"), "negative.dng", kVXImageFormatDNG);
        QFile video(path("clip.mp4"));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly) && video.write("not really a movie") > 0);
        video.close();
        // The TIFF is stored as it was shot: turned, to be shown upright.
        {
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path("turned.tif")).toStdString());
            image->readMetadata();
            image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
            image->writeMetadata();
        }
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        for (const char* name : {"photo one.jpg", "turned.tif", "layers.psb", "layers.psd", "groups.psd",
                                 "negative.dng", "clip.mp4"})
            setTitle(key(name), kTitle);

        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            mDialogs.asked << r;
            return mDialogs.answer;
        });
        BREmbedMetaData::setErrorReporterForTesting(
            [this](const QString& title, VXResult code) { mErrors << qMakePair(title, code); });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        BREmbedMetaData::setErrorReporterForTesting({});
        BRController::setHandOffNeighbours({});
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        QFile::setPermissions(folderPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString path(const QString& name) const { return folderPath() + "/" + name; }
    void copy(const char* from, const QString& to) {
        ASSERT_TRUE(QFile::copy(fixture(from), path(to))) << from;
        QFile::setPermissions(path(to), QFile::ReadOwner | QFile::WriteOwner);
    }
    void saveAs(const QString& from, const QString& to, int32_t type) {
        VXDocOwner doc;
        ASSERT_EQ(
            VXImageFormatCreateDocFromFile(QFile::encodeName(from).constData(), nullptr, nullptr, doc.out()),
            kVXNoErr);
        ASSERT_EQ(
            VXImageFormatSaveDoc(QFile::encodeName(path(to)).constData(), type, nullptr, doc.get(), nullptr),
            kVXNoErr);
    }
    VXExploreKey key(const QString& name) const {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(path(name)), &k);
        return k;
    }
    void setTitle(const VXExploreKey& k, const QString& title) {
        ASSERT_TRUE(k.isValid());
        scalora_test::updateCatalogItem(catalog(), k, kVXExploreWriteProperties,
                                        [&](VXExploreBaseItem* item) {
                                            VXExploreMetadata m = item->metadata();
                                            m.title = title;
                                            m.rating = 4;
                                            item->setMetadata(m);
                                        });
    }
    VXExploreMetadataProperties stored(const VXExploreKey& k) {
        VXExploreMetadataProperties out;
        VXExploreBaseItem* item = nullptr;
        if (catalog()->readCopy(k, 0, &item) == kVXNoErr && item) {
            out = item->metadata();
            item->Release();
        }
        return out;
    }
    VXResult embedOne(const QString& name) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(key(name), 16, &item), kVXNoErr);
        VXExploreBaseItemOwner owner(item);
        return BREmbedMetaData::embedInPhoto(item, nullptr);
    }
    void writeSidecar(const QString& name) {
        QFile sidecar(QString::fromStdString(
            VXMetaDataSidecarPathForImage(QFile::encodeName(path(name)).toStdString())));
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
    }
    bool hasSidecar(const QString& name) const {
        return QFileInfo::exists(QString::fromStdString(
            VXMetaDataSidecarPathForImage(QFile::encodeName(path(name)).toStdString())));
    }
    // The browse controller over the folder, in an offscreen grid.
    void startController() {
        SXSettings::sharedInstance()->setGroupRawPlusJpg(false);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        ASSERT_NE(controller->gridController(), nullptr);
        controller->activate();
        view->show();
        BRGridController* grid = controller->gridController();
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        VXExploreSearchNode* search = new VXExploreSearchNode();
        controller->browserModel()->setSearchNode(search);
        ASSERT_EQ(grid->search(search, nullptr), kVXNoErr);
        search->Release();
        controller->onGridViewItemsInitialzied(grid->gridKeysCount());
    }
    void select(const QStringList& names) {
        QList<VXExploreKey> keys;
        for (const QString& name : names)
            keys << key(name);
        controller->setSelectedKeys(keys, 1, true);
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    EmbedDialogs mDialogs;
    QList<QPair<QString, VXResult>> mErrors;
    brtest::FakeHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
};

// Each writable format takes the catalog's metadata into the file, keeps
// what the file is (its layers, its pixels' size) and loses its sidecar.
TEST_F(EmbedMetadata, EachFormatHoldsTheCatalogMetadataAfterwards) {
    struct Row {
        const char* name;
        bool keepsLayers;
        bool dropsSidecar; // a file saved again or merged holds all its sidecar held
    } rows[] = {{"photo one.jpg", false, false},
                {"layers.psd", true, true},
                {"layers.psb", true, true},
                {"negative.dng", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSidecar(row.name);
        const DocFacts before = docFacts(path(row.name));
        ASSERT_GT(before.width, 0);
        ASSERT_EQ(embedOne(row.name), kVXNoErr);
        EXPECT_EQ(xmpValue(path(row.name), "Xmp.dc.title"), std::string("lang=\"x-default\" ") + kTitle);
        EXPECT_EQ(xmpValue(path(row.name), "Xmp.xmp.Rating"), "4");
        const DocFacts after = docFacts(path(row.name));
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        if (row.keepsLayers) {
            EXPECT_GT(before.layers, 1);
            EXPECT_EQ(after.layers, before.layers);
            EXPECT_EQ(after.layerRecords, before.layerRecords);
        }
        EXPECT_EQ(hasSidecar(row.name), !row.dropsSidecar);
    }
    // Nothing is left beside the files.
    const QStringList left = QDir(folderPath()).entryList({"temp*", ".*temp*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// A TIFF stored turned is saved upright: the file and its catalog entry
// say orientation 1, the pixels' sides swap, the photo looks the same.
TEST_F(EmbedMetadata, ATurnedTiffIsSavedUprightWithOrientationOneInFileAndCatalog) {
    const DocFacts before = docFacts(path("turned.tif"));
    ASSERT_EQ(exifOrientation(path("turned.tif")), 6);
    std::vector<int> storedSamples(size_t(before.width) * size_t(before.height), -1);
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{before.width - 1, 0}, std::pair{before.width / 3, before.height / 2},
          std::pair{before.width - 1, before.height - 1}})
        storedSamples[size_t(x) + size_t(y) * size_t(before.width)] = sampleAt(path("turned.tif"), x, y);
    ASSERT_EQ(embedOne("turned.tif"), kVXNoErr);
    EXPECT_EQ(xmpValue(path("turned.tif"), "Xmp.dc.title"), std::string("lang=\"x-default\" ") + kTitle);
    const long orientation = exifOrientation(path("turned.tif"));
    EXPECT_TRUE(orientation == 1 || orientation == 0) << orientation;
    const std::string xmpOrientation = xmpValue(path("turned.tif"), "Xmp.tiff.Orientation");
    EXPECT_TRUE(xmpOrientation.empty() || xmpOrientation == "1") << xmpOrientation;
    const DocFacts after = docFacts(path("turned.tif"));
    EXPECT_EQ(after.width, before.height);
    EXPECT_EQ(after.height, before.width);
    // Orientation 6 shows the stored pixel (x, y) at (H - 1 - y, x).
    const int w = before.width, h = before.height;
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w / 3, h / 2}, std::pair{w - 1, h - 1}})
        EXPECT_EQ(sampleAt(path("turned.tif"), h - 1 - y, x),
                  storedSamples[size_t(x) + size_t(y) * size_t(w)])
            << x << "," << y;
    EXPECT_EQ(stored(key("turned.tif")).orientation, 1);
    EXPECT_EQ(stored(key("turned.tif")).title, kTitle) << "the catalog's own metadata stays";
}

// A document that saving again would damage is left alone, the run goes on
// with the next photo, and the user learns of it from the box even though
// a later photo was written.
TEST_F(EmbedMetadata, APsdWithLayerGroupsIsLeftAloneAndItsCodeIsReportedAfterLaterPhotos) {
    const QByteArray psd = bytesOf(path("groups.psd"));
    BREmbedMetaData command({key("groups.psd"), key("photo one.jpg")});
    EXPECT_EQ(command.execute(), BREmbedMetaData::kUnsupportedElements);
    EXPECT_EQ(bytesOf(path("groups.psd")), psd);
    EXPECT_EQ(xmpValue(path("photo one.jpg"), "Xmp.dc.title"), std::string("lang=\"x-default\" ") + kTitle)
        << "the photo after it was still written";
    ASSERT_TRUE(mDialogs.titles().contains("Embed Metadata Error"))
        << mDialogs.titles().join("|").toStdString();
    const TessolDialogRequest box = mDialogs.asked.last();
    EXPECT_TRUE(box.text.startsWith("A photo contains unsupported elements. These could include:"));
    EXPECT_TRUE(box.text.contains("Layer Groups"));
    EXPECT_TRUE(mErrors.isEmpty());
}

// Versions are passed over, a video gets a sidecar, a RAW-like file of no
// writable type is not touched: nothing is reported.
TEST_F(EmbedMetadata, AVideoGetsASidecarAndNothingElseIsWritten) {
    const QByteArray movie = bytesOf(path("clip.mp4"));
    BREmbedMetaData command({key("clip.mp4")});
    EXPECT_EQ(command.execute(), kVXNoErr);
    EXPECT_EQ(bytesOf(path("clip.mp4")), movie);
    ASSERT_TRUE(hasSidecar("clip.mp4"));
    const QString sidecar = QString::fromStdString(
        VXMetaDataSidecarPathForImage(QFile::encodeName(path("clip.mp4")).toStdString()));
    EXPECT_EQ(xmpValue(sidecar, "Xmp.dc.title"), std::string("lang=\"x-default\" ") + kTitle);
    EXPECT_TRUE(mDialogs.asked.isEmpty());
    EXPECT_TRUE(mErrors.isEmpty());
}

// A file that cannot be read again is not replaced, keeps its sidecar and
// the photo-error box names the failure.
TEST_F(EmbedMetadata, AFailedRewriteKeepsTheFileAndItsSidecar) {
    // The TIFF is cut short after it was catalogued.
    QByteArray tiff = bytesOf(path("turned.tif"));
    tiff.truncate(tiff.size() / 2);
    {
        QFile f(path("turned.tif"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tiff);
    }
    writeSidecar("turned.tif");
    BREmbedMetaData command({key("turned.tif"), key("photo one.jpg")});
    const VXResult result = command.execute();
    EXPECT_NE(result, kVXNoErr);
    EXPECT_NE(result, BREmbedMetaData::kUnsupportedElements);
    EXPECT_EQ(bytesOf(path("turned.tif")), tiff);
    EXPECT_TRUE(hasSidecar("turned.tif"));
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_EQ(mErrors.first().first, "Embed Metadata");
    EXPECT_EQ(mErrors.first().second, result);
    EXPECT_EQ(xmpValue(path("photo one.jpg"), "Xmp.dc.title"), "") << "a failure ends the run";
}

// The question names the count and the noun; Cancel writes nothing.
TEST_F(EmbedMetadata, TheQuestionCountsThePhotosAndCancelWritesNothing) {
    struct Row {
        QStringList names;
        const char* text;
    } rows[] = {{{"photo one.jpg"}, "Embed Metadata in 1 Photo?"},
                {{"photo one.jpg", "layers.psd"}, "Embed Metadata in 2 Photos?"}};
    const QByteArray jpeg = bytesOf(path("photo one.jpg"));
    mDialogs.answer = QMessageBox::Cancel;
    for (const Row& row : rows) {
        mDialogs.asked.clear();
        QList<VXExploreKey> keys;
        for (const QString& name : row.names)
            keys << key(name);
        BREmbedMetaData command(keys);
        EXPECT_FALSE(command.checkTargets(true));
        ASSERT_EQ(mDialogs.asked.size(), 1);
        EXPECT_EQ(mDialogs.asked.first().text, row.text);
        EXPECT_TRUE(mDialogs.asked.first().title.isEmpty());
        EXPECT_TRUE(mDialogs.asked.first().informativeText.startsWith("You are about to embed metadata"));
    }
    EXPECT_EQ(bytesOf(path("photo one.jpg")), jpeg);
    mDialogs.answer = QMessageBox::Ok;
    BREmbedMetaData command({key("photo one.jpg")});
    EXPECT_TRUE(command.checkTargets(true));
}

// A folder that cannot be written gives "Permission Denied" before
// anything is asked or written.
TEST_F(EmbedMetadata, AReadOnlyFolderGivesPermissionDeniedAndWritesNothing) {
    // Permission bits do not bind the superuser: the check runs as the
    // unprivileged user, who owns the folder but may not write it.
    scalora_test::handToUnprivilegedUser(folderPath().toStdString());
    // The test's own temporary folder (outside the isolated tree) lets that
    // user pass, so only the folder's own bits refuse the writes.
    QFile::setPermissions(mDir.path(), QFile::permissions(mDir.path()) | QFile::ExeOther);
    ASSERT_TRUE(QFile::setPermissions(folderPath(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther));
    const QByteArray jpeg = bytesOf(path("photo one.jpg"));
    BREmbedMetaData command({key("photo one.jpg")});
    {
        scalora_test::AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.ok());
        ASSERT_FALSE(QFileInfo(folderPath()).isWritable());
        EXPECT_FALSE(command.checkTargets(true));
    }
    EXPECT_EQ(mDialogs.titles(), QStringList{"Permission Denied"});
    EXPECT_EQ(bytesOf(path("photo one.jpg")), jpeg);
}

// The command from browse: the selected photos, asked first.
TEST_F(EmbedMetadata, BrowseEmbedsTheSelectedPhotosAfterTheQuestion) {
    startController();
    select({"photo one.jpg", "layers.psd"});
    EXPECT_EQ(controller->embedMetadataOfTargets(true), kVXNoErr);
    ASSERT_FALSE(mDialogs.asked.isEmpty());
    EXPECT_EQ(mDialogs.asked.first().text, "Embed Metadata in 2 Photos?") << "the question came first";
    EXPECT_EQ(xmpValue(path("photo one.jpg"), "Xmp.dc.title"), std::string("lang=\"x-default\" ") + kTitle);
    EXPECT_EQ(xmpValue(path("layers.psd"), "Xmp.dc.title"), std::string("lang=\"x-default\" ") + kTitle);
    EXPECT_EQ(xmpValue(path("turned.tif"), "Xmp.dc.title"), "") << "not selected";
}

// Edit Single Photo hands the chosen file, whatever its name, to the resize
// module; Quick Export writes only when one photo is selected.
TEST_F(EmbedMetadata, EditSinglePhotoAndQuickExportHandOnTheirPhoto) {
    QStringList edited, exported;
    QString module;
    BRHandOffNeighbours n;
    n.editPhoto = [&](VXPhotoLocation* location, const QString& id) {
        edited << location->path().toString();
        module = id;
        return kVXNoErr;
    };
    n.quickExport = [&](QWidget*, VXPhotoLocation* location) {
        exported << location->path().toString();
        return kVXNoErr;
    };
    BRController::setHandOffNeighbours(n);
    startController();
    const QString odd = path("-\"odd\" name.jpg");
    ASSERT_TRUE(QFile::copy(path("photo one.jpg"), odd));
    EXPECT_EQ(controller->editSingleImagePath(odd), kVXNoErr);
    EXPECT_EQ(edited, QStringList{odd});
    EXPECT_EQ(module, VXQtStringFromCF(kVXKMFPluginIDGrowix));
    EXPECT_EQ(controller->editSingleImagePath(path("missing.jpg")), kVXErrFileNotFound);
    EXPECT_EQ(edited.size(), 1);

    select({"photo one.jpg", "layers.psd"});
    EXPECT_EQ(controller->quickExportSelection(), kVXNoErr);
    EXPECT_TRUE(exported.isEmpty()) << "two photos: nothing";
    select({"photo one.jpg"});
    EXPECT_EQ(controller->quickExportSelection(), kVXNoErr);
    EXPECT_EQ(exported, QStringList{path("photo one.jpg")});
    // Hand-offs to modules this product has not answer 1025.
    EXPECT_EQ(controller->createHdr(), kVXErrNotSupported);
}

} // namespace
