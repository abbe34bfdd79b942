// Sidecar embedding: the sidecar's metadata is written into JPEG, TIFF,
// Photoshop and DNG files in place (read back from the file; pixels and
// layers unchanged; the sidecar removed only once the file was replaced);
// files that keep sidecars are left alone; a file that cannot take the
// metadata keeps both. Also the settings clipboard and the already-open
// question.

#include <gtest/gtest.h>

#include <QFile>

#include "SXCopyPasteBuffer.h"
#include "SXEmbedFromSidecar.h"
#include "SXImageAlreadyOpenMessageBox.h"
#include "documentui_test_util.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXMetaDataIO.h"

using namespace docuitest;

namespace {

// Carries the two things the checks look for: a rating as an attribute and two keywords in a bag.
// Each hex escape ends at the next backslash, so no later character is drawn into it.
const char* const kSidecar =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\">"
    "<dc:subject><rdf:Bag><rdf:li>harbour</rdf:li><rdf:li>dusk</rdf:li></rdf:Bag></dc:subject>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

// Asks the library for the sidecar's path instead of building the name here, so the tests look
// where the library itself says the sidecar lies.
QString sidecarOf(const QString& path) {
    return QString::fromStdString(VXMetaDataSidecarPathForImage(path.toStdString()));
}

// ASSERT_TRUE needs a void function and returns from this helper alone, so after a failed open the
// calling test still runs on. The file is closed when f goes out of scope, so the bytes are on
// their way to disk before the caller continues.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, the same as a file without content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every layer's pixels (and the composite's) in order, as decoded.
QByteArray decodedPixels(const QString& path, int* layers) {
    // Stays null when the load fails. The function then returns an empty array and leaves *layers
    // alone, which is why callers start their count at 0.
    VXDocRef doc = nullptr;
    EXPECT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &doc));
    VXDocOwner held(doc);
    QByteArray all;
    if (!doc) return all;
    *layers = VXDocGetLayerCount(doc);
    // A layer without an image adds nothing. Otherwise the buffer holds width x height x planes x
    // bytes per sample: 40 x 30 with three planes of 8 bits takes 3600 bytes.
    auto append = [&all](VXImageRef image) {
        if (!image) return;
        const VXRect b = VXImageGetBounds(image);
        QByteArray buffer(
            int(size_t(b.width) * b.height * VXImageGetNumPlanes(image) * (VXImageGetDepth(image) / 8)), 0);
        EXPECT_EQ(0, VXImageRead2(image, b, 0, VXImageGetNumPlanes(image) - 1, buffer.data(), 0, 0));
        all += buffer;
    };
    for (int i = 0; i < *layers; ++i)
        append(VXLayerGetImage(VXDocGetLayerAtIndex(doc, i)));
    return all;
}

// A Photoshop file of two layers.
QString writeLayered(const QString& folder, const char* name, int32_t format) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, 40, 30}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 300, 300));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    // Both layers show the same gradient and differ in name alone, so it is the layer count and
    // the total length of the decoded bytes that tell two layers from one.
    for (int l = 0; l < 2; ++l) {
        VXImageOwner image(gradientImage(40, 30, 8));
        const std::string layerName = "Layer " + std::to_string(l);
        VXLayerOwner layer(
            VXLayerCreateWithParams(layerName.c_str(), kVXColorSpaceRGB, 8, VXRect{0, 0, 40, 30}, 0, 0));
        // The image and layer owners end with each pass, before the document is saved, so from
        // here on the document's own references must keep both alive.
        VXLayerSetImage(layer.get(), image.get());
        VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    }
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), format, nullptr, doc.get(), nullptr));
    return path;
}

// The pattern wants a leading dot and a second dot later, so ".photo.jpg" matches and "photo.jpg"
// does not. QDir::Hidden is needed because dot files are otherwise left out of the listing on
// Unix.
bool leftovers(const QString& folder) {
    // Temporary copies are hidden files beside the target.
    return !QDir(folder).entryList(QStringList{QStringLiteral(".*.*")}, QDir::Files | QDir::Hidden).isEmpty();
}

} // namespace

