// The open document's I/O with real files: loading decoded documents,
// saving in every writable format, the PSB switch, failures that must leave
// the old file and the document's state alone, the mask swap of layered
// writes, documents at a mip level.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SXDoc.h"
#include "SXEmitter.h"
#include "VXCoreDocExporter.h"
#include "docmgr_support.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/document/VXLayer.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"

#include "raw_brackets.h"
#include "unprivileged.h"
#include "vx/rawprocessing/VXLumoraRawData.h"

using namespace docmgrtest;

namespace {

// A document opened (mode 0) from a decoded gradient; one reference.
SXDoc* openGradient(int32_t w, int32_t h, bool withMask = false) {
    // The SXDoc loads from this source, and the reference made here is released further down, so a
    // caller owes one Release() on the returned document and nothing more.
    VXDocRef source = makeGradientDoc(w, h);
    if (withMask) {
        // The mask is an 8-bit gray image as large as the document, filled evenly with 200, so it
        // lies between fully hiding (0) and fully showing (255).
        VXImageRef mask = nullptr;
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &mask);
        VXImageFill(mask, 200);
        VXLayerCreateLayerMask2(VXDocGetLayerAtIndex(source, 0), mask);
        VXImageRelease(mask);
    }
    SXDoc* doc = new SXDoc();
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // function that returns a pointer. A failed load is therefore reported, and the document is
    // returned all the same.
    EXPECT_EQ(0, doc->loadNativeDoc(source, 0, -1, 0, false));
    VXDocRelease(source);
    return doc;
}

// Looks at regular files directly in the folder whose names begin with temp. QDir::Hidden has to
// be given, since entryList() otherwise leaves hidden files out. An empty list tells a test that a
// save or export removed its working file.
QStringList tempLeftovers(const QString& folder) {
    return QDir(folder).entryList({"temp*"}, QDir::Files | QDir::Hidden);
}

// Ignores both paths and touches no file, so whatever is on disk after a failed save was left
// there by the save itself.
VXResult failingReplace(const QString&, const QString&) {
    return kVXErrFileWrite;
}

// The replacer is static state of SXDoc and would stay in force for later tests. The destructor
// clears it even when a fatal assertion leaves the block early. It sets null and does not bring
// back an earlier replacer, so these scopes must not be nested.
struct ReplacerScope {
    explicit ReplacerScope(SXDoc::FileReplacer r) { SXDoc::setFileReplacer(r); }
    ~ReplacerScope() { SXDoc::setFileReplacer(nullptr); }
};

} // namespace

// The second argument of loadNativeDoc() is the mode: 0 opens, 1 reloads and replaces the content,
// 2 adds the source as a further layer. Mode 0 runs inside openGradient(), then 1 and 2 run on the
// same document.
TEST(SXDocIOTest, LoadModesReplaceAndAddLayers) {
    SXDoc* doc = openGradient(20, 10);
    EXPECT_EQ(1, doc->layerCount());
    EXPECT_FALSE(doc->isModified());
    EXPECT_TRUE(doc->targetLayer() || doc->layerCount() == 1);

    // Connected after the document is opened, so the messages of that first load are not
    // collected. The lambda refers to this local list while the emitter is a shared instance, so
    // the connection has to be cut before the test returns.
    QList<int> kinds;
    auto c = QObject::connect(SXEmitter::instance(), &SXEmitter::docModel,
                              [&](const SXDocModelMsg& m) { kinds << m.kind; });
    VXDocRef bigger = makeGradientDoc(30, 16);
    ASSERT_EQ(0, doc->loadNativeDoc(bigger, 1, -1, 0, false)); // reload
    // One reload sends exactly two messages, kind 1 and then kind 2; a message too many or the
    // other order fails here.
    EXPECT_EQ((QList<int>{1, 2}), kinds);
    int32_t w = 0, h = 0;
    doc->documentSize(&w, &h);
    EXPECT_EQ(30, w);
    EXPECT_EQ(16, h);
    EXPECT_EQ(1, doc->layerCount());
    // The same source is loaded a second time, so the reload must have left it usable. The
    // document now has the reloaded layer plus this one, 2 in all, and counts as modified.
    ASSERT_EQ(0, doc->loadNativeDoc(bigger, 2, -1, 0, false)); // add as layer
    EXPECT_EQ(2, doc->layerCount());
    EXPECT_TRUE(doc->isModified());
    QObject::disconnect(c);
    VXDocRelease(bigger);
    EXPECT_EQ(kVXErrNullObject, doc->loadNativeDoc(nullptr, 0, -1, 0, false));
    doc->Release();
}

// Walks the library's format table and not a fixed list, so a format that becomes writable is
// covered without a change here. Entries that cannot be written or have no extension are skipped.
TEST(SXDocIOTest, SaveAsEveryWritableFormat) {
    const QString folder = freshFolder(QStringLiteral("saveas"));
    SXDoc* doc = openGradient(48, 32);
    int saved = 0;
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs()) {
        if (!desc.canWrite || desc.extensions.empty()) continue;
        const QString path = QDir(folder).filePath("out." + QString::fromStdString(desc.extensions[0]));
        // The save of the previous round cleared the modified state. Without setting it again, the
        // check after the save would pass even if this save never touched it.
        doc->setDocState(1);
        // Taken anew in each round because one document goes through all the formats and its count
        // keeps growing; a round may add exactly one.
        const int32_t before = doc->savedCount();
        SXDocSaveOptions options;
        options.fileType = desc.type;
        options.quality = 90;
        // A plain save also makes the target the document's own path, so from the second round on
        // the document already belongs to a file of another type when it is saved.
        ASSERT_EQ(0, doc->save(VXQtPath(path), options, nullptr)) << desc.name;
        EXPECT_TRUE(QFileInfo(path).size() > 0) << desc.name;
        EXPECT_EQ(path, doc->path().toString()) << desc.name;
        EXPECT_FALSE(doc->isModified()) << desc.name;
        EXPECT_FALSE(doc->isUntitled()) << desc.name;
        EXPECT_EQ(before + 1, doc->savedCount()) << desc.name;
        // The file reads back at the same size.
        VXDocRef back = nullptr;
        ASSERT_EQ(
            0, VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &back))
            << desc.name;
        EXPECT_EQ(48, VXDocGetBounds(back).width) << desc.name;
        VXDocRelease(back);
        ++saved;
    }
    // A floor, not an exact number: it keeps the test from passing when the loop skipped nearly
    // all of the table.
    EXPECT_GE(saved, 6);
    EXPECT_TRUE(tempLeftovers(folder).isEmpty()) << tempLeftovers(folder).join(",").toStdString();
    doc->Release();
}

// The first save gives the document its path and a saved count of 1. The flat copy then writes a
// real JPEG, but path, modified state and count must all read as they did before it.
TEST(SXDocIOTest, FlatCopyLeavesTheDocumentAlone) {
    const QString folder = freshFolder(QStringLiteral("flatcopy"));
    SXDoc* doc = openGradient(40, 30);
    const QString own = QDir(folder).filePath("own.tif");
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatTIFF;
    ASSERT_EQ(0, doc->save(VXQtPath(own), options, nullptr));
    // Has to come after the first save, which clears the state; otherwise there would be no
    // unsaved work for the flat copy to preserve.
    doc->setDocState(1);
    const QString copy = QDir(folder).filePath("copy.jpg");
    options.fileType = kVXImageFormatJPEG;
    // The options object is reused, so this second save differs from the first only in file type
    // and in this flag.
    options.flatCopy = true;
    ASSERT_EQ(0, doc->save(VXQtPath(copy), options, nullptr));
    EXPECT_EQ(kVXImageFormatJPEG, typeOfFile(copy));
    EXPECT_EQ(own, doc->path().toString());
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(1, doc->savedCount());
    doc->Release();
}

