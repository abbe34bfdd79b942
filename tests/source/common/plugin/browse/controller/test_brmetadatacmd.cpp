// The metadata commands over a real catalogued folder of a JPEG, a TIFF and a
// raw photo with an XMP sidecar: keyword edits undone to both keyword lists,
// a folder's colour label, a bulk edit undone from its snapshots, hostile
// keyword texts, reading metadata back from the files (the catalog's own
// values kept, keywords united, the raw photo's sidecar, versions, the
// sidecar stage, corrupt files), the combined record's cancel, the import
// dialog's edit on a test pane and the save-metadata-preset dialog's checks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "brcontroller.h"
#include "breditmetadatamsg.h"
#include "brfakes.h"
#include "brmetadatapanebase.h"
#include "brplaingridowner.h"
#include "brsavemetadatapresetdialog.h"
#include "brundocmdeditbulkmetadata.h"
#include "brundocmdeditimportdlgmetadata.h"
#include "brundocmdeditmetadata.h"
#include "brundocmdgetmetadata.h"
#include "brundocmdreadmetadata.h"
#include "photo_fixture.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "unprivileged.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataBlocks.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMetaDataBlockSelectionPane.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

using Keys = QList<VXExploreKey>;
using M = VXExploreMetadataProperties;

class CmdOwner : public BRPlainGridOwner {
public:
    BRGridController* gridController() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    bool isSortedByEditType(int32_t) override { return false; }
    bool isFilteredByEditType(int32_t) override { return false; }
    void onCurrentKeyChanged() override {}
};

// The photo-settings service finds photos by their catalog GUID.
class CmdGuidResolver : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath& path, QString* guid) override {
        return VXExploreService::sharedInstance()->guidFromPath(path, guid);
    }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

// Cancels the shared progress from the GUI thread, as its button does.
void cancelRunningProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(w)) emit dialog->canceled();
}

// An XMP sidecar written with Exiv2 beside an image.
std::string writeSidecar(const QString& path, const std::vector<std::pair<std::string, std::string>>& tags) {
    try {
        QFile::remove(path);
        auto image =
            Exiv2::ImageFactory::create(Exiv2::ImageType::xmp, QFile::encodeName(path).toStdString());
        Exiv2::XmpData xmp;
        for (const auto& [key, value] : tags) {
            if (key == "Xmp.lr.hierarchicalSubject" || key == "Xmp.dc.subject") {
                Exiv2::XmpTextValue v(value);
                xmp.add(Exiv2::XmpKey(key), &v);
            } else {
                xmp[key] = value;
            }
        }
        image->setXmpData(xmp);
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        return e.what();
    }
    return {};
}

class MetadataCmd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        VXExploreParams params;
        params.setValue(VXExploreParams::kDatastoreLocation,
                        QVariant::fromValue(VXQtPath(mDir.path() + "/store", true)));
        bool upgrade = false;
        ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
        QDir().mkpath(folder());
        const char* kinds[] = {"jpg", "tif", "nef", "jpg"};
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(scalora_test::writePhotoFixture(
                          kinds[i], path(i, kinds[i]),
                          {{"Xmp.dc.title", "lang=x-default File title " + std::to_string(i)},
                           {"Xmp.xmp.Rating", "5"},
                           {"Xmp.xmp.Label", "Blue"},
                           {"Xmp.dc.subject", "FileKeyword"},
                           {"Xmp.lr.hierarchicalSubject", "Embedded|Kw"}}),
                      "");
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        for (int i = 0; i < 4; ++i) {
            VXExploreKey key;
            ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path(i, kinds[i])), &key), kVXNoErr);
            keys << key;
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folder(), true), &folderKey), kVXNoErr);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages << r.title + "|" + r.text;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    void startSettingsService() {
        auto* resolver = new CmdGuidResolver();
        const VXResult err = scalora_test::startSharedSettingsService(mDir.path(), resolver);
        resolver->Release();
        ASSERT_EQ(err, kVXNoErr);
        // Each test says whether settings sidecars are kept.
        SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(false);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    QString path(int i, const char* ext) const { return folder() + QString("/p%1.%2").arg(i).arg(ext); }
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
    void store(const VXExploreKey& key, const std::function<void(M&)>& change) {
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
        M m = photo->metadata();
        change(m);
        photo->setMetadata(m);
        ASSERT_EQ(catalog()->update(photo, kVXExploreWriteProperties, "test"), kVXNoErr);
        photo->Release();
    }
    QString folderColor() {
        VXExploreBaseItemOwner item;
        EXPECT_EQ(catalog()->readCopy(folderKey, 0, item.out()), kVXNoErr);
        return item ? static_cast<VXExploreFolder*>(item.get())->displayColor() : QString("<gone>");
    }

    QTemporaryDir mDir;
    Keys keys;
    VXExploreKey folderKey;
    CmdOwner owner;
    QStringList messages;
};

