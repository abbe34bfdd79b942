// The input tree and the folder processor over real files: gathering,
// steps, names, output types, collisions, writing over originals, cancel,
// failures that are counted and folders that cannot be made.
#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <QThread>

#include "VXCoreDocExporter.h"
#include "batch_fixture.h"
#include "kept_rendering.h"
#include "sxbatchentry.h"
#include "sxbatchfolderprocessor.h"
#include "sxbatchparams.h"
#include "edit_settings.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"

using namespace batchtest;

namespace {

// Owns one reference and releases it at the end of the scope. The default makes a new object; a
// pointer passed in hands over the reference the caller holds, and null is allowed because
// gathering may return no tree.
template <typename T> struct Ref {
    T* p;
    explicit Ref(T* value = new T) : p(value) {}
    ~Ref() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

// A nested folder of photos of every kind the batch meets.
struct PhotoTree : ::testing::Test {
    QTemporaryDir tmp;
    QString in, out;

    // The images add up to seven, three at the top and four below. The CMYK and floating-point
    // ones are there to fail in the batch, notes.txt to be passed over and "empty" to hold
    // nothing. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        in = tmp.path() + "/in";
        out = tmp.path() + "/out";
        ASSERT_TRUE(writeImage(in + "/a.jpg", kVXImageFormatJPEG, 64, 48));
        ASSERT_TRUE(writeImage(in + "/b16.tif", kVXImageFormatTIFF, 64, 48, 16));
        ASSERT_TRUE(writeImage(in + "/c.png", kVXImageFormatPNG, 64, 48, 8, 4, kVXColorSpaceRGB, 1));
        QFile notes(in + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a photo");
        notes.close();
        // QFile::copy makes no folders, so "sub" has to exist before the PSD files are copied into
        // it.
        QDir().mkpath(in + "/sub/deeper");
        QDir().mkpath(in + "/empty");
        ASSERT_TRUE(QFile::copy(fixtureImage("gimp-rgba8.psd"), in + "/sub/d.psd"));
        ASSERT_TRUE(QFile::copy(fixtureImage("im-cmyk8.psd"), in + "/sub/cmyk.psd"));
        ASSERT_TRUE(writeFloatTiff(in + "/sub/float.tif", 16, 16));
        ASSERT_TRUE(writeImage(in + "/sub/deeper/e.JPG", kVXImageFormatJPEG, 40, 30));
    }

    // The common starting point: the whole "in" folder as source, JPEG files to "out". Tests
    // change single fields afterwards; source kind 0 is the folder, in contrast to the 1 of chosen
    // photos and the 2 of an open document.
    Ref<SXBatchParams> params(bool subfolders) {
        Ref<SXBatchParams> p;
        p->sourcePath = VXQtPath(in, true);
        p->destPath = VXQtPath(out, true);
        p->includeSubfolders = subfolders;
        p->fileType = kSXBatchTypeJPEG;
        auto* source = new SXBatchSource;
        source->kind = 0;
        p->setSource(source);
        // The batch keeps its own reference to the source, so the one from new is given up here.
        source->Release();
        return p;
    }

    // Gathers and runs the batch; the run's status.
    VXResult run(SXBatchParams* p, SXBatchFolderProcessor& processor, SXBatchProgress* progress,
                 int32_t* files = nullptr) {
        SXBatchEntry* root = nullptr;
        int32_t count = 0;
        EXPECT_EQ(p->gatherInputFiles({}, &root, &count), 0);
        if (files) *files = count;
        // Gathering hands its reference to the tree over to the caller. It is held until
        // processFolder has returned, since the processor walks these entries.
        Ref<SXBatchEntry> tree(root);
        // Has to be set before processing starts: the titles show it as the total, as in "(1 of 7)
        // e.JPG".
        processor.totalFiles = count;
        return processor.processFolder(p, root, p->outputFolder(), progress);
    }
};

// Flattens the tree in its own order, each folder directly followed by its contents, so that one
// list comparison checks nesting and order together.
QStringList namesOf(SXBatchEntry* e, const QString& prefix = QString()) {
    QStringList out;
    for (SXBatchEntry* child : e->children()) {
        if (child->kind == SXBatchEntry::kFolder)
            out << prefix + child->baseName + "/" << namesOf(child, prefix + child->baseName + "/");
        else
            out << prefix + child->displayName();
    }
    return out;
}

} // namespace

TEST_F(PhotoTree, GatheringTakesImagesOnlyWithOrWithoutSubfolders) {
    for (bool subfolders : {false, true}) {
        Ref<SXBatchParams> p = params(subfolders);
        SXBatchEntry* root = nullptr;
        // Starts at -1 so that a count the call never wrote cannot pass for a result.
        int32_t count = -1;
        ASSERT_EQ(p->gatherInputFiles({}, &root, &count), 0);
        Ref<SXBatchEntry> tree(root);
        if (!subfolders) {
            EXPECT_EQ(count, 3);
            EXPECT_EQ(namesOf(root), QStringList({"a.jpg", "b16.tif", "c.png"}));
        } else {
            // The empty folder has an entry in the tree but adds nothing to the count. On each
            // level the folders come before the files.
            EXPECT_EQ(count, 7);
            EXPECT_EQ(namesOf(root),
                      QStringList({"empty/", "sub/", "sub/deeper/", "sub/deeper/e.JPG", "sub/cmyk.psd",
                                   "sub/d.psd", "sub/float.tif", "a.jpg", "b16.tif", "c.png"}));
            // The upper-case extension was found and kept.
            SXBatchEntry* e = root->firstFile();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->extension, "JPG");
            EXPECT_EQ(e->fullPath().toString(), in + "/sub/deeper/e.JPG");
        }
    }
}