namespace {

// A photo of three layers: the gradient, a smaller gradient at half
// opacity and a third one, so the composite differs from every layer.
SXDoc* openThreeLayers() {
    // The added layers measure 24 by 12 and 12 by 6, so neither covers the 40 by 30 base. The
    // caller receives one reference and must release it.
    SXDoc* doc = openGradient(40, 30);
    for (int32_t w : {24, 12}) {
        VXDocRef extra = makeGradientDoc(w, w / 2);
        EXPECT_EQ(0, doc->loadNativeDoc(extra, 2, -1, 0, false));
        VXDocRelease(extra);
    }
    // Layer opacity runs from 0 to 255 here, which makes 128 about one half.
    VXLayerSetOpacity(doc->layerAtIndex(1)->documentLayer(), 128);
    EXPECT_EQ(3, doc->layerCount());
    return doc;
}

// The largest difference of the 8-bit RGB samples of two images of one size.
int maxSampleDifference(VXImageRef a, VXImageRef b) {
    // Returns 0 for equal images and at most 255 for differing ones. 256, which no pair of 8-bit
    // samples can reach, stands for sizes that do not match or a sample without a pointer, so a
    // caller needs a single upper bound to catch all of these. Samples of 200 and 197 count as 3.
    const VXRect r = VXImageGetBounds(a);
    const VXRect q = VXImageGetBounds(b);
    if (r.width != q.width || r.height != q.height) return 256;
    int most = 0;
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                // Each image is addressed from the origin of its own bounds, so images of equal
                // size lying at different origins are still compared pixel for pixel. Both must
                // hold 8-bit samples, because the pointers are read as bytes.
                const uint8_t* s = VXImageGetSamplePointer(a, r.x + x, r.y + y, p);
                const uint8_t* t = VXImageGetSamplePointer(b, q.x + x, q.y + y, p);
                if (!s || !t) return 256;
                most = std::max(most, std::abs(int(*s) - int(*t)));
            }
    return most;
}

} // namespace

// The composite of the open document is taken once, and each written file is read back, flattened
// and compared with it. The table keeps format and choice apart: a TIFF comes back with one layer
// whether flatten is set or not, a PSD with three unless it is set.
TEST(SXDocIOTest, AFlattenedSaveIsOneLayerOfTheCompositeAndNeverReplacesItsLayeredOriginal) {
    const QString folder = freshFolder(QStringLiteral("flatten"));
    SXDoc* doc = openThreeLayers();
    VXImageRef composite = nullptr;
    ASSERT_EQ(0, VXDocCreateFlattenedImage(doc->document(), &composite));

    struct Case {
        const char* name;
        int32_t type;
        bool flatten;
        int32_t layers;
    } cases[] = {{"flat.tif", kVXImageFormatTIFF, true, 1},
                 {"plain.tif", kVXImageFormatTIFF, false, 1},
                 {"flat.psd", kVXImageFormatPSD, true, 1},
                 {"layers.psd", kVXImageFormatPSD, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.name));
        // Built anew for each row, so a flatten set for one file cannot carry over to the next.
        SXDocSaveOptions options;
        options.fileFormat() = c.type;
        options.flatten() = c.flatten;
        ASSERT_EQ(0, doc->save(VXQtPath(path), options, nullptr));
        VXDocRef read = nullptr;
        ASSERT_EQ(
            0, VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &read));
        EXPECT_EQ(c.layers, VXDocGetLayerCount(read));
        VXImageRef back = nullptr;
        ASSERT_EQ(0, VXDocCreateFlattenedImage(read, &back));
        // One step of 255 is tolerated, which leaves room for rounding when the layers of
        // layers.psd are blended a second time after reading.
        EXPECT_LE(maxSampleDifference(composite, back), 1);
        VXImageRelease(back);
        VXDocRelease(read);
    }
    VXImageRelease(composite);
    doc->Release();

    // A flattened copy written over the file its layers came from would lose
    // them: the save refuses and the file stays as it was.
    const QString original = QDir(folder).filePath("layers.psd");
    // The raw bytes are kept, not just the layer count, so a rewrite that happens to hold the same
    // three layers would be noticed too.
    const QByteArray before = fileBytes(original);
    SXDoc* opened = new SXDoc();
    {
        VXDocRef read = nullptr;
        ASSERT_EQ(0, VXImageFormatCreateDocFromFile(QFile::encodeName(original).constData(), nullptr, nullptr,
                                                    &read));
        ASSERT_EQ(0, opened->loadNativeDoc(read, 0, -1, 0, false));
        VXDocRelease(read);
    }
    // Fatal on purpose of order: the refusal below only means something when the document really
    // holds the three layers that a flat copy would lose.
    ASSERT_EQ(3, opened->layerCount());
    SXDocSaveOptions flat;
    flat.fileType = kVXImageFormatPSD;
    flat.flatCopy = true;
    EXPECT_EQ(kVXErrWouldLoseElements, opened->save(VXQtPath(original), flat, nullptr));
    EXPECT_EQ(before, fileBytes(original));
    EXPECT_TRUE(tempLeftovers(folder).isEmpty());
    opened->Release();
}

// Follows two things through copying and assignment: flatten does not travel while the other
// settings do, and each options object that holds a profile accounts for exactly one reference to
// it.
TEST(SXDocSaveOptionsTest, TheFlattenChoiceStaysWithItsRecordAndTheProfileIsNeverLost) {
    VXColorProfileRef srgb = nullptr;
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb));
    // Later counts are compared with this one, taken before any options object exists, so
    // references held elsewhere do not disturb the test.
    const int32_t base = VXColorProfileGetRetainCount(srgb);
    {
        SXDocSaveOptions options;
        options.setColorProfile(srgb);
        options.flatten() = true;
        options.allowLocationStep = true;
        options.pluginManagerOption = true;
        options.profileFromDocument = true;
        options.quality = 70;
        // The tally: options holds one reference, base + 1; the copy makes it base + 2, and the
        // assigned object base + 3.
        EXPECT_EQ(base + 1, VXColorProfileGetRetainCount(srgb));

        SXDocSaveOptions copy(options);
        EXPECT_FALSE(copy.flatten());
        EXPECT_TRUE(copy.allowLocationStep && copy.pluginManagerOption && copy.profileFromDocument);
        EXPECT_EQ(70, copy.quality);
        EXPECT_EQ(srgb, copy.colorProfile);
        EXPECT_EQ(base + 2, VXColorProfileGetRetainCount(srgb));

        SXDocSaveOptions assigned;
        assigned = options;
        EXPECT_FALSE(assigned.flatten()); // keeps its own
        assigned.flatten() = true;
        // The copy's flatten is false, so a true that survives this line shows that assignment
        // leaves the field alone. The object already held the same profile, so the count has to
        // stay at base + 3.
        assigned = copy;
        EXPECT_TRUE(assigned.flatten());
        EXPECT_EQ(base + 3, VXColorProfileGetRetainCount(srgb));

        SXDocSaveOptions& same = options;
        // The reference names the same object, so this is a self-assignment, and the next line
        // sets the profile already held. In both cases, dropping the old reference before taking
        // the new one could destroy a profile still in use, so pointer and count must come out
        // unchanged.
        options = same;
        options.setColorProfile(options.colorProfile);
        EXPECT_EQ(base + 3, VXColorProfileGetRetainCount(srgb));
        EXPECT_EQ(srgb, options.colorProfile);
    }
    // The three options objects ended with the block above. Being back at base means each
    // destructor gave up its reference and none did so twice.
    EXPECT_EQ(base, VXColorProfileGetRetainCount(srgb));
    VXColorProfileRelease(srgb);
}

