// Metadata presets over the real settings service and a real catalogued
// folder of JPEGs: the save dialog's name and block rules (answered through
// the dialog seam), the hidden category made by the first save, update and
// delete, the stored form and what malformed data gives, the comparison
// that puts "*" on a preset row, the combo box's natural order, and the
// bulk edit a preset is applied with (one undo step, keywords merged,
// empty fields untouched).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSet>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>

#include "brmetadatapresets.h"
#include "brplaingridowner.h"
#include "brplugin.h"
#include "brsavemetadatapresetdialog.h"
#include "brundocmdeditbulkmetadata.h"
#include "brundocmdeditmetadata.h"
#include "photo_fixture.h"
#include "settings_fixture.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataBlocks.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMetaDataBlockSelectionPane.h"

namespace {

using M = VXExploreMetadataProperties;
using Blocks = VXExploreMetadataBlocks;

class Owner : public BRPlainGridOwner {
public:
    BRGridController* gridController() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    bool isSortedByEditType(int32_t type) override { return type == kVXMetadataEditRating; }
};

QVariantList blockList(std::initializer_list<int> on) {
    QVariantList list;
    for (int i = 0; i < Blocks::kCount; ++i)
        list << (std::find(on.begin(), on.end(), i) != on.end());
    return list;
}

// One answer of the save dialog: a name and, when given, the blocks.
struct Answer {
    QString name;
    std::optional<QVariantList> blocks;
};

constexpr int kPresetPhotos = 4;

class MetadataPresets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        VXExploreParams params;
        params.setValue(VXExploreParams::kDatastoreLocation,
                        QVariant::fromValue(VXQtPath(mDir.path() + "/store", true)));
        bool upgrade = false;
        ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
        QDir().mkpath(folder());
        for (int i = 0; i < kPresetPhotos; ++i)
            ASSERT_EQ(scalora_test::writePhotoFixture("jpg", photoPath(i),
                                                      {{"Xmp.dc.description", "lang=x-default Shot"}}),
                      "");
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        for (int i = 0; i < kPresetPhotos; ++i) {
            VXExploreKey key;
            ASSERT_EQ(catalog()->keyFromPath(VXQtPath(photoPath(i)), &key), kVXNoErr);
            keys << key;
        }
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path()), kVXNoErr);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages << r.title + "|" + r.text;
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind != BRSaveMetaDataPresetDialog::kRequestKind) return false;
            asked << r;
            if (answers.empty()) return false;
            const Answer a = answers.front();
            answers.pop_front();
            if (a.blocks)
                *value = QVariantMap{{"name", a.name}, {"blocks", *a.blocks}};
            else
                *value = a.name;
            return true;
        });
    }
    void TearDown() override {
        // The browse module some tests push their steps onto goes with them,
        // so the next test finds none, as browse not yet opened.
        delete BRPlugin::existingInstance();
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folder() + QString("/p%1.jpg").arg(i); }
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
    // The record the metadata pane shows for photos.
    M shown(std::initializer_list<int> photos) {
        QList<M> records;
        for (int i : photos)
            records << stored(keys[i]);
        return VXExploreMetadataMerge(records);
    }
    // A preset saved through the dialog from a record.
    QByteArray save(const QString& name, const M& metadata,
                    std::optional<QVariantList> blocks = std::nullopt) {
        answers = {{name, blocks}};
        QByteArray id;
        EXPECT_EQ(BRMetaDataPresets().saveAsPreset(nullptr, &metadata, &id), kVXNoErr);
        EXPECT_TRUE(answers.empty());
        return id;
    }
    QByteArray storeRawPreset(const QString& name, const QByteArray& data) {
        QByteArray id = save(name, M());
        VXNDPresetOwner preset;
        EXPECT_EQ(BRMetaDataPresets().getPreset(id, preset.out()), kVXNoErr);
        preset.get()->setData(data);
        EXPECT_EQ(VXNDService::sharedInstance()->savePreset(preset.get(), true, QString()), kVXNoErr);
        return id;
    }
    QStringList presetNames() {
        BRMetaDataPresets::PresetList list;
        EXPECT_EQ(BRMetaDataPresets().presetsIterator(&list), kVXNoErr);
        QStringList names;
        for (VXNDPresetWrapper* p : list.items)
            names << p->name();
        return names;
    }

    QTemporaryDir mDir;
    QList<VXExploreKey> keys;
    std::deque<Answer> answers;
    QList<TessolValueDialogRequest> asked;
    QStringList messages;
    Owner owner;
};