struct KeywordLists {
    QStringList hierarchical;
    QStringList flat;
};

KeywordLists listsOf(const M& m) {
    return {m.hierarchicalKeywords, m.keywords};
}

} // namespace

// ---- Keyword edits: both lists come back ------------------------------------------------

// Each keyword edit, on one photo (inline) and on two (on the thread under
// the progress): redone, the lists change as the row says; undone, both the
// hierarchical and the plain list are the photo's own again (an undo that
// put back only the hierarchical list lost plain keywords after an add and
// hierarchical ones after a removal); redone again, the same edit.
TEST_F(MetadataCmd, KeywordEditsUndoToBothListsOfEachPhoto) {
    struct Row {
        const char* name;
        int32_t type;
        QVariant value;
        QStringList hierarchicalHas;   // after the redo
        QStringList hierarchicalLacks; // after the redo
        QStringList flatLacks;         // after the redo
    } rows[] = {
        {"add",
         kVXMetadataEditKeywordsAdd,
         QString("Animals|Dogs"),
         {"Animals|Dogs", "Places|Paris"},
         {},
         {}},
        {"remove plain", kVXMetadataEditKeywordsRemove, QString("Plain"), {"Places|Paris"}, {}, {"Plain"}},
        {"remove path", kVXMetadataEditKeywordsRemove, QString("Places|Paris|"), {}, {"Places|Paris"}, {}},
        {"replace",
         kVXMetadataEditKeywordsSet,
         QString("Sea, Sky|Blue"),
         {"Sea", "Sky|Blue"},
         {"Places|Paris"},
         {"Plain"}},
        {"replace with nothing", kVXMetadataEditKeywordsSet, QString(""), {}, {"Places|Paris"}, {"Plain"}},
    };
    for (const Row& row : rows) {
        for (const Keys& on : {Keys{keys[0]}, Keys{keys[0], keys[1]}}) {
            SCOPED_TRACE(std::string(row.name) + (on.size() > 1 ? " on two photos" : " on one photo"));
            // Each photo with a plain keyword of its own beside the path.
            for (int i = 0; i < on.size(); ++i)
                store(on[i], [i](M& m) {
                    m.hierarchicalKeywords = QStringList{"Places|Paris"};
                    m.keywords = QStringList{"Plain", QString("Own%1").arg(i)};
                });
            QList<KeywordLists> before;
            for (const VXExploreKey& key : on)
                before << listsOf(stored(key));

            BRUndoCmdEditMetaData cmd(&owner, nullptr, on, BREditMetaDataMsg(row.type, row.value));
            ASSERT_TRUE(cmd.prepare());
            cmd.redo();
            ASSERT_EQ(cmd.result(), kVXNoErr);
            QList<KeywordLists> after;
            for (const VXExploreKey& key : on) {
                const M m = stored(key);
                after << listsOf(m);
                for (const QString& k : row.hierarchicalHas)
                    EXPECT_TRUE(m.hierarchicalKeywords.contains(k)) << k.toStdString();
                for (const QString& k : row.hierarchicalLacks)
                    EXPECT_FALSE(m.hierarchicalKeywords.contains(k)) << k.toStdString();
                for (const QString& k : row.flatLacks)
                    EXPECT_FALSE(m.keywords.contains(k)) << k.toStdString();
            }

            cmd.undo();
            EXPECT_EQ(cmd.result(), kVXNoErr);
            for (int i = 0; i < on.size(); ++i) {
                const M m = stored(on[i]);
                EXPECT_EQ(m.hierarchicalKeywords, before[i].hierarchical) << i;
                EXPECT_EQ(m.keywords, before[i].flat) << i;
            }

            cmd.redo();
            for (int i = 0; i < on.size(); ++i) {
                const M m = stored(on[i]);
                EXPECT_EQ(m.hierarchicalKeywords, after[i].hierarchical) << i;
                EXPECT_EQ(m.keywords, after[i].flat) << i;
            }
        }
    }
}

