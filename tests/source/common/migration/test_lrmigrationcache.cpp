// The migration cache on real files: entries survive a restart through the
// mapping file, a virtual copy is keyed by its version's GUID, a rendered
// image moves into the entry, and what a peer names is checked before any
// file moves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "log_capture.h"
#include "sxlrmigration.h"
#include "sxlrmigrationcachemgr.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {

QByteArray body(const QString& crsEntries) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\"><dict>"
                          "<key>crs</key><dict><key>Exposure2012</key><real>0.5</real>"
                          "<key>pixelWidth</key><integer>6000</integer>%1</dict>"
                          "<key>exif</key><dict><key>Make</key><string>Canon</string></dict>"
                          "<key>xmp</key><dict><key>dc:subject</key><array><string>sea</string>"
                          "<string>sun</string></array></dict>"
                          "</dict></plist>\n")
        .arg(crsEntries)
        .toUtf8();
}

bool touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MigrationCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(appData.isValid() && photos.isValid());
        ASSERT_EQ(cache.initializeAt(VXQtPath(appData.path(), true)), 0);
    }
    QTemporaryDir appData, photos;
    SXLrMigrationCacheMgr cache;
};

} // namespace

TEST_F(MigrationCacheTest, StoresReadsBackAndReloadsFromTheMappingFile) {
    EXPECT_TRUE(QFileInfo(appData.filePath("MigrationCache/Files")).isDir());
    const VXQtPath photo(photos.filePath("IMG_1.CR2"));
    const QString rendered = photos.filePath("render-1.tif");
    ASSERT_TRUE(touch(photo.toString()) && touch(rendered, "pixels"));
    const QByteArray plain =
        body(QStringLiteral("<key>renderedPhotoPath</key><string>%1</string>").arg(rendered));
    ASSERT_EQ(cache.storeMetadata(plain, photo), 0);
    EXPECT_TRUE(cache.isPathCached(photo));

    // The body is kept exactly as received, the rendered image moved in.
    const VXQtPath meta = cache.metaFilePath(photo.toString());
    EXPECT_EQ(meta.filename(), QStringLiteral("IMG_1.varnelmeta"));
    EXPECT_EQ(readAll(meta.toString()), plain);
    const VXQtPath moved = cache.renderedFilePath(photo.toString());
    EXPECT_EQ(moved.filename(), QStringLiteral("render-1.tif"));
    EXPECT_EQ(moved.pathOnly(), meta.pathOnly());
    EXPECT_EQ(readAll(moved.toString()), QByteArray("pixels"));
    EXPECT_FALSE(QFile::exists(rendered));
    EXPECT_EQ(meta.pathOnly().filename().size(), 36); // a UUID without braces

    // A virtual copy: keyed by the version's GUID, its id in the file name.
    const QString guid = QStringLiteral("8c1d3e55-0000-4000-8000-000000000007");
    ASSERT_EQ(
        cache.addVersionMetadata(body(QStringLiteral("<key>lrId</key><string>7</string>")), photo, guid), 0);
    EXPECT_TRUE(cache.isCached(guid));
    EXPECT_EQ(cache.metaFilePath(guid).filename(), QStringLiteral("IMG_1-7.varnelmeta"));
    EXPECT_TRUE(cache.renderedFilePath(guid).isEmpty());

    // Read back as dictionaries.
    std::unique_ptr<SXLrMetadata> md(cache.metadataFor(photo));
    ASSERT_TRUE(md);
    EXPECT_DOUBLE_EQ(md->crs.value("Exposure2012").toDouble(), 0.5);
    EXPECT_EQ(md->crs.value("pixelWidth").toLongLong(), 6000);
    EXPECT_EQ(md->exif.value("Make").toString(), QStringLiteral("Canon"));
    EXPECT_EQ(md->xmp.value("dc:subject").toStringList(), (QStringList{"sea", "sun"}));
    EXPECT_EQ(cache.metadataFor(QStringLiteral("/not/cached")), nullptr);

    // Another manager (the next start) reads the same entries from the file.
    const QByteArray mapping = readAll(cache.mappingFilePath().toString());
    EXPECT_TRUE(mapping.contains("<path>" + guid.toUtf8() + "</path>"));
    EXPECT_LT(mapping.indexOf("<MetaFile>"), mapping.indexOf("<RenderedFile>"));
    SXLrMigrationCacheMgr next;
    ASSERT_EQ(next.initializeAt(VXQtPath(appData.path(), true)), 0);
    EXPECT_TRUE(next.isPathCached(photo));
    EXPECT_EQ(next.renderedFilePath(photo.toString()), moved);
    EXPECT_EQ(next.metaFilePath(guid), cache.metaFilePath(guid));

    // Dropping: without files the files stay; with files they go, the
    // folder stays; clearing takes the rest and the migration log.
    ASSERT_EQ(next.removeEntry(guid, false), 0);
    EXPECT_FALSE(next.isCached(guid));
    EXPECT_TRUE(QFile::exists(cache.metaFilePath(guid).toString()));
    ASSERT_EQ(next.removeEntry(photo, true), 0);
    EXPECT_FALSE(QFile::exists(meta.toString()) || QFile::exists(moved.toString()));
    EXPECT_TRUE(QFileInfo(meta.pathOnly().toString()).isDir());
    ASSERT_EQ(next.storeMetadata(body(QString()), photo), 0);
    const VXQtPath again = next.metaFilePath(photo.toString());
    ASSERT_TRUE(touch(next.migrationLogPath().toString()));
    ASSERT_EQ(next.clearCache(), 0);
    EXPECT_FALSE(next.isPathCached(photo));
    EXPECT_FALSE(QFile::exists(again.toString()) || QFileInfo::exists(again.pathOnly().toString()));
    EXPECT_FALSE(QFile::exists(next.migrationLogPath().toString()));
    EXPECT_FALSE(readAll(next.mappingFilePath().toString()).contains("<photo>"));
}