TEST(BatchEntry, ChosenPhotosShareTheirFolderEntryAndNamesJoinOnce) {
    QTemporaryDir tmp;
    const QString one = tmp.path() + "/x/photos", two = tmp.path() + "/y/photos";
    ASSERT_TRUE(writeImage(one + "/p1.jpg", kVXImageFormatJPEG, 8, 8));
    ASSERT_TRUE(writeImage(one + "/p2.jpg", kVXImageFormatJPEG, 8, 8));
    ASSERT_TRUE(writeImage(two + "/p3.jpg", kVXImageFormatJPEG, 8, 8));
    QList<VXPhotoLocation*> items;
    // The photo from the other folder stands between the two that belong together, so the loader
    // has to look up an existing folder entry by its path; comparing with the previous item would
    // not do.
    for (const QString& path : {one + "/p1.jpg", two + "/p3.jpg", one + "/p2.jpg"})
        items << VXPhotoLocation::createWithPath(VXQtPath(path));
    SXBatchFileLoader loader;
    ASSERT_EQ(loader.loadFromItems(items, false), 0);
    for (VXPhotoLocation* l : items)
        l->Release();
    EXPECT_EQ(loader.fileCount, 3);
    ASSERT_EQ(loader.root()->children().size(), 2); // two folders of the same name stay apart
    EXPECT_EQ(loader.root()->children()[0]->path.toString(), one);
    EXPECT_EQ(namesOf(loader.root()->children()[0]), QStringList({"p1.jpg", "p2.jpg"}));

    Ref<SXBatchEntry> entry;
    // The base name already ends in the extension, so it must not be added again: "photo.jpg", not
    // "photo.jpg.jpg".
    entry->baseName = "photo.jpg";
    entry->extension = "jpg";
    EXPECT_EQ(entry->displayName(), "photo.jpg");
    // A root whose first child is an empty folder finds the file after it.
    Ref<SXBatchEntry> root;
    root->kind = SXBatchEntry::kListRoot;
    Ref<SXBatchEntry> folder;
    folder->kind = SXBatchEntry::kFolder;
    root->addChild(folder.get());
    root->addChild(entry.get());
    EXPECT_EQ(root->firstFile(), entry.get());
}

TEST_F(PhotoTree, ARefusedDestinationStopsTheGatheringFirst) {
    // Refuses each path that begins with the output folder and allows the rest, so the source is
    // readable and the failure can come from the destination alone.
    VXBookmarkManager::sharedInstance()->setCheckForTesting(
        [this](const VXQtPath& path) -> VXResult { return path.toString().startsWith(out) ? 1 : 0; });
    Ref<SXBatchParams> p = params(true);
    // A pointer that is not null and is never followed: it shows that a refused call still resets
    // the result to null, just as the count goes from -1 to 0.
    SXBatchEntry* root = reinterpret_cast<SXBatchEntry*>(1);
    int32_t count = -1;
    EXPECT_EQ(p->gatherInputFiles({}, &root, &count), 1003);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(count, 0);
    // The manager is shared by the whole process and the check captures this fixture, so it has to
    // be taken out before the test ends.
    VXBookmarkManager::sharedInstance()->setCheckForTesting({});
    // Nothing to gather: no source folder, items or documents.
    Ref<SXBatchParams> none;
    // Nothing to do counts as success. A caller has to look at the root as well as the status,
    // since it is null here.
    EXPECT_EQ(none->gatherInputFiles({}, &root, &count), 0);
    EXPECT_EQ(root, nullptr);
}

TEST_F(PhotoTree, EveryFileIsLoadedSteppedNamedAndSavedOrCounted) {
    Ref<SXBatchParams> p = params(true);
    p->matchSourceFolders = true;
    SXBatchStep* halve = makeStep("test.halve");
    // The fake modules do not know this id. The step stands between two known ones, which shows
    // that skipping it does not end the chain.
    SXBatchStep* missing = makeStep("test.missing");
    SXBatchStep* mark = makeStep("test.mark", "wm");
    for (SXBatchStep* s : {halve, missing, mark}) {
        p->addStep(s);
        s->Release();
    }
    SXBatchNameRule* r1 = makeRule(SXBatchNameRule::kCurrentName);
    SXBatchNameRule* r2 = makeRule(SXBatchNameRule::kText, "_");
    SXBatchNameRule* r3 = makeRule(SXBatchNameRule::kSerialNumber, "01", 1);
    p->setNameRules({r1, r2, r3});
    for (SXBatchNameRule* r : {r1, r2, r3})
        r->Release();

    FakeModules modules;
    RecordingProgress progress;
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    // Even with two threads the callback reports below are expected in the order of the tree.
    processor.setThreadCount(2);
    QStringList done;
    processor.setFileDoneCallback(
        [&](SXBatchEntry* e, VXResult status) { done << e->displayName() + "=" + QString::number(status); });
    int32_t files = 0;
    EXPECT_EQ(run(p.get(), processor, &progress, &files), 0);
    EXPECT_EQ(files, 7);

    // Serials follow the order of processing, deepest folder first, and a photo that fails uses
    // none up: e gets 01, cmyk.psd fails, d gets 02, float.tif fails, then a, b16 and c get 03 to
    // 05.
    EXPECT_EQ(filesBelow(out),
              QStringList({"a_03.jpg", "b16_04.jpg", "c_05.jpg", "sub/d_02.jpg", "sub/deeper/e_01.jpg"}));
    // test.halve halves both sides: 64 by 48 becomes 32 by 24, and the 40 by 30 photo becomes 20
    // by 15.
    EXPECT_EQ(imageSize(out + "/a_03.jpg"), QSize(32, 24));
    EXPECT_EQ(imageSize(out + "/sub/deeper/e_01.jpg"), QSize(20, 15));
    EXPECT_EQ(processor.errorCount.load(), 2);
    // This counter holds the number of the file in hand, not the files saved. The first title
    // already reads 1, and five successes bring it to 6.
    EXPECT_EQ(processor.doneCount.load(), 6);
    EXPECT_EQ(processor.savedPaths.size(), 5);
    EXPECT_EQ(processor.savedPaths.first().toString(), out + "/sub/deeper/e_01.jpg");
    EXPECT_EQ(modules.saved.size(), 5);
    // The status of float.tif is copied from the result itself, so this comparison checks only its
    // place in the order; that it is an error is checked separately.
    EXPECT_EQ(done,
              QStringList({"e.JPG=0", "cmyk.psd=1020", "d.psd=0",
                           "float.tif=" + done.value(3).section('=', 1), "a.jpg=0", "b16.tif=0", "c.png=0"}));
    EXPECT_NE(done.value(3), "float.tif=0");
    // Both steps that exist ran on every loaded photo; the missing module was skipped.
    EXPECT_EQ(modules.calls.count("test.halve:preset"), 5);
    EXPECT_EQ(modules.calls.count("test.mark:wm"), 5);
    // The title shows the files done so far, which a failure does not advance.
    EXPECT_TRUE(progress.titles.contains("(1 of 7) e.JPG"));
    EXPECT_TRUE(progress.titles.contains("(2 of 7) cmyk.psd"));
    EXPECT_TRUE(progress.titles.contains("(2 of 7) d.psd"));
    EXPECT_TRUE(progress.titles.contains("(3 of 7) float.tif"));
    EXPECT_TRUE(progress.titles.contains("(3 of 7) a.jpg"));
    EXPECT_TRUE(progress.stages.contains("Processing - halve"));
    EXPECT_TRUE(progress.stages.contains("Saving"));
    // The empty folder was not made in the output.
    EXPECT_FALSE(QFileInfo::exists(out + "/empty"));
}