// Two failures are tried on one document: a replacer that always refuses, and then a target that
// is a folder. The successful first save sets the state to fall back on, path old.jpg and a saved
// count of 1.
TEST(SXDocIOTest, FailedReplaceKeepsOldFileAndModifiedState) {
    const QString folder = freshFolder(QStringLiteral("replace"));
    SXDoc* doc = openGradient(40, 30);
    const QString old = QDir(folder).filePath("old.jpg");
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatJPEG;
    ASSERT_EQ(0, doc->save(VXQtPath(old), options, nullptr));
    const QByteArray oldBytes = fileBytes(old);
    // Gives the failing saves unsaved work to preserve; the save above has just cleared it.
    doc->setDocState(1);
    const QString next = QDir(folder).filePath("next.png");
    // The target exists already and holds an 8 by 8 picture, unlike the 40 by 30 document, so any
    // overwriting would change its bytes.
    ASSERT_EQ(0, writePhoto(next, kVXImageFormatPNG, 8, 8));
    const QByteArray nextBytes = fileBytes(next);
    {
        // The refusing replacer lives for this block only; the folder case further down runs with
        // the replacer set back to null.
        ReplacerScope failing(&failingReplace);
        options.fileType = kVXImageFormatPNG;
        EXPECT_EQ(kVXErrFileWrite, doc->save(VXQtPath(next), options, nullptr));
    }
    // The document did not adopt the new path and still has unsaved work.
    EXPECT_EQ(old, doc->path().toString());
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(1, doc->savedCount());
    EXPECT_EQ(nextBytes, fileBytes(next));
    EXPECT_EQ(oldBytes, fileBytes(old));
    EXPECT_TRUE(tempLeftovers(folder).isEmpty());

    // A real refusal: the target is a folder.
    const QString dirTarget = QDir(folder).filePath("taken.png");
    QDir(folder).mkdir("taken.png");
    // The file inside gives the failed save something to lose: afterwards the folder must still be
    // a folder and this content must be unchanged.
    ASSERT_TRUE(writeBytes(QDir(dirTarget).filePath("inside"), "keep"));
    EXPECT_NE(0, doc->save(VXQtPath(dirTarget), options, nullptr));
    EXPECT_TRUE(QFileInfo(dirTarget).isDir());
    EXPECT_EQ(QByteArray("keep"), fileBytes(QDir(dirTarget).filePath("inside")));
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(tempLeftovers(folder).isEmpty());
    doc->Release();
}

// The target photo and the document are prepared first, then write permission is taken from the
// folder, and only then is the save tried. The old photo, the modified state and the folder's
// listing must all be as before.
TEST(SXDocIOTest, UnwritableFolderFailsCleanly) {
    const QString folder = freshFolder(QStringLiteral("readonly"));
    const QString old = QDir(folder).filePath("photo.jpg");
    ASSERT_EQ(0, writePhoto(old, kVXImageFormatJPEG, 16, 16));
    const QByteArray oldBytes = fileBytes(old);
    // Permission bits do not hold back a process running as root. The folder is therefore given to
    // an unprivileged user, and the save further down runs as that user.
    scalora_test::handToUnprivilegedUser(folder.toStdString());
    // Read and execute without write lets the owner list and enter the folder but not create,
    // rename or delete anything in it, so neither a temporary file nor a replacement can be made
    // there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SXDoc* doc = openGradient(40, 30);
    doc->setDocState(1);
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatJPEG;
    {
        // The scope covers the save alone, so preparing the files, changing permissions and
        // checking the result stay outside it.
        scalora_test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        EXPECT_EQ(kVXErrFileWrite, doc->save(VXQtPath(old), options, nullptr));
    }
    // Without the write bit an ordinary user could not delete the folder's entries, which would
    // get in the way of a later clean-up.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(oldBytes, fileBytes(old));
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(tempLeftovers(folder).isEmpty());
    doc->Release();
}

TEST(SXDocIOTest, CancelledFormatOptionsWriteNothing) {
    const QString folder = freshFolder(QStringLiteral("cancel"));
    const QString existing = QDir(folder).filePath("photo.jpg");
    ASSERT_EQ(0, writePhoto(existing, kVXImageFormatJPEG, 16, 16));
    const QByteArray bytes = fileBytes(existing);
    SXDoc* doc = openGradient(40, 30);
    doc->setDocState(1);
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatJPEG;
    // A quality of -1 stands for format options that were cancelled. Both save() and
    // exportToPath() must then answer kVXErrCancelled, whether the target exists, as photo.jpg
    // does, or not, as with new.jpg.
    options.quality = -1;
    EXPECT_EQ(kVXErrCancelled, doc->save(VXQtPath(existing), options, nullptr));
    EXPECT_EQ(kVXErrCancelled,
              doc->exportToPath(VXQtPath(QDir(folder).filePath("new.jpg")), options, nullptr));
    EXPECT_EQ(bytes, fileBytes(existing));
    // Compares the whole listing, hidden files included, so it rules out new.jpg and also a
    // temporary file under whatever name.
    EXPECT_EQ(QStringList{"photo.jpg"}, QDir(folder).entryList(QDir::Files | QDir::Hidden));
    EXPECT_TRUE(doc->isModified());
    doc->Release();
}

TEST(SXDocIOTest, LayeredWriteRestoresMasksEvenWhenItFails) {
    const QString folder = freshFolder(QStringLiteral("masks"));
    SXDoc* doc = openGradient(40, 30, true);
    ASSERT_EQ(1, doc->layerAtIndex(0)->maskCount());
    // The layer and its mask image are remembered as pointers. The checks after each save compare
    // identity, so even an equal copy put in the mask's place would fail them.
    VXLayerRef library = doc->layerAtIndex(0)->documentLayer();
    VXImageRef before = VXMaskGetImage(VXLayerGetLayerMask(library));
    ASSERT_TRUE(before);
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatPSD;
    const QString psd = QDir(folder).filePath("layered.psd");
    ASSERT_EQ(0, doc->save(VXQtPath(psd), options, nullptr));
    EXPECT_EQ(kVXImageFormatPSD, typeOfFile(psd));
    ASSERT_TRUE(VXLayerGetLayerMask(library));
    EXPECT_EQ(before, VXMaskGetImage(VXLayerGetLayerMask(library)));
    {
        // The same layered write again, now ending in an error, so the masks have to be put back
        // on the failure path as well as after a success.
        ReplacerScope failing(&failingReplace);
        EXPECT_NE(0, doc->save(VXQtPath(QDir(folder).filePath("second.psd")), options, nullptr));
    }
    ASSERT_TRUE(VXLayerGetLayerMask(library));
    EXPECT_EQ(before, VXMaskGetImage(VXLayerGetLayerMask(library)));
    doc->Release();
}

