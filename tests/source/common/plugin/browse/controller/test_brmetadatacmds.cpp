// The browse module's metadata edits over a real catalogued folder of JPEGs:
// the edit message (its record from a value and its value from a record),
// the undoable edit of every field written to the catalog and the XMP
// sidecar and undone, the selection's shared record, re-reading metadata
// from the files, and the album rename.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include "vx/moduleframework/KMFUndoStack.h"

#include <exiv2/exiv2.hpp>

#include <memory>
#include <string>

#include "brcontroller.h"
#include "breditmetadatamsg.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplaingridowner.h"
#include "brplugin.h"
#include "brundocmdeditmetadata.h"
#include "brundocmdgetmetadata.h"
#include "brundocmdreadmetadata.h"
#include "brundocmdrenamealbum.h"
#include "photo_fixture.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "settings_fixture.h"

namespace {

using Keys = QList<VXExploreKey>;
using M = VXExploreMetadataProperties;

// What the commands tell the controller.
class RecordingController : public BRPlainGridOwner {
public:
    // With no grid and no model, the commands work on the catalog alone. GridOwner below overrides
    // both getters for the test that needs a real grid.
    BRGridController* gridController() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    // The defaults of -1 match none of the field codes 0 to 41, so a pass counts as touching
    // neither sort nor filter until a test sets one of them.
    bool isSortedByEditType(int32_t type) override { return type == sortedBy; }
    bool isFilteredByEditType(int32_t type) override { return type == filteredBy; }
    void onCurrentKeyChanged() override { ++currentKeyChanges; }
    void locationChanged() override { ++locationChanges; }
    int32_t sortedBy = -1;
    int32_t filteredBy = -1;
    int currentKeyChanges = 0;
    int locationChanges = 0;
};

// Answers just what a photo-settings service needs to find a catalogued photo: any path counts as
// local and its guid comes from the catalog. The two lookups starting from a guid are refused with
// kVXErrNotSupported.
class CatalogGuidResolver : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath& path, QString* guid) override {
        return VXExploreService::sharedInstance()->guidFromPath(path, guid);
    }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

// The shared-record test takes the first eleven keys, so this must stay at 11 or more.
constexpr int kPhotos = 12;