M travelPreset() {
    M m;
    m.keywords = QStringList{"travel", "sea"};
    m.headline = "Holiday";
    m.copyright = "(c) Ann";
    m.rating = 4;
    m.label = "Green";
    return m;
}

} // namespace

// ---- The store ----------------------------------------------------------------

// Before the first save there is no category and every listing is empty
// without an error; the first save makes the hidden "Metadata" category of
// type "metadata_template" and stores the preset in it with its attributes
// and its data as indented JSON.
TEST_F(MetadataPresets, TheFirstSaveMakesTheHiddenCategory) {
    VXNDCategoryOwner category;
    ASSERT_EQ(VXNDService::sharedInstance()->getCategoryCopy(3, "metadata_template", "metadata.styles",
                                                             category.out()),
              kVXNoErr);
    EXPECT_FALSE(category);
    BRMetaDataPresets::PresetList list;
    QString categoryId = "untouched";
    EXPECT_EQ(BRMetaDataPresets().listPresets(&list, &categoryId), kVXNoErr);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(categoryId, "untouched");

    const QByteArray id = save("Trip", travelPreset());
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(VXNDService::sharedInstance()->getCategoryCopy(3, "metadata_template", "metadata.styles",
                                                             category.out()),
              kVXNoErr);
    ASSERT_TRUE(category);
    EXPECT_EQ(category.get()->name(), "Metadata");
    EXPECT_FALSE(category.get()->isVisibleToUser());
    EXPECT_EQ(category.get()->pluginIDs(), QStringList{"metadata.styles"});

    VXNDPresetOwner preset;
    ASSERT_EQ(BRMetaDataPresets().getPreset(id, preset.out()), kVXNoErr);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset.get()->name(), "Trip");
    EXPECT_EQ(preset.get()->usage(), 3);
    EXPECT_FALSE(preset.get()->isFactory());
    EXPECT_TRUE(preset.get()->isVisibleToUser());
    EXPECT_EQ(preset.get()->pluginIDs(), QStringList{"metadata.styles"});
    EXPECT_EQ(preset.get()->categoryIDs(), QStringList{category.get()->getUUID()});
    EXPECT_TRUE(preset.get()->data().contains("\n    \"headline\": \"Holiday\""))
        << preset.get()->data().constData();
    EXPECT_EQ(BRMetaDataPresets().listPresets(&list, &categoryId), kVXNoErr);
    EXPECT_EQ(categoryId, category.get()->getUUID());
}

// The save dialog's rules, in the order it checks them: a name that is
// empty once trimmed, a name holding "*", a name another preset has
// exactly (after trimming, so outer blanks make no new name; case does),
// and no block selected are each refused with their message and asked
// again; cancelling saves nothing and answers 0.
TEST_F(MetadataPresets, TheSaveDialogRefusesEmptyTakenAndStarredNamesAndNoBlocks) {
    save("Trip", travelPreset());
    const QString title = "Save Metadata Preset|";
    struct Row {
        Answer answer;
        QString message; // empty: accepted
    } rows[] = {
        {{"   ", {}}, "Failed to save preset. Please enter a preset name."},
        {{"Trip*", {}}, "Failed to save preset. The preset name cannot contain '*'."},
        {{" Trip ", {}}, "Failed to save preset. The preset name must be unique."},
        {{"Beach", blockList({})}, "Failed to save preset.  At least one setting must be selected."},
        {{"  trip  ", blockList({Blocks::kContent})}, ""},
    };
    for (const Row& r : rows)
        answers.push_back(r.answer);
    messages.clear();
    asked.clear();
    const M metadata = travelPreset();
    QByteArray id;
    ASSERT_EQ(BRMetaDataPresets().saveAsPreset(nullptr, &metadata, &id), kVXNoErr);
    ASSERT_EQ(asked.size(), 5);
    QStringList expected;
    for (const Row& r : rows)
        if (!r.message.isEmpty()) expected << title + r.message;
    EXPECT_EQ(messages, expected);
    for (int i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i].error, rows[i - 1].message) << i;
    EXPECT_EQ(presetNames(), (QStringList{"Trip", "trip"}));

    // Only the chosen block was kept: the headline, not the keywords.
    std::optional<M> loaded;
    ASSERT_EQ(BRMetaDataPresets().loadPresetMetadata(id, &loaded), kVXNoErr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->headline, "Holiday");
    EXPECT_TRUE(loaded->keywords.isEmpty());
    EXPECT_EQ(loaded->rating, 0);
    EXPECT_EQ(loaded->metadataTemplateGUID, id.toStdString());

    // Cancelled: nothing stored, 0, no identifier. No metadata: 1005
    // before anything is asked.
    asked.clear();
    EXPECT_EQ(BRMetaDataPresets().saveAsPreset(nullptr, &metadata, &id), kVXNoErr);
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(BRMetaDataPresets().saveAsPreset(nullptr, nullptr, &id), kVXErrBadArgument);
    EXPECT_EQ(asked.size(), 1) << "only the cancelled dialog";
    EXPECT_EQ(presetNames().size(), 2);
    // The store refuses a used name whoever asks.
    EXPECT_EQ(BRMetaDataPresets().createPreset(" Trip", metadata, &id), kVXErrBadArgument);
}