// Each save converts to Adobe RGB for the file only. The document's profile name and one pixel,
// both read before the first save, serve as the reference for both rounds.
TEST(SXDocIOTest, ProfileConversionChangesTheFileNotTheDocument) {
    const QString folder = freshFolder(QStringLiteral("convert"));
    SXDoc* doc = openGradient(40, 30);
    VXColorProfileRef adobe = nullptr;
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &adobe));
    const std::string before = VXColorProfileGetDisplayName(doc->colorProfile());
    VXImageRef pixelsBefore = VXLayerGetImage(doc->layerAtIndex(0)->documentLayer());
    std::vector<uint8_t> sampleBefore(3), sampleAfter(3);
    // Reads planes 0 to 2 of the single pixel at (10, 10), which fills the three bytes of the
    // sample vector.
    VXImageRead2(pixelsBefore, VXRect{10, 10, 1, 1}, 0, 2, sampleBefore.data(), 3, 0);
    // The two types take different routes: a TIFF is written flat and a PSD with its layers, and
    // the conversion must leave the document alone in both.
    for (int32_t type : {kVXImageFormatTIFF, kVXImageFormatPSD}) {
        SXDocSaveOptions options;
        options.fileType = type;
        options.convertProfile = true;
        options.setColorProfile(adobe);
        const QString path = QDir(folder).filePath(type == kVXImageFormatPSD ? "c.psd" : "c.tif");
        ASSERT_EQ(0, doc->save(VXQtPath(path), options, nullptr)) << type;
        // The open document keeps its profile and its pixels.
        EXPECT_EQ(before, VXColorProfileGetDisplayName(doc->colorProfile())) << type;
        // Asks the layer for its image again and does not reuse the earlier pointer, so a
        // converted image put in its place would be noticed too.
        VXImageRead2(VXLayerGetImage(doc->layerAtIndex(0)->documentLayer()), VXRect{10, 10, 1, 1}, 0, 2,
                     sampleAfter.data(), 3, 0);
        EXPECT_EQ(sampleBefore, sampleAfter) << type;
        // The file is in the profile asked for.
        VXDocRef back = nullptr;
        ASSERT_EQ(
            0, VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &back));
        // Accepts a profile that compares equal or one with the same display name, so an embedded
        // profile that differs in detail after the trip through the file still counts.
        EXPECT_TRUE(VXColorProfileEqual(adobe, VXDocGetColorProfile(back)) ||
                    VXColorProfileGetDisplayName(VXDocGetColorProfile(back)) ==
                        VXColorProfileGetDisplayName(adobe))
            << type << " " << VXColorProfileGetDisplayName(VXDocGetColorProfile(back));
        VXDocRelease(back);
    }
    VXColorProfileRelease(adobe);
    doc->Release();
}

TEST(SXDocIOTest, SaveTellsTheCatalog) {
    const QString store = freshFolder(QStringLiteral("catalogstore"));
    const QString folder = freshFolder(QStringLiteral("catalogphotos"));
    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(0, service->open(VXQtPath(store, true), &upgrade));
    // The document is never handed the service; it is reached through the shared instance, which
    // must be set before the save. At the end the instance is cleared before the service is shut
    // down and released, so nothing can pick up a closed one.
    VXExploreService::setSharedInstance(service);
    SXDoc* doc = openGradient(40, 30);
    VXColorProfileRef profile = nullptr;
    ASSERT_EQ(0, doc->catalogColorProfile(&profile)); // not catalogued: sRGB
    EXPECT_EQ(kVXColorProfileSRGB, VXColorProfileGetStandard(profile));
    VXColorProfileRelease(profile);
    const QString path = QDir(folder).filePath("saved.tif");
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatTIFF;
    ASSERT_EQ(0, doc->save(VXQtPath(path), options, nullptr));
    VXExploreKey key;
    // The test itself never adds this path to the catalog, so a photo found under it, with the
    // document's 40 by 30 size, was entered by the save.
    ASSERT_EQ(0, service->keyFromPath(VXQtPath(path), &key));
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(0, service->readPhotoCopy(key, &photo));
    ASSERT_TRUE(photo);
    EXPECT_EQ(40, photo->metadata().width);
    EXPECT_EQ(30, photo->metadata().height);
    photo->Release();
    doc->Release();
    VXExploreService::setSharedInstance(nullptr);
    service->shutdown();
    service->Release();
}

// A written file takes the catalog's camera and lens texts of the photo it
// came from, in flat and layered writes alike; a text the catalog lacks
// keeps the file's. A photo the catalog does not know is written as it is.
TEST(SXDocIOTest, SaveMergesCatalogMetadata) {
    const QString store = freshFolder(QStringLiteral("mergestore"));
    const QString folder = freshFolder(QStringLiteral("mergephotos"));
    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(0, service->open(VXQtPath(store, true), &upgrade));
    VXExploreService::setSharedInstance(service);

    const QString source = QDir(folder).filePath("source.jpg");
    ASSERT_EQ(0, writePhoto(source, kVXImageFormatJPEG, 40, 30));
    bool found = false;
    ASSERT_EQ(0, service->discoverPhoto(VXQtPath(source), &found));
    ASSERT_TRUE(found);
    VXExploreKey key;
    ASSERT_EQ(0, service->keyFromPath(VXQtPath(source), &key));
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(0, service->readPhotoCopy(key, &photo));
    VXExploreMetadata m = photo->metadata();
    m.make = QStringLiteral("Catalog Make");
    m.model = QStringLiteral("Catalog Model");
    // Make and model get catalog values while the lens is emptied, which provides the case of a
    // text the catalog lacks.
    m.lensModel.clear();
    photo->setMetadata(m);
    // The photo is a copy, so the new texts reach the catalog through this update and not through
    // setMetadata() alone. It has to happen before the saves below.
    ASSERT_EQ(0, service->update(photo, kVXExploreWriteProperties, QString()));
    photo->Release();

    struct Case {
        const char* name;
        int32_t type;
        bool flat;
    } cases[] = {{"plain.jpg", kVXImageFormatJPEG, false},
                 {"flat.jpg", kVXImageFormatJPEG, true},
                 {"layers.psd", kVXImageFormatPSD, false},
                 {"plain.tif", kVXImageFormatTIFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SXDoc* doc = openGradient(40, 30);
        VXMetaDataRef own = nullptr;
        ASSERT_EQ(0, VXMetaDataCreate(&own));
        // These texts differ from the catalog's, so each result shows its source: make and model
        // must have been replaced, and the lens must still be the file's.
        VXMetaDataSetCameraTexts(own, "File Make", "File Model", "File Lens");
        VXDocSetMetaData(doc->document(), own);
        VXMetaDataRelease(own);
        // Ties the gradient to the catalogued source.jpg. The save target is a new path, so the
        // catalog's texts can only be found through this source path.
        doc->setSourcePath(VXQtPath(source));
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.name));
        SXDocSaveOptions options;
        options.fileType = c.type;
        options.flatCopy = c.flat;
        ASSERT_EQ(0, doc->save(VXQtPath(path), options, nullptr));
        VXDocRef read = nullptr;
        ASSERT_EQ(
            0, VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &read));
        VXMetaDataRef md = VXDocGetMetaData(read);
        ASSERT_TRUE(md);
        EXPECT_EQ("Catalog Make", VXMetaDataGetMakeCopy(md));
        EXPECT_EQ("Catalog Model", VXMetaDataGetModelCopy(md));
        EXPECT_EQ("File Lens", VXMetaDataGetLensCopy(md));
        int32_t w = 0, h = 0;
        VXMetaDataGetDimensions(md, &w, &h);
        // Dimensions may be missing from the metadata and then read as 0; when present, the width
        // must be that of the written image, 40.
        EXPECT_TRUE(w == 0 || w == 40);
        VXDocRelease(read);
        doc->Release();
    }

    // Not catalogued: the file keeps its own texts.
    SXDoc* loose = openGradient(20, 10);
    VXMetaDataRef own = nullptr;
    ASSERT_EQ(0, VXMetaDataCreate(&own));
    VXMetaDataSetCameraTexts(own, "File Make", "File Model", "");
    VXDocSetMetaData(loose->document(), own);
    VXMetaDataRelease(own);
    // This path was never entered in the catalog, while the service is still open and shared. The
    // case is therefore a lookup that finds nothing, not a catalog that is absent.
    loose->setSourcePath(VXQtPath(QDir(folder).filePath("nowhere.jpg")));
    const QString loosePath = QDir(folder).filePath("loose.jpg");
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatJPEG;
    ASSERT_EQ(0, loose->save(VXQtPath(loosePath), options, nullptr));
    VXDocRef read = nullptr;
    ASSERT_EQ(
        0, VXImageFormatCreateDocFromFile(QFile::encodeName(loosePath).constData(), nullptr, nullptr, &read));
    ASSERT_TRUE(VXDocGetMetaData(read));
    EXPECT_EQ("File Make", VXMetaDataGetMakeCopy(VXDocGetMetaData(read)));
    VXDocRelease(read);
    loose->Release();

    VXExploreService::setSharedInstance(nullptr);
    service->shutdown();
    service->Release();
}