TEST_F(MigrationCacheTest, MappingFileEdgesAndARecreatedFolder) {
    // The first entry of a key wins; a photo without path adds nothing; an
    // XML error keeps what was read before it.
    ASSERT_TRUE(touch(cache.mappingFilePath().toString(),
                      "<?xml version=\"1.0\"?><photos>"
                      "<photo><path>/a.jpg</path><MetaFile>/first</MetaFile></photo>"
                      "<photo><path>/a.jpg</path><MetaFile>/second</MetaFile></photo>"
                      "<photo><MetaFile>/orphan</MetaFile></photo>"
                      "<photo><path>/b.jpg</path></photo><photo><path>/c.jpg<"));
    SXLrMigrationCacheMgr reloaded;
    ASSERT_EQ(reloaded.initializeAt(VXQtPath(appData.path(), true)), 0);
    EXPECT_EQ(reloaded.metaFilePath("/a.jpg").toString(), QStringLiteral("/first"));
    EXPECT_TRUE(reloaded.isCached("/b.jpg"));
    EXPECT_FALSE(reloaded.isCached("/c.jpg"));
    // A mapping line that names a file outside the cache never deletes it.
    const QString outside = photos.filePath("keep.jpg");
    ASSERT_TRUE(touch(outside));
    ASSERT_TRUE(touch(cache.mappingFilePath().toString(),
                      QStringLiteral("<photos><photo><path>/x.jpg</path><RenderedFile>%1</RenderedFile>"
                                     "</photo></photos>")
                          .arg(outside)
                          .toUtf8()));
    SXLrMigrationCacheMgr damaged;
    ASSERT_EQ(damaged.initializeAt(VXQtPath(appData.path(), true)), 0);
    ASSERT_EQ(damaged.removeEntry(QStringLiteral("/x.jpg"), true), 0);
    EXPECT_TRUE(QFile::exists(outside));

    // The entries folder deleted while running: the next store makes it
    // again and the mapping holds the new entry only.
    const VXQtPath photo(photos.filePath("IMG_2.jpg"));
    ASSERT_TRUE(touch(photo.toString()));
    ASSERT_TRUE(QDir(damaged.entriesFolder().toString()).removeRecursively());
    ASSERT_EQ(damaged.storeMetadata(body(QString()), photo), 0);
    const QByteArray mapping = readAll(damaged.mappingFilePath().toString());
    EXPECT_TRUE(mapping.contains(photo.toString().toUtf8()));
    EXPECT_FALSE(mapping.contains("/x.jpg"));
}