// Keyword texts of separators only and texts with control characters: the
// edit either changes nothing or stores clean keywords, keeps its undo
// values, and the sidecar it writes still parses.
TEST_F(MetadataCmd, HostileKeywordTextsStoreNothingBrokenAndStayUndoable) {
    struct Row {
        const char* name;
        int32_t type;
        QString value;
    } rows[] = {
        {"bars only", kVXMetadataEditKeywordsAdd, "|||"},
        {"commas and blanks", kVXMetadataEditKeywordsSet, " , ,, "},
        {"bars and blanks removed", kVXMetadataEditKeywordsRemove, " | | "},
        {"control characters", kVXMetadataEditKeywordsAdd,
         QString("Bad\x01Key\nword|\x7f"
                 "Leaf")},
        {"a label with a line break", kVXMetadataEditLabel, "Red\nGreen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store(keys[0], [](M& m) {
            m.hierarchicalKeywords = QStringList{"Places|Paris"};
            m.keywords = QStringList{"Plain"};
        });
        const M before = stored(keys[0]);
        BRUndoCmdEditMetaData cmd(&owner, nullptr, {keys[0]}, BREditMetaDataMsg(row.type, row.value));
        if (!cmd.prepare()) continue; // refused up front: nothing to check
        cmd.redo();
        EXPECT_EQ(cmd.result(), kVXNoErr);
        const M m = stored(keys[0]);
        for (const QString& k : m.hierarchicalKeywords + m.keywords) {
            EXPECT_FALSE(k.trimmed().isEmpty()) << "an empty keyword was stored";
            EXPECT_FALSE(k.startsWith('|') || k.endsWith('|')) << k.toStdString();
            for (const QChar c : k)
                EXPECT_FALSE(c.category() == QChar::Other_Control)
                    << "a control character in " << k.toStdString();
        }
        EXPECT_FALSE(m.label.contains('\n'));
        // The sidecar the edit wrote is XML Exiv2 still reads.
        const QString sidecar = folder() + "/p0.xmp";
        if (QFile::exists(sidecar)) {
            EXPECT_NO_THROW({
                auto image = Exiv2::ImageFactory::open(QFile::encodeName(sidecar).toStdString());
                image->readMetadata();
            });
        }
        cmd.undo();
        const M back = stored(keys[0]);
        EXPECT_EQ(back.hierarchicalKeywords, before.hierarchicalKeywords);
        EXPECT_EQ(back.keywords, before.keywords);
        EXPECT_EQ(back.label, before.label);
    }
}