// Gives each test its own catalog in a temporary folder, filled by syncing real JPEGs whose
// embedded title, rating and keyword are known. A test can therefore tell a value that came from
// the file ("File title 3", rating 5, "FileKeyword") from one that an edit stored.
class MetadataCmds : public ::testing::Test {
protected:
    // The order matters: the service must exist before the sync, the files must be on disk before
    // the sync can catalogue them, and the keys can be looked up only afterwards. A failed ASSERT
    // here makes gtest skip the test body but still run TearDown.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        VXExploreParams params;
        // The store sits beside the photos folder, not in it, so syncing that folder does not walk
        // through the catalog's own files.
        params.setValue(VXExploreParams::kDatastoreLocation,
                        QVariant::fromValue(VXQtPath(mDir.path() + "/store", true)));
        bool upgrade = false;
        ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
        QDir().mkpath(folder());
        // The fixture writer returns an error text, and an empty one means success. The title
        // carries the photo's number while rating and keyword are the same for all twelve, which
        // gives the merge test both differing and equal fields.
        for (int i = 0; i < kPhotos; ++i)
            ASSERT_EQ(scalora_test::writePhotoFixture(
                          "jpg", photoPath(i),
                          {{"Xmp.dc.title", "lang=x-default File title " + std::to_string(i)},
                           {"Xmp.xmp.Rating", "5"},
                           {"Xmp.dc.subject", "FileKeyword"}}),
                      "");
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        // Looking the keys up by path in number order guarantees that keys[i] is the photo at
        // photoPath(i); the tests index both with the same number.
        for (int i = 0; i < kPhotos; ++i) {
            VXExploreKey key;
            ASSERT_EQ(catalog()->keyFromPath(VXQtPath(photoPath(i)), &key), kVXNoErr);
            keys << key;
        }
        // Answers each dialog with Ok so that no test waits for a user, and notes it as
        // "title|text" for the tests that check what was said.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            dialogs << r.title + "|" + r.text;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        // The browse module some tests push their steps onto goes with them,
        // so the next test finds none, as browse not yet opened.
        delete BRPlugin::existingInstance();
        // The responder captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        TessolDialogSeam::setResponder({});
        // Only tests that called startSettingsService have this service, hence the null check.
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        // catalog() reads the shared instance, so the shutdown has to come before that instance is
        // set to null.
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    // An ASSERT in here leaves only this helper, not the test that called it.
    void startSettingsService() {
        auto* resolver = new CatalogGuidResolver();
        const VXResult err = scalora_test::startSharedSettingsService(mDir.path(), resolver);
        // Drops the reference held since new, once the service has had its chance to take its own.
        // It comes before the ASSERT so that a failed start does not keep the resolver alive.
        resolver->Release();
        ASSERT_EQ(err, kVXNoErr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    // Pads the number to two digits: 3 gives p03.jpg and 11 gives p11.jpg. sidecarPath builds the
    // same base name with the xmp suffix, which is how a photo and its sidecar are paired.
    QString photoPath(int i) const { return folder() + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')); }
    QString sidecarPath(int i) const { return folder() + QString("/p%1.xmp").arg(i, 2, 10, QChar('0')); }
    // Reads a fresh copy from the catalog at each call, so a test sees what was written and not a
    // command's own state. The copy comes with a reference that must be released. A failed read is
    // reported and yields a default record.
    M stored(const VXExploreKey& key) {
        VXExplorePhoto* photo = nullptr;
        EXPECT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
        M m;
        if (photo) {
            m = photo->metadata();
            photo->Release();
        }
        return m;
    }
    // Changes the catalog record directly, past the commands, so nothing is recorded for undo.
    // Tests use it to set up a state or to imitate a change made by someone else.
    void store(const VXExploreKey& key, const std::function<void(M&)>& change) {
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
        M m = photo->metadata();
        change(m);
        photo->setMetadata(m);
        ASSERT_EQ(catalog()->update(photo, kVXExploreWriteProperties, "test"), kVXNoErr);
        photo->Release();
    }
    // One XMP property of a photo's sidecar as Exiv2 reads it ("<none>"
    // when it is missing).
    std::string sidecarValue(int i, const std::string& key) {
        // Opens the file again at each call, so it reports what is on disk now. Exiv2 throws when
        // the sidecar is missing, which fails the test. A property with several values comes back
        // joined by ", ", as in "Sky, Sea".
        auto image = Exiv2::ImageFactory::open(sidecarPath(i).toStdString());
        image->readMetadata();
        const Exiv2::XmpData& xmp = image->xmpData();
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        return it == xmp.end() ? std::string("<none>") : it->toString();
    }
    // A pushed edit as the controller makes it: ready, then redone.
    std::unique_ptr<BRUndoCmdEditMetaData> edit(const Keys& on, int32_t type, const QVariant& value) {
        auto cmd =
            std::make_unique<BRUndoCmdEditMetaData>(&controller, nullptr, on, BREditMetaDataMsg(type, value));
        // prepare comes before the first redo, as it decides whether there is anything to edit;
        // the tests expect false from it when there is not.
        EXPECT_TRUE(cmd->prepare());
        cmd->redo();
        EXPECT_EQ(cmd->result(), kVXNoErr);
        // The returned command holds what its undo needs. A caller that drops it leaves the edit
        // in the catalog, which is how the tests set starting values.
        return cmd;
    }

    // Removes its folder when destroyed, which happens after TearDown has shut the catalog down.
    QTemporaryDir mDir;
    Keys keys;
    RecordingController controller;
    QStringList dialogs;
};

} // namespace

// ---- The message ----------------------------------------------------------------------

TEST(EditMetaDataMsg, ListTextsSplitAtCommasAndKeepEveryOtherCharacter) {
    struct Case {
        int32_t type;
        QVariant value;
        QStringList hierarchical; // codes 0 and 2
        QStringList artists;      // code 5
    };
    // Non-breaking and em spaces are trimmed like plain blanks: the fourth row still gives "Sky"
    // and "Sea".
    const QString nbsp = QString(QChar(0x00A0));
    // Pieces are trimmed, empty ones dropped and exact repeats merged, with case respected: "Sky ,
    // Sea,, sky" gives Sky, Sea and sky, while the list holding Sea twice keeps one. Blanks around
    // the bar inside a keyword go too, so "Animals | Dogs" becomes "Animals|Dogs". A value may be
    // one text or a ready list.
    const Case cases[] = {
        {0, QString("Sky , Sea,, sky"), {"Sky", "Sea", "sky"}, {}},
        {2, QString("C++, Été,Ölçü"), {"C++", "Été", "Ölçü"}, {}},
        {2, QString("Animals | Dogs, Travel"), {"Animals|Dogs", "Travel"}, {}},
        {0, nbsp + "Sky" + nbsp + ",\u2003Sea", {"Sky", "Sea"}, {}},
        {0, QStringList{" Animals | Dogs ", "Sea", "Sea"}, {"Animals|Dogs", "Sea"}, {}},
        {5, QString("Ann O'Neil, José-María, C++ Guy"), {}, {"Ann O'Neil", "José-María", "C++ Guy"}},
        {5, QString(" , ,, "), {}, {}},
        {5, QStringList{"Ann", "Bob"}, {}, {"Ann", "Bob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const M m = BREditMetaDataMsg::propertiesFromValue(c.type, c.value);
        EXPECT_EQ(m.hierarchicalKeywords, c.hierarchical);
        // These codes fill only the hierarchical list or the artists. The flat list is what a
        // removal (code 1) uses, as checked after the loop.
        EXPECT_TRUE(m.keywords.isEmpty());
        EXPECT_EQ(m.artists, c.artists);
    }
    // A removal takes its text as one keyword.
    EXPECT_EQ(BREditMetaDataMsg::propertiesFromValue(1, QString("A, B")).keywords, QStringList{"A, B"});
    // Codes that name no field give an empty record.
    for (int32_t type : {-1, 42, 100})
        EXPECT_TRUE(BREditMetaDataMsg::propertiesFromValue(type, QString("x")) == M()) << type;
    // An empty label clears it.
    EXPECT_TRUE(BREditMetaDataMsg::propertiesFromValue(25, QString()).label.isNull());
}

TEST(EditMetaDataMsg, EveryFieldReadsBackWhatItsRecordWasBuiltFrom) {
    // Codes 0 to 41 are the whole range of fields; -1 and 42 lie just outside it and are tested as
    // naming none.
    for (int32_t type = 0; type <= 41; ++type) {
        SCOPED_TRACE(type);
        // The code is part of the text, so a field that was read from another field's place would
        // show the wrong number. The lines below swap in an integer, a date or a list for the
        // codes that do not hold text.
        QVariant value = QString("Value %1 ü").arg(type);
        if (type == 24 || type == 26) value = 4;
        if (type == 27 || type == 28) value = QDateTime(QDate(2021, 5, 6), QTime(7, 8), Qt::UTC);
        if (type <= 2 || type == 5) value = QStringList{QString("Value %1").arg(type)};
        // The first message builds a record from the value, the second reads the value back out of
        // that record, so both directions are covered in one pass.
        const BREditMetaDataMsg msg(type, value);
        const BREditMetaDataMsg back(type, msg.metadata());
        if (type == 1) {
            // A removal's record holds the keywords to remove, not the
            // photo's: it reads back as none.
            EXPECT_EQ(back.value(), QVariant(QStringList()));
            continue;
        }
        // GPS altitude and direction (31, 32) read back like every text.
        EXPECT_EQ(back.value(), value);
        EXPECT_FALSE(back.value().isNull());
    }
    // A null record and a code without a field both give a null value instead of failing. A
    // default message has type -1 and so is no edit.
    EXPECT_TRUE(BREditMetaDataMsg::valueFromProperties(3, nullptr).isNull());
    EXPECT_TRUE(BREditMetaDataMsg::valueFromProperties(42, M()).isNull());
    EXPECT_EQ(BREditMetaDataMsg().editType(), -1);
    EXPECT_FALSE(BREditMetaDataMsg().isEdit());
}

// One grid event may carry several changes but becomes a single edit, chosen in the order rating,
// like, label.
TEST(EditMetaDataMsg, GridEditsBecomeOneFieldTheRatingWinning) {
    struct Case {
        int32_t rating;
        int32_t like;
        QVariant label;
        int32_t type;
        QVariant value;
    };
    // A like state is doubled on the way: 1 becomes 2, 2 becomes 4, 0 stays 0. For the rating,
    // both -1 and kInvalidRating mean "not changed". An empty label is still an edit, one that
    // clears the label, while a null one is none; with nothing set, the type is -1.
    const Case cases[] = {
        {3, -1, QString("Red"), 24, 3},
        {-1, -1, QString("Red"), 25, QString("Red")},
        {-1, -1, QString(""), 25, QString("")},
        {-1, 1, QVariant(), 26, 2},
        {-1, 2, QString("Red"), 26, 4},
        {-1, 0, QVariant(), 26, 0},
        {M::kInvalidRating, -1, QVariant(), -1, QVariant()},
        {-1, -1, QVariant(), -1, QVariant()},
    };
    for (const Case& c : cases) {
        BItemMetadataParams p;
        p.rating = c.rating;
        p.likeState = c.like;
        p.value = c.label;
        const BREditMetaDataMsg msg(p);
        EXPECT_EQ(msg.editType(), c.type) << c.rating << " " << c.like;
        EXPECT_EQ(msg.value(), c.value) << c.rating << " " << c.like;
    }
}

TEST(EditMetaDataMsg, AutoAdvanceNeedsTheGuardAndTheSetting) {
    // The settings object is shared by the whole process, so the user's value is kept here and put
    // back on the last line, or later tests would run with a changed setting.
    SXSettings* settings = SXSettings::sharedInstance();
    const bool kept = settings->browseDoAutoAdvance();
    bool flag = false;
    settings->setBrowseDoAutoAdvance(true);
    // The setting is on, but no guard has raised the flag yet, so auto-advance stays off.
    EXPECT_FALSE(BRAutoAdvanceRulesEnabled::isEnabled(flag));
    {
        // The guard raises the flag for its scope and lowers it when destroyed. Inside the scope
        // the setting is still asked at each call, so switching it off takes effect at once.
        BRAutoAdvanceRulesEnabled guard(flag);
        EXPECT_TRUE(flag);
        EXPECT_TRUE(BRAutoAdvanceRulesEnabled::isEnabled(flag));
        settings->setBrowseDoAutoAdvance(false);
        EXPECT_FALSE(BRAutoAdvanceRulesEnabled::isEnabled(flag));
    }
    EXPECT_FALSE(flag);
    settings->setBrowseDoAutoAdvance(kept);
}

// ---- The edit command -----------------------------------------------------------------

namespace {

// Cancels the shared progress from inside the pass, once the second photo
// is being edited: the cancel is seen before the third.
class CancellingEdit : public BRUndoCmdEditMetaData {
public:
    using BRUndoCmdEditMetaData::BRUndoCmdEditMetaData;
    // Counts the calls to applyEdit over the command's life. Putting photos back does not add to
    // it, as the test of a cancelled edit shows.
    int applied = 0;

protected:
    // Runs on the command's own thread when several photos are edited. The dialog belongs to the
    // GUI thread, so the cancel is sent there, and the blocking connection makes sure it has been
    // delivered before the second photo goes on. Qt deadlocks if such a call is made from the
    // receiver's own thread, so use this class with three or more photos.
    VXResult applyEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata) override {
        if (++applied == 2)
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    // The command's progress dialog is not reachable from here, so it is found as
                    // the visible QProgressDialog among the top-level windows.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
                            emit dialog->canceled(); // as its cancel button does
                },
                Qt::BlockingQueuedConnection);
        // The second photo is still edited after the cancel, which leaves the rollback two changed
        // photos to restore.
        return BRUndoCmdEditMetaData::applyEdit(key, metadata);
    }
};

} // namespace

namespace {

// One field: the edit that gives it its first value, the edit under test,
// what the catalog then holds, and the sidecar property it is written to.
struct FieldCase {
    int32_t code;
    // Differs from `code` only for adding and removing keywords (0 and 1). Those change an
    // existing list, so the list is first set as a whole with code 2.
    int32_t beforeCode;
    QVariant before;
    QVariant after;
    QVariant storedBefore; // null: `before` as it is
    QVariant storedAfter;  // null: `after` as it is
    const char* xmpKey;    // null: not in the sidecar
    const char* xmpBefore; // null: the stored text
    const char* xmpAfter;
};

// Ten fields with their own kind of value are written out here and 32 text fields follow from a
// table, together one case for each code from 0 to 41. A new field code needs a row in one of the
// two, and the counts in the test below change with it.
std::vector<FieldCase> fieldCases() {
    // Code 0 appends to the list, so "Sky" plus "Sea , C++,, Été" gives four keywords, while code
    // 2 replaces it. For the like field, 2 is written as False and 4 as True. Of the two dates,
    // only the day is looked for in the sidecar.
    std::vector<FieldCase> cases{
        {0, 2, QString("Sky"), QString("Sea , C++,, Été"), QStringList{"Sky"},
         QStringList{"Sky", "Sea", "C++", "Été"}, "Xmp.lr.hierarchicalSubject", "Sky", "Sky, Sea, C++, Été"},
        {1, 2, QString("Sky, Sea"), QString("Sea"), QStringList{"Sky", "Sea"}, QStringList{"Sky"},
         "Xmp.lr.hierarchicalSubject", "Sky, Sea", "Sky"},
        {2, 2, QString("Animals|Dogs"), QString("Travel, Food | Cake"), QStringList{"Animals|Dogs"},
         QStringList{"Travel", "Food|Cake"}, "Xmp.lr.hierarchicalSubject", "Animals|Dogs",
         "Travel, Food|Cake"},
        {5, 5, QString("Ann"), QString("Bob, José-María"), QStringList{"Ann"},
         QStringList{"Bob", "José-María"}, "Xmp.dc.creator", "Ann", "Bob, José-María"},
        {24, 24, 2, 5, {}, {}, "Xmp.xmp.Rating", "2", "5"},
        {25, 25, QString("Red"), QString("Green"), {}, {}, "Xmp.xmp.Label", "Red", "Green"},
        {26, 26, 2, 4, {}, {}, "Xmp.xmpDM.good", "False", "True"},
        {27,
         27,
         QDateTime(QDate(2019, 1, 2), QTime(3, 4), Qt::UTC),
         QDateTime(QDate(2020, 6, 7), QTime(8, 9), Qt::UTC),
         {},
         {},
         "Xmp.photoshop.DateCreated",
         "2019-01-02",
         "2020-06-07"},
        {28,
         28,
         QDateTime(QDate(2018, 1, 2), QTime(3, 4), Qt::UTC),
         QDateTime(QDate(2017, 6, 7), QTime(8, 9), Qt::UTC),
         {},
         {},
         "Xmp.photoshop.DateCreated",
         "2018-01-02",
         "2017-06-07"},
        {41, 41, QString("template-old"), QString("template-new"), {}, {}, nullptr, nullptr, nullptr},
    };
    // The text fields and where the sidecar keeps them.
    const std::pair<int32_t, const char*> texts[] = {
        {3, "Xmp.exif.UserComment"},
        {4, nullptr},
        {6, "Xmp.photoshop.AuthorsPosition"},
        {7, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrExtadr"},
        {8, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity"},
        {9, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrRegion"},
        {10, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrPcode"},
        {11, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCtry"},
        {12, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiTelWork"},
        {13, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork"},
        {14, "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiUrlWork"},
        {15, "Xmp.photoshop.Headline"},
        {16, "Xmp.dc.description"},
        {17, "Xmp.iptc.SubjectCode"},
        {18, "Xmp.photoshop.CaptionWriter"},
        {19, "Xmp.iptc.IntellectualGenre"},
        {20, "Xmp.iptc.Scene"},
        {21, "Xmp.iptc.Location"},
        {22, "Xmp.photoshop.City"},
        {23, "Xmp.photoshop.State"},
        {29, "Xmp.photoshop.Country"},
        {30, "Xmp.iptc.CountryCode"},
        {31, nullptr},
        {32, nullptr},
        {33, "Xmp.dc.title"},
        {34, "Xmp.photoshop.TransmissionReference"},
        {35, "Xmp.photoshop.Instructions"},
        {36, "Xmp.photoshop.Credit"},
        {37, "Xmp.photoshop.Source"},
        {38, "Xmp.dc.rights"},
        {39, "Xmp.xmpRights.UsageTerms"},
        {40, "Xmp.xmpRights.WebStatement"},
    };
    // Each text field goes from "Old7" to "Néw «7» text", with its own code in place of the 7. The
    // accents and quotes check the encoding through catalog and sidecar, and the number shows up a
    // value that landed in the wrong field. Null texts at the end of the row mean that the sidecar
    // is searched for the stored text itself.
    for (const auto& [code, xmp] : texts)
        cases.push_back({code,
                         code,
                         QString("Old%1").arg(code),
                         QString("Néw «%1» text").arg(code),
                         {},
                         {},
                         xmp,
                         nullptr,
                         nullptr});
    return cases;
}

} // namespace

TEST_F(MetadataCmds, EveryFieldIsStoredWrittenToTheSidecarAndUndone) {
    const std::vector<FieldCase> cases = fieldCases();
    ASSERT_EQ(cases.size(), 42u);
    // All cases run on the same photo. Each undo takes back only the edit under test, so the
    // starting values of earlier fields stay behind and the record fills up as the loop goes on.
    const Keys one{keys[0]};
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The returned command is dropped at once: this edit is only the starting value and is not
        // undone.
        edit(one, c.beforeCode, c.before);
        auto cmd = edit(one, c.code, c.after);
        // A null entry in the table means that the catalog holds the value just as it was given.
        // Lists typed as text need the other form, since "Bob, José-María" is stored as two names.
        const QVariant wantBefore = c.storedBefore.isNull() ? c.before : c.storedBefore;
        const QVariant wantAfter = c.storedAfter.isNull() ? c.after : c.storedAfter;
        EXPECT_EQ(BREditMetaDataMsg::valueFromProperties(c.code, stored(keys[0])), wantAfter);
        auto xmpText = [](const char* given, const QVariant& v) {
            return given ? std::string(given) : v.toString().toStdString();
        };
        // The text is searched for, not compared, because Exiv2 puts a language mark in front of
        // some values, as in lang="x-default" Old33 for the title. Codes without a sidecar
        // property are checked in the catalog alone.
        if (c.xmpKey) {
            EXPECT_NE(sidecarValue(0, c.xmpKey).find(xmpText(c.xmpAfter, c.after)), std::string::npos)
                << sidecarValue(0, c.xmpKey);
        }
        // The undo must reach both places, so the catalog and the sidecar are read again for the
        // starting value.
        cmd->undo();
        EXPECT_EQ(cmd->result(), kVXNoErr);
        EXPECT_EQ(BREditMetaDataMsg::valueFromProperties(c.code, stored(keys[0])), wantBefore);
        if (c.xmpKey) {
            EXPECT_NE(sidecarValue(0, c.xmpKey).find(xmpText(c.xmpBefore, c.before)), std::string::npos)
                << sidecarValue(0, c.xmpKey);
        }
    }
    // The controller shows the current photo again after every pass.
    EXPECT_EQ(controller.currentKeyChanges, 3 * 42);
}

TEST_F(MetadataCmds, UndoGivesEachPhotoItsOwnPreviousValue) {
    const Keys three{keys[0], keys[1], keys[2]};
    // Gives the three photos different titles and a partly shared keyword list, such as "Own1" and
    // "Shared". An undo that wrote one photo's old value to all of them would fail below.
    for (int i = 0; i < 3; ++i) {
        edit({keys[i]}, 33, QString("Title %1").arg(i));
        edit({keys[i]}, 2, QString("Own%1, Shared").arg(i));
    }
    const QList<M> before{stored(keys[0]), stored(keys[1]), stored(keys[2])};
    // Several photos run on the command's thread under the progress.
    auto title = edit(three, 33, QString("Same"));
    // "Shared" is already on each photo and must not be doubled, so photo 1 ends with Own1,
    // Shared, Added, the new keyword coming last.
    auto added = edit(three, 0, QString("Added, Shared"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored(keys[i]).title, "Same");
        EXPECT_EQ(stored(keys[i]).hierarchicalKeywords,
                  (QStringList{QString("Own%1").arg(i), "Shared", "Added"}));
    }
    // Undone in the reverse order of the edits, as an undo stack would do it, so each command
    // finds the state it left.
    added->undo();
    title->undo();
    for (int i = 0; i < 3; ++i) {
        const M now = stored(keys[i]);
        EXPECT_EQ(now.title, before[i].title) << i;
        EXPECT_EQ(now.hierarchicalKeywords, before[i].hierarchicalKeywords) << i;
        EXPECT_EQ(now.keywords, before[i].keywords) << i << " the flat keywords come back too";
    }
    // A redo after the undo records and applies the same edit again.
    title->redo();
    EXPECT_EQ(stored(keys[2]).title, "Same");
    title->undo();
    // The title from before this command, not the file's own "File title 2".
    EXPECT_EQ(stored(keys[2]).title, "Title 2");
}

// Edit > Undo names the step by the field the user changed.
TEST(MetadataCmdNames, EachEditIsNamedByItsField) {
    // Codes 33 and 15 show the general name "Edit Metadata"; the other rows have a name of their
    // own.
    const std::pair<int, const char*> rows[] = {
        {0, "Add Keyword"},    {1, "Remove Keyword"}, {2, "Keywords"},
        {5, "Creator"},        {24, "Rating"},        {25, "Color Label"},
        {26, "Like"},          {27, "Capture Date"},  {41, "Metadata Template"},
        {33, "Edit Metadata"}, {15, "Edit Metadata"},
    };
    for (const auto& [type, name] : rows)
        EXPECT_EQ(BRUndoCmdEditMetaData::stepName(type), QString::fromLatin1(name)) << type;
}

TEST_F(MetadataCmds, SortAndFilterDependenceAndCallbacksFollowAPass) {
    // Only the sort is set to depend on the rating. The filter stays at -1, so the two answers
    // must differ and cannot come from one shared flag.
    controller.sortedBy = 24;
    int redone = 0;
    int undone = 0;
    BRUndoCmdEditMetaData cmd(&controller, nullptr, {keys[0]}, BREditMetaDataMsg(24, 3));
    // The first callback follows a finished redo, the second a finished undo. Both counters are
    // declared before the command, so they outlive the references captured here.
    cmd.setCallbacks([&] { ++redone; }, [&] { ++undone; });
    ASSERT_TRUE(cmd.prepare());
    EXPECT_EQ(cmd.text(), "Rating") << "the step names the field";
    cmd.redo();
    EXPECT_TRUE(cmd.sortAffected());
    EXPECT_FALSE(cmd.filterAffected());
    cmd.undo();
    EXPECT_EQ(redone, 1);
    EXPECT_EQ(undone, 1);
}

TEST_F(MetadataCmds, APushedEditIsUndoneThroughTheBrowseStackAndACancelledOneIsNotKept) {
    // Asking for the instance creates the browse module. TearDown deletes it again, which also
    // removes its stack.
    KMFUndoStack* stack = BRPlugin::instance()->undoStack();
    stack->clear();
    BRPlugin::instance()->pushUndoCommand(
        new BRUndoCmdEditMetaData(&controller, nullptr, {keys[0]}, BREditMetaDataMsg(24, 1)));
    // The test neither prepares nor redoes the command itself: the push alone has to carry out the
    // edit.
    EXPECT_EQ(stored(keys[0]).rating, 1);
    ASSERT_EQ(stack->count(), 1);
    stack->undo();
    EXPECT_EQ(stored(keys[0]).rating, 5) << "the file's rating";
    stack->redo();
    EXPECT_EQ(stored(keys[0]).rating, 1);
    // Emptied first, so that the count of 0 below can only mean that the cancelled command was not
    // kept.
    stack->clear();
    // Three photos, because the cancel is raised during the second and noticed before the third.
    BRPlugin::instance()->pushUndoCommand(
        new CancellingEdit(&controller, nullptr, {keys[1], keys[2], keys[3]}, BREditMetaDataMsg(24, 1)));
    EXPECT_EQ(stack->count(), 0);
    // Photos 1 and 2 were changed before the cancel was noticed and must be back at the file's
    // rating; photo 3 was not reached.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(stored(keys[i]).rating, 5) << i;
    stack->clear();
}

namespace {

// Notes what the edit asks of the grid.
class RecordingGrid : public BRGridController {
public:
    using BRGridController::BRGridController;
    // Each override in this class notes the call and then passes it on to the real grid, so the
    // grid behaves as usual while being watched.
    QList<int32_t> refreshes;
    int searches = 0;
    Keys cellUpdates;
    void scheduleRefreshGrid(int32_t reason) override {
        refreshes << reason;
        BRGridController::scheduleRefreshGrid(reason);
    }
    VXResult performSearch() override {
        ++searches;
        return BRGridController::performSearch();
    }
    void onBrowserItemMetaDataUpdate(const VXExploreKey& key) override {
        cellUpdates << key;
        BRGridController::onBrowserItemMetaDataUpdate(key);
    }
};

// Owner and grid need each other: the grid takes its owner in the constructor, so the owner is
// made first and gets the grid's pointer afterwards.
class GridOwner : public RecordingController {
public:
    BRGridController* grid = nullptr;
    BRModelAdaptor* model = nullptr;
    BRGridController* gridController() override { return grid; }
    BRModelAdaptor* browserModel() override { return model; }
};

} // namespace

TEST_F(MetadataCmds, TheGridShowsTheEditAndRefiltersWhenItsFilterDependsOnIt) {
    // Outlives the inner block on purpose: the model uses it, so model, view and grid are
    // destroyed before it is shut down and released.
    VXPreviewSvc* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    {
        BRModelAdaptor model(catalog(), svc);
        model.setIsBrowser(true);
        TessolGraphicsView view;
        view.resize(640, 420);
        GridOwner owner;
        owner.model = &model;
        // Makes the filter depend on the title, the field edited below; otherwise the edit would
        // not have to filter again.
        owner.filteredBy = 33;
        RecordingGrid grid(&owner, 0, &view, &model, nullptr);
        owner.grid = &grid;
        grid.initController(false);
        view.show();
        VXExploreKey folderKey;
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folder(), true), &folderKey), kVXNoErr);
        // The photos must be on show before the edit. Opening the folder may ask for refreshes of
        // its own, so the list is cleared before the command runs.
        ASSERT_EQ(grid.openContainer(folderKey), kVXNoErr);
        grid.refreshes.clear();
        BRUndoCmdEditMetaData cmd(&owner, &grid, {keys[0], keys[1]}, BREditMetaDataMsg(33, QString("T")));
        ASSERT_TRUE(cmd.prepare());
        cmd.redo();
        // One cell update for each photo, in the order of the keys.
        EXPECT_EQ(grid.cellUpdates, (Keys{keys[0], keys[1]}));
        // After the redo the new filtering is only scheduled, with one request and no search yet.
        // After the undo below, one search has been made directly.
        EXPECT_EQ(grid.refreshes, QList<int32_t>{100});
        EXPECT_EQ(grid.searches, 0);
        cmd.undo();
        // Two photos in two passes.
        EXPECT_EQ(grid.cellUpdates.size(), 4);
        EXPECT_EQ(grid.searches, 1);
        EXPECT_EQ(owner.currentKeyChanges, 2);
        // Shut down while the view and the grid that use the model still exist; they leave scope
        // just after.
        model.shutdown();
    }
    svc->shutdown();
    svc->Release();
}

TEST_F(MetadataCmds, NothingToEditIsNotReady) {
    // Builds a throwaway command and asks only whether it is ready. It is never redone, so the
    // catalog stays as it is.
    auto ready = [&](const Keys& on, int32_t type) {
        return BRUndoCmdEditMetaData(&controller, nullptr, on, BREditMetaDataMsg(type, QString("x")))
            .prepare();
    };
    EXPECT_FALSE(ready({}, 33)) << "no keys";
    EXPECT_FALSE(ready({keys[0]}, -1)) << "no field";
    EXPECT_FALSE(ready({keys[0]}, 42)) << "no field";
    EXPECT_FALSE(ready({VXExploreKey()}, 33)) << "an empty key";
    // The key itself is still well formed; it is the photo behind it that is missing from the
    // catalog.
    const VXExploreKey gone = keys[1];
    ASSERT_EQ(catalog()->removeItem(gone, "test"), kVXNoErr);
    EXPECT_FALSE(ready({gone}, 33)) << "deleted meanwhile";
    // One usable photo is enough; the missing one does not hold the edit back.
    EXPECT_TRUE(ready({gone, keys[0]}, 33));
}

TEST_F(MetadataCmds, PhotosDeletedAfterThePushAreSkipped) {
    BRUndoCmdEditMetaData cmd(&controller, nullptr, {keys[0], keys[1], keys[2]},
                              BREditMetaDataMsg(33, QString("T")));
    // Prepared before the photo is removed, so the missing photo is met by the redo itself and not
    // sorted out in advance.
    ASSERT_TRUE(cmd.prepare());
    ASSERT_EQ(catalog()->removeItem(keys[1], "test"), kVXNoErr);
    cmd.redo();
    EXPECT_EQ(cmd.result(), kVXNoErr);
    EXPECT_EQ(stored(keys[0]).title, "T");
    EXPECT_EQ(stored(keys[2]).title, "T");
    // This photo was edited and then deleted, so the undo has an old value for a photo that no
    // longer exists. It skips it, still succeeds and restores the first.
    ASSERT_EQ(catalog()->removeItem(keys[2], "test"), kVXNoErr);
    cmd.undo();
    EXPECT_EQ(cmd.result(), kVXNoErr);
    EXPECT_EQ(stored(keys[0]).title, "File title 0");
}

TEST_F(MetadataCmds, ACancelledEditPutsBackWhatItChanged) {
    int redone = 0;
    // With four photos, two are edited and two are not reached, so the check covers both the
    // rollback and the untouched rest.
    CancellingEdit cmd(&controller, nullptr, {keys[0], keys[1], keys[2], keys[3]},
                       BREditMetaDataMsg(33, QString("T")));
    // Either callback may be left null.
    cmd.setCallbacks([&] { ++redone; }, nullptr);
    ASSERT_TRUE(cmd.prepare());
    cmd.redo();
    EXPECT_EQ(cmd.result(), kVXErrCancelled);
    // The second call raised the cancel and there was no third. The rollback did not go through
    // applyEdit either, or the count would be higher.
    EXPECT_EQ(cmd.applied, 2);
    EXPECT_TRUE(cmd.isObsolete()) << "nothing is left on the stack";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored(keys[i]).title, QString("File title %1").arg(i)) << i;
    // A cancelled pass leaves nothing changed, so neither the callback nor the controller is told
    // of it.
    EXPECT_EQ(redone, 0);
    EXPECT_EQ(controller.currentKeyChanges, 0);
}

// ---- The selection's shared record ----------------------------------------------------

TEST(GetMetaDataMerge, DifferingFieldsBecomeMixedAndTheRestKeepTheFirstPhotos) {
    const QString mixed = BRUndoCmdGetMetaData::mixedText();
    EXPECT_EQ(mixed, "<Mixed>");
    // `a` fills the record merged so far and `b` the next photo's; `expect` judges `a` afterwards,
    // as the merge writes its result there.
    struct Case {
        const char* what;
        std::function<void(M&)> a;
        std::function<void(M&)> b;
        std::function<bool(const M&)> expect;
    };
    // Lists are compared without regard to order, and the first photo's order is kept. A
    // difference turns text into the marker, a list into the marker as its one entry, and a date
    // into mixedDate(). Width and height go together: 10x20 and 10x30 give -1 for both, though the
    // widths agree. Rating and label are never marked as mixed. A marked field stays marked
    // whatever comes next.
    const Case cases[] = {
        {"same keywords in another order",
         [](M& m) {
             m.hierarchicalKeywords = QStringList{"A", "B"};
         },
         [](M& m) {
             m.hierarchicalKeywords = QStringList{"B", "A"};
         },
         [](const M& m) {
             return m.hierarchicalKeywords == QStringList{"A", "B"};
         }},
        {"one keyword more", [](M& m) { m.hierarchicalKeywords = QStringList{"A"}; },
         [](M& m) {
             m.hierarchicalKeywords = QStringList{"A", "B"};
         },
         [&](const M& m) { return m.hierarchicalKeywords == QStringList{mixed}; }},
        {"different titles", [](M& m) { m.title = "One"; }, [](M& m) { m.title = "Two"; },
         [&](const M& m) { return m.title == mixed; }},
        {"the same description", [](M& m) { m.description = "Same"; }, [](M& m) { m.description = "Same"; },
         [](const M& m) { return m.description == "Same"; }},
        {"different capture dates",
         [](M& m) { m.captureDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC); },
         [](M& m) { m.captureDate = QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC); },
         [](const M& m) { return m.captureDate == M::mixedDate(); }},
        {"different heights", [](M& m) { m.width = 10, m.height = 20; },
         [](M& m) { m.width = 10, m.height = 30; },
         [](const M& m) { return m.width == -1 && m.height == -1; }},
        {"artists in another order",
         [](M& m) {
             m.artists = QStringList{"Ann", "Bob"};
         },
         [](M& m) {
             m.artists = QStringList{"Bob", "Ann"};
         },
         [](const M& m) {
             return m.artists == QStringList{"Ann", "Bob"};
         }},
        {"different artists", [](M& m) { m.artists = QStringList{"Ann"}; },
         [](M& m) { m.artists = QStringList{"Bob"}; },
         [&](const M& m) { return m.artists == QStringList{mixed}; }},
        {"different GPS", [](M& m) { m.gps = "1"; }, [](M& m) { m.gps = "2"; },
         [&](const M& m) { return m.gps == mixed; }},
        {"ratings keep the first", [](M& m) { m.rating = 2; }, [](M& m) { m.rating = 5; },
         [](const M& m) { return m.rating == 2; }},
        {"labels keep the first", [](M& m) { m.label = "Red"; }, [](M& m) { m.label = "Blue"; },
         [](const M& m) { return m.label == "Red"; }},
        {"an already mixed field stays mixed", [&](M& m) { m.title = mixed; }, [](M& m) { m.title = "Two"; },
         [&](const M& m) { return m.title == mixed; }},
    };
    for (const Case& c : cases) {
        M a, b;
        c.a(a);
        c.b(b);
        BRUndoCmdGetMetaData::mergeMetadata(a, b);
        EXPECT_TRUE(c.expect(a)) << c.what;
    }
    // Two empty lists match, case counts, and so do repeats: "a" twice is not the same as "a"
    // once.
    EXPECT_TRUE(BRUndoCmdGetMetaData::sameStringSet({}, {}));
    EXPECT_FALSE(BRUndoCmdGetMetaData::sameStringSet({"a"}, {"A"}));
    EXPECT_FALSE(BRUndoCmdGetMetaData::sameStringSet({"a", "a"}, {"a"}));
}

TEST_F(MetadataCmds, TheSharedRecordGoesToTheController) {
    brtest::FakeHost host;
    BRController browse(&host);
    // One photo: its own record, nothing mixed.
    BRUndoCmdGetMetaData single(&browse, {keys[0]});
    single.redo();
    ASSERT_TRUE(browse.hasSharedMetadata());
    EXPECT_TRUE(*browse.sharedMetadata() == stored(keys[0]));
    // Eleven photos (on the thread, under the progress) with one deleted
    // and one empty key among them: the readable ones are merged.
    Keys many = keys.mid(0, 11);
    // The list now has twelve entries. Without the empty key and the photo removed on the next
    // line, ten are left, the merged count expected below.
    many.insert(3, VXExploreKey());
    ASSERT_EQ(catalog()->removeItem(keys[5], "test"), kVXNoErr);
    // Gives the first photo a rating that differs from the 5 of the others, so the result shows
    // whose rating was kept.
    store(keys[0], [](M& m) { m.rating = 3; });
    BRUndoCmdGetMetaData merged(&browse, many);
    merged.redo();
    EXPECT_EQ(merged.result(), kVXNoErr);
    EXPECT_EQ(merged.mergedCount(), 10);
    ASSERT_TRUE(browse.hasSharedMetadata());
    EXPECT_EQ(browse.sharedMetadata()->title, "<Mixed>");
    EXPECT_EQ(browse.sharedMetadata()->rating, 3) << "the first photo's";
    // All photos carry the same keywords from their files, so the field must stay as it was,
    // without the marker.
    EXPECT_EQ(browse.sharedMetadata()->hierarchicalKeywords, stored(keys[1]).hierarchicalKeywords);
    // None readable: no record at all.
    BRUndoCmdGetMetaData none(&browse, {VXExploreKey(), keys[5]});
    // The controller still holds the record of the previous merge. A run that can read nothing
    // must clear it, or the old selection's values would stay on show.
    none.redo();
    EXPECT_EQ(none.result(), kVXErrNotFound);
    EXPECT_FALSE(browse.hasSharedMetadata());
}

// ---- Reading metadata from the files --------------------------------------------------

TEST_F(MetadataCmds, ReadingFromTheFilesKeepsTheCatalogsRatingFlagAndLabel) {
    // Here prepare returns a result code, not the yes or no of the edit command. It needs the
    // photo-settings service, which SetUp leaves out and the next step starts.
    BRUndoCmdReadMetadata without({keys[0]});
    EXPECT_EQ(without.prepare(), kVXErrCatalogUnavailable) << "no photo-settings service";
    startSettingsService();
    // Sets catalog values that differ from the file's, so each check below can tell which side
    // won.
    store(keys[0], [](M& m) {
        m.rating = 2;
        m.userFlag = 4;
        m.label = "Red";
        m.title = "Catalog title";
        m.hierarchicalKeywords = QStringList{"CatalogKeyword"};
        m.keywords = QStringList{"CatalogKeyword"};
    });
    VXExploreKey version;
    // The version is not in the command's key list, yet it is updated along with its photo.
    ASSERT_EQ(catalog()->createVersion(keys[0], "v1", &version), kVXNoErr);
    // The last key belongs to no photo. It is passed over without an error, and the count of 2
    // covers neither it nor the version.
    BRUndoCmdReadMetadata cmd({keys[0], keys[1], VXExploreKey("no-such-photo", 0, 2)});
    ASSERT_EQ(cmd.prepare(), kVXNoErr);
    EXPECT_EQ(cmd.execute(), kVXNoErr);
    EXPECT_EQ(cmd.updatedCount(), 2);
    const M m = stored(keys[0]);
    EXPECT_EQ(m.title, "File title 0");
    EXPECT_EQ(m.rating, 2);
    EXPECT_EQ(m.userFlag, 4);
    EXPECT_EQ(m.label, "Red");
    // Keywords are joined and not replaced: the catalog's own stay and the file's are added. The
    // title above was simply overwritten.
    EXPECT_TRUE(m.hierarchicalKeywords.contains("CatalogKeyword"));
    EXPECT_TRUE(m.keywords.contains("CatalogKeyword"));
    EXPECT_TRUE(m.keywords.contains("FileKeyword"));
    // The version takes the file's metadata as read.
    const M v = stored(version);
    EXPECT_EQ(v.title, "File title 0");
    // The version takes the file's 5, while the photo itself keeps the catalog's 2.
    EXPECT_EQ(v.rating, 5);
    // After undo a run does nothing; a redo reads again.
    cmd.undo();
    // A title found in neither the file nor the earlier catalog state. It survives the run after
    // the undo and is replaced by the redo, which shows which of the two really read the file.
    store(keys[0], [](M& m) { m.title = "Later"; });
    cmd.execute();
    EXPECT_EQ(stored(keys[0]).title, "Later");
    cmd.redo();
    EXPECT_EQ(stored(keys[0]).title, "File title 0");
}

// ---- Renaming an album ----------------------------------------------------------------

TEST_F(MetadataCmds, AnAlbumRenameAlternatesBetweenTwoNames) {
    VXExploreKey album;
    ASSERT_EQ(catalog()->createAlbum("Old", VXExploreKey(), {keys[0]}, &album), kVXNoErr);
    // Reads the name afresh from the catalog each time; a failed read is reported and gives an
    // empty name.
    auto nameOf = [&](const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
        const QString name = item ? item->name() : QString();
        if (item) item->Release();
        return name;
    };
    BRUndoCmdRenameAlbum cmd(&controller, nullptr, album);
    // The new name is set before the first redo. The old one is not given: the command finds it in
    // the catalog.
    cmd.setNewName("New");
    cmd.redo();
    EXPECT_EQ(nameOf(album), "New");
    cmd.undo();
    EXPECT_EQ(nameOf(album), "Old");
    cmd.redo();
    EXPECT_EQ(nameOf(album), "New");
    // The old name stays "Old" after the second redo, so a further undo would still lead back to
    // it.
    EXPECT_EQ(cmd.oldName(), "Old");
    // One notice for each of the three renames written: redo, undo, redo.
    EXPECT_EQ(controller.locationChanges, 3);
    EXPECT_FALSE(cmd.isObsolete());
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(MetadataCmds, AnAlbumRenameWithoutAnAlbumOrAWriteDoesNothingAndSaysSo) {
    // Kept to prove at the end of the loop that a photo's key does not get the photo renamed.
    const QString photoName = [&] {
        VXExploreBaseItem* item = nullptr;
        catalog()->readCopy(keys[0], 0, &item);
        const QString n = item->name();
        item->Release();
        return n;
    }();
    // A photo's key, an empty key, a key the catalog does not have.
    for (const VXExploreKey& key : {keys[0], VXExploreKey(), VXExploreKey("no-such-album", 0, 3)}) {
        BRUndoCmdRenameAlbum cmd(&controller, nullptr, key);
        cmd.setNewName("New");
        // All three steps must be harmless: without an album the first redo does nothing, and the
        // undo and second redo must not act on names that were never read.
        cmd.redo();
        cmd.undo();
        cmd.redo();
        EXPECT_TRUE(cmd.oldName().isEmpty());
        EXPECT_TRUE(cmd.isObsolete());
    }
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(keys[0], 0, &item), kVXNoErr);
    EXPECT_EQ(item->name(), photoName);
    item->Release();
    EXPECT_EQ(controller.locationChanges, 0);
    // Nothing was attempted, so there is no failure to report; the dialog is kept for a write that
    // goes wrong, as in the second half of this test.
    EXPECT_TRUE(dialogs.isEmpty());

    // The album goes between redo and undo: the write fails, the user is
    // told and the stack drops the command.
    VXExploreKey album;
    ASSERT_EQ(catalog()->createAlbum("Old", VXExploreKey(), {}, &album), kVXNoErr);
    BRUndoCmdRenameAlbum cmd(&controller, nullptr, album);
    cmd.setNewName("New");
    // A real rename first, so that the undo has a name to put back and the failure can only come
    // from the missing album.
    cmd.redo();
    ASSERT_EQ(cmd.result(), kVXNoErr);
    ASSERT_EQ(catalog()->removeItem(album, "test"), kVXNoErr);
    cmd.undo();
    EXPECT_NE(cmd.result(), kVXNoErr);
    EXPECT_TRUE(cmd.isObsolete());
    ASSERT_EQ(dialogs.size(), 1);
    // The responder joins title and text with a bar, so this prefix checks the whole title and
    // leaves the wording of the text open.
    EXPECT_TRUE(dialogs[0].startsWith("Rename Album|"));
    EXPECT_EQ(controller.locationChanges, 1) << "only the rename that was written";
}