// A save over a file drops the preview cached for it and keeps the XMP
// sidecar beside it (the file does not take everything a sidecar holds).
TEST(SXDocIOTest, SaveDropsStalePreviewKeepsSidecar) {
    const QString folder = freshFolder(QStringLiteral("previewsidecar"));
    const QString path = QDir(folder).filePath("photo.jpg");
    const QString other = QDir(folder).filePath("other.jpg");
    const QString sidecar = QDir(folder).filePath("photo.xmp");
    ASSERT_EQ(0, writePhoto(path, kVXImageFormatJPEG, 20, 10));
    const QByteArray xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    ASSERT_TRUE(writeBytes(sidecar, xmp));
    auto* previews = new VXPreviewSvc(QStringLiteral("Scalora Test"), QStringLiteral("sRGB IEC61966-2.1"));
    VXPreviewSvc::setSharedInstance(previews);
    // A red 4 by 4 picture is cached for two paths. Only photo.jpg is saved over; other.jpg is the
    // control, whose preview must survive, so clearing the whole cache would fail the test.
    QImage stale(4, 4, QImage::Format_RGB32);
    stale.fill(Qt::red);
    ASSERT_EQ(0, previews->cachePreview(VXQtPath(path), stale));
    ASSERT_EQ(0, previews->cachePreview(VXQtPath(other), stale));

    SXDoc* doc = openGradient(20, 10);
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatJPEG;
    ASSERT_EQ(0, doc->save(VXQtPath(path), options, nullptr));
    QImage cached;
    EXPECT_FALSE(previews->cachedPreview(VXQtPath(path), &cached));
    EXPECT_TRUE(previews->cachedPreview(VXQtPath(other), &cached));
    // Byte for byte equality also excludes a sidecar rewritten with the same meaning.
    EXPECT_EQ(xmp, fileBytes(sidecar));
    doc->Release();
    VXPreviewSvc::setSharedInstance(nullptr);
    previews->Release();
}

// A side of 30000 pixels still fits a PSD and 30001 does not, in width or in height. The rule
// concerns PSD alone: TIFF and JPEG of 30001 pixels stay what they are. The other side is 2
// pixels, which keeps these documents small in memory.
TEST(SXDocIOTest, LargeDocumentRule) {
    const struct {
        int32_t type, w, h;
        bool psb;
    } rows[] = {
        {kVXImageFormatPSD, 30000, 2, false},  {kVXImageFormatPSD, 30001, 2, true},
        {kVXImageFormatPSD, 2, 30001, true},   {kVXImageFormatTIFF, 30001, 2, false},
        {kVXImageFormatJPEG, 30001, 2, false},
    };
    for (const auto& row : rows) {
        VXDocRef doc = makeGradientDoc(row.w, row.h);
        EXPECT_EQ(row.psb, VXCoreDocExporter::needsLargeDocumentFormat(row.type, doc))
            << row.type << " " << row.w;
        VXDocRelease(doc);
    }
    // Exporting a PSD one pixel too wide writes a PSB with its extension.
    const QString folder = freshFolder(QStringLiteral("psb"));
    SXDoc* doc = openGradient(30001, 2);
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatPSD;
    const QString psd = QDir(folder).filePath("wide.psd");
    // The export is asked for wide.psd and succeeds, yet the file appears as wide.psb. A caller
    // must not assume that the path it passed exists afterwards.
    ASSERT_EQ(0, doc->exportToPath(VXQtPath(psd), options, nullptr));
    EXPECT_FALSE(QFileInfo::exists(psd));
    const QString psb = QDir(folder).filePath("wide.psb");
    EXPECT_EQ(kVXImageFormatPSB, typeOfFile(psb));
    EXPECT_TRUE(tempLeftovers(folder).isEmpty());
    // A direct PSD save of the same document is refused and leaves nothing.
    options.directSave = true;
    EXPECT_NE(0, doc->exportToPath(VXQtPath(psd), options, nullptr));
    // The wide.psb of the first export still lies in the folder, so the checks look for the PSD
    // and for temporary files and do not expect an empty folder.
    EXPECT_FALSE(QFileInfo::exists(psd));
    EXPECT_TRUE(tempLeftovers(folder).isEmpty());
    doc->Release();
}

TEST(SXDocIOTest, ExporterWritesLayersOrFlattens) {
    const QString folder = freshFolder(QStringLiteral("exporter"));
    SXDoc* doc = openGradient(40, 30, true);
    VXDocRef extra = makeGradientDoc(40, 30);
    ASSERT_EQ(0, doc->loadNativeDoc(extra, 2, -1, 0, false));
    VXDocRelease(extra);
    doc->layerAtIndex(1)->documentLayer();
    VXLayerSetOpacity(doc->layerAtIndex(1)->documentLayer(), 128);

    // The stack presents the document to the exporter. One params object serves both calls below,
    // and the third argument decides: true gives a document with the stack's 2 layers, false gives
    // a single flattened one.
    VXCoreDocLayerStack stack(doc->document());
    VXCoreDocExportParams* params = new VXCoreDocExportParams();
    params->fileType = kVXImageFormatPSD;
    VXDocRef layered = nullptr;
    ASSERT_EQ(0, VXCoreDocExporter::createDocFromStack(&stack, params, true, nullptr, &layered));
    ASSERT_EQ(2, VXDocGetLayerCount(layered));
    // Only the layer made by openGradient() has a mask, the added one has none. Checking both
    // shows that the mask stays with its own layer and is not spread over the others.
    EXPECT_TRUE(VXLayerGetLayerMask(VXDocGetLayerAtIndex(layered, 0)));
    EXPECT_FALSE(VXLayerGetLayerMask(VXDocGetLayerAtIndex(layered, 1)));
    EXPECT_EQ(128, VXLayerGetOpacity(VXDocGetLayerAtIndex(layered, 1)));
    EXPECT_TRUE(VXDocGetThumbnail(layered));
    VXDocRelease(layered);

    VXDocRef flat = nullptr;
    params->path = VXQtPath();
    ASSERT_EQ(0, VXCoreDocExporter::createDocFromStack(&stack, params, false, nullptr, &flat));
    ASSERT_EQ(1, VXDocGetLayerCount(flat));
    EXPECT_EQ("Layer 0", VXLayerGetName(VXDocGetLayerAtIndex(flat, 0)));
    VXDocRelease(flat);
    params->Release();

    SXDocSaveOptions options;
    options.fileType = kVXImageFormatTIFF;
    const QString tif = QDir(folder).filePath("flat.tif");
    ASSERT_EQ(0, doc->exportToPath(VXQtPath(tif), options, nullptr));
    EXPECT_EQ(kVXImageFormatTIFF, typeOfFile(tif));
    doc->Release();
}

