// Keyword changes on every photo of a real catalog with real XMP sidecars
// (rename, move and back, delete everywhere), the keyword list file, and the
// keyword statistics of a view and a selection.

#include <gtest/gtest.h>

#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "brkeywordcmd.h"
#include "brkeywordlistfile.h"
#include "brkeywordspane.h"
#include "brkeywordsstatstask.h"
#include "catalogphotos.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Keyword lists of one photo. In a path the levels are joined by "|", so "Food|Fruit" is Fruit
// below Food; a flat entry is a plain word. Order counts, because the lists are compared as they
// stand.
struct Tags {
    QStringList hierarchical;
    QStringList flat;
};

// Fixture for tests that change keywords through a command and then compare three places: the
// catalog's copy of the photo, its sidecar file and the catalog's keyword list. Photos are
// addressed by index, 0 to 3.
class BrowseKeywords : public CatalogPhotos {
protected:
    int photoCount() const override { return 4; }

    // Stores the keywords in the catalog and in the sidecar in one update, so both start out
    // equal. The flat list read back can be longer than the one given: a photo tagged with
    // "Food|Fruits" and no flat words is later expected to hold "Food" and "Fruits", the levels of
    // its path, after any words given.
    void tag(int photo, const Tags& tags) {
        updateItem(keyOf(photo), kVXExploreWriteProperties | kVXExploreWriteSidecar,
                   [&](VXExploreBaseItem* item) {
                       VXExploreMetadataProperties m = item->metadata();
                       m.setHierarchicalKeywords(tags.hierarchical, false);
                       m.setKeywords(tags.flat, false);
                       item->setMetadata(m);
                   });
    }
    // A failed read is recorded as a test failure and gives empty lists, so a comparison in the
    // caller still runs instead of using a null item.
    Tags tagsOf(int photo) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(keyOf(photo), 0, &item), kVXNoErr);
        VXExploreBaseItemOwner owner(item);
        if (!item) return {};
        return {item->metadata().hierarchicalKeywords, item->metadata().keywords};
    }
    // Reads the file beside the photo directly, not through the catalog, so a change that reached
    // only the catalog shows up as a difference.
    Tags sidecarOf(int photo) {
        VXExploreMetadata m;
        EXPECT_EQ(VXExploreMetadataReadSidecar(photoPath(photo).toStdString(), &m), kVXNoErr);
        return {m.hierarchicalKeywords, m.keywords};
    }
    // Sorted here so that tests don't depend on the model's order; expected lists must therefore
    // be written in plain sorted order, as in "Birds|Owls" before "Owl".
    QStringList list() {
        QStringList paths =
            VXExploreMetadataModel(catalog()).getHierarchicalKeywordsModelCopy().hierarchicalKeywords();
        paths.sort();
        return paths;
    }
    // Checks the catalog first and the sidecar second against the same expectation; the failure
    // text says which of the two differs and for which photo.
    void expectPhoto(int photo, const Tags& expected, const char* what) {
        SCOPED_TRACE(what);
        const Tags got = tagsOf(photo);
        EXPECT_EQ(got.hierarchical, expected.hierarchical) << "photo " << photo;
        EXPECT_EQ(got.flat, expected.flat) << "photo " << photo;
        const Tags side = sidecarOf(photo);
        EXPECT_EQ(side.hierarchical, expected.hierarchical) << "sidecar " << photo;
        EXPECT_EQ(side.flat, expected.flat) << "sidecar " << photo;
    }
};

} // namespace