// Updating offers the preset's own name (accepted as it is) and every
// block; another preset's name is refused; the chosen blocks of the current
// metadata replace the preset's data. Missing presets, an empty identifier
// or no metadata are refused with their codes; cancelling changes nothing.
TEST_F(MetadataPresets, UpdateRewritesThePresetUnderItsOwnOrANewName) {
    const QByteArray trip = save("Trip", travelPreset());
    save("Beach", travelPreset());
    M current;
    current.keywords = QStringList{"city"};
    current.headline = "Town";
    current.copyright = "(c) Bo";

    asked.clear();
    answers = {{"Beach", {}}, {"Trip", blockList({Blocks::kKeywords, Blocks::kContent})}};
    bool updated = false;
    ASSERT_EQ(BRMetaDataPresets().updatePreset(nullptr, trip, &current, &updated), kVXNoErr);
    EXPECT_TRUE(updated);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].initial.toMap().value("name").toString(), "Trip");
    EXPECT_EQ(asked[0].initial.toMap().value("blocks").toList(),
              blockList({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(asked[1].error, "Failed to save preset. The preset name must be unique.");
    std::optional<M> loaded;
    ASSERT_EQ(BRMetaDataPresets().loadPresetMetadata(trip, &loaded), kVXNoErr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->keywords, QStringList{"city"});
    EXPECT_EQ(loaded->headline, "Town");
    EXPECT_TRUE(loaded->copyright.isEmpty()) << "the copyright block was not chosen";

    answers = {{"Trip 2", {}}};
    ASSERT_EQ(BRMetaDataPresets().updatePreset(nullptr, trip, &current, &updated), kVXNoErr);
    EXPECT_TRUE(updated);
    EXPECT_EQ(presetNames(), (QStringList{"Beach", "Trip 2"}));

    answers.clear();
    EXPECT_EQ(BRMetaDataPresets().updatePreset(nullptr, trip, &current, &updated), kVXNoErr);
    EXPECT_FALSE(updated);
    EXPECT_EQ(BRMetaDataPresets().updatePreset(nullptr, "no-such-preset", &current, &updated),
              kVXErrNotFound);
    EXPECT_EQ(BRMetaDataPresets().updatePreset(nullptr, QByteArray(), &current, &updated), kVXErrBadArgument);
    EXPECT_EQ(BRMetaDataPresets().updatePreset(nullptr, trip, nullptr, &updated), kVXErrBadArgument);
    EXPECT_FALSE(updated);
}

// ---- The stored form ----------------------------------------------------------

// Every field a preset carries comes back from its data; "<Mixed>" values
// of a record merged over disagreeing photos are not stored as values.
TEST_F(MetadataPresets, TheStoredFormGivesEveryFieldBackAndDropsMixedMarkers) {
    M m;
    int n = 0;
    for (QString M::*member : {&M::description,
                               &M::label,
                               &M::gps,
                               &M::userComments,
                               &M::jobTitle,
                               &M::contactAddress,
                               &M::contactCity,
                               &M::contactState,
                               &M::contactPostalCode,
                               &M::contactCountry,
                               &M::contactPhone,
                               &M::contactEmail,
                               &M::contactWebsite,
                               &M::headline,
                               &M::subjectCode,
                               &M::descriptionWriter,
                               &M::intellectualGenre,
                               &M::sceneCode,
                               &M::sublocation,
                               &M::locationCity,
                               &M::locationState,
                               &M::locationCountry,
                               &M::locationISOCountryCode,
                               &M::title,
                               &M::jobIdentifier,
                               &M::instructions,
                               &M::creditLine,
                               &M::source,
                               &M::copyright,
                               &M::copyrightURL,
                               &M::usageTerms})
        m.*member = QString("value %1 \"quoted\" ü").arg(++n);
    m.keywords = QStringList{"a", "b"};
    m.hierarchicalKeywords = QStringList{"Animals|Dogs"};
    m.artists = QStringList{"Ann", "Bo"};
    m.rating = -1;
    m.userFlag = kVXMetaDataUserFlagLiked;
    M back;
    ASSERT_EQ(BRMetaDataPresets::metadataFromData(BRMetaDataPresets::metadataToData(m), &back), kVXNoErr);
    EXPECT_EQ(back, m);

    M mixed;
    mixed.description = M::kMixed;
    mixed.headline = "Kept";
    mixed.rating = M::kMixedNumber;
    mixed.keywords = QStringList{"a", M::kMixed};
    const QByteArray data = BRMetaDataPresets::metadataToData(mixed);
    EXPECT_FALSE(data.contains("Mixed")) << data.constData();
    ASSERT_EQ(BRMetaDataPresets::metadataFromData(data, &back), kVXNoErr);
    EXPECT_EQ(back.headline, "Kept");
    EXPECT_EQ(back.keywords, QStringList{"a"});
    EXPECT_EQ(back.rating, 0);
}

// Every field a preset can hold belongs to exactly one metadata block:
// all blocks keep the whole record, each block alone a part of it that no
// other block holds, no block nothing.
TEST_F(MetadataPresets, EveryPresetFieldBelongsToExactlyOneBlock) {
    M full;
    ASSERT_EQ(BRMetaDataPresets::metadataFromData(
                  R"({"description":"d","title":"t","headline":"h","copyright":"c","copyrightURL":"u",
                      "usageTerms":"ut","creditLine":"cl","source":"s","city":"ci","country":"co",
                      "locationState":"ls","locationISOCountryCode":"FR","sublocation":"sl",
                      "userComments":"uc","gps":"g","label":"Red","jobTitle":"jt","contactAddress":"ca",
                      "contactCity":"cc","contactState":"cs","contactPostalCode":"cp","contactCountry":"cn",
                      "contactPhone":"ph","contactEmail":"ce","contactWebsite":"cw","subjectCode":"sc",
                      "descriptionWriter":"dw","intellectualGenre":"ig","sceneCode":"sn","jobIdentifier":"ji",
                      "instructions":"in","keywords":["k"],"hierarchicalKeywords":["A|B"],"artists":["Ann"],
                      "rating":3,"userFlag":4})",
                  &full),
              kVXNoErr);
    M copy;
    ASSERT_EQ(BRMetaDataPresets::copyMetadataBlocks(&full, Blocks::all(), &copy), kVXNoErr);
    EXPECT_EQ(copy, full);
    ASSERT_EQ(BRMetaDataPresets::copyMetadataBlocks(&full, Blocks(), &copy), kVXNoErr);
    EXPECT_EQ(copy, M());
    EXPECT_EQ(BRMetaDataPresets::copyMetadataBlocks(nullptr, Blocks::all(), &copy), kVXErrBadArgument);
    // The stored forms of the single blocks share no key and together
    // hold every key of the whole record.
    QSet<QString> seen;
    int total = 0;
    for (int b = 0; b < Blocks::kCount; ++b) {
        SCOPED_TRACE(b);
        Blocks one;
        one.set(b, true);
        ASSERT_EQ(BRMetaDataPresets::copyMetadataBlocks(&full, one, &copy), kVXNoErr);
        QStringList keys = QJsonDocument::fromJson(BRMetaDataPresets::metadataToData(copy)).object().keys();
        keys.removeAll("version");
        EXPECT_FALSE(keys.isEmpty());
        total += keys.size();
        for (const QString& key : keys)
            seen.insert(key);
    }
    const int all = QJsonDocument::fromJson(BRMetaDataPresets::metadataToData(full)).object().size() - 1;
    EXPECT_EQ(total, all);
    EXPECT_EQ(seen.size(), all);
}