namespace {

// A stack of fixed images, to drive the exporter's paths the document
// stack does not take (text, linear DNG, no composite).
class FakeStack : public VXCoreDocExportStack {
public:
    // One image filled with 120 serves as composite, layer, text and linear base alike, so the
    // tests here look at structure, names and identity and not at rendered colours.
    FakeStack(int32_t w, int32_t h) : mRect{0, 0, w, h} {
        VXImageCreateWithParams2(mRect, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, &mImage);
        VXImageFill(mImage, 120);
    }
    ~FakeStack() override { VXImageRelease(mImage); }
    VXRect imageRect() const override { return mRect; }
    // With composite off this reports success but hands out null, so the exporter has to notice
    // the absent image itself. The methods that hand out the shared image retain it first, leaving
    // the caller with a reference of its own.
    VXResult renderComposite(VXImageRef* image) override {
        *image = composite ? VXImageRetain(mImage) : nullptr;
        return kVXNoErr;
    }
    int32_t layerCount() const override { return int32_t(layers.size()); }
    LayerInfo layerInfo(int32_t index) const override { return layers[size_t(index)]; }
    VXResult renderLayer(int32_t, VXImageRef* image) override {
        *image = VXImageRetain(mImage);
        return kVXNoErr;
    }
    // Makes a new mask on each call, which then belongs to the caller, and passes on the result of
    // creating it.
    VXResult renderLayerMask(int32_t, VXImageRef* image) override {
        return VXImageCreateWithParams2(mRect, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, image);
    }
    bool hasText() const override { return text; }
    VXResult renderText(VXImageRef* image) override {
        *image = VXImageRetain(mImage);
        return kVXNoErr;
    }
    bool canExportLinear() const override { return linear; }
    VXResult linearImage(VXImageRef* image) override {
        *image = VXImageRetain(mImage);
        return kVXNoErr;
    }

    // Tests set these fields directly. The layers drive both the count and the info calls, and the
    // defaults describe a stack with a composite and neither text nor a linear image.
    std::vector<LayerInfo> layers;
    bool composite = true, text = false, linear = false;
    VXImageRef image() const { return mImage; }

private:
    VXRect mRect;
    VXImageRef mImage = nullptr;
};

} // namespace

// A rendered image handed over as a document (quick export, sharing, the
// resize module's render) writes as that image, not as a blank page.
TEST(SXDocIOTest, DocumentFromAnImageFlattensToThatImage) {
    VXDocRef source = makeGradientDoc(40, 30);
    // The image is borrowed from the layer and not retained here, so the source document has to
    // stay alive until the comparison is done and is released last.
    VXImageRef image = VXLayerGetImage(VXDocGetLayerAtIndex(source, 0));
    VXColorProfileRef srgb = nullptr;
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb));
    VXDocRef doc = nullptr;
    ASSERT_EQ(0, VXCoreDocExporter::createDocFromImage(image, srgb, nullptr, &doc));
    ASSERT_EQ(1, VXDocGetLayerCount(doc));
    EXPECT_TRUE(VXLayerGetVisible(VXDocGetLayerAtIndex(doc, 0)));
    VXImageRef flat = nullptr;
    ASSERT_EQ(0, VXDocCreateFlattenedImage(doc, &flat));
    int32_t differing = 0;
    // Compares a coarse grid: rows 0, 7, 14, 21 and 28, columns 0, 9, 18, 27 and 36, three planes
    // each, 75 samples in all. Mismatches are counted, so a wrong image gives one failure and not
    // dozens.
    for (int32_t y = 0; y < 30; y += 7)
        for (int32_t x = 0; x < 40; x += 9)
            for (int32_t plane = 0; plane < 3; ++plane)
                if (*VXImageGetSamplePointer(flat, x, y, plane) !=
                    *VXImageGetSamplePointer(image, x, y, plane))
                    ++differing;
    EXPECT_EQ(0, differing);
    VXImageRelease(flat);
    VXDocRelease(doc);
    VXColorProfileRelease(srgb);
    VXDocRelease(source);
}

TEST(SXDocIOTest, ExporterTextLinearAndMissingComposite) {
    FakeStack stack(24, 16);
    VXCoreDocExportStack::LayerInfo a;
    a.name = "A";
    a.opacity = 0.5;
    a.hasMask = true;
    VXCoreDocExportStack::LayerInfo b;
    b.name = "B";
    b.target = true;
    stack.layers = {a, b};
    stack.text = true;
    VXCoreDocExportParams* params = new VXCoreDocExportParams();
    params->setColorProfile(nullptr); // keep the working space
    VXDocRef doc = nullptr;
    ASSERT_EQ(0, VXCoreDocExporter::createDocFromStack(&stack, params, true, nullptr, &doc));
    // Two stack layers and the text make three. The text takes index 0 and pushes A to 1 and B to
    // 2, which is why the checks below are shifted by one against the stack.
    ASSERT_EQ(3, VXDocGetLayerCount(doc));
    EXPECT_EQ("Text", VXLayerGetName(VXDocGetLayerAtIndex(doc, 0))); // inserted first
    EXPECT_EQ(127, VXLayerGetOpacity(VXDocGetLayerAtIndex(doc, 1))); // 0.5 truncated
    EXPECT_TRUE(VXLayerGetLayerMask(VXDocGetLayerAtIndex(doc, 1)));
    EXPECT_EQ(255, VXLayerGetOpacity(VXDocGetLayerAtIndex(doc, 2)));
    // B is marked as target at stack index 1. The document's target must be that same layer at its
    // new index 2, not whatever now lies at index 1.
    EXPECT_EQ(VXDocGetLayerAtIndex(doc, 2), VXDocGetTargetLayer(doc));
    VXDocRelease(doc);

    // Linear DNG: the base image itself, unrendered.
    stack.linear = true;
    params->fileType = kVXImageFormatDNG;
    // The stack still reports text and a composite, yet one layer is expected: the linear path
    // uses neither. The image check after it compares pointers, so a copy of the base image would
    // not pass.
    ASSERT_EQ(0, VXCoreDocExporter::createDocFromStack(&stack, params, false, nullptr, &doc));
    ASSERT_EQ(1, VXDocGetLayerCount(doc));
    EXPECT_EQ(stack.image(), VXLayerGetImage(VXDocGetLayerAtIndex(doc, 0)));
    EXPECT_EQ("Layer 0", VXLayerGetName(VXDocGetLayerAtIndex(doc, 0)));
    VXDocRelease(doc);

    // A flattened export without a composite fails and writes nothing.
    stack.linear = false;
    // From here renderComposite() succeeds with a null image. The export must turn that into
    // kVXErrNullObject before it makes any file, and the folder listing includes hidden ones.
    stack.composite = false;
    params->fileType = kVXImageFormatJPEG;
    const QString folder = freshFolder(QStringLiteral("nocomposite"));
    params->path = VXQtPath(QDir(folder).filePath("x.jpg"));
    VXCoreDocExporter* exporter = new VXCoreDocExporter();
    EXPECT_EQ(kVXErrNullObject, exporter->exportDocument(&stack, params, nullptr));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    exporter->Release();
    params->Release();
}