// A photo in a folder the user may not write: the sidecar cannot be
// written, the edit answers the failure (no success, no cancel), keeps its
// undo value, and an undo gives the catalog its rating back.
TEST_F(MetadataCmd, AnEditInAReadOnlyFolderFailsAndStaysUndoable) {
    const int before = stored(keys[0]).rating;
    scalora_test::handToUnprivilegedUser(folder().toStdString());
    ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    VXResult result = kVXNoErr;
    {
        scalora_test::AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.ok());
        BRUndoCmdEditMetaData cmd(&owner, nullptr, {keys[0]}, BREditMetaDataMsg(24, 1));
        ASSERT_TRUE(cmd.prepare());
        cmd.redo();
        result = cmd.result();
        EXPECT_FALSE(cmd.isObsolete()) << "what it changed can be undone";
        cmd.undo();
    }
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_NE(result, kVXNoErr);
    EXPECT_NE(result, kVXErrCancelled);
    EXPECT_EQ(stored(keys[0]).rating, before);
    EXPECT_FALSE(QFile::exists(folder() + "/p0.xmp"));
}

// One photo is edited inline, without any progress; two run on the
// command's thread under the progress titled "Edit Metadata" with the stage
// "Saving Metadata", which can be cancelled.
TEST_F(MetadataCmd, OnePhotoIsEditedInlineAndTwoUnderTheProgress) {
    QStringList seen;
    const auto connection = QObject::connect(
        TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageBegun, [&](const QString& stage) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w))
                    seen << dialog->windowTitle() + "|" + stage + "|" +
                                (dialog->findChild<QPushButton*>() ? "cancellable" : "not cancellable");
        });
    BRUndoCmdEditMetaData one(&owner, nullptr, {keys[0]}, BREditMetaDataMsg(24, 1));
    ASSERT_TRUE(one.prepare());
    one.redo();
    EXPECT_EQ(one.result(), kVXNoErr);
    EXPECT_TRUE(seen.isEmpty());
    BRUndoCmdEditMetaData two(&owner, nullptr, {keys[0], keys[1]}, BREditMetaDataMsg(24, 2));
    ASSERT_TRUE(two.prepare());
    two.redo();
    EXPECT_EQ(two.result(), kVXNoErr);
    EXPECT_EQ(seen, QStringList{"Edit Metadata|Saving Metadata|cancellable"});
    EXPECT_EQ(stored(keys[1]).rating, 2);
    QObject::disconnect(connection);
}

TEST_F(MetadataCmd, NothingToEditIsNotReady) {
    EXPECT_FALSE(BRUndoCmdEditMetaData(&owner, nullptr, {}, BREditMetaDataMsg(24, 3)).prepare());
    EXPECT_FALSE(
        BRUndoCmdEditMetaData(&owner, nullptr, {VXExploreKey()}, BREditMetaDataMsg(24, 3)).prepare());
    EXPECT_FALSE(BRUndoCmdEditMetaData(&owner, nullptr, {keys[0]}, BREditMetaDataMsg()).prepare());
    BRUndoCmdEditBulkMetaData empty(&owner, nullptr, {}, M());
    EXPECT_FALSE(empty.prepare());
}

// ---- A folder's colour label --------------------------------------------------------------

// A colour-label edit of a selection holding the folder and a photo: the
// folder's display colour and the photo's label, both undone and redone.
// Another edit type leaves the folder's colour alone.
TEST_F(MetadataCmd, AFolderTakesAColourLabelAndUndoGivesTheOldOneBack) {
    EXPECT_EQ(folderColor(), "");
    const QString photoLabel = stored(keys[0]).label;
    BRUndoCmdEditMetaData cmd(&owner, nullptr, {folderKey, keys[0]},
                              BREditMetaDataMsg(kVXMetadataEditLabel, QString("Red")));
    ASSERT_TRUE(cmd.prepare());
    cmd.redo();
    ASSERT_EQ(cmd.result(), kVXNoErr);
    EXPECT_EQ(folderColor(), "Red");
    EXPECT_EQ(stored(keys[0]).label, "Red");
    cmd.undo();
    EXPECT_EQ(folderColor(), "");
    EXPECT_EQ(stored(keys[0]).label, photoLabel);
    cmd.redo();
    EXPECT_EQ(folderColor(), "Red");

    // A second colour over the first, undone to the first.
    BRUndoCmdEditMetaData green(&owner, nullptr, {folderKey},
                                BREditMetaDataMsg(kVXMetadataEditLabel, "Green"));
    ASSERT_TRUE(green.prepare());
    green.redo();
    EXPECT_EQ(folderColor(), "Green");
    green.undo();
    EXPECT_EQ(folderColor(), "Red");

    // A rating is no colour.
    BRUndoCmdEditMetaData rating(&owner, nullptr, {folderKey, keys[0]}, BREditMetaDataMsg(24, 3));
    ASSERT_TRUE(rating.prepare());
    rating.redo();
    EXPECT_EQ(rating.result(), kVXNoErr);
    EXPECT_EQ(folderColor(), "Red");
    EXPECT_EQ(stored(keys[0]).rating, 3);
}