// Source type keeps each photo's own format and also the spelling of its extension, so e.JPG stays
// in capitals, while a fixed type writes a lower-case extension of its own.
TEST_F(PhotoTree, OutputTypesFollowTheBatchOrTheSource) {
    struct Row {
        int32_t fileType;
        const char* expected;
    };
    const Row rows[] = {
        {kSXBatchTypeTIFF, "a.tif b16.tif c.tif sub/d.tif sub/deeper/e.tif"},
        {kSXBatchTypePSD, "a.psd b16.psd c.psd sub/d.psd sub/deeper/e.psd"},
        {kSXBatchTypeSource, "a.jpg b16.tif c.png sub/d.psd sub/deeper/e.JPG"},
    };
    for (const Row& row : rows) {
        // Without emptying the folder, files of the row before would still be in the listing.
        QDir(out).removeRecursively();
        Ref<SXBatchParams> p = params(true);
        p->matchSourceFolders = true;
        p->fileType = row.fileType;
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(filesBelow(out).join(' '), QLatin1String(row.expected)) << row.fileType;
        // Each file is a real file of its type. The batch takes a layered
        // photo's composite: every copy of it is one layer, PSD too.
        int32_t sourceLayers = 0;
        ASSERT_TRUE(imageSize(in + "/sub/d.psd", nullptr, &sourceLayers).isValid());
        // Without more than one layer in the fixture, the one-layer check on the results would
        // prove nothing.
        ASSERT_GT(sourceLayers, 1);
        for (const QString& f : filesBelow(out)) {
            int32_t type = 0;
            int32_t layers = 0;
            EXPECT_EQ(imageSize(out + "/" + f, &type, &layers).isValid(), true) << f.toStdString();
            if (f.startsWith("sub/d.")) EXPECT_EQ(layers, 1) << f.toStdString();
            // Lower-cased because the source row writes e.JPG, which has to count as JPEG here.
            const QString ext = f.section('.', -1).toLower();
            EXPECT_EQ(type, ext == "tif"   ? kVXImageFormatTIFF
                            : ext == "psd" ? kVXImageFormatPSD
                            : ext == "png" ? kVXImageFormatPNG
                                           : kVXImageFormatJPEG)
                << f.toStdString();
        }
    }
}

TEST_F(PhotoTree, KeepBothTakesAFreeNameAndReplaceSwapsInAFinishedFile) {
    QDir().mkpath(out);
    // Bytes that are no image, so the checks can tell the old file from a new one: either the
    // bytes are still there, or the file has a photo's size.
    QFile old(out + "/a.jpg");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();
    // Rule 0 keeps both files and 1 replaces. The folder is not emptied in between, so the second
    // round meets the old a.jpg again and the "a copy.jpg" from the first.
    for (int rule : {0, 1}) {
        Ref<SXBatchParams> p = params(false);
        p->existingFiles = rule;
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        if (rule == 0) {
            EXPECT_EQ(readAll(out + "/a.jpg"), "old bytes");
            EXPECT_EQ(imageSize(out + "/a copy.jpg"), QSize(64, 48));
        } else {
            EXPECT_EQ(imageSize(out + "/a.jpg"), QSize(64, 48));
            // Had replacing taken a free name, "a copy 2.jpg" would be the next one, as "a
            // copy.jpg" already exists.
            EXPECT_FALSE(QFileInfo::exists(out + "/a copy 2.jpg"));
        }
    }
    // Nothing temporary stays behind.
    for (const QString& f : filesBelow(out))
        EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
}

