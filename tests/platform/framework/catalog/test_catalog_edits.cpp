// Metadata edits by edit code: each field written through a metadata edit,
// read back from the catalog after a reopen, found by a search and merged
// over a selection with mixed markers; the XMP sidecar the edit writes read
// back with Exiv2.

#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <exiv2/exiv2.hpp>
#include <sqlite3.h>

#include <functional>
#include <map>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "file_fixture.h"
#include "photo_fixture.h"

namespace {

// Holds one catalog open for a scope and makes it the shared instance. Closing the scope and
// opening a second one on the same store is how the tests prove that a value came from disk and
// not from memory. As there is one shared instance, two of these must not overlap in time. The
// result of open is kept in a field because a fatal gtest assertion cannot stand in a constructor,
// so each test asserts it straight after construction.
struct EditsCatalog {
    explicit EditsCatalog(const QString& store) {
        service = new VXExploreService();
        bool upgrade = false;
        result = service->open(VXQtPath(store, true), &upgrade);
        VXExploreService::setSharedInstance(service);
    }
    ~EditsCatalog() {
        // The shared pointer goes first, so nothing that asks for the shared instance can be
        // handed a service that is shutting down. Release comes last and gives up the reference
        // that new created.
        VXExploreService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    VXExploreService* service;
    VXResult result;
};

// A sidecar's properties as Exiv2 reads them ("<none>" for one it lacks).
class SidecarValues {
public:
    // Reads the sidecar once, here, so the object answers for the file as it was at construction.
    // It must be built after the update whose result it checks, and a later write needs a new
    // reading. Exiv2 throws when the file cannot be opened, which gtest reports as a failure of
    // the test.
    explicit SidecarValues(const QString& path) : mImage(Exiv2::ImageFactory::open(path.toStdString())) {
        mImage->readMetadata();
    }
    std::string operator()(const char* key) const {
        const Exiv2::XmpData& xmp = mImage->xmpData();
        // Values come in Exiv2's own text form: a bag is joined with ", " and a language
        // alternative carries a lang="x-default" prefix. The expected strings in the tests are
        // spelled to match that.
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        return it == xmp.end() ? std::string("<none>") : it->toString();
    }

private:
    // The type is taken from open itself because Exiv2 releases differ in the smart pointer it
    // returns. Naming one of them would tie the test to some releases.
    decltype(Exiv2::ImageFactory::open(std::string())) mImage;
};

// One edit: its code, the value written, and how a search finds it.
struct EditCase {
    int32_t code;
    QVariant value;
    QVariant readBack; // what the record answers afterwards (null: the value)
    // Left empty for a field that has no search; the search loop skips such a case, since calling
    // an empty std::function throws.
    std::function<void(VXExploreSearchParams&)> search;
};

// Runs one synchronous search whose conditions the callback fills in on the node's left
// parameters. Both the node and the result view sit in owners, so callers have nothing to release.
// A failed search records a failure and gives an empty list.
QList<VXExploreKey> searchKeys(VXExploreService* service,
                               const std::function<void(VXExploreSearchParams&)>& set) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    set(node.get()->leftParams());
    VXExploreResultView* view = nullptr;
    EXPECT_EQ(service->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
    // The keys are copied into the return value before this owner is destroyed, so the view is
    // still alive while they are read. The view may be null here, which is why the next line tests
    // it.
    VXExploreResultViewOwner owner(view);
    return view ? view->keys() : QList<VXExploreKey>();
}

// Builds the table that one test walks three times: to apply the edits, to collect the final
// values and to search. Order matters, because all edits go to the same photo and the three
// keyword edits work on each other's results: set leaves Animals|Dogs and Travel, add appends
// Food|Cake, remove takes Travel away again.
std::vector<EditCase> editCases() {
    std::vector<EditCase> cases;
    // The text codes: a word no other photo carries, found by full text.
    const int textCodes[] = {3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    for (int code : textCodes) {
        // The digits stand between two fixed parts so that no word begins another: uniq3word is no
        // prefix of uniq33word, whereas a bare uniq3 would be one of uniq33. A hit for one code
        // therefore cannot come from another code's text.
        const QString word = QString("uniq%1word").arg(code);
        cases.push_back({code, QString("Text %1 with ümlaut").arg(word), QVariant(),
                         [word](VXExploreSearchParams& p) { p.everything = word; }});
    }
    // The blanks around the levels are there on purpose: " Animals | Dogs " has to be stored as
    // "Animals|Dogs".
    cases.push_back({kVXMetadataEditKeywordsSet, QStringList{" Animals | Dogs ", "Travel"},
                     QStringList{"Animals|Dogs", "Travel"},
                     [](VXExploreSearchParams& p) { p.addHierarchicalKeyword("Animals"); }});
    // The value is a single string where the set edit takes a list; the edit accepts both. What is
    // read back is the whole list after the edit, not just the added path.
    cases.push_back({kVXMetadataEditKeywordsAdd, QString("Food|Cake"),
                     QStringList{"Animals|Dogs", "Travel", "Food|Cake"}, [](VXExploreSearchParams& p) {
                         p.addHierarchicalKeyword("Food|Cake");
                         p.setHierarchicalKeywordOperator(kVXExploreKeywordExact);
                     }});
    cases.push_back({kVXMetadataEditKeywordsRemove, QString("Travel"),
                     QStringList{"Animals|Dogs", "Food|Cake"},
                     [](VXExploreSearchParams& p) { p.addHierarchicalKeyword("Food"); }});
    // One string with a comma becomes two artists, and the search asks for the second to show that
    // the text was split and not stored as one name.
    cases.push_back({kVXMetadataEditArtists, QString("Ann Author, Bob Builder"),
                     QStringList{"Ann Author", "Bob Builder"},
                     [](VXExploreSearchParams& p) { p.author = "Bob Builder"; }});
    cases.push_back({kVXMetadataEditRating, 4, QVariant(),
                     [](VXExploreSearchParams& p) { p.setRating(4, kVXExploreCompareEqual); }});
    cases.push_back({kVXMetadataEditLabel, QString("Purple"), QVariant(),
                     [](VXExploreSearchParams& p) { p.setLabels({"Purple"}); }});
    cases.push_back(
        {kVXMetadataEditUserFlag, 4, QVariant(), [](VXExploreSearchParams& p) { p.setUserFlags({4}); }});
    const QDateTime when(QDate(2019, 7, 14), QTime(18, 30), Qt::UTC);
    // The range starts and ends at the same instant, so the photo is found only if both ends count
    // as inside it.
    cases.push_back({kVXMetadataEditCaptureDate, when, QVariant(),
                     [when](VXExploreSearchParams& p) { p.setCaptureDateRange(when, when); }});
    cases.push_back({kVXMetadataEditTemplate, QString("preset-guid-1"), QVariant(), nullptr});
    return cases;
}

} // namespace

// Applies every edit to photo 0 in one catalog, closes it, opens the store again and compares what
// it finds there. The other photos stay unedited through the searches, so a search that matches
// too much shows up as extra keys.
TEST(CatalogEdits, EachFieldIsWrittenReadBackAfterAReopenAndFound) {
    const QString dir = testfiles::tempRoot("catalog-edits-");
    const QString store = dir + "/store";
    QDir().mkpath(store);
    QList<VXExploreKey> keys;
    {
        // This catalog lives only inside the braces. It has to be closed before the second one
        // opens the same store further down.
        EditsCatalog c(store);
        ASSERT_EQ(c.result, kVXNoErr);
        QList<VXQtPath> paths;
        for (int i = 0; i < 4; ++i)
            paths.append(VXQtPath(dir + QString("/photos/p%1.jpg").arg(i)));
        ASSERT_EQ(c.service->addPhotos(paths, nullptr), kVXNoErr);
        for (const VXQtPath& p : paths) {
            VXExploreKey k;
            ASSERT_EQ(c.service->keyFromPath(p, &k), kVXNoErr);
            keys.append(k);
        }
        // The sidecar is written beside the photo, so the folder must exist before the first
        // update with the sidecar mask. The photos themselves are only paths here; this test puts
        // no image file on disk.
        QDir().mkpath(dir + "/photos");
        // Each edit on photo 0, one after another, as a metadata edit.
        for (const EditCase& e : editCases()) {
            SCOPED_TRACE(e.code);
            VXExplorePhoto* photo = nullptr;
            // The photo is read afresh for each edit, so each one builds on what the previous
            // update stored. The copy belongs to the caller and is released at the end of every
            // round.
            ASSERT_EQ(c.service->readPhotoCopy(keys[0], &photo), kVXNoErr);
            VXExploreMetadata m = photo->metadata();
            // The edit changes only the local record. It reaches the catalog through setMetadata
            // on the copy and then update; leaving out either step would lose it without an error.
            ASSERT_TRUE(VXExploreMetadataApplyEdit(e.code, e.value, &m));
            photo->setMetadata(m);
            EXPECT_EQ(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
            photo->Release();
        }
        // Codes outside the table change nothing.
        VXExploreMetadata untouched;
        // An unknown code is refused with false and must leave the record equal to a default one,
        // so a caller can rely on the return value alone.
        EXPECT_FALSE(VXExploreMetadataApplyEdit(42, QString("x"), &untouched));
        EXPECT_FALSE(VXExploreMetadataApplyEdit(-1, QString("x"), &untouched));
        EXPECT_TRUE(untouched == VXExploreMetadata());
    }
    EditsCatalog c(store);
    ASSERT_EQ(c.result, kVXNoErr);
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(c.service->readPhotoCopy(keys[0], &photo), kVXNoErr);
    const VXExploreMetadata m = photo->metadata();
    photo->Release();
    // A code that occurs more than once would keep its last value, which is what the record should
    // hold after all the edits have run in order.
    std::map<int32_t, QVariant> last; // the final value of each code
    for (const EditCase& e : editCases())
        last[e.code] = e.readBack.isNull() ? e.value : e.readBack;
    for (const auto& [code, want] : last) {
        SCOPED_TRACE(code);
        if (code <= kVXMetadataEditKeywordsSet) continue; // the keyword edits build on each other
        // Reads the field back by the same code that wrote it, so this also checks that the
        // writing and the reading side of the code table agree.
        EXPECT_EQ(VXExploreMetadataEditValue(code, m), want);
    }
    // The outcome of the three keyword edits in turn: Animals|Dogs and Travel, then Food|Cake
    // appended, then Travel removed.
    EXPECT_EQ(m.hierarchicalKeywords, (QStringList{"Animals|Dogs", "Food|Cake"}));
    for (const EditCase& e : editCases()) {
        if (!e.search) continue;
        SCOPED_TRACE(e.code);
        if (e.code == kVXMetadataEditKeywordsSet) continue; // later edits changed the keywords
        // Compares the whole result, so the search must find photo 0 and none of the other three.
        EXPECT_EQ(searchKeys(c.service, e.search), QList<VXExploreKey>{keys[0]});
    }
    // The selection's record, read in one statement and merged.
    ASSERT_EQ(c.service->readPhotoCopy(keys[1], &photo), kVXNoErr);
    // Starts from photo 0's record and changes the rating alone, 4 against 1. After the merge the
    // rating must therefore be the mixed marker, while the title, equal in both, comes through as
    // it is.
    VXExploreMetadata other = m;
    VXExploreMetadataApplyEdit(kVXMetadataEditRating, 1, &other);
    photo->setMetadata(other);
    ASSERT_EQ(c.service->update(photo, kVXExploreWriteProperties, "test"), kVXNoErr);
    photo->Release();
    VXExploreMetadata merged;
    ASSERT_EQ(c.service->mergedMetadata({keys[0], keys[1]}, &merged), kVXNoErr);
    EXPECT_EQ(merged.rating, VXExploreMetadata::kMixedNumber);
    EXPECT_EQ(merged.title, m.title);
    // The catalog's merge over stored rows has to give the same record as the merge in memory. A
    // change to the rules of one needs the same change in the other.
    EXPECT_TRUE(merged == VXExploreMetadataMerge({m, other}));
}

// Each field is given either equal or different values in the two records, so one merge shows both
// outcomes: an equal value is kept and a differing one becomes the marker for its type (text,
// number or date). Keyword lists have no marker; they keep what both records share.
TEST(CatalogEdits, ASelectionMergesIntoOneRecordWithMixedMarkers) {
    // The record x is never written to. It stands for the empty record that a merge of nothing
    // must equal.
    VXExploreMetadata a, b, x;
    VXExploreMetadataApplyEdit(16, QString("same"), &a);
    VXExploreMetadataApplyEdit(16, QString("same"), &b);
    VXExploreMetadataApplyEdit(33, QString("one"), &a);
    VXExploreMetadataApplyEdit(33, QString("two"), &b);
    VXExploreMetadataApplyEdit(kVXMetadataEditRating, 3, &a);
    VXExploreMetadataApplyEdit(kVXMetadataEditRating, 5, &b);
    VXExploreMetadataApplyEdit(kVXMetadataEditLabel, QString("Red"), &a);
    VXExploreMetadataApplyEdit(kVXMetadataEditLabel, QString("Red"), &b);
    // Flat, the first record holds A, B and C and the second C and D, so C is what they share. The
    // paths A|B, C and C, D also meet in C alone.
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet, QStringList{"A|B", "C"}, &a);
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet, QStringList{"C", "D"}, &b);
    VXExploreMetadataApplyEdit(kVXMetadataEditCaptureDate, QDateTime(QDate(2020, 1, 1), QTime(1, 0), Qt::UTC),
                               &a);
    VXExploreMetadataApplyEdit(kVXMetadataEditCaptureDate, QDateTime(QDate(2021, 1, 1), QTime(1, 0), Qt::UTC),
                               &b);
    // The widths are equal and only the heights differ, yet both come out as -1 below. Width and
    // height merge as a pair, since 100 by an unknown height would describe no photo of the
    // selection.
    a.width = 100;
    a.height = 50;
    b.width = 100;
    b.height = 60;
    const VXExploreMetadata merged = VXExploreMetadataMerge({a, b});
    const QString mixed = VXExploreMetadata::kMixed;
    EXPECT_EQ(merged.description, "same");
    EXPECT_EQ(merged.title, mixed);
    EXPECT_EQ(merged.rating, VXExploreMetadata::kMixedNumber);
    EXPECT_EQ(merged.label, "Red");
    EXPECT_EQ(merged.keywords, QStringList{"C"});
    EXPECT_EQ(merged.hierarchicalKeywords, QStringList{"C"});
    EXPECT_EQ(merged.captureDate, VXExploreMetadata::mixedDate());
    EXPECT_EQ(merged.width, -1);
    EXPECT_EQ(merged.height, -1);
    // One record merges to itself; none to an empty record.
    EXPECT_TRUE(VXExploreMetadataMerge({a}) == a);
    EXPECT_TRUE(VXExploreMetadataMerge({}) == x);
}

// Takes one sidecar through its whole life: written by another program, edited, partly cleared and
// finally damaged. The later stages use the file and the record the earlier ones left, so their
// order cannot be changed freely.
TEST(CatalogEdits, TheSidecarOfAnEditReadsBackWithExiv2AndKeepsWhatItHad) {
    const QString dir = testfiles::tempRoot("catalog-edits-");
    const QString store = dir + "/store";
    QDir().mkpath(store);
    QDir().mkpath(dir + "/photos");
    const QString image = dir + "/photos/shot.jpg";
    // The sidecar takes the image's name with the extension replaced: shot.jpg goes with shot.xmp.
    // The file has to bear this name for the catalog to find it and write into it.
    const QString sidecar = dir + "/photos/shot.xmp";
    // A sidecar from another program with a property the catalog does not
    // keep.
    {
        QFile f(sidecar);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The two properties play different parts. The rating is one the catalog keeps, so its 1
        // must give way to the edit's 5; the creator tool is not, and must survive each rewrite.
        f.write("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                "xmp:CreatorTool=\"Other Program\" xmp:Rating=\"1\"/></rdf:RDF></x:xmpmeta><?xpacket "
                "end=\"w\"?>");
    }
    EditsCatalog c(store);
    ASSERT_EQ(c.result, kVXNoErr);
    ASSERT_EQ(c.service->addPhotos({VXQtPath(image)}, nullptr), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(c.service->keyFromPath(VXQtPath(image), &key), kVXNoErr);
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    VXExploreMetadata m = photo->metadata();
    // The title holds characters that have a meaning in XML. They must be escaped on writing and
    // come back unchanged, both through Exiv2 and through the catalog's own reader.
    VXExploreMetadataApplyEdit(33, QString("A <title> & \"quotes\""), &m);
    VXExploreMetadataApplyEdit(16, QString("Beach day"), &m);
    // Codes 22 and 8 both hold a city, the photo's place and the creator's contact address. Giving
    // them different names would reveal one being written into the other's property.
    VXExploreMetadataApplyEdit(22, QString("Lisbon"), &m);
    VXExploreMetadataApplyEdit(8, QString("Porto"), &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditRating, 5, &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditLabel, QString("Green"), &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditUserFlag, 4, &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditArtists, QString("Ann Author"), &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet, QStringList{"Animals|Dogs", "Sea"}, &m);
    photo->setMetadata(m);
    ASSERT_EQ(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
    photo->Release();

    const SidecarValues value(sidecar);
    EXPECT_EQ(value("Xmp.dc.title"), "lang=\"x-default\" A <title> & \"quotes\"");
    EXPECT_EQ(value("Xmp.dc.description"), "lang=\"x-default\" Beach day");
    EXPECT_EQ(value("Xmp.photoshop.City"), "Lisbon");
    EXPECT_EQ(value("Xmp.xmp.Rating"), "5");
    EXPECT_EQ(value("Xmp.xmp.Label"), "Green");
    // The user flag is a number in the record but a yes or no in the sidecar: 4 is written as True
    // and read back as 4 below, and 0 removes the property.
    EXPECT_EQ(value("Xmp.xmpDM.good"), "True");
    EXPECT_EQ(value("Xmp.dc.creator"), "Ann Author");
    // Programs that know no paths read each level as a keyword.
    EXPECT_EQ(value("Xmp.dc.subject"), "Animals, Dogs, Sea");
    EXPECT_EQ(value("Xmp.lr.hierarchicalSubject"), "Animals|Dogs, Sea");
    EXPECT_EQ(value("Xmp.xmp.CreatorTool"), "Other Program");
    // The contact city is a member of a structure and is reached by a path inside the key. The
    // check looks for the name within the text and so does not depend on how Exiv2 renders the
    // value.
    EXPECT_NE(value("Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity").find("Porto"), std::string::npos);

    // The catalog's own sidecar reader sees the same values.
    VXExploreMetadata back;
    // The reader is given the image's path and finds the sidecar from it; the path of the .xmp
    // file is not what it expects.
    ASSERT_EQ(VXExploreMetadataReadSidecar(image.toStdString(), &back), kVXNoErr);
    EXPECT_EQ(back.title, m.title);
    EXPECT_EQ(back.description, m.description);
    EXPECT_EQ(back.locationCity, m.locationCity);
    EXPECT_EQ(back.contactCity, m.contactCity);
    EXPECT_EQ(back.rating, 5);
    EXPECT_EQ(back.label, "Green");
    EXPECT_EQ(back.userFlag, 4);
    EXPECT_EQ(back.artists, m.artists);
    EXPECT_EQ(back.keywords, m.keywords);

    // Fields cleared by a later edit leave the sidecar; what the catalog
    // never held, and fields it still holds, stay.
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    m = photo->metadata();
    // Each type has its own way of being empty: 0 for the rating and the flag, an empty string for
    // the label, an empty list for the keywords. The title is cleared directly on the record,
    // which has to work as well as an edit.
    VXExploreMetadataApplyEdit(kVXMetadataEditRating, 0, &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditUserFlag, 0, &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditLabel, QString(), &m);
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet, QStringList(), &m);
    m.title.clear();
    photo->setMetadata(m);
    ASSERT_EQ(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
    photo->Release();
    {
        // The file is opened anew because the values read above are a snapshot from before this
        // update.
        auto cleared = Exiv2::ImageFactory::open(sidecar.toStdString());
        cleared->readMetadata();
        const Exiv2::XmpData& now = cleared->xmpData();
        auto has = [&](const char* k) { return now.findKey(Exiv2::XmpKey(k)) != now.end(); };
        for (const char* gone : {"Xmp.xmp.Rating", "Xmp.xmpDM.good", "Xmp.xmp.Label", "Xmp.dc.subject",
                                 "Xmp.lr.hierarchicalSubject", "Xmp.dc.title"})
            EXPECT_FALSE(has(gone)) << gone;
        for (const char* kept : {"Xmp.xmp.CreatorTool", "Xmp.photoshop.City", "Xmp.dc.description"})
            EXPECT_TRUE(has(kept)) << kept;
    }
    VXExploreMetadata reread;
    ASSERT_EQ(VXExploreMetadataReadSidecar(image.toStdString(), &reread), kVXNoErr);
    EXPECT_EQ(reread.rating, 0);
    EXPECT_TRUE(reread.keywords.isEmpty());

    // A sidecar that does not parse is left as it is and the edit says so;
    // the catalog keeps the edit.
    QFile broken(sidecar);
    // Opening for writing alone truncates the file, so nothing of the valid sidecar is left and
    // the parser meets an element that never closes.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<x:xmpmeta><rdf:RDF><unclosed");
    broken.close();
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    m = photo->metadata();
    VXExploreMetadataApplyEdit(kVXMetadataEditRating, 2, &m);
    photo->setMetadata(m);
    // The update reports the sidecar's failure although the record has been stored, as the rating
    // of 2 further down shows. A caller must not take an error from a sidecar write to mean that
    // the catalog is unchanged.
    EXPECT_NE(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
    photo->Release();
    QFile again(sidecar);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("<x:xmpmeta><rdf:RDF><unclosed"));
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    EXPECT_EQ(photo->metadata().rating, 2);
    photo->Release();
    QDir(dir).removeRecursively();
}

// Texts read from files carry control characters now and then (a
// camera's NUL padding, an escape sequence in a comment), which XML does
// not allow: the sidecar drops them and stays readable, keeps line breaks
// and tabs, and later edits of the photo still write it.
TEST(CatalogEdits, ControlCharactersNeverMakeTheSidecarUnreadable) {
    const QString dir = testfiles::tempRoot("catalog-edits-");
    QDir().mkpath(dir + "/store");
    QDir().mkpath(dir + "/photos");
    const QString image = dir + "/photos/shot.jpg";
    EditsCatalog c(dir + "/store");
    ASSERT_EQ(c.result, kVXNoErr);
    ASSERT_EQ(c.service->addPhotos({VXQtPath(image)}, nullptr), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(c.service->keyFromPath(VXQtPath(image), &key), kVXNoErr);
    // The second round starts from the record the first one stored and meets the sidecar it wrote.
    // That is where an unreadable file would show, because an update refuses to write over a
    // sidecar it cannot parse.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
        VXExploreMetadata m = photo->metadata();
        VXExploreMetadataApplyEdit(3, QString::fromUtf8("Morning\a walk\x1b[31m\x01"), &m);
        VXExploreMetadataApplyEdit(16, QString::fromUtf8("Line one\nLine\ttwo\x0b"), &m);
        // The headline changes with the round, so the check below can tell a fresh write from a
        // leftover: if the second update had not reached the file, it would still say Round 0.
        VXExploreMetadataApplyEdit(15, QString("Round %1").arg(round), &m);
        photo->setMetadata(m);
        EXPECT_EQ(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
        photo->Release();
        VXExploreMetadata back;
        ASSERT_EQ(VXExploreMetadataReadSidecar(image.toStdString(), &back), kVXNoErr);
        EXPECT_EQ(back.headline, QString("Round %1").arg(round));
        // The line break and the tab inside the text are kept and only the trailing control
        // character is gone.
        EXPECT_EQ(back.description, "Line one\nLine\ttwo");
    }
    QDir(dir).removeRecursively();
}

TEST(CatalogEdits, KeywordPathsCondenseAndExpandIntoTheirTree) {
    using K = VXExploreHierarchicalKeywordsModel;
    // Condensing splits at the bars, trims each level and drops the empty ones, so "||a||b|"
    // becomes "a|b". An empty keyword stays empty and one without bars passes through unchanged.
    const std::vector<std::pair<const char*, const char*>> condense = {
        {" Animals | Dogs ", "Animals|Dogs"}, {"||a||b|", "a|b"}, {"", ""}, {"plain", "plain"}};
    for (const auto& [in, out] : condense)
        EXPECT_EQ(K::condenseHierarchicalKeyword(in), out) << in;
    EXPECT_EQ(K::leaf("Animals|Dogs"), "Dogs");
    // Expanding adds each parent that is not in the list, here Animals, once although two paths
    // share it. The result is sorted: Cats comes before Dogs although it was given after it.
    EXPECT_EQ(K::expand({"Animals|Dogs", "Animals|Cats", "Food"}),
              (QStringList{"Animals", "Animals|Cats", "Animals|Dogs", "Food"}));
}

// The flat list (dc:subject) holds single levels, whatever the edit and
// whatever form the lists had: a whole path in it (as earlier lists hold
// them) reads as the path, a level goes only with the last path holding
// it, another program's plain keywords stay, and the keywords it had keep
// their places.
TEST(CatalogEdits, TheFlatListHoldsTheLevelsOfThePathsAndThePlainKeywords) {
    // One edit on a record: its two keyword lists before, the edit's code and value, and both
    // lists after. In the row where another path holds a level, removing Birds|Owl takes Birds
    // from the flat list, as no path is left that has it, but keeps Owl because Night|Owl still
    // does. In the row for a path known to the flat list alone, Trip|Italy moves to the paths and
    // leaves Trip and Italy as levels.
    struct Case {
        const char* what;
        QStringList hierarchical, flat;
        int32_t code;
        QStringList value;
        QStringList wantHierarchical, wantFlat;
    } cases[] = {
        {"a nested keyword added",
         {},
         {},
         kVXMetadataEditKeywordsAdd,
         {"Birds|Owl"},
         {"Birds|Owl"},
         {"Birds", "Owl"}},
        {"below a keyword it has",
         {"Birds"},
         {"Birds"},
         kVXMetadataEditKeywordsAdd,
         {"Birds | Owl"},
         {"Birds", "Birds|Owl"},
         {"Birds", "Owl"}},
        {"over paths held whole",
         {"Birds", "Birds|Owl"},
         {"Birds", "Birds|Owl"},
         kVXMetadataEditKeywordsAdd,
         {"Sea"},
         {"Birds", "Birds|Owl", "Sea"},
         {"Birds", "Owl", "Sea"}},
        {"beside another program's keyword",
         {"Birds|Owl"},
         {"Birds", "Owl", "Sunset"},
         kVXMetadataEditKeywordsAdd,
         {"Night"},
         {"Birds|Owl", "Night"},
         {"Birds", "Owl", "Sunset", "Night"}},
        {"a path only the flat list held",
         {},
         {"Trip|Italy", "Trip"},
         kVXMetadataEditKeywordsAdd,
         {"Sea"},
         {"Trip|Italy", "Trip", "Sea"},
         {"Trip", "Italy", "Sea"}},
        {"a path removed",
         {"Birds", "Birds|Owl"},
         {"Birds", "Owl"},
         kVXMetadataEditKeywordsRemove,
         {"Birds|Owl|"},
         {"Birds"},
         {"Birds"}},
        {"a level another path holds stays",
         {"Birds|Owl", "Night|Owl"},
         {"Birds", "Owl", "Night"},
         kVXMetadataEditKeywordsRemove,
         {"Birds|Owl"},
         {"Night|Owl"},
         {"Owl", "Night"}},
        {"a level is no keyword of its own",
         {"Birds|Owl"},
         {"Birds", "Owl"},
         kVXMetadataEditKeywordsRemove,
         {"Owl"},
         {"Birds|Owl"},
         {"Birds", "Owl"}},
        {"a plain keyword removed",
         {"Birds|Owl"},
         {"Birds", "Owl", "Sunset"},
         kVXMetadataEditKeywordsRemove,
         {"Sunset"},
         {"Birds|Owl"},
         {"Birds", "Owl"}},
        {"a path held whole removed",
         {"Birds", "Birds|Owl"},
         {"Birds", "Birds|Owl"},
         kVXMetadataEditKeywordsRemove,
         {"Birds|Owl"},
         {"Birds"},
         {"Birds"}},
        {"set",
         {"Birds|Owl"},
         {"Birds", "Owl", "Sunset"},
         kVXMetadataEditKeywordsSet,
         {"Animals|Dogs", "Sea"},
         {"Animals|Dogs", "Sea"},
         {"Animals", "Dogs", "Sea"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXExploreMetadata m;
        // The lists are assigned directly and not made by an edit, because an edit would already
        // split whole paths into levels and the older form could not be set up.
        m.hierarchicalKeywords = c.hierarchical;
        m.keywords = c.flat;
        // The edit returns true even when it changes nothing, as in the row that removes Owl while
        // only Birds|Owl is there. The result tells that the code is known, not that the record
        // differs.
        ASSERT_TRUE(VXExploreMetadataApplyEdit(c.code, c.value, &m));
        EXPECT_EQ(m.hierarchicalKeywords, c.wantHierarchical);
        EXPECT_EQ(m.keywords, c.wantFlat);
        // The packet a sidecar or an exported file gets says the same.
        const QString packet = QString::fromStdString(VXExploreMetadataCreateXMPPacket(m));
        for (const QString& level : c.wantFlat)
            EXPECT_TRUE(packet.contains("<rdf:li>" + level + "</rdf:li>")) << level.toStdString();
        EXPECT_FALSE(packet.contains(QRegularExpression("<dc:subject>[^/]*\\|"))) << packet.toStdString();
    }
}

// A sidecar written before the flat list held single levels (whole paths in
// dc:subject) still gives the photo its keywords, and every keyword search
// finds it as before; the next edit writes the single levels.
TEST(CatalogEdits, ASidecarWithWholePathsInItsFlatListReadsAsThosePaths) {
    const QString dir = testfiles::tempRoot("catalog-edits-");
    QDir().mkpath(dir + "/store");
    QDir().mkpath(dir + "/photos");
    const QString image = dir + "/photos/owl.jpg";
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat.jpg"), image));
    {
        QFile f(dir + "/photos/owl.xmp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both lists hold the path whole, which is the older form: Birds, Birds|Owl and Sea in the
        // flat list and again in the hierarchical one.
        f.write("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                "xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\">"
                "<dc:subject><rdf:Bag><rdf:li>Birds</rdf:li><rdf:li>Birds|Owl</rdf:li><rdf:li>Sea</rdf:li>"
                "</rdf:Bag></dc:subject><lr:hierarchicalSubject><rdf:Bag><rdf:li>Birds</rdf:li>"
                "<rdf:li>Birds|Owl</rdf:li><rdf:li>Sea</rdf:li></rdf:Bag></lr:hierarchicalSubject>"
                "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
    }
    VXExploreMetadata read;
    ASSERT_EQ(VXExploreMetadataReadSidecar(image.toStdString(), &read), kVXNoErr);
    EXPECT_EQ(read.hierarchicalKeywords, QStringList({"Birds", "Birds|Owl", "Sea"}));
    // The reader already splits the path. Birds gives Birds, Birds|Owl adds only Owl because Birds
    // is there, and Sea follows, each in the place where it first appeared.
    EXPECT_EQ(read.keywords, QStringList({"Birds", "Owl", "Sea"}));
    // Puts the two lists together into the keywords a user would see: the paths, plus flat entries
    // that are not merely a level of one. Owl is not listed by itself because Birds|Owl accounts
    // for it.
    EXPECT_EQ(VXExploreHierarchicalKeywordsModel::photoKeywords(read.keywords, read.hierarchicalKeywords),
              QStringList({"Birds", "Birds|Owl", "Sea"}));

    EditsCatalog c(dir + "/store");
    ASSERT_EQ(c.result, kVXNoErr);
    ASSERT_EQ(c.service->addPhotos({VXQtPath(image)}, nullptr), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(c.service->keyFromPath(VXQtPath(image), &key), kVXNoErr);
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    // The record holds the sidecar's keywords right after the photo is added, with no separate
    // read asked for.
    EXPECT_EQ(photo->metadata().hierarchicalKeywords, read.hierarchicalKeywords);
    EXPECT_EQ(photo->metadata().keywords, read.keywords);
    photo->Release();
    // The table sets the three operators apart. Exact wants the whole path, so Owl fails while
    // Birds|Owl succeeds. Or-below takes the path and what lies under it, starting from the top,
    // so Owl fails there too. Contains looks inside the path and finds Owl.
    struct Search {
        const char* keyword;
        int32_t op;
        bool found;
    } searches[] = {
        {"Birds|Owl", kVXExploreKeywordExact, true}, {"Birds", kVXExploreKeywordOrBelow, true},
        {"Birds", kVXExploreKeywordExact, true},     {"Owl", kVXExploreKeywordContains, true},
        {"Owl", kVXExploreKeywordExact, false},      {"Owl", kVXExploreKeywordOrBelow, false},
        {"Sea", kVXExploreKeywordExact, true},       {"Birds|Eagle", kVXExploreKeywordOrBelow, false},
    };
    for (const Search& s : searches) {
        const QList<VXExploreKey> keys = searchKeys(c.service, [&](VXExploreSearchParams& p) {
            p.addHierarchicalKeyword(s.keyword);
            p.setHierarchicalKeywordOperator(s.op);
        });
        EXPECT_EQ(keys.contains(key), s.found) << s.keyword << " operator " << s.op;
    }
    QList<VXExploreKey> holding;
    ASSERT_EQ(c.service->photosWithKeywords({"Birds|Owl"}, &holding), kVXNoErr);
    EXPECT_TRUE(holding.contains(key));

    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    VXExploreMetadata m = photo->metadata();
    // The new path adds its two levels, Night and Moon, at the end of the flat list and one entry
    // to the hierarchical list. The order of what was there must not change, as the strings below
    // check.
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsAdd, QStringList{"Night|Moon"}, &m);
    photo->setMetadata(m);
    ASSERT_EQ(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
    photo->Release();
    const SidecarValues value(dir + "/photos/owl.xmp");
    EXPECT_EQ(value("Xmp.dc.subject"), "Birds, Owl, Sea, Night, Moon");
    EXPECT_EQ(value("Xmp.lr.hierarchicalSubject"), "Birds, Birds|Owl, Sea, Night|Moon");
    QDir(dir).removeRecursively();
}

// A catalog row written before the flat list held single levels (the whole
// paths in it) is found by every keyword search as before, gives the photo
// its paths, and the next keyword edit stores the single levels.
TEST(CatalogEdits, ACatalogRowWithWholePathsInItsFlatListKeepsItsKeywords) {
    const QString dir = testfiles::tempRoot("catalog-edits-");
    QDir().mkpath(dir + "/store");
    QDir().mkpath(dir + "/photos");
    const QString image = dir + "/photos/owl.jpg";
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat.jpg"), image));
    VXExploreKey key;
    {
        // The braces close this catalog before the database file is changed directly with SQLite,
        // so the two do not hold the file at the same time and the next catalog reads the changed
        // row.
        EditsCatalog c(dir + "/store");
        ASSERT_EQ(c.result, kVXNoErr);
        ASSERT_EQ(c.service->addPhotos({VXQtPath(image)}, nullptr), kVXNoErr);
        ASSERT_EQ(c.service->keyFromPath(VXQtPath(image), &key), kVXNoErr);
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
        VXExploreMetadata m = photo->metadata();
        VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet, QStringList{"Birds", "Birds|Owl", "Sea"}, &m);
        photo->setMetadata(m);
        ASSERT_EQ(c.service->update(photo, kVXExploreWriteProperties, "test"), kVXNoErr);
        photo->Release();
    }
    // The flat list as the earlier form had it.
    sqlite3* db = nullptr;
    // Opened without the create flag: if the database had another name or place, this would fail
    // at once and not go on with a new, empty file.
    ASSERT_EQ(sqlite3_open_v2((dir + "/store/ExploreService.db").toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // The list is stored as one text with a line break between entries, hence char(10). The
    // statement has no condition because the catalog holds a single photo, and it leaves the
    // hierarchical list as the edit stored it.
    const int rc = sqlite3_exec(db,
                                "UPDATE metadata SET keywords = 'Birds' || char(10) || 'Birds|Owl' || "
                                "char(10) || 'Sea'",
                                nullptr, nullptr, nullptr);
    // Closed before the result is asserted, so a failed statement does not leave the connection
    // open when the test returns.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);

    EditsCatalog c(dir + "/store");
    ASSERT_EQ(c.result, kVXNoErr);
    struct Search {
        const char* keyword;
        int32_t op;
        bool found;
    } searches[] = {
        {"Birds|Owl", kVXExploreKeywordExact, true}, {"Birds", kVXExploreKeywordOrBelow, true},
        {"Owl", kVXExploreKeywordExact, false},      {"Owl", kVXExploreKeywordContains, true},
        {"Sea", kVXExploreKeywordExact, true},
    };
    for (const Search& s : searches) {
        const QList<VXExploreKey> keys = searchKeys(c.service, [&](VXExploreSearchParams& p) {
            p.addHierarchicalKeyword(s.keyword);
            p.setHierarchicalKeywordOperator(s.op);
        });
        EXPECT_EQ(keys.contains(key), s.found) << s.keyword << " operator " << s.op;
    }
    QStringList flat, hierarchical;
    // Hands the stored lists to the callback, which copies them out for the checks after the call.
    ASSERT_EQ(c.service->readKeywordLists(
                  {key},
                  [&](const VXExploreKey&, int32_t, const QStringList& f, const QStringList& h) {
                      flat = f;
                      hierarchical = h;
                      return true;
                  }),
              kVXNoErr);
    // Opening and searching the catalog have not rewritten the row: the whole path is still in the
    // flat list. Code that reads these lists directly must cope with both forms, for instance
    // through photoKeywords.
    EXPECT_EQ(flat, QStringList({"Birds", "Birds|Owl", "Sea"}));
    EXPECT_EQ(VXExploreHierarchicalKeywordsModel::photoKeywords(flat, hierarchical),
              QStringList({"Birds", "Birds|Owl", "Sea"}));

    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    VXExploreMetadata m = photo->metadata();
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsRemove, QStringList{"Sea"}, &m);
    photo->setMetadata(m);
    ASSERT_EQ(c.service->update(photo, kVXExploreWriteProperties, "test"), kVXNoErr);
    photo->Release();
    ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
    // An edit that only takes Sea away also leaves the remaining entries in the new form:
    // Birds|Owl stays whole among the paths and is Owl in the flat list.
    EXPECT_EQ(photo->metadata().hierarchicalKeywords, QStringList({"Birds", "Birds|Owl"}));
    EXPECT_EQ(photo->metadata().keywords, QStringList({"Birds", "Owl"}));
    photo->Release();
    QDir(dir).removeRecursively();
}

// A user's change made while the catalog reads a photo's file again (the
// file changed on disk: a background scan or the grid's upgrade of an
// unread photo reads it) lands between the read and its write: the hook
// makes the change there, as a metadata edit or a turn writes it. The
// change stays in the record and in the sidecar; what the file changed (the
// city, a keyword) is taken too.
struct RaceCase {
    const char* name;
    std::function<void(VXExploreMetadata*)> change;
    // Names the parts the update writes. The turn asks for the dimensions as well as the sidecar,
    // while the other changes need the sidecar alone.
    uint32_t mask;
    std::function<void(const VXExploreMetadata&)> check; // the record, then the sidecar
};

// Each change is tried against both ways of reading the file, a re-read and upgradePhoto. Both
// raise the same hook between reading the file and storing the result, and a store that simply
// wrote what was read would undo the change there.
TEST(CatalogEdits, AChangeMadeWhileTheFileIsReadAgainIsKeptInTheRecordAndTheSidecar) {
    const std::vector<RaceCase> cases = {
        {"a rating", [](VXExploreMetadata* m) { VXExploreMetadataApplyEdit(kVXMetadataEditRating, 5, m); },
         kVXExploreWriteSidecar, [](const VXExploreMetadata& m) { EXPECT_EQ(m.rating, 5); }},
        {"a turn", [](VXExploreMetadata* m) { m->orientation = 6; },
         kVXExploreWriteSidecar | kVXExploreWriteDimensions,
         [](const VXExploreMetadata& m) { EXPECT_EQ(m.orientation, 6); }},
        {"a keyword",
         [](VXExploreMetadata* m) {
             VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsAdd, QString("Dogs"), m);
         },
         kVXExploreWriteSidecar,
         [](const VXExploreMetadata& m) { EXPECT_TRUE(m.keywords.contains("Dogs")); }},
        {"a title", [](VXExploreMetadata* m) { m->title = "Harbour at dawn"; }, kVXExploreWriteSidecar,
         [](const VXExploreMetadata& m) { EXPECT_EQ(m.title, "Harbour at dawn"); }},
    };
    for (const bool upgrade : {false, true}) {
        for (const RaceCase& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (upgrade ? " during upgradePhoto" : " during a re-read"));
            const QString dir = testfiles::tempRoot("catalog-race-");
            const QString image = dir + "/p.jpg";
            ASSERT_EQ(scalora_test::writePhotoFixture("jpg", image,
                                                      {{"Xmp.photoshop.City", "Porto"},
                                                       {"Xmp.xmp.Rating", "2"},
                                                       {"Iptc.Application2.Keywords", "Sea"}}),
                      "");
            QDir().mkpath(dir + "/store");
            EditsCatalog c(dir + "/store");
            ASSERT_EQ(c.result, kVXNoErr);
            // upgradePhoto reads only photos not read yet; a re-read follows a
            // photo read when catalogued.
            ASSERT_EQ(c.service->addPhotos({VXQtPath(image)}, nullptr, !upgrade), kVXNoErr);
            VXExploreKey key;
            ASSERT_EQ(c.service->keyFromPath(VXQtPath(image), &key), kVXNoErr);
            // Another program saves the photo with a new city and keyword.
            ASSERT_EQ(scalora_test::writePhotoTags(
                          image, {{"Xmp.photoshop.City", "Lisboa"}, {"Iptc.Application2.Keywords", "Boat"}}),
                      "");

            bool changed = false;
            // The hook is called for various operations and photos, so it filters by name and key.
            // It returns no error, because it is used here to act at a given moment and not to
            // make the operation fail.
            c.service->setFaultHookForTesting([&](const char* operation, const QString& guid) -> VXResult {
                if (changed || std::string(operation) != "storeFileRead" || guid != key.value())
                    return kVXNoErr;
                // Set before the update below, so that if that update comes back to this hook it
                // returns at once and the change is not made a second time.
                changed = true;
                VXExplorePhoto* photo = nullptr;
                // Fatal assertions return from their function without a value and would not
                // compile in a lambda that returns a result, so a null check follows this one.
                EXPECT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
                if (!photo) return kVXNoErr;
                VXExploreMetadata m = photo->metadata();
                row.change(&m);
                photo->setMetadata(m);
                EXPECT_EQ(c.service->update(photo, row.mask, "test"), kVXNoErr);
                photo->Release();
                return kVXNoErr;
            });
            ASSERT_EQ(upgrade ? c.service->upgradePhoto(key) : c.service->readMetadataFromFile(key),
                      kVXNoErr);
            // The hook refers to locals of this loop round by reference, so it must be gone before
            // they are. The second re-read below then runs without it.
            c.service->setFaultHookForTesting(nullptr);
            // Without this check, a store that never reached the hook would go on with no change
            // made at the critical moment.
            ASSERT_TRUE(changed);

            VXExplorePhoto* photo = nullptr;
            ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
            ASSERT_NE(photo, nullptr);
            const VXExploreMetadata record = photo->metadata();
            photo->Release();
            row.check(record);
            // The other side of the bargain: keeping the user's change must not mean dropping the
            // file's. The city was Porto when the photo was made and the new one has to arrive, as
            // does the added keyword.
            EXPECT_EQ(record.locationCity, "Lisboa");
            EXPECT_TRUE(record.keywords.contains("Boat")) << record.keywords.join(", ").toStdString();
            VXExploreMetadata sidecar;
            ASSERT_EQ(VXExploreMetadataReadSidecar(image.toStdString(), &sidecar), kVXNoErr);
            row.check(sidecar);
            // The next re-read finds nothing to change of the user's.
            ASSERT_EQ(c.service->readMetadataFromFile(key), kVXNoErr);
            // Reads the record once more after a re-read with nothing new in the file. The user's
            // value still differs from the embedded one, for example a rating of 5 against 2, and
            // the file must not win now either.
            ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
            ASSERT_NE(photo, nullptr);
            row.check(photo->metadata());
            photo->Release();
        }
    }
}

// A JPEG whose sidecar the catalog wrote (a rating and a keyword set in the
// catalog) is saved again by another program with a new city and keyword:
// the re-read takes what the program changed in the file, keeps the
// catalog's rating and keyword, and unites the keywords. A sidecar changed
// after the file was saved still goes over the file, as before. The city
// the program wrote was lost under the sidecar's ("Lisboa" stayed "Porto").
TEST(CatalogEdits, AFileSavedAfterItsSidecarKeepsWhatTheOtherProgramChangedInIt) {
    struct Row {
        const char* what;
        bool fileNewer;
        const char* city;
    };
    const Row rows[] = {{"the JPEG saved after its sidecar", true, "Lisboa"},
                        {"the sidecar changed after the JPEG", false, "Braga"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString dir = testfiles::tempRoot("catalog-embedded-");
        const QString image = dir + "/p.jpg";
        const QString sidecar = dir + "/p.xmp";
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", image,
                                                  {{"Xmp.photoshop.City", "Porto"},
                                                   {"Xmp.xmp.Rating", "2"},
                                                   {"Iptc.Application2.Keywords", "Sea"}}),
                  "");
        QDir().mkpath(dir + "/store");
        EditsCatalog c(dir + "/store");
        ASSERT_EQ(c.result, kVXNoErr);
        ASSERT_EQ(c.service->addPhotos({VXQtPath(image)}, nullptr, true), kVXNoErr);
        VXExploreKey key;
        ASSERT_EQ(c.service->keyFromPath(VXQtPath(image), &key), kVXNoErr);
        // The user rates and tags the photo; the catalog writes its sidecar.
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
        ASSERT_NE(photo, nullptr);
        VXExploreMetadata m = photo->metadata();
        // Makes sure the old city was read when the photo was added. Only against that starting
        // value can the new city count as something the other program changed.
        ASSERT_EQ(m.locationCity, "Porto");
        VXExploreMetadataApplyEdit(kVXMetadataEditRating, 4, &m);
        VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsAdd, QString("Dogs"), &m);
        photo->setMetadata(m);
        ASSERT_EQ(c.service->update(photo, kVXExploreWriteSidecar, "test"), kVXNoErr);
        photo->Release();
        ASSERT_TRUE(QFileInfo::exists(sidecar));
        // Taken before the image is saved again, so the image's time can be set in relation to it.
        const QDateTime written = QFileInfo(sidecar).lastModified();
        if (row.fileNewer) {
            ASSERT_EQ(scalora_test::writePhotoTags(
                          image, {{"Xmp.photoshop.City", "Lisboa"}, {"Iptc.Application2.Keywords", "Boat"}}),
                      "");
            // Saved later than the sidecar, whatever the clock's grain.
            QFile file(image);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Two seconds ahead, so that the image is also newer on a file system that keeps times
            // coarsely. Setting the time needs an open file, and opening it for reading and
            // writing leaves the contents alone.
            ASSERT_TRUE(file.setFileTime(written.addSecs(2), QFileDevice::FileModificationTime));
        } else {
            auto xmp = Exiv2::ImageFactory::open(sidecar.toStdString());
            xmp->readMetadata();
            Exiv2::XmpData data = xmp->xmpData();
            // Changes just the city in a copy of the sidecar's properties and writes the copy
            // back, so the rating and the keywords the catalog put there stay in the file.
            data["Xmp.photoshop.City"] = "Braga";
            xmp->setXmpData(data);
            xmp->writeMetadata();
            QFile file(sidecar);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QFileInfo(image).lastModified().addSecs(2),
                                         QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(c.service->readMetadataFromFile(key), kVXNoErr);
        ASSERT_EQ(c.service->readPhotoCopy(key, &photo), kVXNoErr);
        ASSERT_NE(photo, nullptr);
        const VXExploreMetadata record = photo->metadata();
        photo->Release();
        EXPECT_EQ(record.locationCity, row.city);
        // In the first row the newer image still carries its embedded rating of 2, but the other
        // program did not change it, so it must not replace the catalog's 4. A newer file wins
        // only for what was changed in it.
        EXPECT_EQ(record.rating, 4);
        EXPECT_TRUE(record.keywords.contains("Dogs")) << record.keywords.join(", ").toStdString();
        // Boat was written into the image in this row only. It joins Dogs in the list, as keywords
        // from both sides are united and not replaced.
        if (row.fileNewer) {
            EXPECT_TRUE(record.keywords.contains("Boat")) << record.keywords.join(", ").toStdString();
        }
        QDir(dir).removeRecursively();
    }
}