// Each level halves the sides: 64 by 48 becomes 32 by 24 at level 1 and 16 wide at level 2. The
// third argument holds flags: with 0 a checkerboard layer is added, with 0x01 it is left out.
TEST(SXDocIOTest, DocumentAtMipLevel) {
    SXDoc* doc = openGradient(64, 48);
    VXDocRef half = nullptr;
    ASSERT_EQ(0, doc->createDocAtMipLevel({doc->layerIdAtIndex(0)}, 1, 0, &half));
    EXPECT_EQ(32, VXDocGetBounds(half).width);
    EXPECT_EQ(24, VXDocGetBounds(half).height);
    EXPECT_EQ(2, VXDocGetLayerCount(half)); // the layer and a checkerboard
    VXDocRelease(half);
    VXDocRef bare = nullptr;
    ASSERT_EQ(0, doc->createDocAtMipLevel({doc->layerIdAtIndex(0)}, 2, 0x01, &bare));
    EXPECT_EQ(1, VXDocGetLayerCount(bare));
    EXPECT_EQ(16, VXDocGetBounds(bare).width);
    VXDocRelease(bare);
    VXDocRef none = nullptr;
    // No layer has this id. The output must stay null next to the error code, so the caller has
    // nothing to release.
    EXPECT_EQ(kVXErrBadLayerID, doc->createDocAtMipLevel({9999999}, 1, 0, &none));
    EXPECT_EQ(nullptr, none);
    doc->Release();
}

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QApplication is constructed, so the variable must be
    // set before that. Offscreen lets the tests run without a display, and a platform already
    // given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    ::testing::InitGoogleTest(&argc, argv);
    // Tests defined below main() run as well, because the TEST macros register them during static
    // initialisation, before main() starts.
    return RUN_ALL_TESTS();
}

namespace {

// The log entries written while it lives.
class LogLines {
public:
    // The sink is one setting for the whole process, and this object's address goes with it as
    // context. The destructor clears the sink, so entries cannot reach a dead object; a second
    // instance alive at the same time would take the sink from the first.
    LogLines() { VXLogSetSink(&LogLines::sink, this); }
    ~LogLines() { VXLogSetSink(nullptr, nullptr); }
    // A copy would not be the registered object, and its destructor would clear the sink while the
    // first object still listens.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> entries;

private:
    // Static, since the sink is a plain function with an untyped context, which is cast back to
    // the object. The entry is stored as a std::string because a string_view does not keep its
    // text alive after the call.
    static void sink(std::string_view entry, void* self) {
        static_cast<LogLines*>(self)->entries.emplace_back(entry);
    }
};

} // namespace