// Photos 1 and 2 hold names that merely begin with "Fruit", and photo 3 holds "Fruit" without a
// path. A rename by text prefix or by bare word would change them too.
TEST_F(BrowseKeywords, ARenameRewritesWholeLevelsOnEveryPhotoAndTheList) {
    tag(0, {{"Food|Fruit", "Food|Fruit|Apple"}, {"Food", "Fruit", "Apple", "Sweet"}});
    tag(1, {{"Food|Fruitcake"}, {"Food", "Fruitcake"}});
    tag(2, {{"Food|Fruits"}, {}});
    tag(3, {{}, {"Fruit"}}); // another tool's flat keyword, no path
    BREditKeywordCmd rename(catalog());
    // Both paths are given with a closing "|", though the photos' paths have none. On photo 0
    // "Fruit" leaves the flat list, the other words keep their order and "Fresh" is added at the
    // end.
    EXPECT_EQ(rename.renameKeyword("Food|Fruit|", "Food|Fresh|", false), kVXNoErr);
    // The flat list holds the levels of the new paths (the one that no
    // remaining path holds goes); the keywords of no path stay.
    expectPhoto(0, {{"Food|Fresh", "Food|Fresh|Apple"}, {"Food", "Apple", "Sweet", "Fresh"}}, "renamed");
    expectPhoto(1, {{"Food|Fruitcake"}, {"Food", "Fruitcake"}}, "begins like it");
    expectPhoto(2, {{"Food|Fruits"}, {"Food", "Fruits"}}, "begins like it");
    expectPhoto(3, {{}, {"Fruit"}}, "a flat keyword is no level of Food");
    EXPECT_EQ(rename.photosChanged(), 1);
    EXPECT_TRUE(rename.keywordListChanged());
    // "Fruit" is still listed because photo 3 holds it as a flat word, and "Sweet" because photo 0
    // does. "Food" and "Apple" get no entry of their own, being levels of listed paths.
    EXPECT_EQ(list(), QStringList({"Food|Fresh", "Food|Fresh|Apple", "Food|Fruitcake", "Food|Fruits", "Fruit",
                                   "Sweet"}));
}