TEST_F(MigrationCacheTest, ASecondStoreForACachedKeyReplacesTheEntry) {
    // The catalog application sent the photo again: the newer data in a new
    // folder, the old files and folder gone once the new ones are written.
    const VXQtPath photo(photos.filePath("IMG_2.jpg"));
    const QString first = photos.filePath("render-a.jpg"), second = photos.filePath("render-b.jpg");
    ASSERT_TRUE(touch(photo.toString()) && touch(first, "a") && touch(second, "b"));
    const QString rendered = QStringLiteral("<key>renderedPhotoPath</key><string>%1</string>");
    ASSERT_EQ(cache.storeMetadata(body(rendered.arg(first)), photo), 0);
    const VXQtPath oldMeta = cache.metaFilePath(photo.toString());
    const VXQtPath oldRendered = cache.renderedFilePath(photo.toString());
    const QByteArray newer =
        body(rendered.arg(second) + QStringLiteral("<key>Saturation</key><string>40</string>"));
    ASSERT_EQ(cache.storeMetadata(newer, photo), 0);
    const VXQtPath meta = cache.metaFilePath(photo.toString());
    EXPECT_NE(meta.pathOnly(), oldMeta.pathOnly());
    EXPECT_EQ(readAll(meta.toString()), newer);
    EXPECT_EQ(readAll(cache.renderedFilePath(photo.toString()).toString()), QByteArray("b"));
    EXPECT_FALSE(QFile::exists(oldMeta.toString()) || QFile::exists(oldRendered.toString()));
    EXPECT_FALSE(QFileInfo::exists(oldMeta.pathOnly().toString()));
    EXPECT_EQ(QDir(cache.entriesFolder().toString()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(MigrationCacheTest, ALargeCacheJournalsItsChangesAndARestartAfterACrashKeepsThem) {
    // A large cache appends its changes to a journal beside the mapping
    // file instead of rewriting the mapping at every store.
    const QString journal = cache.entriesFolder().append(QStringLiteral("mapping.journal")).toString();
    QStringList stored;
    auto store = [&](const QString& name) {
        stored << photos.filePath(name);
        return cache.storeMetadata(body(QString()), VXQtPath(stored.last()));
    };
    bool journaled = false;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(store(QStringLiteral("IMG_%1.jpg").arg(i)), 0);
        journaled = journaled || QFile::exists(journal);
    }
    ASSERT_TRUE(journaled) << "every store rewrote the mapping file";
    // Up to the mapping's next rewrite, which empties the journal; the
    // changes after it are journaled: a removal and a store.
    for (int i = 0; QFile::exists(journal); ++i)
        ASSERT_TRUE(i < 300 && store(QStringLiteral("IMG_more_%1.jpg").arg(i)) == 0);
    ASSERT_EQ(cache.removeEntry(stored.first(), true), 0);
    const QString removed = stored.takeFirst();
    ASSERT_EQ(store(QStringLiteral("IMG_last.jpg")), 0);
    const QByteArray mapping = readAll(cache.mappingFilePath().toString());
    const QByteArray lines = readAll(journal);
    ASSERT_TRUE(lines.endsWith('\n'));
    ASSERT_EQ(lines.count('\n'), 2);
    ASSERT_TRUE(mapping.contains(("<path>" + removed + "</path>").toUtf8()));
    ASSERT_FALSE(mapping.contains(("<path>" + stored.last() + "</path>").toUtf8()));
    QStringList inMapping;
    for (const QString& key : stored)
        if (mapping.contains(("<path>" + key + "</path>").toUtf8())) inMapping << key;

    // The process ends without another write (a crash); the next start
    // reads the mapping, then the journal's whole lines, and writes them
    // into the mapping. A line a crash cut short is dropped; a damaged
    // line ends the journal there.
    const QByteArray lastLine = lines.mid(lines.lastIndexOf('\n', lines.size() - 2) + 1);
    QByteArray damaged = lines;
    damaged[2] = damaged[2] == 'A' ? 'B' : 'A';
    const struct {
        const char* name;
        QByteArray journal;
        bool everyEntry;
    } rows[] = {
        {"the journal as written", lines, true},
        {"a last line cut short", lines + lastLine.left(lastLine.size() / 2), true},
        {"a damaged first line", damaged, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(touch(cache.mappingFilePath().toString(), mapping) && touch(journal, row.journal));
        SXLrMigrationCacheMgr next;
        ASSERT_EQ(next.initializeAt(VXQtPath(appData.path(), true)), 0);
        for (const QString& key : stored)
            EXPECT_EQ(next.isCached(key), row.everyEntry || inMapping.contains(key)) << key.toStdString();
        EXPECT_EQ(next.isCached(removed), !row.everyEntry);
        EXPECT_FALSE(QFile::exists(journal));
        // The mapping file alone now holds what the start found.
        const QByteArray written = readAll(next.mappingFilePath().toString());
        EXPECT_EQ(written.contains(("<path>" + stored.last() + "</path>").toUtf8()), row.everyEntry);
        SXLrMigrationCacheMgr third;
        ASSERT_EQ(third.initializeAt(VXQtPath(appData.path(), true)), 0);
        EXPECT_EQ(third.isCached(stored.last()), row.everyEntry);
    }
}

TEST_F(MigrationCacheTest, WhatAPeerNamesIsCheckedBeforeAnyFileMoves) {
    const VXQtPath photo(photos.filePath("IMG_3.jpg"));
    ASSERT_TRUE(touch(photo.toString(), "original"));
    const QString folder = photos.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = photos.filePath("target.tif");
    ASSERT_TRUE(touch(target));
    const QString link = photos.filePath("link.tif");
    ASSERT_TRUE(QFile::link(target, link));
    const QString rendered = QStringLiteral("<key>renderedPhotoPath</key><string>%1</string>");
    const struct {
        const char* name;
        QString crs;
    } refused[] = {
        {"the photo itself as the rendered image", rendered.arg(photo.toString())},
        {"a relative rendered path", rendered.arg("render.tif")},
        {"a folder", rendered.arg(folder)},
        {"a link", rendered.arg(link)},
        {"a rendered file that is no image", rendered.arg(photos.filePath("render.sh"))},
        {"a rendered file without a suffix", rendered.arg(photos.filePath("render"))},
        {"an id with a separator", QStringLiteral("<key>lrId</key><string>../../x</string>")},
        {"an id with a control character", QStringLiteral("<key>lrId</key><string>a&#27;b</string>")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache.storeMetadata(body(c.crs), photo, QStringLiteral("key")), 1005);
        EXPECT_FALSE(cache.isCached(QStringLiteral("key")));
    }
    EXPECT_EQ(readAll(photo.toString()), QByteArray("original"));
    EXPECT_TRUE(QFileInfo(link).isSymLink() && QFile::exists(target) && QFileInfo(folder).isDir());
    EXPECT_TRUE(
        QDir(cache.entriesFolder().toString()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // A rendered image that does not exist is refused in words: an entry
    // pointing at it would fail every conversion and keep the photo from
    // its look for good.
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(cache.storeMetadata(body(rendered.arg(photos.filePath("gone.tif"))), photo), 1005);
        EXPECT_FALSE(cache.isCached(photo.toString()));
        EXPECT_EQ(
            log.count("gone.tif\" for " + photo.toString().toStdString() + " is refused: it does not exist."),
            1);
        EXPECT_EQ(log.count("is refused: it is not a plain image file of its own."), 0);
    }
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(cache.storeMetadata(body(rendered.arg(link)), photo), 1005);
        EXPECT_EQ(log.count("link.tif\" for " + photo.toString().toStdString() +
                            " is refused: it is not a plain image file of its own."),
                  1);
    }
    EXPECT_TRUE(
        QDir(cache.entriesFolder().toString()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A body that is not a property list is kept as it came.
    const VXQtPath other(photos.filePath("IMG_4.jpg"));
    ASSERT_EQ(cache.storeMetadata(QByteArray("not a plist"), other), 0);
    EXPECT_EQ(readAll(cache.metaFilePath(other.toString()).toString()), QByteArray("not a plist"));
    EXPECT_EQ(cache.metadataFor(other), nullptr);
}

// A preview job of a photo that waits in the cache (by its path, or a
// version by its GUID) is made to convert it first: its conversion on, the
// kept previews passed over, the migration as its compute step; a job of
// any other photo stays as it was.
TEST_F(MigrationCacheTest, APreviewOfACachedPhotoConvertsItFirst) {
    const VXQtPath photo(photos.filePath("IMG_3.jpg"));
    ASSERT_TRUE(touch(photo.toString()));
    ASSERT_EQ(cache.storeMetadata(body(QString()), photo), 0);
    const QString guid = QStringLiteral("8c1d3e55-0000-4000-8000-000000000009");
    ASSERT_EQ(cache.addVersionMetadata(body(QStringLiteral("<key>lrId</key><string>9</string>")),
                                       VXQtPath(photos.filePath("IMG_4.jpg")), guid),
              0);
    const struct {
        QString path, guid;
        bool converts;
    } rows[] = {
        {photo.toString(), QStringLiteral("photo-guid"), true},
        {photos.filePath("IMG_4.jpg"), guid, true},
        {photos.filePath("IMG_4.jpg"), QStringLiteral("other-guid"), false},
        {photos.filePath("IMG_5.jpg"), QString(), false},
        {QString(), QString(), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.toStdString() + " " + r.guid.toStdString());
        auto* params = new VXPreviewSvcParams;
        params->setUrl(VXQtPath(r.path));
        params->setPhotoGUID(r.guid);
        SXLrMigration::prepareForPreview(params, &cache);
        EXPECT_EQ(params->convertLrSettings(), r.converts);
        EXPECT_EQ(params->resetFSM(), r.converts);
        EXPECT_EQ(params->hasComputeSteps(kVXPreviewComputeBeforeSettings), r.converts);
        params->Release();
    }
    SXLrMigration::prepareForPreview(nullptr, &cache);
}

// A preview whose conversion fails (the rendered image recorded for the
// photo has gone: 1003) keeps the entry for the next open, and the photo's
// later previews of this run do not ask to convert again (each finished
// preview would start the next failing one).
TEST(MigrationPreviewStep, AFailedConversionKeepsTheEntryAndIsNotAskedAgainByPreviews) {
    SXLrMigrationCacheMgr* shared = SXLrMigrationCacheMgr::instance();
    ASSERT_NE(shared, nullptr);
    QTemporaryDir photos;
    ASSERT_TRUE(photos.isValid());
    const VXQtPath photo(photos.filePath("IMG_8.jpg"));
    const QString rendered = photos.filePath("render-8.jpg");
    ASSERT_TRUE(touch(photo.toString()) && touch(rendered, "pixels"));
    ASSERT_EQ(
        shared->storeMetadata(
            body(QStringLiteral("<key>renderedPhotoPath</key><string>%1</string>").arg(rendered)), photo),
        0);
    ASSERT_TRUE(QFile::remove(shared->renderedFilePath(photo.toString()).toString()));

    auto* params = new VXPreviewSvcParams;
    params->setUrl(photo);
    SXLrMigration::prepareForPreview(params);
    ASSERT_TRUE(params->convertLrSettings());
    EXPECT_EQ(params->runComputeSteps(kVXPreviewComputeBeforeSettings, nullptr), 0); // the job renders on
    EXPECT_EQ(SXLrMigration::applyToPreviewParams(params, false, nullptr), 1003);
    EXPECT_TRUE(params->presetData().isEmpty());
    params->Release();
    EXPECT_TRUE(shared->isPathCached(photo));

    auto* again = new VXPreviewSvcParams;
    again->setUrl(photo);
    SXLrMigration::prepareForPreview(again);
    EXPECT_FALSE(again->convertLrSettings());
    EXPECT_FALSE(again->hasComputeSteps(kVXPreviewComputeBeforeSettings));
    again->Release();
    EXPECT_EQ(shared->removeEntry(photo, true), 0);
}