// A failed operation of the document leaves one log line, written where the
// failure was found; the operations above it pass the code up silently.
TEST(SXDocIOTest, AFailedOperationLeavesOneLogLine) {
    // Only the outer folder is created. The missing one in the middle of the path makes the write
    // fail without any change of permissions.
    const QString missing = QDir(freshFolder(QStringLiteral("onelog"))).filePath("no-such-folder/out.jpg");
    SXDoc* doc = openGradient(24, 16);
    doc->setDocState(1);
    // The lambdas refer to the document and the path above and run only in the loop below, while
    // both still exist. Where a text is given, the log line must also name the method that found
    // the failure.
    struct Case {
        const char* name;
        std::function<VXResult()> run;
        VXResult expected;
        const char* text; // in the one line, when given
    } cases[] = {
        {"save into a missing folder",
         [&] {
             SXDocSaveOptions options;
             options.fileType = kVXImageFormatJPEG;
             return doc->save(VXQtPath(missing), options, nullptr);
         },
         kVXErrFileWrite, nullptr},
        {"export into a missing folder",
         [&] {
             SXDocSaveOptions options;
             options.fileType = kVXImageFormatJPEG;
             options.quality = 80;
             return doc->exportToPath(VXQtPath(missing), options, nullptr);
         },
         kVXErrFileWrite, nullptr},
        {"load without a source", [&] { return doc->loadNativeDoc(nullptr, 0, -1, 0, false); },
         kVXErrNullObject, "SXDoc::loadNativeDoc() "},
        {"save without a path",
         [&] {
             SXDocSaveOptions options;
             return doc->save(VXQtPath(), options, nullptr);
         },
         kVXErrBadArgument, "SXDoc::save() "},
        {"a reduced document of a layer that is not there",
         [&] {
             VXDocRef out = nullptr;
             const VXResult err = doc->createDocAtMipLevel({12345}, 1, 0, &out);
             EXPECT_EQ(out, nullptr);
             return err;
         },
         kVXErrBadLayerID, nullptr},
    };
    for (const auto& c : cases) {
        // A new collector for each case, alive before the operation starts, so entries of one case
        // cannot count for the next.
        LogLines log;
        EXPECT_EQ(c.expected, c.run()) << c.name;
        std::string all;
        for (const auto& e : log.entries)
            all += e + "\n";
        // Fatal, because the lines after it read the first entry. The joined text only serves the
        // message, to show what was logged when there is not exactly one line.
        ASSERT_EQ(1u, log.entries.size()) << c.name << "\n" << all;
        if (c.text) {
            EXPECT_NE(std::string::npos, log.entries[0].find(c.text)) << log.entries[0];
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The modified state set at the top must have survived all five failures, the load without a
    // source among them.
    EXPECT_TRUE(doc->isModified());
    doc->Release();
}

namespace {

// A processor that answers as told: a picture of one colour (in the profile
// it was asked for, as the real processor answers), nothing, or a code.
constexpr uint8_t kRendered[3] = {200, 60, 30};

// Besides answering, it counts the calls and keeps the parameters of the latest one, so a test can
// check what a save handed over.
class FakeProcessor : public IVXNDPresetProcessor {
public:
    VXResult answer = kVXNoErr;
    bool empty = false;
    int calls = 0;
    VXNDApplyParams seen;
    VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* out) override {
        ++calls;
        // Copied before the early return, so the parameters can be checked in the failing cases
        // too.
        seen = *params;
        // A non-zero answer goes back as it is. With empty set and no error, the call reports
        // success and leaves the output untouched, which is the case of a render without a
        // picture.
        if (answer || empty) return answer;
        const VXRect b = params->documentBounds;
        // Three bytes per pixel without padding, so a 40 by 30 picture takes 3600 bytes. The index
        // modulo 3 picks the channel, giving 200, 60, 30 over and over.
        std::vector<uint8_t> pixels(size_t(b.width) * size_t(b.height) * 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = kRendered[i % 3];
        VXImageRef memory = nullptr;
        VXResult err = VXImageCreateMemory(b, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &memory);
        // The first image is made over the local vector's buffer, which is gone when this function
        // returns. The caller is therefore given a copy.
        if (!err) err = VXImageCreateCopy(memory, out);
        VXImageRelease(memory);
        return err;
    }
};

struct ServiceScope {
    explicit ServiceScope(IVXNDPresetProcessor* processor, const QString& folder) {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(QDir(folder).filePath("NDService"), true));
        params->setPresetProcessor(processor);
        EXPECT_EQ(kVXNoErr, VXNDService::initialize(params));
        params->Release();
    }
    ~ServiceScope() {
        // The shared instance is looked up again and may be null, since initialising only has an
        // EXPECT around it. Clearing it afterwards matters for a later case that counts on there
        // being no service.
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
};

} // namespace

// Settings baked in at save time are rendered by the settings service. The
// render comes back in the photo's own profile and the file says so; when it
// cannot be rendered (no service, the edit stack missing, no picture) the
// save fails in words and the file already at the target stays as it was.
TEST(SXDocIOTest, SaveWithPresetWritesTheRenderOrNothing) {
    struct Case {
        const char* name;
        bool service;
        VXResult answer;
        bool empty;
        VXResult expected;
    };
    // Each row names what goes wrong and the code that save() must return. Only the second code
    // comes from the processor itself; for an absent picture or service the save has to find its
    // own.
    const Case cases[] = {
        {"rendered", true, kVXNoErr, false, kVXNoErr},
        {"edit stack missing", true, kVXErrNotSupported, false, kVXErrNotSupported},
        {"no picture", true, kVXNoErr, true, kVXErrNullObject},
        {"no service", false, kVXNoErr, false, kVXErrCatalogUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference points into the array, so subtracting the array's start gives the row's
        // index, 0 to 3, and each case gets a folder of its own.
        const QString folder = freshFolder(QStringLiteral("preset_") + QString::number(&c - cases));
        const QString path = QDir(folder).filePath("out.tif");
        // A valid TIFF lies at the target in all four cases: the successful save has to replace
        // it, the failing ones must leave its bytes alone.
        ASSERT_EQ(0, writePhoto(path, kVXImageFormatTIFF, 40, 30));
        QFile earlierFile(path);
        ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
        const QByteArray earlier = earlierFile.readAll();
        earlierFile.close();

        auto* processor = new FakeProcessor();
        processor->answer = c.answer;
        processor->empty = c.empty;
        std::unique_ptr<ServiceScope> scope;
        // Without the service the processor exists but is never installed, so its call count must
        // stay 0.
        if (c.service) scope = std::make_unique<ServiceScope>(processor, folder);
        auto* preset = new VXNDPresetWrapper(QByteArray("settings"), 2);
        SXDoc* doc = openGradient(40, 30);
        SXDocSaveOptions options;
        options.fileType = kVXImageFormatTIFF;
        options.convertProfile = true; // into the photo's own profile: nothing to convert
        options.preset = preset;
        {
            // Collects log entries during the save only. Their number is left open here; some line
            // must say that nothing was written.
            LogLines log;
            EXPECT_EQ(c.expected, doc->save(VXQtPath(path), options, nullptr));
            if (c.expected) {
                std::string all;
                for (const auto& e : log.entries)
                    all += e + "\n";
                EXPECT_NE(std::string::npos, all.find("nothing was written")) << all;
            }
        }
        EXPECT_EQ(c.service ? 1 : 0, processor->calls);
        if (c.service) {
            // The settings bytes and the usage of 2 given to the wrapper must arrive unchanged,
            // and the profile asked for must be the document's own.
            EXPECT_EQ(QByteArray("settings"), processor->seen.preset.data);
            EXPECT_EQ(2, processor->seen.preset.usage);
            EXPECT_EQ(16, processor->seen.depth);
            EXPECT_NE(nullptr, processor->seen.sourceImage);
            EXPECT_TRUE(VXColorProfileEqual(doc->colorProfile(), processor->seen.colorProfile));
        }
        if (c.expected == kVXNoErr) {
            // Every pixel is the render's colour, untouched, and the file is
            // tagged with the profile the render is in.
            VXDocRef back = nullptr;
            ASSERT_EQ(0, VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr,
                                                        &back));
            EXPECT_EQ(kVXColorProfileSRGB, VXColorProfileGetStandard(VXDocGetColorProfile(back)))
                << VXColorProfileGetDisplayName(VXDocGetColorProfile(back));
            VXImageRef image = VXDocGetCompositeOrFirstLayerImage(back);
            ASSERT_NE(nullptr, image);
            EXPECT_EQ(40, VXImageGetBounds(image).width);
            std::vector<uint8_t> pixels(40 * 30 * 3);
            // A row takes 40 times 3, or 120 bytes, and 30 rows fill the 3600-byte buffer exactly.
            ASSERT_EQ(0, VXImageRead2(image, VXRect{0, 0, 40, 30}, 0, 2, pixels.data(), 40 * 3, 0));
            double sum[3] = {0, 0, 0};
            // Sums each channel over the 1200 pixels. Red must come to about 240000, and the
            // tolerance of 0.5 on the mean allows that sum to be off by 600.
            for (size_t i = 0; i < pixels.size(); ++i)
                sum[i % 3] += pixels[i];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(kRendered[ch], sum[ch] / (40 * 30), 0.5) << "channel " << ch;
            VXDocRelease(back);
        } else {
            QFile after(path);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            // Compared as a plain truth value, so a mismatch does not print two whole files into
            // the test output.
            EXPECT_TRUE(after.readAll() == earlier);
        }
        EXPECT_TRUE(tempLeftovers(folder).isEmpty());
        doc->Release();
        preset->Release();
        scope.reset();
        processor->Release();
    }
}

// A raw photo saves with its settings exactly as before once its photo-raw
// record rides along: the render is handed the same source (the photo's
// pixels, no raw data) and the file's bytes are the same.
TEST(SXDocIOTest, ARawsRecordChangesNeitherItsRenderNorItsSavedFile) {
    const QString folder = freshFolder(QStringLiteral("rawrecord"));
    const QString raw = QDir(folder).filePath("shot.dng");
    stng::testing::RawBracketSpec spec;
    spec.width = 48;
    spec.height = 32;
    // The light rises along x and, depending on the plane, along y, so the planes differ. It
    // starts at 0.1 in the corner; plane 2 at (47, 31) gets 0.1 + 0.7 * 109 / 120, about 0.74,
    // which stays below 1.
    spec.light = [](int x, int y, int plane) { return 0.1 + 0.7 * (x + y * plane) / 120.0; };
    ASSERT_TRUE(stng::testing::writeCfaDng(raw.toStdString(), spec));

    auto* processor = new FakeProcessor();
    ServiceScope scope(processor, folder);
    auto* preset = new VXNDPresetWrapper(QByteArray("settings"), 2);
    // Both rounds go through this one lambda and differ only in the record and the file name. A
    // fatal assertion in it leaves the lambda, not the test, so the caller has to check that bytes
    // really arrived.
    auto saveOnce = [&](bool withRecord, const QString& name, QByteArray* bytes) {
        VXDocRef source = nullptr;
        ASSERT_EQ(
            0, VXImageFormatCreateDocFromFile(QFile::encodeName(raw).constData(), nullptr, nullptr, &source));
        // Holds the source for the rest of the lambda, so a fatal assertion that returns early
        // does not leak it.
        VXDocOwner held(source);
        if (withRecord) {
            VXLumoraRawData* data = nullptr;
            ASSERT_EQ(0, VXLumoraDecodeForRaw(raw.toStdString(), false, 1, nullptr, &data));
            // The record takes the decoded data together with the function that frees it, so the
            // data is not released here. The local reference to the record is dropped once the
            // document has it.
            VXDocRawDataRef record = VXDocRawDataCreate(data, VXLumoraReleaseOpaque);
            VXDocSetRawRecord(source, record);
            VXDocRawDataRelease(record);
        }
        SXDoc* doc = new SXDoc();
        ASSERT_EQ(0, doc->loadNativeDoc(source, 0, -1, 0, false));
        // Makes sure that the record arrived in the open document, or is absent in the first
        // round. Otherwise the test could compare two saves of the same kind and prove nothing.
        EXPECT_EQ(withRecord, VXDocGetRawRecord(doc->document()) != nullptr);
        SXDocSaveOptions options;
        options.fileType = kVXImageFormatTIFF;
        options.convertProfile = true;
        options.preset = preset;
        const QString path = QDir(folder).filePath(name);
        EXPECT_EQ(0, doc->save(VXQtPath(path), options, nullptr));
        EXPECT_EQ(nullptr, processor->seen.rawData);
        EXPECT_NE(nullptr, processor->seen.sourceImage);
        doc->Release();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        *bytes = file.readAll();
    };
    QByteArray before, after;
    saveOnce(false, "before.tif", &before);
    saveOnce(true, "after.tif", &after);
    EXPECT_EQ(2, processor->calls);
    // Two empty arrays would compare equal, so a first round that stopped early has to be caught
    // before the comparison.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(before == after);
    preset->Release();
    processor->Release();
}
