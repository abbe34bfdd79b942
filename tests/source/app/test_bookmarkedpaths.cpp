// The bookmarked path lists the window's saves and opens feed (recent files
// and the others the settings keep): most recent first, a size limit, removed
// marks, Unicode composition ignored (case only where both name one file),
// and the stored form.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "sxfilelistpersister.h"

namespace {

QStringList pathsOf(const SXFileListPersister& list) {
    QStringList out;
    list.paths(out);
    return out;
}

// Adds the paths in order to a list with a limit.
SXFileListPersister listOf(const QStringList& paths, int limit = -1) {
    SXFileListPersister list;
    list.setSizeLimit(limit);
    for (const QString& p : paths)
        list.addPath(p);
    return list;
}

} // namespace

TEST(SXFileListPersister, AddsMostRecentFirstWithinTheLimit) {
    struct Case {
        const char* name;
        QStringList added;
        int limit;
        QStringList expected;
    } cases[] = {
        {"most recent first", {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}, -1, {"/p/c.jpg", "/p/b.jpg", "/p/a.jpg"}},
        {"again: moves to the front", {"/p/a.jpg", "/p/b.jpg", "/p/a.jpg"}, -1, {"/p/a.jpg", "/p/b.jpg"}},
        {"case: two files on a case-sensitive disk",
         {"/p/a.jpg", "/p/b.jpg", "/P/A.JPG"},
         -1,
         {"/P/A.JPG", "/p/b.jpg", "/p/a.jpg"}},
        {"composition: the same entry",
         {QString::fromUtf8("/p/Cafe\xCC\x81.jpg"), "/p/b.jpg", QString::fromUtf8("/p/Caf\xC3\xA9.jpg")},
         -1,
         {QString::fromUtf8("/p/Cafe\xCC\x81.jpg"), "/p/b.jpg"}},
        {"limit: the last falls off", {"/1", "/2", "/3", "/4"}, 3, {"/4", "/3", "/2"}},
        {"empty adds nothing", {"", "/p/a.jpg"}, -1, {"/p/a.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathsOf(listOf(c.added, c.limit)), c.expected) << c.name;

    // The recent-files list keeps ten.
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QString("/photos/%1.jpg").arg(i);
    SXFileListPersister recent = listOf(eleven, 10);
    EXPECT_EQ(recent.count(), 10);
    EXPECT_EQ(pathsOf(recent).first(), "/photos/10.jpg");
    EXPECT_FALSE(pathsOf(recent).contains("/photos/0.jpg"));
}

TEST(SXFileListPersister, PathsDifferingInCaseAreOneEntryOnlyWhenTheyNameOneFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lower = dir.filePath("a.jpg"), upper = dir.filePath("A.jpg");
    const QString linked = dir.filePath("b.jpg"), linkedUpper = dir.filePath("B.JPG");
    for (const QString& p : {lower, upper, linked}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.toUtf8());
    }
    // Two photos on this disk: both stay.
    EXPECT_EQ(pathsOf(listOf({lower, upper})), (QStringList{upper, lower}));
    // One file reached under both spellings (as on a case-insensitive
    // volume): one entry, moved to the front, found under either name.
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(linkedUpper).constData()), 0);
    SXFileListPersister list = listOf({linked, lower, linkedUpper});
    EXPECT_EQ(pathsOf(list), (QStringList{linked, lower}));
    EXPECT_TRUE(list.findBookmark(linkedUpper));
}

TEST(SXFileListPersister, RemovedEntriesStayStoredLastAndComeBackFirst) {
    SXFileListPersister list = listOf({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}, 3);
    ASSERT_TRUE(list.removePath("/p/c.jpg"));
    EXPECT_EQ(list.removePath("/p/none.jpg"), nullptr);
    EXPECT_EQ(pathsOf(list), (QStringList{"/p/b.jpg", "/p/a.jpg"}));
    EXPECT_EQ(list.count(), 3);
    // A full list drops the removed entry first.
    list.addPath("/p/d.jpg");
    EXPECT_EQ(pathsOf(list), (QStringList{"/p/d.jpg", "/p/b.jpg", "/p/a.jpg"}));
    EXPECT_EQ(list.findBookmark("/p/c.jpg"), nullptr);
    // Removing and adding again clears the mark and puts it first.
    list.removePath("/p/a.jpg");
    VXBookmark* back = list.addPath("/p/a.jpg");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isRemoved());
    EXPECT_EQ(pathsOf(list).first(), "/p/a.jpg");
    EXPECT_EQ(list.findBookmark("/p/a.jpg"), back);

    // All removed: no paths, but the stored form keeps them.
    SXFileListPersister all = listOf({"/x", "/y"});
    all.removePath("/x");
    all.removePath("/y");
    EXPECT_TRUE(pathsOf(all).isEmpty());
    QByteArray stored;
    all.saveToData(stored);
    SXFileListPersister loaded;
    ASSERT_EQ(loaded.loadFromData(stored), 0);
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_TRUE(pathsOf(loaded).isEmpty());
}

TEST(SXFileListPersister, TheStoredFormRoundTripsWithinTheLimitAndBadBytesChangeNothing) {
    SXFileListPersister list = listOf({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"});
    list.removePath("/p/b.jpg");
    QByteArray stored;
    list.saveToData(stored);
    ASSERT_TRUE(stored.startsWith("<?xml"));
    SXFileListPersister copy;
    ASSERT_EQ(copy.loadFromData(stored), 0);
    EXPECT_EQ(pathsOf(copy), (QStringList{"/p/d.jpg", "/p/c.jpg", "/p/a.jpg"}));
    ASSERT_TRUE(copy.findBookmark("/p/b.jpg"));
    EXPECT_TRUE(copy.findBookmark("/p/b.jpg")->isRemoved());

    SXFileListPersister limited;
    limited.setSizeLimit(2);
    ASSERT_EQ(limited.loadFromData(stored), 0);
    EXPECT_EQ(pathsOf(limited), (QStringList{"/p/d.jpg", "/p/c.jpg"}));

    struct {
        const char* name;
        QByteArray bytes;
        VXResult result;
    } rows[] = {
        {"empty", QByteArray(), 0},
        {"not a property list", "not xml at all", -1},
        {"a dictionary, not an array",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>",
         -1}};
    for (const auto& r : rows) {
        SXFileListPersister kept = listOf({"/keep.jpg"});
        EXPECT_EQ(kept.loadFromData(r.bytes), r.result) << r.name;
        EXPECT_EQ(pathsOf(kept), QStringList{"/keep.jpg"}) << r.name;
    }
}