TEST(EmbedFromSidecar, WritesTheSidecarIntoTheFileWithoutTouchingPixelsOrLayers) {
    const QString folder = freshFolder(QStringLiteral("embed"));
    struct Row {
        const char* name;
        int32_t format;
        bool layered;
    } rows[] = {
        {"photo.jpg", kVXImageFormatJPEG, false},
        {"scan.tif", kVXImageFormatTIFF, false},
        {"layers.psd", kVXImageFormatPSD, true},
        {"raw.dng", kVXImageFormatDNG, false},
    };
    // These three lists run parallel to rows: index i means the same file in each, so every pass
    // of the loop below must add one entry to each.
    QStringList paths;
    std::vector<QByteArray> before;
    std::vector<int> layerCounts;
    for (const Row& r : rows) {
        const QString path = r.layered ? writeLayered(folder, r.name, r.format)
                                       : writePhoto(folder, r.name, r.format, 8, 40, 30);
        writeFile(sidecarOf(path), QByteArray(kSidecar));
        int layers = 0;
        // Decoded before the run, as the baseline. A JPEG compressed afresh would as a rule decode
        // to slightly different pixels, so equality afterwards also speaks for the compressed data
        // having been kept.
        before.push_back(decodedPixels(path, &layers));
        layerCounts.push_back(layers);
        paths << path;
    }
    Seam seam;
    SXEmbedFromSidecar embed(paths);
    // With false no confirmation has to be answered first; the refused case with true is in
    // TheConfirmationCountsPhotos.
    EXPECT_TRUE(embed.canEmbed(false));
    EXPECT_EQ(0, embed.runWithProgress());
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Checked before the metadata is read: with the sidecar gone, the keywords found next must
        // come from the image file itself.
        EXPECT_FALSE(QFileInfo::exists(sidecarOf(paths[i])));
        VXMetaDataOwner md;
        ASSERT_EQ(0, VXMetaDataCreateFromFile(paths[i].toStdString(), md.out()));
        std::vector<std::string> keywords;
        EXPECT_EQ(0, VXMetaDataGetKeywordsCopy(md.get(), &keywords));
        EXPECT_EQ(std::vector<std::string>({"harbour", "dusk"}), keywords);
        // Looks for the property's name alone, so the check holds whether the writer stores the
        // rating as an attribute or as an element.
        EXPECT_NE(std::string::npos, VXMetaDataGetRawXMP(md.get()).find("Rating"));
        int layers = 0;
        EXPECT_EQ(before[size_t(i)], decodedPixels(paths[i], &layers));
        EXPECT_EQ(layerCounts[size_t(i)], layers);
        // The comparison above would also pass if the file had been flat from the start; the fixed
        // count rules that out.
        if (rows[i].layered) {
            EXPECT_EQ(2, layers);
        }
    }
    EXPECT_FALSE(leftovers(folder));
}