// Data that is not a preset's JSON object gives 1003 and no values: loading
// such a preset yields nothing, it never shows as modified, and the store
// keeps working. An empty object is a preset with every field empty.
TEST_F(MetadataPresets, MalformedPresetDataGivesItsCodeAndNoValues) {
    const char* malformed[] = {
        "",
        "not json",
        "[1, 2]",
        "{\"headline\": 5}",
        "{\"keywords\": \"a\"}",
        "{\"keywords\": [\"a\", 1]}",
        "{\"rating\": \"5\"}",
        "{\"rating\": 9}",
        "{\"rating\": 2.5}",
        "{\"rating\": 2666666666666666666666666666666666}",
        "{\"userFlag\": 3}",
        "{\"version\": 2, \"headline\": \"From later\"}",
        "{\"headline\": \"cut",
    };
    M current = travelPreset();
    for (const char* data : malformed) {
        SCOPED_TRACE(data);
        M m;
        EXPECT_EQ(BRMetaDataPresets::metadataFromData(QByteArray(data), &m), kVXErrUnreadable);
        const QByteArray id = storeRawPreset(QString("Bad %1").arg(qHash(QByteArray(data))), data);
        std::optional<M> loaded;
        EXPECT_EQ(BRMetaDataPresets().loadPresetMetadata(id, &loaded), kVXErrUnreadable);
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(BRMetaDataPresets().presetDiffers(id, current, true));
    }
    const QByteArray empty = storeRawPreset("Empty", "{}");
    std::optional<M> loaded;
    QString name;
    ASSERT_EQ(BRMetaDataPresets().loadPresetMetadata(empty, &loaded, &name), kVXNoErr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(name, "Empty");
    M expected;
    expected.metadataTemplateGUID = empty.toStdString();
    EXPECT_EQ(*loaded, expected);
    // A preset that is not there loads as nothing, without an error.
    EXPECT_EQ(BRMetaDataPresets().loadPresetMetadata("no-such-preset", &loaded), kVXNoErr);
    EXPECT_FALSE(loaded);
}

// ---- Comparing with the shown metadata ------------------------------------

// Only what the preset gives counts. Its keywords need only be among the
// photo's (as flat keywords, paths or levels of a path), since applying
// merges them; an empty list always matches. GPS and the user comment
// count only when asked for.
TEST_F(MetadataPresets, ThePresetDiffersOnlyInTheFieldsItGives) {
    M preset;
    preset.keywords = QStringList{"a", "b"};
    preset.description = "Sunset";
    preset.rating = 3;
    preset.gps = "48°51'24\"N 2°21'3\"E";
    M photo = preset;
    photo.description = "  Sunset ";
    photo.keywords = QStringList{"c", "b", "a"};
    photo.headline = "Anything";
    photo.copyright = "Anyone";
    struct Row {
        const char* what;
        std::function<void(M&, M&)> change;
        bool differs;
        bool differsWithGps;
    } rows[] = {
        {"same, with keywords of its own and fields the preset leaves empty", [](M&, M&) {}, false, false},
        {"a keyword missing",
         [](M&, M& p) {
             p.keywords = QStringList{"b", "c"};
         },
         true, true},
        {"the keyword as a level of a path",
         [](M&, M& p) {
             p.keywords = QStringList{"b"};
             p.hierarchicalKeywords = QStringList{"Letters|a"};
         },
         false, false},
        {"no preset keywords, photo without any",
         [](M& s, M& p) {
             s.keywords.clear();
             p.keywords.clear();
         },
         false, false},
        {"another description", [](M&, M& p) { p.description = "Sunrise"; }, true, true},
        {"mixed description", [](M&, M& p) { p.description = M::kMixed; }, true, true},
        {"another rating", [](M&, M& p) { p.rating = 5; }, true, true},
        {"no description in the preset",
         [](M& s, M& p) {
             s.description.clear();
             p.description = "Other";
         },
         false, false},
        {"another position", [](M&, M& p) { p.gps.clear(); }, false, true},
        {"another user comment",
         [](M& s, M& p) {
             s.userComments = "Note";
             p.userComments = "Other";
         },
         false, true},
        {"another copyright given by the preset", [](M& s, M&) { s.copyright = "(c) Ann"; }, true, true},
        {"the creators in another order",
         [](M& s, M& p) {
             s.artists = QStringList{"Ann", "Bo"};
             p.artists = QStringList{"Bo", "Ann"};
         },
         true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        M s = preset, p = photo;
        r.change(s, p);
        EXPECT_EQ(BRMetaDataPresets::metadataDiffers(s, p, false), r.differs);
        EXPECT_EQ(BRMetaDataPresets::metadataDiffers(s, p, true), r.differsWithGps);
    }
}

// ---- The combo box ----------------------------------------------------------

// Without presets: "None", the separator and the three commands with update
// and delete disabled. With presets: natural, case-insensitive order, each
// row carrying its identifier; the selected one current and checked. The
// "*" mark is added once and removed, never on "None".
TEST_F(MetadataPresets, TheComboListsPresetsInNaturalOrderAndMarksOneModified) {
    QComboBox combo;
    BRMetaDataPresets::fillCombo(&combo, true, QByteArray());
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.itemText(0), "None");
    EXPECT_FALSE(model->item(0)->isEnabled());
    EXPECT_EQ(combo.itemText(2), "Update Preset With Current Settings");
    EXPECT_FALSE(model->item(2)->isEnabled());
    EXPECT_TRUE(model->item(3)->isEnabled());
    EXPECT_FALSE(model->item(4)->isEnabled());

    QByteArray ids[3];
    const char* names[] = {"Preset 10", "preset 2", "Preset 1"};
    for (int i = 0; i < 3; ++i)
        ids[i] = save(names[i], travelPreset());
    BRMetaDataPresets::fillCombo(&combo, true, ids[1]);
    ASSERT_EQ(combo.count(), 8);
    EXPECT_EQ((QStringList{combo.itemText(1), combo.itemText(2), combo.itemText(3)}),
              (QStringList{"Preset 1", "preset 2", "Preset 10"}));
    EXPECT_EQ(combo.itemData(1).toByteArray(), ids[2]);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(BRMetaDataPresets::currentPresetId(&combo), ids[1].toStdString());
    EXPECT_TRUE(model->item(5)->isEnabled());

    BRMetaDataPresets::markModified(&combo, 2, true);
    BRMetaDataPresets::markModified(&combo, 2, true);
    EXPECT_EQ(combo.itemText(2), "preset 2*");
    BRMetaDataPresets::markModified(&combo, 0, true);
    EXPECT_EQ(combo.itemText(0), "None");
    BRMetaDataPresets::markModified(&combo, 2, false);
    EXPECT_EQ(combo.itemText(2), "preset 2");

    BRMetaDataPresets::PresetList list;
    ASSERT_EQ(BRMetaDataPresets().presetsIterator(&list), kVXNoErr);
    EXPECT_EQ(BRMetaDataPresets::presetAt(list, -1), nullptr);
    EXPECT_EQ(BRMetaDataPresets::presetAt(list, int(list.items.size())), nullptr);
    EXPECT_NE(BRMetaDataPresets::presetAt(list, 0), nullptr);
}

// ---- Applying -----------------------------------------------------------------

// A preset applied to photos with keywords of their own as one bulk edit:
// every photo keeps its keywords and gains the preset's, fields the preset
// leaves empty keep the photos' values, the rest take the preset's, the
// photos carry the preset's identifier; one step on the browse undo stack,
// and undo puts every photo back. Right after applying the photos match
// the preset (no "*"); an edit of a field it gives makes them differ.
TEST_F(MetadataPresets, APresetIsAppliedAsOneUndoStepAndMatchesAfterwards) {
    for (int i = 0; i < kPresetPhotos; ++i)
        store(keys[i], [i](M& m) {
            VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet,
                                       QStringList{"own", QString("photo%1").arg(i)}, &m);
            m.description = QString("Photo %1").arg(i);
            m.headline = "Old";
        });
    const QList<M> before = [&] {
        QList<M> list;
        for (const VXExploreKey& k : keys)
            list << stored(k);
        return list;
    }();
    const QByteArray id = save("Trip", travelPreset());
    std::optional<M> preset;
    ASSERT_EQ(BRMetaDataPresets().loadPresetMetadata(id, &preset), kVXNoErr);
    ASSERT_TRUE(preset);
    const M shownBefore = shown({0, 1, 2, 3});
    EXPECT_TRUE(BRMetaDataPresets().presetDiffers(id, shownBefore, true));

    // The edit as the metadata pane builds it: the shown keywords merged
    // with the preset's, the preset's non-empty fields, its identifier.
    M edit;
    edit.metadataTemplateGUID = preset->metadataTemplateGUID;
    edit.keywords = shownBefore.keywords + preset->keywords;
    edit.headline = preset->headline;
    edit.copyright = preset->copyright;
    edit.rating = preset->rating;
    edit.label = preset->label;
    edit.description = M::kMixed; // never a value to write

    KMFUndoStack* stack = BRPlugin::instance()->undoStack();
    stack->clear();
    auto* cmd = new BRUndoCmdEditBulkMetaData(&owner, nullptr, keys, edit);
    EXPECT_EQ(cmd->text(), "Edit Metadata");
    ASSERT_TRUE(cmd->prepare());
    BRPlugin::instance()->pushUndoCommand(cmd);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(cmd->result(), kVXNoErr);
    EXPECT_TRUE(cmd->sortAffected()) << "the rating changed";
    for (int i = 0; i < kPresetPhotos; ++i) {
        SCOPED_TRACE(i);
        const M m = stored(keys[i]);
        for (const QString& k :
             {QString("own"), QString("photo%1").arg(i), QString("travel"), QString("sea")})
            EXPECT_TRUE(m.keywords.contains(k)) << k.toStdString();
        EXPECT_EQ(m.description, QString("Photo %1").arg(i));
        EXPECT_EQ(m.headline, "Holiday");
        EXPECT_EQ(m.copyright, "(c) Ann");
        EXPECT_EQ(m.rating, 4);
        EXPECT_EQ(m.label, "Green");
        EXPECT_EQ(m.metadataTemplateGUID, id.toStdString());
    }
    EXPECT_FALSE(BRMetaDataPresets().presetDiffers(id, shown({0, 1, 2, 3}), true));
    EXPECT_FALSE(BRMetaDataPresets().presetDiffers(id, shown({2}), true));

    // A field the preset gives, edited on one photo: the selection differs.
    store(keys[1], [](M& m) { m.headline = "Edited"; });
    EXPECT_TRUE(BRMetaDataPresets().presetDiffers(id, shown({0, 1, 2, 3}), true));
    EXPECT_FALSE(BRMetaDataPresets().presetDiffers(id, shown({0}), true));

    // Undo puts back what the edit wrote; the title set meanwhile stays.
    store(keys[0], [](M& m) { m.title = "Set meanwhile"; });
    stack->undo();
    for (int i = 0; i < kPresetPhotos; ++i) {
        SCOPED_TRACE(i);
        M m = stored(keys[i]);
        if (i == 0) {
            EXPECT_EQ(m.title, "Set meanwhile");
            m.title = before[i].title;
        }
        EXPECT_EQ(m, before[i]);
    }
    stack->redo();
    EXPECT_EQ(stored(keys[3]).metadataTemplateGUID, id.toStdString());
    stack->clear();
}

