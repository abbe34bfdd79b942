// Bringing extras in and clearing them out on disk: the import job's checks
// and copies per kind (standard and small copies under one name free in
// both folders, refusals with their words, a failing file among good ones,
// nothing of a failed file left behind, nothing written outside the
// category), brush files turned into grey TIFFs with safe names, and the
// removal of extras and categories (links removed, never what they lead
// to; nothing outside the user's kind folder).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUuid>

#include <fstream>

#include "AbrWriter.h"
#include "sxassetimportjob.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFAssetTree.h"

namespace {

// The same application object the dialog tests of this program use.
QCoreApplication* ensureImportApp() {
    // Qt allows one application object per process, so one made earlier by another test is taken
    // over instead of making a second.
    if (QCoreApplication::instance()) return QCoreApplication::instance();
    // QApplication keeps a reference to argc and to the argv array, so both are static and outlive
    // this call.
    static int argc = 1;
    static char name[] = "sx_assets_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Gives a test its own folder tree on the real disk: source files go under root/in and the user's
// extras under root/data, to which XDG_DATA_HOME points. A test makes a category, writes its
// sources, runs a job with run() and then looks at the folders, the job's counts and the collected
// messages. TearDown removes the whole tree, links included but not followed.
class AssetImport : public ::testing::Test {
protected:
    void SetUp() override {
        ensureImportApp();
        const QString base = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        // A fresh UUID keeps runs apart, even when an earlier one was stopped before its TearDown.
        root = base + "/assetimport-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The user's data folder: the kinds' folders lie under it.
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        // Making only the sources folder here is enough: category() makes the category's folder,
        // and the Small folder is left to the job.
        ASSERT_TRUE(QDir().mkpath(root + "/in"));
    }
    void TearDown() override { QDir(root).removeRecursively(); }

    // A user category of a kind, made on disk.
    KMFAssetCategory* category(int standard, int small, const QString& name) {
        // The two numbers are the kind's types for standard and small files. The tests pass 0 as
        // small for kinds that have no small copies. The final true marks the extras as the user's
        // own.
        KMFAssetPath path(QStringLiteral("Scalora"), standard, small, true);
        path.setCategory(name);
        // The new node starts with one reference, which passes to the caller; the tests put it in
        // a HeldNode.
        auto* c = new KMFAssetCategory(path, name);
        EXPECT_TRUE(QDir().mkpath(c->assetPath().standardPath().toString()));
        return c;
    }

    // Writes a single-colour picture into root/in and returns its path. QImage picks the file
    // format from the suffix of the name. With opaque false the fill has alpha 100, which survives
    // only in a format that has an alpha channel, such as RGBA64.
    QString image(const QString& name, int w, int h, QImage::Format format, bool opaque = true) {
        QImage img(w, h, format);
        img.fill(opaque ? QColor(40, 120, 200) : QColor(40, 120, 200, 100));
        const QString path = root + "/in/" + name;
        EXPECT_TRUE(img.save(path));
        return path;
    }

    // Writes the bytes untouched, so a name can promise a format that the content does not have.
    QString bytes(const QString& name, const QByteArray& content) {
        const QString path = root + "/in/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Runs a job into the category the way the Extras Manager does.
    SXAssetImportJob* run(KMFAssetCategory* c, int kind, const QStringList& files, bool noAlpha = false) {
        // Everything is set before Run, and Run's result goes straight to Finished on the calling
        // thread. The callers can therefore read the counts, errors and messages as soon as this
        // returns. The job's reference passes to the caller.
        auto* job = new SXAssetImportJob;
        job->setKind(kind);
        job->setTransparencyNotRequired(noAlpha);
        job->setSources(files);
        job->setTarget(c);
        // A kind without small copies gets an empty string as its second destination.
        job->setDestinations(c->assetPath().standardPath().toString(),
                             c->assetPath().hasSmall() ? c->assetPath().smallPath().toString() : QString());
        // The sink appends to the fixture's list through this, so the job must not report after
        // the test object is gone. The tests hold their jobs in locals, which end before it.
        job->setMessageSink([this](const KMFAssetMessage& m) { messages.append(m); });
        job->Finished(job->Run());
        return job;
    }

    // Every entry in a folder (hidden ones too: no temporary may stay).
    static QStringList entries(const QString& folder) {
        // The list is sorted by name with case counted, and the exact comparisons below depend on
        // that: "Small" comes before "a.jpg", and "Sky 2.jpg" before "Sky.jpg" because a space
        // sorts before a dot.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString root;
    // Messages pile up over all jobs of a test, so tests that loop over cases clear the list at
    // the start of a round.
    QList<KMFAssetMessage> messages;
};

// Nodes and jobs are reference counted, so a smart pointer has to give up its reference with
// Release and must not delete the object.
struct ReleasedNode {
    void operator()(CBaseCore* p) const {
        if (p) p->Release();
    }
};
// Takes over the reference the object was made with and adds none. Wrapping the same pointer twice
// would release it once too often.
template <typename T> using HeldNode = std::unique_ptr<T, ReleasedNode>;

TEST_F(AssetImport, ImagesAreCheckedAndWrittenPerKind) {
    // One import per row. When error is not empty the file must be refused, and written and depth
    // are not looked at.
    struct Case {
        const char* what;
        int standard, small, kind;
        bool noAlpha;
        const char* file;
        QImage::Format format;
        bool opaque;
        const char* error; // empty: imported
        const char* written;
        int depth; // of the written file's pixels (QImage depth)
    };
    // The rows pair a kind with a source it takes or refuses. The flat picture appears twice: a
    // border refuses it for its missing alpha, while the logo row sets noAlpha and gets it through
    // as a PNG.
    const Case cases[] = {
        {"a PNG as a sky", 26, 25, 1, false, "Sky.png", QImage::Format_RGB32, true, "", "Sky.jpg", 32},
        {"grey refused", 8, 7, 1, false, "Grey.png", QImage::Format_Grayscale8, true,
         "The file must be RGB 8 or RGB 16", nullptr, 0},
        {"a border without alpha refused", 6, 5, 2, false, "Flat.png", QImage::Format_RGB32, true,
         "The file must have a transparency channel.", nullptr, 0},
        {"a logo without alpha taken", 22, 0, 2, true, "Flat.png", QImage::Format_RGB32, true, "", "Flat.png",
         32},
        {"a 16-bit border written at 8 bits", 6, 5, 2, false, "Deep.png", QImage::Format_RGBA64, false, "",
         "Deep.png", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The category is named after the case, so each row starts in an empty folder of its own
        // and no numbered names arise.
        HeldNode<KMFAssetCategory> target(category(c.standard, c.small, QString::fromLatin1(c.what)));
        const QString source = image(c.file, 1200, 800, c.format, c.opaque);
        HeldNode<SXAssetImportJob> job(run(target.get(), c.kind, {source}, c.noAlpha));
        const QString folder = target->assetPath().standardPath().toString();
        // A refused file counts as done too, so this holds for both outcomes.
        EXPECT_EQ(job->filesDone(), 1);
        if (*c.error) {
            EXPECT_EQ(job->failures(), 1);
            ASSERT_EQ(job->errors().size(), 1);
            // The error begins with the name of the file, so only its end is compared.
            EXPECT_TRUE(job->errors().first().endsWith(QLatin1String(c.error)))
                << job->errors().first().toStdString();
            // A refused file must not be announced, or the listener would show an extra that does
            // not exist.
            EXPECT_TRUE(messages.isEmpty());
            // Nothing of it stays, not even a temporary or an empty Small.
            QStringList left = entries(folder);
            // The Small folder itself may be there or not. A folder that does not exist also lists
            // as empty, so the check on its contents holds either way.
            left.removeAll(QStringLiteral("Small"));
            EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
            if (c.small) EXPECT_TRUE(entries(folder + "/Small").isEmpty());
            continue;
        }
        EXPECT_EQ(job->failures(), 0) << job->errors().join('\n').toStdString();
        const QString written = folder + "/" + c.written;
        const QImage out(written);
        ASSERT_FALSE(out.isNull()) << written.toStdString();
        EXPECT_EQ(out.size(), QSize(1200, 800));
        EXPECT_EQ(out.depth(), c.depth);
        // The suffix alone does not prove the encoding, so the reader is asked which format it
        // finds in the file.
        EXPECT_EQ(QImageReader(written).format(), QFileInfo(written).suffix() == "jpg" ? "jpeg" : "png");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().kind, KMFAssetMessage::kAssetAdded);
        EXPECT_EQ(messages.first().assetType, c.standard);
        EXPECT_TRUE(messages.first().user);
        EXPECT_EQ(messages.first().path.toString(), written);
        if (c.small) {
            const QImage small(folder + "/Small/" + c.written);
            ASSERT_FALSE(small.isNull());
            // The small copy fits a 512-pixel box and keeps the proportions: 1200 x 800 becomes
            // 512 wide and 800 * 512 / 1200 = 341.3, so 341 high.
            EXPECT_EQ(small.size(), QSize(512, 341));
        }
        QStringList all = entries(folder);
        all.removeAll(QStringLiteral("Small"));
        EXPECT_EQ(all, QStringList{QString::fromLatin1(c.written)});
    }
}

// Standard and small copies belong together by name, so a name is free only when neither folder
// holds it.
TEST_F(AssetImport, OneNameFreeInBothFoldersAndNothingReplaced) {
    HeldNode<KMFAssetCategory> target(category(26, 25, "Blue"));
    const QString folder = target->assetPath().standardPath().toString();
    const QString source = image("Sky.png", 600, 600, QImage::Format_RGB32);
    // A small copy without its standard file (left by hand) holds the name
    // "Sky.jpg" in the small folder.
    ASSERT_TRUE(QDir().mkpath(folder + "/Small"));
    // The content is still PNG under a .jpg name. That does not matter here, because the name
    // makes the clash and the bytes serve only for the comparison at the end.
    ASSERT_TRUE(QFile(source).copy(folder + "/Small/Sky.jpg"));
    const QByteArray before = [&] {
        QFile f(folder + "/Small/Sky.jpg");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // "Sky.jpg" is free in the standard folder but taken in Small, so the first import writes "Sky
    // 2.jpg" to both. The second finds that taken and moves on to "Sky 3.jpg".
    HeldNode<SXAssetImportJob> first(run(target.get(), 1, {source}));
    HeldNode<SXAssetImportJob> again(run(target.get(), 1, {source}));
    EXPECT_EQ(entries(folder), (QStringList{"Sky 2.jpg", "Sky 3.jpg", "Small"}));
    EXPECT_EQ(entries(folder + "/Small"), (QStringList{"Sky 2.jpg", "Sky 3.jpg", "Sky.jpg"}));
    QFile f(folder + "/Small/Sky.jpg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "a file that was there is never written over";
    // With Sky, Sky 2 and Sky 3 all taken in at least one folder, the next free name is "Sky
    // 4.jpg". The path returned is the one in the standard folder.
    EXPECT_EQ(SXAssetImportJob::createDstImagePath(folder, folder + "/Small", "Sky", ".jpg"),
              folder + "/Sky 4.jpg");
}

TEST_F(AssetImport, AFailingFileAmongGoodOnesIsCountedAndTheOthersGoOn) {
    HeldNode<KMFAssetCategory> target(category(8, 7, "Paper"));
    const QString folder = target->assetPath().standardPath().toString();
    const QString a = image("a.png", 64, 64, QImage::Format_RGB32);
    QByteArray truncated;
    {
        QFile good(a);
        good.open(QIODevice::ReadOnly);
        // Sixty bytes take in the PNG signature and header chunk (8 + 25 bytes) but stop before
        // the end of the file, so it still looks like a PNG and fails when its pixels are read.
        truncated = good.readAll().left(60);
    }
    // Three ways to fail: a picture cut short, text under an image name, and a path where there is
    // no file.
    const QStringList bad = {bytes("b.png", truncated), bytes("notes.png", "just some text, not an image\n"),
                             root + "/in/missing.png"};
    for (const QString& second : bad) {
        SCOPED_TRACE(second.toStdString());
        messages.clear();
        // The folder is emptied for each round. Otherwise the second round would find "a.jpg"
        // taken and write "a 2.jpg".
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString c = image("c.png", 64, 64, QImage::Format_RGB32);
        // The bad file stands in the middle, so c.jpg can appear only if the job carries on after
        // the failure.
        HeldNode<SXAssetImportJob> job(run(target.get(), 1, {a, second, c}));
        // A failed file counts as done and as a failure but sends no message, hence 3 done, 1
        // failed and 2 messages.
        EXPECT_EQ(job->filesDone(), 3);
        EXPECT_EQ(job->failures(), 1);
        EXPECT_EQ(messages.size(), 2);
        // The number in a title is that of the files finished before this one, so the first shows
        // 0 and the third 2, whether or not the second failed.
        EXPECT_EQ(job->titles().value(0), "(0 of 3) a.png");
        EXPECT_EQ(job->titles().value(2), "(2 of 3) c.png");
        EXPECT_EQ(entries(folder), (QStringList{"Small", "a.jpg", "c.jpg"}));
        EXPECT_EQ(entries(folder + "/Small"), (QStringList{"a.jpg", "c.jpg"}));
    }
}

TEST_F(AssetImport, NothingIsWrittenWhereTheCategoryFolderLeadsElsewhere) {
    HeldNode<KMFAssetCategory> target(category(8, 7, "Linked"));
    const QString folder = target->assetPath().standardPath().toString();
    const QString outside = root + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    // The folder is swapped for a link of the same name after category() made it. The path text
    // handed to the job still looks right, and the job must find out on disk that it leads
    // outside.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, folder));
    HeldNode<SXAssetImportJob> job(run(target.get(), 1, {image("a.png", 32, 32, QImage::Format_RGB32)}));
    EXPECT_EQ(job->failures(), 1);
    EXPECT_TRUE(entries(outside).isEmpty());
}

TEST_F(AssetImport, ColourTablesAreCopiedWhenTheyAreColourTables) {
    HeldNode<KMFAssetCategory> target(category(20, 0, "Film"));
    const QString folder = target->assetPath().standardPath().toString();
    // A table of size 2 needs 2 * 2 * 2 = 8 lines of three numbers, and these are the eight
    // corners of the colour cube.
    const QString cube = bytes("Warm.cube", "TITLE \"Warm\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
                                            "0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    const QString junk = bytes("Junk.cube", "not a table");
    HeldNode<SXAssetImportJob> job(run(target.get(), 3, {cube, junk}));
    EXPECT_EQ(job->failures(), 1);
    EXPECT_EQ(entries(folder), QStringList{"Warm.cube"});
    QFile copy(folder + "/Warm.cube");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(cube);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // A colour table is copied byte for byte; unlike the pictures it is not written anew.
    EXPECT_EQ(copy.readAll(), original.readAll());
}

// A version 2 brush file of sampled 8-bit brushes, each 3 x 2.
QByteArray brushFile(const std::vector<std::u16string>& names) {
    AbrWriter w;
    w.u16(2).u16(uint32_t(names.size()));
    for (const std::u16string& name : names) {
        // The length of a brush stands before its data, so the body is built in a writer of its
        // own and its size is known by the time it is appended.
        AbrWriter body;
        body.u32(0).u16(25);
        body.ustr(name);
        body.u8(1);
        // The bounds are written twice, first in 16 and then in 32 bits, as top, left, bottom,
        // right: 0, 0, 2, 3 is 2 rows of 3 samples, which the six bytes below fill.
        body.u16(0).u16(0).u16(2).u16(3);
        body.u32(0).u32(0).u32(2).u32(3);
        body.u16(8).u8(0).raw(std::vector<uint8_t>{0, 64, 128, 255, 255, 255});
        w.u16(2).u32(uint32_t(body.bytes.size())).raw(body.bytes);
    }
    // QByteArray copies the bytes here, so the result stays valid after the writer is gone.
    return QByteArray(reinterpret_cast<const char*>(w.bytes.data()), int(w.bytes.size()));
}

TEST_F(AssetImport, BrushFilesBecomeGreyTiffsWithSafeNames) {
    HeldNode<KMFAssetCategory> target(category(21, 0, "Brushes"));
    const QString folder = target->assetPath().standardPath().toString();
    // The names cover a dotted name of which the middle part is kept, one that climbs out of the
    // folder, an absolute path, and a duplicate that needs a number.
    const QString file =
        bytes("Set.ABR", brushFile({u"abcd.efghi.jklmn", u"x/../../../../home/u/Documents/report",
                                    u"/etc/passwd", u"Star", u"Star"}));
    HeldNode<SXAssetImportJob> job(run(target.get(), 4, {file}));
    EXPECT_EQ(job->failures(), 0) << job->errors().join('\n').toStdString();
    const QStringList made = entries(folder);
    // Five brushes must give five files. Fewer would mean that one was dropped or written over
    // another.
    EXPECT_EQ(made.size(), 5) << made.join(',').toStdString();
    EXPECT_TRUE(made.contains("efghi.tif")) << made.join(',').toStdString();
    EXPECT_TRUE(made.contains("Star.tif"));
    EXPECT_TRUE(made.contains("Star 2.tif"));
    // A leading dot would hide the file from a normal folder listing.
    for (const QString& name : made) {
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".tif")) << name.toStdString();
    }
    // Nothing escaped the category.
    EXPECT_EQ(entries(root + "/data/Varnel/Scalora/Custom Brushes"), QStringList{"Brushes"});
    EXPECT_FALSE(QFileInfo::exists(root + "/home"));
    // One grey plane of 8 bits, the coverage shown dark on white.
    VXDocOwner star;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(folder + "/Star.tif").constData(), nullptr,
                                             nullptr, star.out()),
              kVXNoErr);
    // The image is reached through the document, so star stays in scope until the samples have
    // been read.
    VXImageRef pixels = VXDocGetCompositeOrFirstLayerImage(star);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(VXImageGetWidth(pixels), 3);
    EXPECT_EQ(VXImageGetHeight(pixels), 2);
    EXPECT_EQ(VXImageGetNumPlanes(pixels), 1);
    EXPECT_EQ(VXImageGetDepth(pixels), 8);
    uint8_t samples[6] = {};
    VXRect all;
    all.width = 3;
    all.height = 2;
    // The buffer holds 2 rows of 3 bytes with no padding, hence the row length of 3.
    ASSERT_EQ(VXImageRead2(pixels, all, 0, 0, samples, 3, 0), kVXNoErr);
    // Grey is 255 minus the coverage: the first sample has coverage 0 and reads 255, the last has
    // 255 and reads 0.
    EXPECT_EQ(samples[0], 255);
    EXPECT_EQ(samples[5], 0);
    // One message is sent for each brush written, not one for the file.
    EXPECT_EQ(messages.size(), 5);

    // A damaged file fails alone and leaves nothing.
    QByteArray cut = brushFile({u"Star"});
    cut.chop(4);
    // Six bytes hold the version, the count and the type of the first brush (2 + 2 + 2), so the
    // file ends before that brush's length.
    HeldNode<SXAssetImportJob> damaged(run(target.get(), 4, {bytes("Cut.abr", cut.left(6))}));
    EXPECT_EQ(damaged->failures(), 1);
    EXPECT_EQ(entries(folder).size(), 5);
}

// A brush file of nine 8192-pixel tips (9 MB) would decode to 576 MB: the
// tips past the whole file's bound are left out and the file's failure
// says so in words; the brushes written before it stay.
TEST_F(AssetImport, ABrushFileWhoseTipsTogetherPassTheBoundKeepsTheFirstAndSaysSo) {
    HeldNode<KMFAssetCategory> target(category(21, 0, "Brushes"));
    const QString folder = target->assetPath().standardPath().toString();
    // One tip is 8192 * 8192 bytes, or 64 MB. Eight come to exactly 512 MB and still fit; the
    // ninth would make 576 MB and is left out.
    const std::vector<uint8_t> made = zeroTipsFile(9, 8192);
    const QString file =
        bytes("Huge.abr", QByteArray(reinterpret_cast<const char*>(made.data()), int(made.size())));
    HeldNode<SXAssetImportJob> job(run(target.get(), 4, {file}));
    // The file counts as failed although eight brushes were written, so a failure does not mean
    // that nothing was added.
    EXPECT_EQ(job->failures(), 1);
    EXPECT_EQ(
        job->errors(),
        QStringList{"Huge.abr: 1 of its brushes were left out: the brush file's shapes together are larger "
                    "than the 512 MB one file may take."});
    EXPECT_EQ(entries(folder).size(), 8) << entries(folder).join(',').toStdString();
}

// Colour tables the renderer would refuse are refused at import, each with
// the parser's reason in words; a good one goes in beside them.
TEST_F(AssetImport, UnusableColourTablesAreRefusedWithTheParsersReason) {
    HeldNode<KMFAssetCategory> target(category(20, 0, "Looks"));
    const QString folder = target->assetPath().standardPath().toString();
    // Size 256 calls for 256 * 256 * 256 = 16,777,216 lines, and ten follow.
    QByteArray tenLines = "LUT_3D_SIZE 256\n";
    for (int i = 0; i < 10; ++i)
        tenLines += "0 0 0\n";
    QByteArray good = "LUT_3D_SIZE 2\n";
    // The three low bits of i give the three numbers: i = 1 writes "1 0 0" and i = 6 writes "0 1
    // 1".
    for (int i = 0; i < 8; ++i)
        good += QByteArray::number(i & 1) + " " + QByteArray::number((i >> 1) & 1) + " " +
                QByteArray::number((i >> 2) & 1) + "\n";
    QByteArray noise(4096, 0);
    // The formula gives the same bytes on every run, in the range 1 to 255 and so never zero; i =
    // 1 gives 1 + 7919 % 255 = 15.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(1 + (i * 7919) % 255);
    // A valid size line goes in front after the fill, so the refusal comes from the lines below it
    // and not from a missing size.
    noise.prepend("LUT_3D_SIZE 2\n");
    QByteArray nan = good;
    // "1 1 1" occurs once, as the last line, so exactly one entry is spoilt.
    nan.replace("1 1 1", "nan 1 1");
    struct Row {
        const char* file;
        QByteArray text;
        const char* reason;
    } const rows[] = {
        {"Huge.cube", "LUT_3D_SIZE 4000000000\n0 0 0\n", "a table size outside its range"},
        {"Short.cube", tenLines, "the number of lines does not match the size"},
        {"Noise.cube", noise, "a line that is not three numbers"},
        {"NaN.cube", nan, "a line that is not three numbers: nan 1 1"},
    };
    QStringList files;
    for (const Row& r : rows)
        files << bytes(r.file, r.text);
    files << bytes("Good.cube", good);
    HeldNode<SXAssetImportJob> job(run(target.get(), 3, files));
    EXPECT_EQ(job->failures(), 4);
    const QStringList errors = job->errors();
    ASSERT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
    for (int i = 0; i < 4; ++i) {
        // Errors come in the order of the sources, so row i matches error i. Only the start is
        // compared, because the parser may quote the offending line after its reason.
        EXPECT_TRUE(errors[i].startsWith(
            QStringLiteral("%1: The colour table cannot be used: %2").arg(rows[i].file, rows[i].reason)))
            << errors[i].toStdString();
        // The quoted text can come from the noise file, so control characters must be gone before
        // it is shown to the user.
        for (QChar c : errors[i])
            EXPECT_TRUE(c.isPrint()) << errors[i].toStdString();
    }
    EXPECT_EQ(entries(folder), QStringList{"Good.cube"});
}

TEST(AssetNames, OneSafeComponent) {
    // The inputs are QStrings because one holds a zero character, at which a plain C string would
    // end. Separators and control characters become "_"; a name left blank, or made up of "." or
    // ".." alone, gives the fallback. Dots beside other text stay, as in ".._.._etc".
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"  Logos  ", "Logos"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {QString("x") + QChar(0) + "y", "x_y"},
        {"tab\there", "tab_here"},
        {"..", "Fallback"},
        {".", "Fallback"},
        {"   ", "Fallback"},
        {"../../etc", ".._.._etc"},
        {QString(300, QChar(0x00E9)), QString(127, QChar(0x00E9))}, // 2 bytes each: at most 255 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(KMFAssetNames::safeComponent(c.in, "Fallback"), c.out) << c.in.toStdString();
}

// Shares the folders and helpers of the import tests and gives the removal tests a suite name of
// their own.
class AssetRemoval : public AssetImport {};

TEST_F(AssetRemoval, LinksGoNeverWhatTheyLeadTo) {
    HeldNode<KMFAssetCategory> target(category(26, 25, "Evening"));
    const QString folder = target->assetPath().standardPath().toString();
    const QString outside = root + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside + "/deep"));
    const QString precious = outside + "/precious.jpg";
    const QString deepFile = outside + "/deep/keep.jpg";
    QFile(image("p.png", 8, 8, QImage::Format_RGB32)).copy(precious);
    QFile(image("p.png", 8, 8, QImage::Format_RGB32)).copy(deepFile);
    ASSERT_TRUE(QFile::link(precious, folder + "/link.jpg"));
    // A link to a folder is the harder case: a recursive removal that followed it would empty the
    // folder it leads to.
    ASSERT_TRUE(QFile::link(outside + "/deep", folder + "/folderlink"));

    target->loadItems();
    // Items go by their file name without the suffix, so "link.jpg" is found as "link".
    auto* link = dynamic_cast<KMFAssetItem*>(target->childWithName("link"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->removeFromDisk(), 0);
    // isSymLink looks at the link itself, whereas exists would follow it to the file behind.
    EXPECT_FALSE(QFileInfo(folder + "/link.jpg").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));

    // The category still holds the folder link, so this removal has to drop the link without going
    // into it.
    EXPECT_EQ(target->removeFromDisk(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(deepFile));
}

TEST_F(AssetRemoval, OnlyTheUsersExtrasInsideTheKindsFolder) {
    // The product's extras are not the user's to remove.
    KMFAssetPath factory(QStringLiteral("Scalora"), 26, 25, false);
    factory.setCategory("Stock");
    HeldNode<KMFAssetCategory> stock(new KMFAssetCategory(factory, "Stock"));
    // removeFromDisk returns 0 on success, so any other value is a refusal.
    EXPECT_NE(stock->removeFromDisk(), 0);
    // A category name that climbs out of the kind's folder is refused.
    KMFAssetPath climbing(QStringLiteral("Scalora"), 26, 25, true);
    // The kind's folder lies four levels below root, so four steps up lead to root/victim. That
    // folder is made first, so the removal has something real to spare.
    climbing.setCategory("../../../../victim");
    ASSERT_TRUE(QDir().mkpath(root + "/victim"));
    HeldNode<KMFAssetCategory> out(new KMFAssetCategory(climbing, "victim"));
    EXPECT_NE(out->removeFromDisk(), 0);
    EXPECT_TRUE(QFileInfo::exists(root + "/victim"));
    // The loose files of the kind's folder are no category to remove.
    HeldNode<KMFAssetCategory> loose(
        new KMFAssetCategory(KMFAssetPath(QStringLiteral("Scalora"), 26, 25, true), "Skies"));
    // A node whose path has no category stands for the kind's own folder; removing it would take
    // all the user's categories with it.
    EXPECT_TRUE(loose->isLooseFiles());
    EXPECT_NE(loose->removeFromDisk(), 0);
}

TEST_F(AssetRemoval, StoredNamesResolveInsideTheFolderOnly) {
    const QString folder = root + "/Watermarks";
    ASSERT_TRUE(QDir().mkpath(folder + "/Symbols"));
    ASSERT_TRUE(QDir().mkpath(root + "/elsewhere"));
    QFile(image("l.png", 8, 8, QImage::Format_ARGB32)).copy(folder + "/Symbols/Logo.png");
    QFile(image("l.png", 8, 8, QImage::Format_ARGB32)).copy(folder + "/Loose.png");
    QFile(image("l.png", 8, 8, QImage::Format_ARGB32)).copy(root + "/elsewhere/x.png");
    // By name this file lies inside the folder, but the link leads out of it, so checking the text
    // of the path is not enough.
    ASSERT_TRUE(QFile::link(root + "/elsewhere/x.png", folder + "/Symbols/Out.png"));
    const VXQtPath f(folder);
    // An empty expected path means that the stored name is refused.
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        {"Loose.png", folder + "/Loose.png"},
        {"Logo.png", folder + "/Symbols/Logo.png"}, // a logo of earlier versions moved into a category
        {"Symbols/Logo.png", folder + "/Symbols/Logo.png"},
        {"Symbols/Out.png", QString()},
        {"../elsewhere/x.png", QString()},
        {"a/b/c.png", QString()},
        {"/etc/passwd", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KMFAssetNames::resolveStoredFile(f, QString::fromLatin1(c.stored)).toString(), c.expected)
            << c.stored;
    // This is the way back: a file's path becomes the name to store, with its category in front
    // when it lies in one.
    EXPECT_EQ(KMFAssetNames::storedNameOf(f, VXQtPath(folder + "/Symbols/Logo.png")), "Symbols/Logo.png");
    EXPECT_EQ(KMFAssetNames::storedNameOf(f, VXQtPath(folder + "/Loose.png")), "Loose.png");
}

} // namespace