TEST_F(PhotoTree, ABatchRemovesTheTemporariesAKillLeftInItsOutputFolder) {
    QDir().mkpath(out);
    const QStringList leftovers = {"temp-Xy12Zq", ".temp-Xy12Zq.Q9w8E7", ".scalora-tmp-Kk77Jj"};
    for (const QString& name : leftovers) {
        QFile f(out + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One leftover stays empty and the two hidden ones have content, so removal can depend on
        // neither the size nor the leading dot.
        if (name.startsWith(".")) f.write("partial");
        f.close();
        // Opened again because the write before would set the time to now; the date is put back
        // after the last write so that it holds. An hour makes the files clearly older than the
        // run that follows.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        f.close();
    }
    Ref<SXBatchParams> p = params(false);
    FakeModules modules;
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    EXPECT_EQ(run(p.get(), processor, nullptr), 0);
    // entryList leaves out names with a leading dot unless Hidden is asked for, and two of the
    // leftovers have one.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"a.jpg", "b16.jpg", "c.jpg"}));
}

// Replace never takes a photo of the batch (next to the sources, a JPEG
// result has its photo's own name) nor a result the batch wrote (every
// photo named alike): those results take a free name and are counted.
TEST_F(PhotoTree, ReplaceNeverWritesOverAPhotoOrAResultOfItsOwnBatch) {
    const QByteArray original = readAll(in + "/a.jpg");
    // A second way to the same photo: writing through the link's name would change a.jpg itself,
    // though the path looks different.
    ASSERT_TRUE(QFile::link(in + "/a.jpg", in + "/sub/link.jpg"));
    {
        QDir(out).removeRecursively();
        Ref<SXBatchParams> p = params(false);
        p->existingFiles = 1;
        // Each photo asks for the same name. The first gets same.jpg; the other two would replace
        // it, so they become "same copy.jpg" and "same copy 2.jpg", and both are counted as kept.
        SXBatchNameRule* same = makeRule(SXBatchNameRule::kText, "same");
        p->setNameRules({same});
        same->Release();
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(filesBelow(out), QStringList({"same copy 2.jpg", "same copy.jpg", "same.jpg"}));
        EXPECT_EQ(processor.keptCount.load(), 2);
    }
    {
        Ref<SXBatchParams> p = params(true);
        // Mode 1 writes next to the sources, so the result of a.jpg would have exactly the name of
        // the photo it was read from.
        p->destMode = 1;
        p->existingFiles = 1;
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(readAll(in + "/a.jpg"), original);
        // The link itself has to survive too; putting a finished file in its place would leave the
        // original whole but lose the link.
        EXPECT_TRUE(QFileInfo(in + "/sub/link.jpg").isSymLink());
        EXPECT_EQ(imageSize(in + "/a copy.jpg"), QSize(64, 48));
        EXPECT_TRUE(QFileInfo::exists(in + "/sub/link copy.jpg"));
        EXPECT_TRUE(QFileInfo::exists(in + "/sub/deeper/e.jpg")); // not the same file as e.JPG
        EXPECT_GE(processor.keptCount.load(), 2);
    }
}

// The process may write no file larger than a few kilobytes while the batch
// writes over the originals: the writers fail part way through the larger
// files, as on a full disk.
struct FileSizeLimit {
    // The limit found at the start, put back by the destructor so that the rest of the process can
    // write large files again.
    rlimit previous{};
    explicit FileSizeLimit(rlim_t bytes) {
        // The default action of this signal ends the process. Once it is ignored, a write past the
        // limit fails with an error the writers can report. The signal stays ignored afterwards;
        // only the limit is restored.
        std::signal(SIGXFSZ, SIG_IGN); // a short write instead of the signal
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. An ordinary process may raise that one again up to the
        // hard limit, but could not raise a lowered hard limit.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
};

TEST_F(PhotoTree, OverTheOriginalsAFailedWriteLeavesEachOriginalWhole) {
    // Noise, so that no compression makes the file small.
    ASSERT_TRUE(writeImage(in + "/big.tif", kVXImageFormatTIFF, 200, 150, 16, 3, kVXColorSpaceRGB, 0, true));
    const QByteArray before = readAll(in + "/big.tif");
    // The pixels alone take 200 x 150 x 3 x 2 = 180000 bytes. The check makes sure the file is
    // well above the 32768 bytes allowed below, so that writing it must fail.
    ASSERT_GT(before.size(), 100000);
    Ref<SXBatchParams> p = params(false);
    p->destMode = 2;
    p->colorProfileName = "no such profile"; // not applied over originals
    {
        // Lives for this block only, so the second run further down has no limit.
        FileSizeLimit limit(32 * 1024);
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        QStringList failed;
        processor.setFileDoneCallback([&](SXBatchEntry* e, VXResult s) {
            if (s) failed << e->displayName();
        });
        // A file that fails does not fail the run. Its status reaches the caller through the
        // callback, and the other files are still written.
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        // The others fit under the limit: even uncompressed, the samples of b16.tif are 64 x 48 x
        // 3 x 2 = 18432 bytes.
        EXPECT_EQ(failed, QStringList({"big.tif"}));
    }
    EXPECT_EQ(readAll(in + "/big.tif"), before);
    // Nothing temporary stays behind.
    EXPECT_EQ(filesBelow(in),
              QStringList({"a.jpg", "b16.tif", "big.tif", "c.png", "notes.txt", "sub/cmyk.psd", "sub/d.psd",
                           "sub/deeper/e.JPG", "sub/float.tif"}));

    // With room each original is replaced by its result, under its own name
    // and type.
    SXBatchStep* halve = makeStep("test.halve");
    // The same batch is used again with one step more; the halved sizes prove that the second run
    // really replaced the files.
    p->addStep(halve);
    halve->Release();
    FakeModules modules;
    // A new processor, so that its error count starts without the failure of the first run.
    SXBatchFolderProcessor again;
    again.setModules(&modules);
    EXPECT_EQ(run(p.get(), again, nullptr), 0);
    EXPECT_EQ(again.errorCount.load(), 0);
    EXPECT_EQ(imageSize(in + "/a.jpg"), QSize(32, 24));
    int32_t type = 0;
    EXPECT_EQ(imageSize(in + "/big.tif", &type), QSize(100, 75));
    EXPECT_EQ(type, kVXImageFormatTIFF);
    // A destination is set in the batch, but mode 2 does not use it and must not even create the
    // folder.
    EXPECT_FALSE(QDir(out).exists());
}

TEST_F(PhotoTree, CancelStopsWithinOneFileAndLeavesNoPartialFile) {
    Ref<SXBatchParams> p = params(false);
    SXBatchStep* mark = makeStep("test.mark");
    p->addStep(mark);
    mark->Release();
    RecordingProgress progress;
    VXProgressOwner inner;
    VXProgressCreate(inner.out());
    // Passes the recorder's answer on, so that pressing Cancel also reaches code that polls the
    // inner progress in the middle of a file, not just the processor between files.
    VXProgressSetCB(inner.get(), [&progress](VXProgress*) { return progress.updateStage(0); });
    FakeModules modules;
    int applied = 0;
    modules.onApply = [&](const QString&, SXDoc*, VXProgress*) {
        // The step runs once for each photo, so the second call belongs to b16.tif: a.jpg is
        // already saved by then and c.png has not begun.
        if (++applied == 2) progress.cancelled = true; // the user presses Cancel during the second file
    };
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    processor.setProgress(inner.get());
    QList<VXResult> statuses;
    processor.setFileDoneCallback([&](SXBatchEntry*, VXResult s) { statuses << s; });
    EXPECT_EQ(run(p.get(), processor, &progress), kVXErrCancelled);
    // Two entries for three photos: the cancelled file is still reported, the one after it is not.
    EXPECT_EQ(statuses, QList<VXResult>({0, kVXErrCancelled}));
    EXPECT_EQ(filesBelow(out), QStringList({"a.jpg"}));
    // A cancelled file is reported with its own status but does not count as an error.
    EXPECT_EQ(processor.errorCount.load(), 0);
}

TEST_F(PhotoTree, NamesThatLeaveNothingTakeThePhotosOwnAndStoredCharactersAreCleaned) {
    struct Row {
        const char* text;
        bool serial;
        QStringList expected;
    };
    const Row rows[] = {{"", false, {"a.jpg", "b16.jpg", "c.jpg"}},
                        {"...", false, {"a.jpg", "b16.jpg", "c.jpg"}},
                        {" .. ", false, {"a.jpg", "b16.jpg", "c.jpg"}},
                        {".hidden", true, {"hidden1.jpg", "hidden2.jpg", "hidden3.jpg"}},
                        {"a/b:c", true, {"a-b-c1.jpg", "a-b-c2.jpg", "a-b-c3.jpg"}},
                        {"../up", true, {"-up1.jpg", "-up2.jpg", "-up3.jpg"}}};
    // The last three rows show the cleaning: the leading dot of ".hidden" goes, "/" and ":" turn
    // into "-" in "a/b:c", and "../up" loses its dots and keeps a dash for the slash, so no name
    // can lead to another folder.
    for (const Row& row : rows) {
        QDir(out).removeRecursively();
        Ref<SXBatchParams> p = params(false);
        SXBatchNameRule* text = makeRule(SXBatchNameRule::kText, QString::fromUtf8(row.text));
        // Empty digits mean no minimum width, so the numbers are plain 1, 2 and 3.
        SXBatchNameRule* serial = makeRule(SXBatchNameRule::kSerialNumber, "", 1);
        // Without the serial a text that is cleaned down to nothing leaves an empty name, and the
        // photo's own is used. With it the names differ, so no copy suffix blurs the result.
        if (row.serial)
            p->setNameRules({text, serial});
        else
            p->setNameRules({text});
        text->Release();
        serial->Release();
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(processor.errorCount.load(), 0) << row.text;
        EXPECT_EQ(filesBelow(out), row.expected) << row.text;
    }
}

TEST_F(PhotoTree, LongNamesAreCutToTheFileSystemsBytesAndStillTakeAFreeName) {
    // Every photo gets the same long name: the second and third need the
    // " copy" suffix on top of a name already at the limit.
    const QString rows[] = {QString(250, QChar(0xE9)), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200),
                            QString(250, QLatin1Char('a')), QString(300, QChar(0x4E2D))};
    // The limit is in bytes, not characters. In UTF-8 the rows take 2, 4, 1 and 3 bytes a
    // character: 500, 800, 250 and 900 bytes. The 250 letters fit with ".jpg" at 254 bytes, but "
    // copy" would make 259, so the cut has to allow for the suffix.
    for (const QString& text : rows) {
        QDir(out).removeRecursively();
        Ref<SXBatchParams> p = params(false);
        SXBatchNameRule* rule = makeRule(SXBatchNameRule::kText, text);
        p->setNameRules({rule});
        rule->Release();
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(processor.errorCount.load(), 0);
        const QStringList written = filesBelow(out);
        // Three files mean that each shortened name was still different from the ones before it.
        ASSERT_EQ(written.size(), 3);
        for (const QString& name : written) {
            EXPECT_LE(name.toUtf8().size(), 255);
            // left() counts UTF-16 units, so for the emoji row 20 units are ten whole characters.
            EXPECT_TRUE(name.startsWith(text.left(20))) << name.toStdString();
            EXPECT_TRUE(name.endsWith(".jpg")) << name.toStdString();
        }
    }
}

TEST_F(PhotoTree, AFolderThatCannotBeMadeCountsItsFilesAsErrors) {
    // A plain file where the path needs a folder, so that nothing can be created below it.
    QFile blocker(tmp.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Ref<SXBatchParams> p = params(true);
    p->destPath = VXQtPath(tmp.path() + "/blocker/out", true);
    p->matchSourceFolders = true;
    FakeModules modules;
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    int called = 0;
    processor.setFileDoneCallback([&](SXBatchEntry*, VXResult s) {
        ++called;
        EXPECT_NE(s, 0);
    });
    // The run itself still ends with 0. Each of the seven photos, also those in deeper folders, is
    // counted and reported once, although none was written.
    EXPECT_EQ(run(p.get(), processor, nullptr), 0);
    EXPECT_EQ(processor.errorCount.load(), 7);
    EXPECT_EQ(called, 7);
}

// Other steps whose module is missing are skipped, but this one must not be: the photo would be
// saved without its edits and look finished. So each file fails with 1025 and nothing is written.
TEST_F(PhotoTree, EditSettingsWithoutTheEditModuleFailTheFile) {
    Ref<SXBatchParams> p = params(false);
    SXBatchStep* edit = makeStep(SXBatchEditPluginID(), "edit settings");
    p->addStep(edit);
    edit->Release();
    FakeModules modules;
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    QList<VXResult> statuses;
    processor.setFileDoneCallback([&](SXBatchEntry*, VXResult s) { statuses << s; });
    EXPECT_EQ(run(p.get(), processor, nullptr), 0);
    EXPECT_EQ(statuses, QList<VXResult>({1025, 1025, 1025}));
    EXPECT_TRUE(filesBelow(out).isEmpty());
}

namespace {

// Mean absolute difference of two image files' 8-bit colour samples.
double fileDiff(const QString& a, const QString& b) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXDocOwner da, db;
    VXImageFormatCreateDocFromFile(QFile::encodeName(a).constData(), options.get(), nullptr, da.out());
    VXImageFormatCreateDocFromFile(QFile::encodeName(b).constData(), options.get(), nullptr, db.out());
    // A negative result means there was nothing to compare, because a file did not load or the
    // sizes differ; a real mean is never below 0.
    if (!da || !db) return -1;
    VXImageOwner ia, ib;
    // Both sides are brought to 8 bits, so that a 16-bit result can be compared with an 8-bit
    // photo on one scale of 0 to 255.
    VXImageConvertToDepth(VXDocGetCompositeOrFirstLayerImage(da.get()), 8, ia.out());
    VXImageConvertToDepth(VXDocGetCompositeOrFirstLayerImage(db.get()), 8, ib.out());
    const VXRect r = VXImageGetBounds(ia.get());
    if (r.width != VXImageGetWidth(ib.get()) || r.height != VXImageGetHeight(ib.get())) return -1;
    // Three colour samples for each pixel: a 64 by 48 photo needs 9216 bytes. The reads below ask
    // for channels 0 to 2, which leaves an alpha channel out.
    std::vector<uint8_t> pa(size_t(r.width) * size_t(r.height) * 3), pb(pa.size());
    VXImageRead2(ia.get(), r, 0, 2, pa.data(), 0, 0);
    VXImageRead2(ib.get(), r, 0, 2, pb.data(), 0, 0);
    double sum = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        sum += std::abs(int(pa[i]) - int(pb[i]));
    return sum / double(pa.size());
}

// The stand-in modules with the edit module among them.
struct ModulesWithEdit : FakeModules {
    bool findModule(const QString& id, QString* displayName) override {
        // Answers for the edit module and leaves the other ids to the base class. The caller may
        // pass null when it does not want the name.
        if (id == SXBatchEditPluginID()) {
            if (displayName) *displayName = QStringLiteral("Edit");
            return true;
        }
        return FakeModules::findModule(id, displayName);
    }
};

} // namespace

TEST_F(PhotoTree, EditSettingsOfEachPhotoRenderIntoItsOutput) {
    // The edit step's settings for each photo: a strong film grain for the
    // JPEG and the 16-bit TIFF, a filter this build lacks for the PNG.
    Ref<SXBatchParams> p = params(false);
    p->fileType = kSXBatchTypeTIFF;
    auto* edit = new SXBatchStep;
    edit->pluginId = SXBatchEditPluginID();
    // Pairs each photo with its own settings, so that a single step can edit each photo
    // differently.
    QList<QPair<VXPhotoLocation*, VXNDPresetWrapper*>> wrappers;
    // The flag asks for an archive with a filter that cannot be found, so c.png fails while the
    // two beside it are still rendered.
    for (const auto& [name, unknown] : {std::pair{"a.jpg", false}, {"b16.tif", false}, {"c.png", true}}) {
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(in + "/" + name));
        wrappers.append({location, new VXNDPresetWrapper(edittest::filmGrainArchive(in + "/" + name, unknown),
                                                         kVXNDUsagePhotoSettings)});
    }
    edit->setWrappers(wrappers);
    // The step holds what it needs from setWrappers, so the references from creating the pairs are
    // given up here.
    for (const auto& entry : wrappers) {
        entry.first->Release();
        entry.second->Release();
    }
    p->addStep(edit);
    edit->Release();
    ModulesWithEdit modules;
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    processor.setThreadCount(2);
    QStringList done;
    processor.setFileDoneCallback(
        [&](SXBatchEntry* e, VXResult status) { done << e->displayName() + "=" + QString::number(status); });
    EXPECT_EQ(run(p.get(), processor, nullptr), 0);
    // Sorted because this test is about the status of each photo, not the order in which they
    // finish.
    done.sort();
    EXPECT_EQ(done, QStringList({"a.jpg=0", "b16.tif=0", "c.png=1025"}));
    // Written with the grain: far from the photo as it came, close to the
    // photo's own render through its settings.
    for (const char* name : {"a", "b16"}) {
        SCOPED_TRACE(name);
        const QString source = in + "/" + name + (QString(name) == "a" ? ".jpg" : ".tif");
        const QString written = out + "/" + name + ".tif";
        ASSERT_TRUE(QFileInfo::exists(written));
        // Shows that the grain was applied at all: a mean above 4 of 255 levels is more than
        // copying the photo would cause.
        EXPECT_GT(fileDiff(written, source), 4.0);
        VXImageFormatOptionsOwner options;
        VXImageFormatOptionsCreate(options.out());
        VXDocOwner doc;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(source).constData(), options.get(),
                                                 nullptr, doc.out()),
                  kVXNoErr);
        const QByteArray archive = edittest::filmGrainArchive(source, false);
        CFRef<CFDataRef> settings(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                               CFIndex(archive.size())));
        // Shared by both renders below, so it is released only after the second one.
        auto* exportParams = new VXCoreDocExportParams();
        exportParams->threads = 2;
        VXDocOwner direct;
        // Renders the same settings without the batch, to have something to compare its file with.
        ASSERT_EQ(VXCoreDocExporter::createDocWithSettings(doc.get(), settings.get(), VXExploreKey(),
                                                           exportParams, false, nullptr, direct.out()),
                  kVXNoErr);
        // Settings that are no archive are refused: never rendered as if
        // the photo had none.
        CFRef<CFDataRef> broken(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("not settings"), 12));
        VXDocOwner refused;
        EXPECT_NE(VXCoreDocExporter::createDocWithSettings(doc.get(), broken.get(), VXExploreKey(),
                                                           exportParams, false, nullptr, refused.out()),
                  kVXNoErr);
        EXPECT_FALSE(refused);
        exportParams->Release();
        // The direct render goes through a TIFF file too, so both sides pass the same kind of
        // writing and reading before they are compared.
        const QString directPath = tmp.path() + "/direct-" + name + ".tif";
        ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(directPath).constData(), kVXImageFormatTIFF,
                                       options.get(), direct.get(), nullptr),
                  kVXNoErr);
        // A mean of up to one level is allowed, for small differences between the two ways of
        // rendering.
        EXPECT_LE(fileDiff(written, directPath), 1.0);
    }
    // Settings holding a filter this build lacks write nothing.
    EXPECT_FALSE(QFileInfo::exists(out + "/c.tif"));
}