// A write that fails (a folder where a photo's sidecar goes) puts back the
// photos already written and leaves no undo step.
TEST_F(MetadataPresets, AFailedWritePutsBackThePhotosAlreadyWritten) {
    const QList<M> before = {stored(keys[0]), stored(keys[1]), stored(keys[2])};
    ASSERT_TRUE(QDir().mkpath(folder() + "/p2.xmp"));
    M edit = travelPreset();
    edit.metadataTemplateGUID = "some-preset";
    KMFUndoStack* stack = BRPlugin::instance()->undoStack();
    stack->clear();
    auto* cmd = new BRUndoCmdEditBulkMetaData(&owner, nullptr, {keys[0], keys[1], keys[2], keys[3]}, edit);
    ASSERT_TRUE(cmd->prepare());
    BRPlugin::instance()->pushUndoCommand(cmd);
    EXPECT_EQ(stack->count(), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored(keys[i]), before[i]);
    }
    EXPECT_TRUE(stored(keys[3]).metadataTemplateGUID.empty()) << "never reached";
    stack->clear();
}

// Deleting a preset leaves the photos tagged with it until they are
// unlinked, as the metadata pane does with a template edit of an empty
// identifier; a deleted preset loads as nothing and never differs. An
// empty preset applied changes only the template identifier.
TEST_F(MetadataPresets, AnEmptyPresetOnlyLinksAndDeletedPresetsAreUnlinked) {
    const QByteArray id = storeRawPreset("Blank", "{}");
    std::optional<M> preset;
    ASSERT_EQ(BRMetaDataPresets().loadPresetMetadata(id, &preset), kVXNoErr);
    ASSERT_TRUE(preset);
    const M before = stored(keys[0]);
    {
        BRUndoCmdEditBulkMetaData cmd(&owner, nullptr, {keys[0], keys[1]}, *preset);
        ASSERT_TRUE(cmd.prepare());
        cmd.redo();
        EXPECT_FALSE(cmd.sortAffected());
    }
    M after = stored(keys[0]);
    EXPECT_EQ(after.metadataTemplateGUID, id.toStdString());
    after.metadataTemplateGUID = before.metadataTemplateGUID;
    EXPECT_EQ(after, before);
    // Nothing to write at all: no command.
    EXPECT_FALSE(BRUndoCmdEditBulkMetaData(&owner, nullptr, {keys[0]}, M()).prepare());

    ASSERT_EQ(BRMetaDataPresets().deletePreset(id), kVXNoErr);
    EXPECT_EQ(stored(keys[1]).metadataTemplateGUID, id.toStdString());
    EXPECT_EQ(BRMetaDataPresets().loadPresetMetadata(id, &preset), kVXNoErr);
    EXPECT_FALSE(preset);
    EXPECT_FALSE(BRMetaDataPresets().presetDiffers(id, stored(keys[1]), true));
    BRUndoCmdEditMetaData unlink(&owner, nullptr, {keys[0], keys[1]},
                                 BREditMetaDataMsg(kVXMetadataEditTemplate, QString()));
    ASSERT_TRUE(unlink.prepare());
    unlink.redo();
    EXPECT_TRUE(stored(keys[0]).metadataTemplateGUID.empty());
    EXPECT_TRUE(stored(keys[1]).metadataTemplateGUID.empty());
    EXPECT_EQ(presetNames(), QStringList());
}