// ---- The bulk edit's undo ----------------------------------------------------------------

// A preset applied to three photos (on the thread): undone, every field it
// wrote has each photo's own value back, from the record the photo had just
// before the redo; a field it did not write and that was changed since
// keeps that change (a whole-record restore would throw it away). Redone
// and undone again, the same.
TEST_F(MetadataCmd, ABulkEditIsUndoneToEachPhotosRecordAndKeepsLaterChangesOfOtherFields) {
    const Keys on{keys[0], keys[1], keys[3]};
    QList<M> before;
    for (const VXExploreKey& key : on)
        before << stored(key);
    M preset;
    preset.rating = 4;
    preset.headline = "Holiday";
    preset.setHierarchicalKeywords({"Trip|Sea"}, false);
    preset.metadataTemplateGUID = "preset-1";
    BRUndoCmdEditBulkMetaData cmd(&owner, nullptr, on, preset);
    ASSERT_TRUE(cmd.prepare());
    cmd.redo();
    ASSERT_EQ(cmd.result(), kVXNoErr);
    for (const VXExploreKey& key : on) {
        const M m = stored(key);
        EXPECT_EQ(m.rating, 4);
        EXPECT_EQ(m.headline, "Holiday");
        EXPECT_TRUE(m.hierarchicalKeywords.contains("Trip|Sea"));
        EXPECT_TRUE(m.hierarchicalKeywords.contains("Embedded|Kw")) << "the photo's own stay";
    }
    store(keys[1], [](M& m) { m.description = "Written later"; });
    cmd.undo();
    for (int i = 0; i < on.size(); ++i) {
        M m = stored(on[i]);
        if (i == 1) {
            EXPECT_EQ(m.description, "Written later");
            m.description = before[i].description;
        }
        EXPECT_TRUE(m == before[i]) << i;
    }
    cmd.redo();
    EXPECT_EQ(stored(keys[3]).rating, 4);
    cmd.undo();
    EXPECT_TRUE(stored(keys[3]) == before[2]);
    EXPECT_EQ(stored(keys[0]).metadataTemplateGUID, before[0].metadataTemplateGUID);
}

// ---- Reading metadata from the files ------------------------------------------------------