// An edited catalog photo's kept rendering of its saved settings (the
// export cache) is the batch's input when it is large enough: no load, no
// render, and the steps run on it. The file a.jpg holds no green; the kept
// rendering is green, stored in the working profile and going out in sRGB.
// Settings the batch gives the photo itself, or a rendering older than the
// file, load the file.
TEST_F(PhotoTree, AKeptRenderingOfTheSavedSettingsIsTheInput) {
    QTemporaryDir catalogDir;
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(catalog->open(VXQtPath(catalogDir.path(), true), &upgrade), kVXNoErr);
    // The batch is given no catalog by this test, so the photo's saved state has to be reachable
    // through the shared instance.
    VXExploreService::setSharedInstance(catalog);
    // Runs on each way out, also after a failed ASSERT. The shared pointer is cleared before the
    // release, so it never points to a catalog that is gone.
    auto closeCatalog = qScopeGuard([&] {
        VXExploreService::setSharedInstance(nullptr);
        catalog->Release();
    });
    bool found = false;
    // The photo has to be in the catalog before its key and then its guid can be asked for; the
    // kept rendering is stored under the guid.
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(in + "/a.jpg"), &found), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(in + "/a.jpg"), &key), kVXNoErr);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);

    VXExportCacheMgr* cache = VXExportCacheMgr::sharedInstance();
    auto keep = [&] {
        ASSERT_NO_FATAL_FAILURE(kept_rendering::keepGreen(guid, 64, 48, VXRect{0, 0, 64, 48}));
    };
    // Declared after closeCatalog and therefore run before it: the cache entry is dropped while
    // the catalog is still open.
    auto dropCache = qScopeGuard([&] { cache->invalidate(guid); });
    // The centre colour of the batch's a.jpg.
    const auto centre = [&] {
        VXImageFormatOptionsOwner options;
        VXImageFormatOptionsCreate(options.out());
        VXDocOwner doc;
        EXPECT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(out + "/a.jpg").constData(), options.get(),
                                                 nullptr, doc.out()),
                  kVXNoErr);
        // Stays black if the file could not be read, so a missing result is not taken for the
        // green rendering.
        uint8_t c[4] = {0, 0, 0, 0};
        if (doc) {
            VXImageOwner eight;
            VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
            // Converts only when needed. The converted image belongs to "eight", which has to live
            // until the pixel has been read.
            if (VXImageGetDepth(image) != 8 && !VXImageConvertToDepth(image, 8, eight.out()))
                image = eight.get();
            // Reads one pixel, a quarter of the way across and halfway down: (8, 12) in the 32 by
            // 24 result.
            VXImageRead2(image, VXRect{VXImageGetWidth(image) / 4, VXImageGetHeight(image) / 2, 1, 1}, 0, 2,
                         c, 0, 0);
        }
        return QColor(c[0], c[1], c[2]);
    };
    struct Case {
        const char* name;
        bool ownSettings; // the batch's edit step carries settings for a.jpg
        bool touched;     // the file was written after the rendering was kept
        bool fromCache;
    } cases[] = {
        {"kept", false, false, true},
        {"own-settings", true, false, false},
        {"file-newer", false, true, false},
    };
    // The order matters: "file-newer" leaves a.jpg with a time in the future, which would also
    // make the rendering too old for a case that came after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        // Stored afresh for each case, so that a case which loads the file does so although a
        // rendering was there to take.
        keep();
        if (c.touched) {
            QFile file(in + "/a.jpg");
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // A minute ahead, so that the file is newer than the rendering kept a moment ago,
            // however coarse the file system's times are.
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                         QFileDevice::FileModificationTime));
        }
        Ref<SXBatchParams> p = params(false);
        SXBatchStep* halve = makeStep("test.halve");
        p->addStep(halve);
        halve->Release();
        if (c.ownSettings) {
            auto* edit = new SXBatchStep;
            edit->pluginId = SXBatchEditPluginID();
            VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(in + "/a.jpg"));
            auto* wrapper = new VXNDPresetWrapper(edittest::filmGrainArchive(in + "/a.jpg", false),
                                                  kVXNDUsagePhotoSettings);
            // These settings are for the photo itself and differ from the saved ones the rendering
            // was made with, so the rendering must not be used.
            edit->setWrappers({{location, wrapper}});
            location->Release();
            wrapper->Release();
            p->addStep(edit);
            edit->Release();
        }
        ModulesWithEdit modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        processor.setThreadCount(2);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(imageSize(out + "/a.jpg"), QSize(32, 24)) << "the steps run on the input either way";
        const QColor seen = centre();
        // Green can come from the kept rendering alone, so the colour tells which of the two
        // inputs was used.
        const bool green = kept_rendering::isGreen(seen.red(), seen.green(), seen.blue());
        EXPECT_EQ(green, c.fromCache) << seen.name().toStdString();
    }
}