TEST_F(BrowseKeywords, AMoveTakesTheSubKeywordsAlongAndUndoesExactly) {
    // The last path has "Birds" a second time further down. Only the leading part may be replaced,
    // so "Birds|Owl|Birds|Egg" moved below Night must become "Night|Owl|Birds|Egg".
    tag(0, {{"Birds|Owl", "Birds|Owl|Barn", "Birds|Owl|Birds|Egg"}, {"Birds", "Owl", "Barn"}});
    tag(1, {{"Birds|Owls"}, {}});
    // Night is on the list but on no photo, so it has to come through each move and undo without a
    // photo holding it.
    ASSERT_EQ(catalog()->addKeyword("Night", false), kVXNoErr);
    // Taken before the first move. Each case ends with an undo, so the same two snapshots serve
    // for all cases.
    const QStringList before = list();
    const Tags first = tagsOf(0);

    // The expected photo paths are in stored order, the expected list in sorted order. In the last
    // case the descendant comes before its parent: moved on its own, "Birds|Owl|Barn" would become
    // "Night|Barn", but it must travel with Owl and end as "Night|Owl|Barn".
    struct Case {
        const char* what;
        QString target;
        QStringList moved;
        QStringList photo0;
        QStringList listAfter;
    } cases[] = {
        {"under another keyword",
         "Night",
         {"Birds|Owl"},
         {"Night|Owl", "Night|Owl|Barn", "Night|Owl|Birds|Egg"},
         {"Birds|Owls", "Night", "Night|Owl", "Night|Owl|Barn", "Night|Owl|Birds|Egg"}},
        {"to the top level",
         "",
         {"Birds|Owl"},
         {"Owl", "Owl|Barn", "Owl|Birds|Egg"},
         {"Birds|Owls", "Night", "Owl", "Owl|Barn", "Owl|Birds|Egg"}},
        {"with its own descendant, once",
         "Night",
         {"Birds|Owl|Barn", "Birds|Owl"},
         {"Night|Owl", "Night|Owl|Barn", "Night|Owl|Birds|Egg"},
         {"Birds|Owls", "Night", "Night|Owl", "Night|Owl|Barn", "Night|Owl|Birds|Egg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BRKeywordMoveCmd move(catalog(), c.target, c.moved);
        ASSERT_EQ(move.forward(false), kVXNoErr);
        EXPECT_EQ(tagsOf(0).hierarchical, c.photo0);
        EXPECT_EQ(sidecarOf(0).hierarchical, c.photo0);
        EXPECT_EQ(tagsOf(1).hierarchical, QStringList{"Birds|Owls"});
        EXPECT_EQ(list(), c.listAfter);
        ASSERT_EQ(move.reverse(false), kVXNoErr);
        EXPECT_EQ(tagsOf(0).hierarchical, first.hierarchical);
        EXPECT_EQ(list(), before);
        // Moving again after an undo finds the same photos.
        ASSERT_EQ(move.forward(false), kVXNoErr);
        EXPECT_EQ(tagsOf(0).hierarchical, c.photo0);
        // Needed for the next case, which expects the keywords to be back below Birds.
        ASSERT_EQ(move.reverse(false), kVXNoErr);
    }
    // A moved keyword keeps only its last level and is put below the target: "A|B|A" moved to "C"
    // gives "C|A". An empty target means the top level.
    EXPECT_EQ(BRKeywordPaths::movedPath("Birds|Owl", "Night"), "Night|Owl");
    EXPECT_EQ(BRKeywordPaths::movedPath("A|B|A", "C"), "C|A");
    EXPECT_EQ(BRKeywordPaths::movedPath("Owl", ""), "Owl");
}

TEST_F(BrowseKeywords, ADeleteRemovesEachPathOnceAndKeepsLevelsOtherPathsHold) {
    // The flat list also holds the whole path "Birds|Owl" as one word; it has to go along with the
    // path itself.
    tag(0, {{"Birds|Owl", "Birds|Eagle"}, {"Birds", "Owl", "Eagle", "Birds|Owl"}});
    tag(1, {{"Birds|Owl|Barn"}, {"Barn"}});
    tag(2, {{"Birds|Owls"}, {"Owl"}}); // Owl as a word of another tool
    // A top-level Owl is a different keyword from "Birds|Owl", so it must still be listed after
    // the first delete.
    ASSERT_EQ(catalog()->addKeyword("Owl", false), kVXNoErr);
    BRDeleteAllInstancesOfKeywordCmd remove(catalog());
    // Listed twice and with its descendant, as a confirmation may list them.
    EXPECT_EQ(remove.deleteKeywords({"Birds|Owl", "Birds|Owl|Barn", "Birds|Owl|"}, false), kVXNoErr);
    expectPhoto(0, {{"Birds|Eagle"}, {"Birds", "Eagle"}}, "Birds stays with Birds|Eagle");
    // Photo 1 had only "Birds|Owl|Barn". With that path gone nothing holds Birds, Owl or Barn any
    // more, so the flat list ends empty as well.
    expectPhoto(1, {{}, {}}, "a descendant goes with its levels");
    expectPhoto(2, {{"Birds|Owls"}, {"Owl", "Birds", "Owls"}}, "not below the deleted path");
    EXPECT_EQ(list(), QStringList({"Birds|Eagle", "Birds|Owls", "Owl"}));
    // A flat keyword goes when it is the deleted keyword.
    BRDeleteAllInstancesOfKeywordCmd flat(catalog());
    // A path of one level also matches the flat word, so this takes "Owl" from photo 2 and from
    // the list, while "Owls" is a different level and stays.
    EXPECT_EQ(flat.deleteKeywords({"Owl"}, false), kVXNoErr);
    expectPhoto(2, {{"Birds|Owls"}, {"Birds", "Owls"}}, "the flat keyword deleted");
    EXPECT_EQ(list(), QStringList({"Birds|Eagle", "Birds|Owls"}));
}

// The list read again after a view or metadata change: an unchanged list
// leaves the tree alone, a grown one is rebuilt with the items the user had
// opened and selected kept open and selected.
TEST_F(BrowseKeywords, TheTreeKeepsItsOpenAndSelectedItemsWhenTheListIsReadAgain) {
    tag(0, {{"Birds|Owl|Barn", "Night"}, {}});
    BRKeywordsPane pane(nullptr);
    pane.buildKeywordTree();
    QTreeWidgetItem* birds = pane.findItem("Birds|");
    ASSERT_TRUE(birds);
    birds->setExpanded(true);
    pane.findItem("Birds|Owl")->setSelected(true);
    // Looks the item up anew on each call, because a rebuild replaces the items and a pointer kept
    // from before, such as birds, must not be used after it.
    const auto state = [&](const char* path) {
        QTreeWidgetItem* item = pane.findItem(QLatin1String(path));
        return !item ? QString("none")
                     : QString("%1%2").arg(item->isExpanded() ? "open" : "shut",
                                           item->isSelected() ? " selected" : "");
    };
    pane.onModelRefresh();
    // The same item address is the sign that the tree was not rebuilt; the open state alone would
    // also hold after a rebuild that restored it.
    EXPECT_EQ(pane.findItem("Birds|"), birds) << "an unchanged list rebuilt the tree";
    EXPECT_EQ(state("Birds|"), "open");
    // Adds a path to the list, so the next refresh has to rebuild. Night gains its first child
    // here and must still come up shut, since nobody opened it.
    tag(1, {{"Night|Moon"}, {}});
    pane.onModelRefresh();
    EXPECT_EQ(state("Birds|"), "open");
    EXPECT_EQ(state("Birds|Owl"), "shut selected");
    EXPECT_EQ(state("Night|"), "shut");
    EXPECT_EQ(state("Night|Moon"), "shut");
}

TEST(BrowseKeywordPaths, PathsCompareByWholeLevelsAndDragsAreChecked) {
    // A closing "|" on the root makes no difference, upper and lower case do, and an empty root
    // has nothing below it rather than everything.
    struct Case {
        const char* entry;
        const char* root;
        bool below;
    } cases[] = {
        {"Food|Fruit", "Food|Fruit|", true},     {"Food|Fruit|Apple", "Food|Fruit", true},
        {"Food|Fruitcake", "Food|Fruit", false}, {"Food|Fruits|Apple", "Food|Fruit", false},
        {"food|fruit", "Food|Fruit", false},     {"Food", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BRKeywordPaths::isSameOrBelow(c.entry, c.root), c.below) << c.entry << " / " << c.root;
    // "A|B|C" is dropped as lying below "A|B", and "A|B|" is the same path as "A|B", so it is
    // given once. "A|Bc" is a sibling and stays.
    EXPECT_EQ(BRKeywordPaths::roots({"A|B|C", "A|B", "A|Bc", "A|B|"}), QStringList({"A|B", "A|Bc"}));
    QStringList many;
    // Valid and distinct names, so only the cap can shorten the result.
    for (int i = 0; i < BRKeywordPaths::kMaxDraggedKeywords + 50; ++i)
        many << QString("K%1").arg(i);
    // The two spellings of "Birds|Owl" come out as one. The names with "*", angle brackets or a
    // tab are refused, and so are the texts without any level, "" and "||".
    EXPECT_EQ(BRKeywordPaths::acceptableDraggedPaths(
                  {"Birds|Owl|", "Bad*", "a|<b>", "Tab\tbed", "", "||", "Birds|Owl"}),
              QStringList{"Birds|Owl"});
    EXPECT_EQ(BRKeywordPaths::acceptableDraggedPaths(many).size(), BRKeywordPaths::kMaxDraggedKeywords);
}

TEST(BrowseKeywordListFile, TheWriterLaysOutEveryPathWithItsAncestorsInNaturalOrder) {
    const QByteArray text =
        BRKeywordListFile::format({"Places|Europe", "Dogs", "Places|Asia", "Item10", "Item9"});
    // One tab per level and CR LF at each line end. Places is written again above each of its
    // children, and Item9 comes before Item10, which plain text order would turn round.
    EXPECT_EQ(text, QByteArray("Dogs\r\nItem9\r\nItem10\r\nPlaces\r\n\tAsia\r\nPlaces\r\n\tEurope\r\n"));
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    // Reading the text back merges the repeated Places lines into one path, so the result has six
    // entries from seven lines.
    EXPECT_EQ(BRKeywordListFile::parse(text),
              QStringList({"Dogs", "Item9", "Item10", "Places", "Places|Asia", "Places|Europe"}));
    // Written whole or not at all.
    QTemporaryDir dir;
    const QString good = dir.filePath("list.txt");
    ASSERT_EQ(BRKeywordListFile::write(good, {"A|B"}), kVXNoErr);
    QFile f(good);
    // Opened without text mode, so the line ends are compared as the bytes in the file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A\r\n\tB\r\n"));
    // The folder does not exist: the writer reports the error and does not create the folder.
    EXPECT_EQ(BRKeywordListFile::write(dir.filePath("missing/list.txt"), {"A"}), kVXErrFileOpen);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/list.txt")));
}

TEST(BrowseKeywordListFile, TheReaderTakesEveryEncodingAndLineEndAndTrustsNothing) {
    // The bracketed lines and the blank one give no keyword. Europe, two tabs deep directly below
    // Places, is taken as its child. Dogs is indented but follows "[~end]", so it has no parent
    // and becomes a top-level keyword. "Bad*", "<b>" and "A|B" are dropped, while "Tr\x01im" loses
    // its control character and stays as Trim.
    const QString lines = QString::fromUtf8("{header}\nPlaces\n\t\tEurope\n\n\tAsia\n[~end]\n\tDogs\nPlaces\n"
                                            "\tCaf\xC3\xA9\n\tBad*\n\t<b>\n\tA|B\n\tTr\x01im\n");
    const QStringList expected = {
        "Places",     "Places|Europe", "Places|Asia", "Dogs", QString::fromUtf8("Places|Caf\xC3\xA9"),
        "Places|Trim"};
    // Builds the bytes by hand, so the reader is checked against the encoding itself and not
    // against a matching encoder. The letter é (U+00E9) becomes E9 00 in UTF-16LE and 00 00 00 E9
    // in UTF-32BE.
    auto encoded = [&](const char* codec, const QByteArray& mark, const QString& text) {
        QByteArray out = mark;
        if (QByteArray(codec) == "UTF-16LE") {
            for (const QChar c : text) {
                out += char(c.unicode() & 0xFF);
                out += char(c.unicode() >> 8);
            }
        } else if (QByteArray(codec) == "UTF-32BE") {
            // Goes over code points, not QChars, because UTF-32 holds a character outside the
            // basic plane as one unit and not as a surrogate pair.
            for (const uint c : text.toUcs4()) {
                out += char(c >> 24);
                out += char((c >> 16) & 0xFF);
                out += char((c >> 8) & 0xFF);
                out += char(c & 0xFF);
            }
        } else {
            out += text.toUtf8();
        }
        return out;
    };
    QString crlf = lines;
    crlf.replace("\n", "\r\n");
    QString cr = lines;
    cr.replace("\n", "\r");
    // The UTF-32 mark is given with its length, since it begins with zero bytes, at which a plain
    // C string would end. The first case has no mark, so UTF-8 must also be recognised without
    // one.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8, LF", encoded("UTF-8", {}, lines)},
        {"UTF-8 with its mark, CR LF", encoded("UTF-8", "\xEF\xBB\xBF", crlf)},
        {"UTF-16 little-endian, CR", encoded("UTF-16LE", "\xFF\xFE", cr)},
        {"UTF-32 big-endian", encoded("UTF-32BE", QByteArray("\x00\x00\xFE\xFF", 4), lines)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BRKeywordListFile::parse(c.bytes), expected) << c.what;
    // A repeated path once; a line beyond the cap skipped.
    EXPECT_EQ(BRKeywordListFile::parse("Places\nPlaces\n\tA\nPlaces\n" +
                                       QByteArray(BRKeywordListFile::kMaxLineLength + 1, 'x') + "\n"),
              QStringList({"Places", "Places|A"}));
}

TEST_F(BrowseKeywords, StatisticsCountEachPhotoOnceAndOnlyTheView) {
    // Dogs is there twice and still counts once for this photo. Europe and Places are levels of
    // its path and get no entries of their own.
    tag(0, {{"Places|Europe"}, {"Dogs", "Dogs", "Europe", "Places"}});
    tag(1, {{"Dogs", "Dogs|"}, {"Dogs", "Cats"}});
    tag(2, {{}, {"Dogs"}});
    tag(3, {{}, {"Cats"}}); // selected, but not in the view
    // The first list is the view, the second the selection. Photo 3 is in the selection only, so
    // its Cats is not counted.
    BRKeywordsStatsTask task(keysOf({0, 1, 2}), keysOf({0, 1, 3}));
    BRKeywordsStats stats;
    ASSERT_TRUE(task.compute(&stats));
    auto entry = [](int count, int selected, int state) {
        // The fields are photos in the view with the keyword, selected ones among them, and a
        // state. The values expected below are 1 when no selected photo has it, 2 when all have it
        // and 3 when some do.
        return BRKeywordsStatsEntry{count, selected, state};
    };
    // Keys end in "|", and the path "Dogs", the path "Dogs|" and the flat word Dogs all fall under
    // the one key "Dogs|".
    EXPECT_EQ(stats.keys(), QStringList({"Cats|", "Dogs|", "Places|Europe|"}));
    // Three selected photos, one outside the view: nothing reads "all".
    EXPECT_EQ(stats.value("Dogs|"), entry(3, 2, 3));
    EXPECT_EQ(stats.value("Cats|"), entry(1, 1, 3));
    EXPECT_EQ(stats.value("Places|Europe|"), entry(1, 1, 3));
    BRKeywordsStatsTask two(keysOf({0, 1, 2}), keysOf({0, 1}));
    ASSERT_TRUE(two.compute(&stats));
    // With photos 0 and 1 selected both have Dogs, so the state turns from 3 to 2. The count is 3
    // again although stats is reused: a run replaces the earlier numbers and does not add to them.
    EXPECT_EQ(stats.value("Dogs|"), entry(3, 2, 2));
    BRKeywordsStatsTask none(keysOf({0, 1, 2}), {});
    ASSERT_TRUE(none.compute(&stats));
    EXPECT_EQ(stats.value("Dogs|"), entry(3, 0, 1));
    // A cancelled run gives nothing.
    BRKeywordsStatsTask cancelled(keysOf({0, 1, 2}), {});
    cancelled.cancel();
    EXPECT_FALSE(cancelled.compute(&stats));
    bool emitted = false;
    QObject::connect(&cancelled, &BRKeywordsStatsTask::keywordStatsReady, [&] { emitted = true; });
    // Started after the cancel on purpose. The wait ends the run before the flag is read, and
    // processing events then delivers a signal that might still be queued.
    cancelled.start();
    cancelled.wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(emitted);
}

// The keyword tree's check boxes in the theme: an empty box for none, the
// accent with a white tick for all, the accent with a bar for some.
TEST(BRKeywordsTableItemDelegate, ChecksAreDrawnInTheAccentWithTickOrBar) {
    struct Case {
        Qt::CheckState state;
        bool accent; // the box's corner area is the accent
        int litRows; // rows holding white (the tick spans several, the bar few)
    };
    const Case cases[] = {{Qt::Unchecked, false, 0}, {Qt::Checked, true, 6}, {Qt::PartiallyChecked, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        // A black ground keeps the pixels around the box from counting as lit or as accent.
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            // The painter lives in its own block so that it has finished with the image before
            // pixels are read.
            QPainter painter(&image);
            BRKeywordsTableItemDelegate::paintCheck(&painter, image.rect(), c.state, true);
        }
        // A point low on the left, where the box's fill is expected and not the tick or bar.
        const QColor corner = image.pixelColor(5, 15);
        const QColor accent = VXTheme::SELECTED_ACCENT_IMAGE_COLOR;
        // Each channel may be off by up to 23, which leaves room for blending at the edges.
        const bool isAccent = qAbs(corner.red() - accent.red()) < 24 &&
                              qAbs(corner.green() - accent.green()) < 24 &&
                              qAbs(corner.blue() - accent.blue()) < 24;
        EXPECT_EQ(isAccent, c.accent) << corner.name().toStdString();
        int rows = 0;
        // Counts rows with at least one near-white pixel (lightness above 200 of 255), which
        // measures the height of the mark: a tick is tall, a bar flat.
        for (int y = 0; y < image.height(); ++y) {
            bool lit = false;
            for (int x = 0; x < image.width(); ++x)
                lit = lit || image.pixelColor(x, y).lightness() > 200;
            rows += lit ? 1 : 0;
        }
        // The number in the case selects the kind of check: 0 means exactly none, 1 means one to
        // four rows so the bar's thickness may vary, and a larger number is a minimum.
        if (c.litRows == 0)
            EXPECT_EQ(rows, 0);
        else if (c.litRows == 1)
            EXPECT_TRUE(rows >= 1 && rows <= 4) << rows;
        else
            EXPECT_GE(rows, c.litRows);
    }
}