// The catalog's rating, like flag and label stay; the keywords of the
// catalog and the file are united in both lists; the raw photo's
// hierarchical keywords come from its sidecar, not from the raw file; the
// TIFF is read like the JPEG; a version takes the file's values as they
// are; the sidecar stage runs only with its setting.
TEST_F(MetadataCmd, ReadingFromTheFilesKeepsTheCatalogsOwnValuesAndUnitesKeywords) {
    startSettingsService();
    for (const VXExploreKey& key : keys.mid(0, 3))
        store(key, [](M& m) {
            m.rating = 2;
            m.userFlag = 4;
            m.label = "Red";
            m.title = "Catalog title";
            m.hierarchicalKeywords = QStringList{"Catalog|Kw"};
            m.keywords = QStringList{"CatalogPlain"};
        });
    // The raw photo's sidecar, written after the photo was catalogued.
    ASSERT_EQ(writeSidecar(folder() + "/p2.xmp", {{"Xmp.lr.hierarchicalSubject", "Sidecar|Place"},
                                                  {"Xmp.dc.subject", "SidecarWord"}}),
              "");
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(keys[0], "v1", &version), kVXNoErr);

    QStringList stages;
    const auto connection =
        QObject::connect(TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageBegun,
                         [&](const QString& text) { stages << text; });
    SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(false);
    BRUndoCmdReadMetadata cmd(keys.mid(0, 3));
    ASSERT_EQ(cmd.prepare(), kVXNoErr);
    EXPECT_EQ(cmd.execute(), kVXNoErr);
    EXPECT_EQ(cmd.updatedCount(), 3);
    EXPECT_EQ(cmd.skippedCount(), 0);
    EXPECT_EQ(stages,
              (QStringList{"Loading Photos", "Extracting Metadata", "Updating Photos", "Updating Versions"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const M m = stored(keys[i]);
        EXPECT_EQ(m.title, QString("File title %1").arg(i));
        EXPECT_EQ(m.rating, 2);
        EXPECT_EQ(m.userFlag, 4);
        EXPECT_EQ(m.label, "Red");
        EXPECT_TRUE(m.keywords.contains("CatalogPlain"));
        EXPECT_TRUE(m.hierarchicalKeywords.contains("Catalog|Kw"));
    }
    EXPECT_TRUE(stored(keys[0]).keywords.contains("FileKeyword"));
    EXPECT_TRUE(stored(keys[0]).hierarchicalKeywords.contains("Embedded|Kw"));
    EXPECT_TRUE(stored(keys[1]).hierarchicalKeywords.contains("Embedded|Kw")) << "the TIFF's own";
    const M raw = stored(keys[2]);
    EXPECT_EQ(raw.hierarchicalKeywords, (QStringList{"Catalog|Kw", "Sidecar|Place"}));
    EXPECT_TRUE(raw.keywords.contains("SidecarWord"));
    const M v = stored(version);
    EXPECT_EQ(v.title, "File title 0");
    EXPECT_EQ(v.rating, 5) << "a version keeps no catalog value";
    EXPECT_EQ(v.label, "Blue");

    stages.clear();
    SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(true);
    BRUndoCmdReadMetadata withSidecars({keys[0]});
    ASSERT_EQ(withSidecars.prepare(), kVXNoErr);
    EXPECT_EQ(withSidecars.execute(), kVXNoErr);
    EXPECT_EQ(stages.value(4), "Updating Sidecars");
    QObject::disconnect(connection);
}

// A photo whose file is corrupt is left as it was and counted; the others
// are read. When no file can be read at all the run answers the reading
// failure instead of success.
TEST_F(MetadataCmd, CorruptFilesAreSkippedAndARunThatReadNothingFails) {
    startSettingsService();
    store(keys[3], [](M& m) { m.title = "Catalog title"; });
    {
        QFile file(path(3, "jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("\xff\xd8\xff\xe1\x00\x10"
                              "Exif\0\0garbage-garbage",
                              28));
    }
    store(keys[0], [](M& m) { m.title = "Catalog title"; });
    BRUndoCmdReadMetadata some({keys[3], keys[0]});
    ASSERT_EQ(some.prepare(), kVXNoErr);
    EXPECT_EQ(some.execute(), kVXNoErr);
    EXPECT_EQ(some.updatedCount(), 1);
    EXPECT_EQ(some.skippedCount(), 1);
    EXPECT_EQ(stored(keys[3]).title, "Catalog title");
    EXPECT_EQ(stored(keys[0]).title, "File title 0");

    BRUndoCmdReadMetadata none({keys[3]});
    ASSERT_EQ(none.prepare(), kVXNoErr);
    EXPECT_EQ(none.execute(), kVXErrMetadata);
    EXPECT_EQ(stored(keys[3]).title, "Catalog title");

    // A file gone from disk is no success either.
    ASSERT_TRUE(QFile::remove(path(1, "tif")));
    BRUndoCmdReadMetadata gone({keys[1]});
    ASSERT_EQ(gone.prepare(), kVXNoErr);
    EXPECT_EQ(gone.execute(), kVXErrFileOpen);

    // Nothing selected reads nothing and fails nothing.
    BRUndoCmdReadMetadata empty({});
    ASSERT_EQ(empty.prepare(), kVXNoErr);
    EXPECT_EQ(empty.execute(), kVXNoErr);
}

// ---- The combined record ------------------------------------------------------------------

namespace {

// Cancels its progress before it reads anything.
class CancelledGet : public BRUndoCmdGetMetaData {
public:
    using BRUndoCmdGetMetaData::BRUndoCmdGetMetaData;

protected:
    void run() override {
        QMetaObject::invokeMethod(qApp, cancelRunningProgress, Qt::BlockingQueuedConnection);
        BRUndoCmdGetMetaData::run();
    }
};

} // namespace

// Up to ten photos are read inline without a dialog; more under the
// delayed progress; a cancelled read leaves the controller's record as it
// was.
TEST_F(MetadataCmd, TheCombinedRecordIsInlineForFewAndACancelKeepsThePane) {
    brtest::FakeHost host;
    BRController browse(&host);
    Keys ten;
    for (int i = 0; i < 10; ++i)
        ten << keys[i % 4];
    BRUndoCmdGetMetaData inlineRead(&browse, ten);
    inlineRead.redo();
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    ASSERT_TRUE(browse.hasSharedMetadata());
    EXPECT_EQ(browse.sharedMetadata()->title, "<Mixed>");

    BRUndoCmdGetMetaData first(&browse, {keys[0]});
    first.redo();
    ASSERT_TRUE(browse.hasSharedMetadata());
    const M shown = *browse.sharedMetadata();
    Keys eleven = ten;
    eleven << keys[1];
    CancelledGet cancelled(&browse, eleven);
    cancelled.redo();
    EXPECT_EQ(cancelled.result(), kVXErrCancelled);
    ASSERT_TRUE(browse.hasSharedMetadata());
    EXPECT_TRUE(*browse.sharedMetadata() == shown) << "the pane keeps what it showed";
    EXPECT_EQ(TessolProgressMgr::sharedInstance()->delay(), 0) << "the delay is given back";
}

// ---- The import dialog's edit -------------------------------------------------------------

namespace {

// A metadata pane that records what it is given.
class TestPane : public BRMetaDataPaneBase {
public:
    TestPane() = default;
    void showMetadata(const VXExploreMetadataProperties& m, bool) override { shown = m; }
    void setMetadataProperties(const VXExploreMetadataProperties& m, bool allFields) override {
        if (allFields) {
            shown = m;
            return;
        }
        // Fields empty in the record keep theirs.
        if (!m.headline.isEmpty()) shown.headline = m.headline;
        if (!m.title.isEmpty()) shown.title = m.title;
        if (!m.hierarchicalKeywords.isEmpty()) shown.hierarchicalKeywords = m.hierarchicalKeywords;
    }
    std::string appliedPresetId() override { return {}; }
    std::optional<VXExploreMetadataProperties> currentMetadata() override { return shown; }
    VXResult applyPreset(const std::string&, VXExploreMetadataProperties&) override { return kVXNoErr; }
    M shown;
};

} // namespace

TEST_F(MetadataCmd, TheImportDialogsEditChangesOnlyItsPane) {
    TestPane pane;
    pane.shown.title = "Import title";
    pane.shown.headline = "Old headline";
    const M catalogBefore = stored(keys[0]);
    M preset;
    preset.headline = "New headline";
    BRUndoCmdEditImportDlgMetaData cmd(&pane, preset);
    cmd.redo();
    EXPECT_EQ(pane.shown.headline, "New headline");
    EXPECT_EQ(pane.shown.title, "Import title") << "an empty field keeps its value";
    pane.shown.title = "Typed later";
    cmd.undo();
    EXPECT_EQ(pane.shown.headline, "Old headline");
    EXPECT_EQ(pane.shown.title, "Import title") << "every field as it was";
    EXPECT_TRUE(stored(keys[0]) == catalogBefore) << "the catalog is not touched";
    // Without a pane nothing happens.
    BRUndoCmdEditImportDlgMetaData none(nullptr, preset);
    none.redo();
    none.undo();
    EXPECT_FALSE(none.hasPreviousProperties());
}

// ---- The save-metadata-preset dialog ------------------------------------------------------

// The form's widgets by their names, the name field's limits, and the OK
// checks in their order: empty name, uniqueness, blocks. Each refusal shows
// its message and keeps the dialog open.
TEST(SaveMetaDataPresetDialog, TheFormAndTheChecksInTheirOrder) {
    QStringList messages;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        messages << r.title + "|" + r.text;
        return int(QMessageBox::Ok);
    });
    BRSaveMetaDataPresetDialog dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "BRSaveMetaDataPresetDialog");
    EXPECT_EQ(dialog.windowTitle(), "Save Metadata Preset");
    auto* name = dialog.findChild<QLineEdit*>("mPresetName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->placeholderText(), "Preset Name");
    EXPECT_EQ(name->maxLength(), 256);
    auto* label = dialog.findChild<QLabel*>("label_2");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Save What?");
    ASSERT_NE(dialog.findChild<QGroupBox*>("groupBox_2"), nullptr);
    auto* pane = dialog.findChild<TessolMetaDataBlockSelectionPane*>("mSettingsPane");
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(dialog.findChild<QDialogButtonBox*>("mButtonBox"), nullptr);
    EXPECT_EQ(dialog.selectedSettingsCount(), VXExploreMetadataBlocks::kCount) << "every block at first";

    // "*" and other characters no file name takes cannot be typed; the field
    // takes at most 256 characters.
    QString typed = "Trip*";
    int pos = typed.size();
    ASSERT_NE(name->validator(), nullptr);
    EXPECT_EQ(name->validator()->validate(typed, pos), QValidator::Invalid);
    name->setText(QString(300, 'a'));
    EXPECT_EQ(name->text().size(), 256);

    const QString unique = "Save Metadata Preset|Failed to save preset. The preset name must be unique.";
    const QString empty = "Save Metadata Preset|Failed to save preset. Please enter a preset name.";
    const QString noBlock =
        "Save Metadata Preset|Failed to save preset.  At least one setting must be selected.";
    dialog.setNameValidator([](const QString& n) { return n != "Taken"; });
    struct Row {
        const char* name;
        int blocks;      // how many blocks are on
        QString message; // empty: accepted
    } rows[] = {
        {"", 0, empty},         // the name first, even without blocks
        {"   ", 3, empty},      // blanks only are no name
        {" Taken ", 0, unique}, // trimmed before the validator; before the blocks
        {"Beach", 0, noBlock},  {"  Beach  ", 1, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        messages.clear();
        dialog.setResult(QDialog::Rejected);
        VXExploreMetadataBlocks blocks;
        for (int i = 0; i < r.blocks; ++i)
            blocks.set(i, true);
        dialog.setValues(r.name, blocks);
        dialog.accept();
        if (r.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(messages, QStringList{r.message});
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
    }
    QString chosen;
    VXExploreMetadataBlocks blocks;
    dialog.values(&chosen, &blocks);
    EXPECT_EQ(chosen, "Beach");
    EXPECT_EQ(dialog.selectedSettingsCount(), 1);
    pane->selectAll(false);
    EXPECT_EQ(pane->getSelectedSettingsCount(), 0);
    TessolDialogSeam::setResponder({});
}