TEST_F(PhotoTree, AnApplicationDocumentIsTakenAsItIs) {
    Ref<SXBatchParams> p = params(false);
    Ref<SXBatchSource> source;
    VXDocOwner native(makeDoc(20, 10, 8, 3, kVXColorSpaceRGB, 0));
    Ref<SXDoc> doc;
    ASSERT_EQ(doc->loadNativeDoc(native.get(), 0, -1, 0, true), 0);
    // No such file exists in the folder. The path gives the result its name, while the pixels come
    // from the document in memory.
    doc->setDocumentPath(VXQtPath(in + "/open.jpg"));
    source->setAppDoc(doc.get());
    // Replaces the folder source that params() set, so the one document is gathered and the three
    // photos in "in" are not, although sourcePath still points there.
    p->setSource(source.get());
    EXPECT_EQ(p->sourceKind(), 2);
    FakeModules modules;
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    int32_t files = 0;
    EXPECT_EQ(run(p.get(), processor, nullptr, &files), 0);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(filesBelow(out), QStringList({"open.jpg"}));
    // The size is that of the document; the fixture has no photo of 20 by 10.
    EXPECT_EQ(imageSize(out + "/open.jpg"), QSize(20, 10));
}

namespace {

// A host module's document: names a photo of the folder and renders a
// composite of its own size.
class TestHostDoc : public SXBatchHostDoc {
public:
    VXQtPath path;
    // Counts the renders, so that the test can tell one from none or from a second, wasted one.
    int renders = 0;
    QThread* renderThread = nullptr;
    VXResult keyAndPath(VXExploreKey* key, VXQtPath* out) override {
        *key = VXExploreKey();
        *out = path;
        return kVXNoErr;
    }
    VXResult renderComposite(VXProgress*, VXImageRef* image, VXColorProfileRef* profile) override {
        ++renders;
        renderThread = QThread::currentThread();
        *profile = nullptr;
        // The size of 12 by 9 differs from the 64 by 48 of the file named in path, so the size of
        // the result shows whether the document or the file was used.
        return VXImageCreateWithParams2(VXRect{0, 0, 12, 9}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                        image);
    }
};

} // namespace