// The dialog on its own: its block choice follows "Check All", and OK with
// a refused value keeps it open with the message shown.
TEST_F(MetadataPresets, TheDialogsBlockChoiceAndOkButton) {
    BRSaveMetaDataPresetDialog dialog(nullptr);
    TessolMetaDataBlockSelectionPane* pane = dialog.blockSelection();
    Blocks blocks;
    pane->blocks(&blocks);
    EXPECT_EQ(blocks, Blocks::all());
    pane->checkBox(-1)->click();
    pane->blocks(&blocks);
    EXPECT_FALSE(blocks.any());
    pane->checkBox(Blocks::kRating)->click();
    pane->blocks(&blocks);
    EXPECT_TRUE(blocks.has(Blocks::kRating));
    EXPECT_FALSE(pane->checkBox(-1)->isChecked());

    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty()) {
        dialog.setValues("Summer trip", blocks);
        dialog.adjustSize();
        dialog.grab().save(QDir(shots).filePath("browse-save-metadata-preset.png"));
    }

    dialog.setNameValidator([](const QString& name) { return name != "Taken"; });
    dialog.nameField()->setText(" Taken ");
    messages.clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(messages,
              QStringList{"Save Metadata Preset|Failed to save preset. The preset name must be unique."});
    dialog.nameField()->setText(" Mine ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QString name;
    dialog.values(&name, &blocks);
    EXPECT_EQ(name, "Mine");
}