// What is not embedded stays as it was: a PNG keeps its sidecar (success),
// a JPEG without a sidecar is skipped, a large document keeps its sidecar
// (1025, and the run goes on), and a file that does not parse keeps both
// itself and its sidecar (the run stops with the failure).
TEST(EmbedFromSidecar, FilesThatCannotTakeTheMetadataKeepTheirSidecars) {
    const QString folder = freshFolder(QStringLiteral("keep"));
    const QString png = writePhoto(folder, "keep.png", kVXImageFormatPNG, 8, 20, 10);
    const QString bare = writePhoto(folder, "bare.jpg", kVXImageFormatJPEG, 8, 20, 10);
    const QString psb = writeLayered(folder, "large.psb", kVXImageFormatPSB);
    const QString broken = QDir(folder).filePath(QStringLiteral("broken.jpg"));
    // The explicit length covers 4 marker bytes and 16 characters of text. The markers are those
    // of a JPEG's start and its first segment, but the segment length then reads as 0x2074, or
    // 8308, far past the end of a 20-byte file.
    writeFile(broken, QByteArray("\xFF\xD8\xFF\xE0 this is no JPEG", 20));
    // The bare JPEG is left out on purpose, so the false in its row below means that there was no
    // sidecar to begin with.
    for (const QString& p : {png, psb, broken})
        writeFile(sidecarOf(p), QByteArray(kSidecar));
    struct Row {
        QString path;
        VXResult code;
        bool sidecarKept;
    } rows[] = {
        {png, 0, true},
        {bare, 0, false},
        {psb, kVXErrNotSupported, true},
        {broken, kVXErrMetadata, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        const QByteArray original = readFile(r.path);
        // A result of 0 does not by itself mean that the metadata was embedded: the PNG returns 0
        // with its sidecar still there, so the sidecar is checked separately.
        EXPECT_EQ(r.code, SXEmbedFromSidecar::embedFile(r.path));
        EXPECT_EQ(original, readFile(r.path));
        EXPECT_EQ(r.sidecarKept, QFileInfo::exists(sidecarOf(r.path)));
    }
    EXPECT_FALSE(leftovers(folder));

    // In a run a 1025 does not stop the files after it; a failure does.
    const QString later = writePhoto(folder, "later.jpg", kVXImageFormatJPEG, 8, 20, 10);
    writeFile(sidecarOf(later), QByteArray(kSidecar));
    Seam seam;
    // The large document comes first, so the second file is reached only if the run passes over
    // the refusal. The run then reports 0, although embedFile gives an error code for that
    // document alone.
    SXEmbedFromSidecar goesOn({psb, later});
    EXPECT_EQ(0, goesOn.runWithProgress());
    EXPECT_FALSE(QFileInfo::exists(sidecarOf(later)));
    const QString after = writePhoto(folder, "after.jpg", kVXImageFormatJPEG, 8, 20, 10);
    writeFile(sidecarOf(after), QByteArray(kSidecar));
    // The broken file must come first here: the sidecar still lying beside the second file shows
    // that the run ended before reaching it.
    SXEmbedFromSidecar stops({broken, after});
    EXPECT_EQ(kVXErrMetadata, stops.runWithProgress());
    EXPECT_TRUE(QFileInfo::exists(sidecarOf(after)));
}

TEST(EmbedFromSidecar, TheConfirmationCountsPhotos) {
    for (int n : {1, 2}) {
        // A fresh seam for each pass starts with an empty message list, so the count of one below
        // covers this question alone.
        Seam seam;
        seam.message = [](const TessolDialogRequest& r) {
            // The button is found by its caption, so the test does not depend on the order in
            // which the dialog lists its buttons.
            return TessolDialogSeam::customButtonAnswer(int(r.customButtons.indexOf(QStringLiteral("OK"))));
        };
        EXPECT_TRUE(SXEmbedFromSidecar::confirm(n));
        ASSERT_EQ(1u, seam.messages.size());
        EXPECT_EQ(QStringLiteral("Embed Metadata"), seam.messages[0].title);
        // The full stop belongs to the check: without it, "for 1 photo" would also match a wrong
        // plural, "for 1 photos".
        EXPECT_TRUE(seam.messages[0].text.contains(n == 1 ? QStringLiteral("for 1 photo.")
                                                          : QStringLiteral("for 2 photos.")));
    }
    Seam refuse;
    refuse.message = [](const TessolDialogRequest& r) {
        return TessolDialogSeam::customButtonAnswer(int(r.customButtons.indexOf(QStringLiteral("Cancel"))));
    };
    // Nothing in this test creates the file: the refusal alone must make canEmbed(true) answer
    // false.
    SXEmbedFromSidecar embed({QDir::tempPath() + QStringLiteral("/x.jpg")});
    EXPECT_FALSE(embed.canEmbed(true));
}

TEST(CopyPasteBuffer, HoldsTheCopiedSettingsUntilReplacedOrReleased) {
    // Clears an instance that an earlier test in the same process may have left. The result is
    // ignored because releasing when there is none gives an error, as shown further down.
    SXCopyPasteBuffer::releaseInstance();
    EXPECT_EQ(nullptr, SXCopyPasteBuffer::existingInstance());
    EXPECT_EQ(0, SXCopyPasteBuffer::createInstance());
    // The reference returned here is given back with Release() below, while existingInstance() is
    // compared without taking one over.
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::instance();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer, SXCopyPasteBuffer::existingInstance());
    EXPECT_FALSE(buffer->hasData());
    EXPECT_EQ(nullptr, buffer->data());

    const UInt8 bytes[] = {1, 2, 3};
    CFDataRef data = CFDataCreate(nullptr, bytes, 3);
    buffer->setData(data);
    CFRelease(data);       // the buffer's reference keeps it
    // After the CFRelease above, the buffer may hold the last reference. A setter that released
    // its old object before retaining the new one would destroy the data here, and the reads below
    // would touch freed memory.
    buffer->setData(data); // the same object again must stay alive
    ASSERT_TRUE(buffer->hasData());
    // The caller owns a reference to what data() returns, hence the CFRelease after the reads.
    CFDataRef back = buffer->data();
    EXPECT_EQ(3, CFDataGetLength(back));
    EXPECT_EQ(2, CFDataGetBytePtr(back)[1]);
    CFRelease(back);
    buffer->setData(nullptr);
    EXPECT_FALSE(buffer->hasData());
    buffer->Release();

    EXPECT_EQ(0, SXCopyPasteBuffer::releaseInstance());
    // The first release removed the instance, so a second one finds nothing and says so with an
    // error code instead of 0.
    EXPECT_EQ(kVXErrNullObject, SXCopyPasteBuffer::releaseInstance());
    // After the release a new one is made on demand.
    SXCopyPasteBuffer* again = SXCopyPasteBuffer::instance();
    ASSERT_TRUE(again);
    again->Release();
    // Leaves no instance behind for tests that run later in the process.
    EXPECT_EQ(0, SXCopyPasteBuffer::releaseInstance());
}

TEST(ImageAlreadyOpen, TellsWhichButtonWasClicked) {
    for (const QString& answer : {QStringLiteral("Add"), QStringLiteral("New"), QStringLiteral("Cancel")}) {
        Seam seam;
        seam.message = [&answer](const TessolDialogRequest& r) {
            return TessolDialogSeam::customButtonAnswer(int(r.customButtons.indexOf(answer)));
        };
        SXImageAlreadyOpenMessageBox box;
        box.exec();
        // Must hold before messages[0] is used below; an empty list would otherwise be indexed.
        ASSERT_EQ(1u, seam.messages.size());
        EXPECT_EQ(QStringLiteral("Add"),
                  seam.messages[0].customButtons.value(seam.messages[0].customDefault));
        EXPECT_EQ(QStringLiteral("Cancel"),
                  seam.messages[0].customButtons.value(seam.messages[0].customEscape));
        // For "Cancel" both answers are false, which is how a caller recognises that the question
        // was dismissed.
        EXPECT_EQ(answer == QLatin1String("Add"), box.addClicked());
        EXPECT_EQ(answer == QLatin1String("New"), box.newClicked());
    }
}