TEST_F(PhotoTree, TheHostDocumentIsRenderedInPlaceOfItsFile) {
    Ref<SXBatchParams> p = params(false);
    Ref<SXBatchSource> source;
    TestHostDoc host;
    host.path = VXQtPath(in + "/b16.tif");
    // Takes the place of the folder: one file is gathered, and its name comes from the path the
    // document gives.
    source->hostDoc = &host;
    p->setSource(source.get());
    FakeModules modules;
    SXBatchStep* mark = makeStep("test.mark");
    p->addStep(mark);
    mark->Release();
    modules.current = "test.mark"; // the host's own module does not run again on its document
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    int32_t files = 0;
    EXPECT_EQ(run(p.get(), processor, nullptr, &files), 0);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(host.renders, 1);
    // Without modules.current the mark step would have run here, as it does on photos in the other
    // tests.
    EXPECT_TRUE(modules.calls.isEmpty());
    EXPECT_EQ(filesBelow(out), QStringList({"b16.jpg"}));
    EXPECT_EQ(imageSize(out + "/b16.jpg"), QSize(12, 9));
}

// A smart photo (a layer with smart items) is refused where the batch would
// write over originals or replace files next to them; elsewhere its smart
// layers are made plain and it is saved.
TEST_F(PhotoTree, SmartPhotosAreRefusedWhereOriginalsCouldBeLost) {
    struct Row {
        int32_t destMode;
        int32_t existing;
        VXResult expected;
    };
    // Mode 2 is refused even with the keep-both rule, as it writes over the originals anyway. Mode
    // 1 is refused only together with replacing. Keeping both next to the originals, or replacing
    // in a separate folder, is allowed.
    const Row rows[] = {{2, 0, -2}, {1, 1, -2}, {1, 0, 0}, {0, 1, 0}};
    for (const Row& row : rows) {
        QDir(out).removeRecursively();
        Ref<SXBatchParams> p = params(false);
        p->destMode = row.destMode;
        p->existingFiles = row.existing;
        p->fileType = kSXBatchTypeTIFF;
        VXDocOwner smart(makeDoc(16, 12, 8, 3, kVXColorSpaceRGB, 0));
        VXLayerSmartItemRef item = VXLayerSmartItemCreate("com.example.module", {1, 2}, {}, true);
        ASSERT_EQ(VXLayerInsertSmartItem(VXDocGetLayerAtIndex(smart.get(), 0), item, 0), 0);
        // The layer keeps its own hold on the item, so the reference from creating it can go; the
        // next check relies on the item still being there.
        VXLayerSmartItemRelease(item);
        ASSERT_TRUE(VXDocIsSmart(smart.get()));
        // This one document stands in for the pixels of each gathered file, which is why the three
        // photos share one status and the results measure 16 by 12.
        p->source()->setSourceDoc(smart.get());
        const QByteArray before = readAll(in + "/a.jpg");
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        QList<VXResult> statuses;
        processor.setFileDoneCallback([&](SXBatchEntry*, VXResult s) { statuses << s; });
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(statuses, QList<VXResult>({row.expected, row.expected, row.expected}))
            << row.destMode << "/" << row.existing;
        EXPECT_EQ(readAll(in + "/a.jpg"), before);
        if (row.expected == 0) {
            const QString folder = row.destMode == 1 ? in : out;
            EXPECT_EQ(imageSize(folder + "/a.tif"), QSize(16, 12)) << row.destMode;
            // Mode 1 wrote these into the source folder, where the next row would gather them as
            // further photos and report more than three. b16.tif already existed, so its result
            // has the copy name.
            QFile::remove(in + "/a.tif");
            QFile::remove(in + "/b16 copy.tif");
            QFile::remove(in + "/c.tif");
        }
    }
}

// A description from elsewhere may carry any quality: one the save would
// read as a cancelled dialog still saves every file.
TEST_F(PhotoTree, AnyStoredQualitySavesTheFiles) {
    // 75 is an ordinary value for comparison. The others must give the same outcome: three files
    // saved and no errors.
    for (int quality : {-1, 0, 101, 75}) {
        QDir(out).removeRecursively();
        Ref<SXBatchParams> p = params(false);
        p->quality = quality;
        FakeModules modules;
        SXBatchFolderProcessor processor;
        processor.setModules(&modules);
        EXPECT_EQ(run(p.get(), processor, nullptr), 0);
        EXPECT_EQ(processor.savedPaths.size(), 3) << quality;
        EXPECT_EQ(processor.errorCount.load(), 0) << quality;
    }
}
