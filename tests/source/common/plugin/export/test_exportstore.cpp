// Export presets and styles through a real preset store (and catalog) in a
// temporary folder: the hidden export category made on first use, save,
// list, load and delete with the stored name, each catalog's default
// preset, the four kinds of styles with their menus and dialogs (answered
// through the dialog seam), and the photo, job and result records.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QStandardItemModel>
#include <QUuid>

#include <deque>
#include <functional>
#include <iterator>

#include "SXDocEditOptionsPlist.h"
#include "log_capture.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresizeparams.h"
#include "sxexportresult.h"
#include "sxsettings.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Adopts a raw pointer, which may be null. The tests wrap a loader's out-pointer before asserting
// on it, so an assertion that ends the test early still leaves the object owned.
template <typename T> using Owner = SXExportOwner<T>;

// Gives each test an empty preset store and catalog in a folder of its own. Both are published as
// shared instances, because the export manager and the style classes are called without a store
// argument and have to find them there.
class ExportStore : public ::testing::Test {
protected:
    void SetUp() override {
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        // The random part of the name keeps test runs that share one temporary root out of each
        // other's databases.
        dir = root + "/export-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(dir + "/catalog"));
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        store = new VXNDService();
        // A failure here skips the test body, but TearDown still runs. By then the store is in its
        // member and the catalog pointer is still null, which is why TearDown checks both before
        // releasing.
        ASSERT_EQ(store->open(params), kVXNoErr);
        params->Release();
        VXNDService::setSharedInstance(store);
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(dir + "/catalog", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        // Stands in for the user in dialogs that ask for a value. Answers are handed out front
        // first, and an empty queue acts as Cancel, so a test cancels by clearing the answers.
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
            // Recorded before the answer is looked up, so a cancelled dialog can be inspected as
            // well.
            requests.push_back(request);
            if (answers.empty()) return false;
            *value = answers.front();
            answers.pop_front();
            return true;
        });
    }
    void TearDown() override {
        // The responder captures this fixture and must be gone before the fixture is destroyed.
        TessolDialogSeam::setValueResponder({});
        // The shared pointers are cleared before the releases below, so that nobody can fetch an
        // instance that is about to go away.
        VXNDService::setSharedInstance(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        if (store) store->Release();
        if (catalog) catalog->Release();
        // Comes last because the databases lie in this folder and are in use until the store and
        // catalog are released.
        QDir(dir).removeRecursively();
    }

    // A preset stored directly in the export category, as another version
    // might have left it.
    QString storeRaw(const QString& name, const QByteArray& data) {
        VXNDCategoryOwner category;
        // Makes the category if it is not there yet. The check is an EXPECT because a fatal ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_EQ(mgr.getExportCategory(category.out()), kVXNoErr);
        // The bytes go in as given, without passing through a parameter object, which is how a
        // test can store a preset that is not valid JSON.
        VXNDPresetOwner wrapper(new VXNDPresetWrapper(data, kVXNDUsageStyle));
        wrapper.get()->setName(name);
        // Membership in this category is what makes the manager list the wrapper as an export
        // preset.
        wrapper.get()->addCategoryID(category.get()->getUUID());
        EXPECT_EQ(store->savePreset(wrapper.get(), false, QString()), kVXNoErr);
        return wrapper.get()->getUUID();
    }

    QString dir;
    // The fixture owns one reference, released in TearDown. A test that puts in another store must
    // publish the new one, release the old one and assign this member, or TearDown works on the
    // wrong store.
    VXNDService* store = nullptr;
    VXExploreService* catalog = nullptr;
    // Constructed before SetUp publishes a store, and kept when a test swaps the store, so it has
    // to look up the shared instance on each call and must not hold on to an earlier one.
    SXExportMgr mgr;
    std::deque<QVariant> answers;
    std::vector<TessolValueDialogRequest> requests;
};

// Reduces a list of presets to their names in list order, so that one comparison checks content,
// order and count.
QStringList names(const std::vector<Owner<SXExportParams2>>& presets) {
    QStringList out;
    for (const auto& p : presets)
        out << p.get()->mName;
    return out;
}

} // namespace

TEST_F(ExportStore, HiddenCategoryMadeOnFirstList) {
    VXNDCategoryOwner none;
    // A lookup that finds nothing still returns success and leaves the owner empty. This step also
    // proves that the category does not come with a new store.
    ASSERT_EQ(store->getCategoryCopy(3, "export_style", "export.styles", none.out()), kVXNoErr);
    EXPECT_FALSE(none);
    std::vector<Owner<SXExportParams2>> presets;
    // Listing is enough to create the category; no preset has to be saved first.
    ASSERT_EQ(mgr.getExportPresets(&presets), kVXNoErr);
    EXPECT_TRUE(presets.empty());
    VXNDCategoryOwner category;
    ASSERT_EQ(store->getCategoryCopy(3, "export_style", "export.styles", category.out()), kVXNoErr);
    ASSERT_TRUE(category);
    EXPECT_EQ(category.get()->name(), "Export");
    EXPECT_FALSE(category.get()->isVisibleToUser());
    // The second caller finds it.
    VXNDCategoryOwner again;
    ASSERT_EQ(mgr.getExportCategory(again.out()), kVXNoErr);
    EXPECT_EQ(again.get()->getUUID(), category.get()->getUUID());
}

// Follows one preset through its whole life in the store. Saving must set the identifier on the
// object, return the same one and clear the changed mark, and a later save must reuse it.
TEST_F(ExportStore, SaveListLoadDelete) {
    Owner<SXExportParams2> preset(new SXExportParams2());
    preset.get()->mName = "Web";
    preset.get()->mQuality = 70;
    preset.get()->resizeParams()->mLongEdge = 2048;
    preset.get()->setCreateZip(true);
    std::string id;
    ASSERT_EQ(mgr.saveExportPreset(preset.get(), &id), kVXNoErr);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(preset.get()->mUuid.toStdString(), id);
    EXPECT_FALSE(preset.get()->isChanged());
    // The next save reuses the identifier.
    preset.get()->mQuality = 71;
    std::string again;
    ASSERT_EQ(mgr.saveExportPreset(preset.get(), &again), kVXNoErr);
    EXPECT_EQ(again, id);

    std::vector<Owner<SXExportParams2>> presets;
    ASSERT_EQ(mgr.getExportPresets(&presets), kVXNoErr);
    // Two saves, one entry: the second save replaced the stored preset and did not add another.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].get()->mUuid.toStdString(), id);
    EXPECT_FALSE(presets[0].get()->isChanged()); // the loader clears what the actions set

    SXExportParams2* loaded = nullptr;
    ASSERT_EQ(mgr.getExportPreset(id, &loaded), kVXNoErr);
    Owner<SXExportParams2> loadedOwner(loaded);
    ASSERT_TRUE(loaded);
    // Comparing the JSON covers everything the preset writes out, including the zip setting and
    // the long edge, without naming the fields. The quality by now is 71, from the second save.
    EXPECT_EQ(loaded->toJson(), preset.get()->toJson());
    EXPECT_FALSE(loaded->isChanged());
    SXExportParams2* second = nullptr;
    ASSERT_EQ(mgr.getExportPreset(id, &second), kVXNoErr);
    Owner<SXExportParams2> secondOwner(second);
    EXPECT_NE(second, loaded); // independent copies

    ASSERT_EQ(mgr.deletePreset(id), kVXNoErr);
    SXExportParams2* gone = nullptr;
    // An unknown identifier is not an error for loading: the code is success and the pointer null,
    // so callers must test the pointer. Deleting the same identifier again does fail, with
    // kVXErrNotFound and one log entry.
    EXPECT_EQ(mgr.getExportPreset(id, &gone), kVXNoErr);
    EXPECT_EQ(gone, nullptr);
    presets.clear();
    ASSERT_EQ(mgr.getExportPresets(&presets), kVXNoErr);
    EXPECT_TRUE(presets.empty());
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(mgr.deletePreset(id), kVXErrNotFound);
        EXPECT_EQ(log.entries().size(), 1u);
    }
    SXExportParams2* none = nullptr;
    // An empty identifier is a caller's mistake and is refused, unlike a well-formed one that is
    // simply not in the store.
    EXPECT_EQ(mgr.getExportPreset(std::string(), &none), kVXErrBadArgument);
    EXPECT_EQ(mgr.saveExportPreset(nullptr, &id), kVXErrBadArgument);
}

// The presets the product ships: read from the installation's factory
// folder, each lists and loads as an export preset with the settings its
// name promises, and none can be changed or deleted by the user (saving one
// keeps the user's changes as a preset of their own).
TEST_F(ExportStore, FactoryPresetsListAndStayAsShipped) {
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir + "/Factory-NDService", true));
    params->setFactoryPresetFileLocation(VXQtPath(QStringLiteral(SCALORA_FACTORY_EXPORT_PRESETS), true));
    params->setUserPresetFileLocation(VXQtPath(dir + "/Presets", true));
    auto* factoryStore = new VXNDService();
    ASSERT_EQ(factoryStore->open(params), kVXNoErr);
    params->Release();
    // Swaps the fixture's store: publish the new one, release the old one, then take over the
    // member. Publishing first means the shared pointer does not refer to a released store in
    // between.
    VXNDService::setSharedInstance(factoryStore);
    store->Release();
    store = factoryStore;
    ASSERT_EQ(store->ingestPresets(true), kVXNoErr);
    ASSERT_EQ(store->ingestPresets(false), kVXNoErr); // a second start adds nothing

    struct Shipped {
        const char* name;
        int32_t fileType;
        double longEdge; // 0: full size
        const char* profile;
    };
    // Listed in the order in which the choices are expected, which is by name, since the loop
    // below pairs the two by index. A new factory preset needs its row at the right place.
    const Shipped shipped[] = {
        {"Full-Size JPEG", SXExportMgr::kFileTypeJPEG, 0, ""},
        {"Full-Size PNG", SXExportMgr::kFileTypePNG, 0, ""},
        {"Full-Size TIFF (16-bit)", SXExportMgr::kFileTypeTIFF, 0, ""},
        {"JPEG for E-mail (1024 px)", SXExportMgr::kFileTypeJPEG, 1024, "sRGB"},
        {"JPEG for the Web (2048 px)", SXExportMgr::kFileTypeJPEG, 2048, "sRGB"},
    };
    // Pairs of identifier and displayed name; the identifier is what getExportPreset takes.
    const QList<QPair<QString, QString>> choices = mgr.exportPresetChoices();
    ASSERT_EQ(choices.size(), int(std::size(shipped)));
    for (int i = 0; i < choices.size(); ++i) {
        const Shipped& want = shipped[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(choices[i].second, QString::fromUtf8(want.name));
        SXExportParams2* loaded = nullptr;
        ASSERT_EQ(mgr.getExportPreset(choices[i].first.toStdString(), &loaded), kVXNoErr);
        Owner<SXExportParams2> owner(loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->mName, QString::fromUtf8(want.name));
        EXPECT_EQ(loaded->mFileType, want.fileType);
        EXPECT_EQ(loaded->mColorProfile, QString::fromUtf8(want.profile));
        // Beside the photo, in a subfolder, never over a file.
        EXPECT_EQ(loaded->mDest, int32_t(SXExportParams2::kDestSameFolder));
        EXPECT_TRUE(loaded->mSubfolderEnabled && !loaded->mSubfolder.isEmpty());
        EXPECT_EQ(loaded->mCollisionAction, int32_t(SXExportParams2::kKeepBoth));
        ASSERT_TRUE(loaded->resizeParams());
        // A long edge of 0 in the table stands for full size, which a preset expresses by
        // switching its resize settings off. The rule and the length are therefore checked only
        // for the two e-mail and web presets.
        EXPECT_EQ(loaded->resizeParams()->mEnabled, want.longEdge > 0);
        if (want.longEdge > 0) {
            EXPECT_EQ(loaded->resizeParams()->mType, int32_t(SXExportResizeParams::kRuleLongEdge));
            EXPECT_EQ(loaded->resizeParams()->mLongEdge, want.longEdge);
            EXPECT_TRUE(loaded->resizeParams()->mDontEnlarge);
        }
    }

    const std::string web = choices.last().first.toStdString();
    {
        // Refused, and the user is told why.
        QStringList told;
        // Answers message boxes, a separate hook from the value dialogs that SetUp handles. It
        // holds a reference to the local list and so has to be removed before this block ends.
        TessolDialogSeam::setResponder([&told](const TessolDialogRequest& request) {
            told << request.text;
            return int(QMessageBox::Ok);
        });
        scalora_test::LogCapture log;
        EXPECT_EQ(mgr.deletePreset(web), kVXErrBadArgument);
        EXPECT_EQ(log.count("The factory export preset"), 1);
        TessolDialogSeam::setResponder({});
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains("comes with the application")) << told[0].toStdString();
    }
    SXExportParams2* edited = nullptr;
    ASSERT_EQ(mgr.getExportPreset(web, &edited), kVXNoErr);
    Owner<SXExportParams2> editedOwner(edited);
    // Differs from the shipped 80, so the checks below can tell the user's copy from the original.
    edited->mQuality = 12;
    std::string mine;
    // Saving an edited factory preset succeeds but stores it under a new identifier. The factory
    // entry keeps quality 80, and the list grows from five to six.
    ASSERT_EQ(mgr.saveExportPreset(edited, &mine), kVXNoErr);
    EXPECT_NE(mine, web);
    SXExportParams2* original = nullptr;
    ASSERT_EQ(mgr.getExportPreset(web, &original), kVXNoErr);
    Owner<SXExportParams2> originalOwner(original);
    EXPECT_EQ(original->mQuality, 80);
    VXNDPresetOwner userCopy;
    ASSERT_EQ(store->getPresetCopy(QString::fromStdString(mine), userCopy.out()), kVXNoErr);
    EXPECT_FALSE(userCopy.get()->isFactory());
    EXPECT_EQ(mgr.exportPresetChoices().size(), int(std::size(shipped)) + 1);
}

TEST_F(ExportStore, StoredNameWinsAndUnreadablePresetsAreLeftOut) {
    // The data says "Old" while the wrapper is stored as "Web". The stored name must win in the
    // list and in a single load, yet the quality of 55 still comes from the data.
    const QString renamed = storeRaw("Web", R"({"name": "Old", "quality": 55})");
    const QString broken = storeRaw("Broken", "{ not json");
    std::vector<Owner<SXExportParams2>> presets;
    {
        // The capture lives in its own block so that its count covers this listing alone: one
        // entry, for the damaged preset, while the call as a whole succeeds.
        scalora_test::LogCapture log;
        ASSERT_EQ(mgr.getExportPresets(&presets), kVXNoErr);
        EXPECT_EQ(log.entries().size(), 1u);
    }
    {
        // Menus read the list on every opening: the damaged one is told once.
        std::vector<Owner<SXExportParams2>> again;
        scalora_test::LogCapture log;
        ASSERT_EQ(mgr.getExportPresets(&again), kVXNoErr);
        EXPECT_EQ(names(again), QStringList{"Web"});
        EXPECT_TRUE(log.entries().empty());
    }
    scalora_test::LogCapture log;
    EXPECT_EQ(names(presets), QStringList{"Web"});
    EXPECT_EQ(presets[0].get()->mQuality, 55);
    SXExportParams2* loaded = nullptr;
    ASSERT_EQ(mgr.getExportPreset(renamed.toStdString(), &loaded), kVXNoErr);
    Owner<SXExportParams2> owner(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mName, "Web"); // listed and loaded alike
    SXExportParams2* bad = nullptr;
    // Asking for the damaged preset by identifier does report it, with 1001, although the list
    // just passes over it.
    EXPECT_EQ(mgr.getExportPreset(broken.toStdString(), &bad), 1001);
    EXPECT_EQ(bad, nullptr);

    // A style's identifier does not load as an export preset.
    Owner<SXExportSharpeningParams> style(new SXExportSharpeningParams());
    style.get()->mStyleName = "Crisp";
    ASSERT_EQ(SXExportSharpeningParams::saveStyle(style.get(), false), kVXNoErr);
    SXExportParams2* notPreset = nullptr;
    // The style is in the same store but not in the export category, so it is treated like an
    // unknown identifier: success and a null pointer.
    EXPECT_EQ(mgr.getExportPreset(style.get()->mStyleUuid.toStdString(), &notPreset), kVXNoErr);
    EXPECT_EQ(notPreset, nullptr);
}

// Every product, the single-purpose ones too, finds the five factory
// export presets where the build stages them for it (its data folder, as a
// run from the build tree or an installation reads it).
TEST_F(ExportStore, EveryProductHasTheFactoryExportPresets) {
    for (const char* product : {"Scalora", "Photavia", "HDR", "Chromix", "Tovani", "Hushel"}) {
        SCOPED_TRACE(product);
        // Database and user folder carry the product's name, so no store sees the presets that an
        // earlier round read in.
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService-" + product, true));
        params->setFactoryPresetFileLocation(
            VXQtPath(QStringLiteral(SCALORA_TEST_DATA_DIR "/Varnel/%1/Presets").arg(product), true));
        params->setUserPresetFileLocation(VXQtPath(dir + "/Presets-" + product, true));
        auto* productStore = new VXNDService();
        ASSERT_EQ(productStore->open(params), kVXNoErr);
        params->Release();
        // Same swap as in the factory test. Each round releases the store of the round before, and
        // TearDown releases the last.
        VXNDService::setSharedInstance(productStore);
        store->Release();
        store = productStore;
        ASSERT_EQ(store->ingestPresets(true), kVXNoErr);
        QStringList listed;
        for (const auto& choice : mgr.exportPresetChoices())
            listed << choice.second;
        // Comparing whole lists also catches an extra preset or a changed order, not only a
        // missing one.
        EXPECT_EQ(listed, QStringList({"Full-Size JPEG", "Full-Size PNG", "Full-Size TIFF (16-bit)",
                                       "JPEG for E-mail (1024 px)", "JPEG for the Web (2048 px)"}));
    }
}

// A new user (no external editing options chosen) gets a default that
// exports as it stands: JPEG beside the original, not PSD to "Other Folder"
// with no folder.
TEST_F(ExportStore, ANewUsersDefaultPresetIsAJpegBesideTheOriginal) {
    // The settings object is shared by the whole process, so the value found is kept and put back
    // at the end for the tests that follow.
    const QByteArray saved = SXSettings::sharedInstance()->docEditOptionsData();
    ASSERT_TRUE(SXSettings::sharedInstance()->setDocEditOptionsData(SXSettings::defaultDocEditOptionsData()));
    Owner<SXExportParams2> preset(mgr.getDefaultPreset());
    ASSERT_TRUE(preset);
    EXPECT_TRUE(preset.get()->mIsDefault);
    EXPECT_EQ(preset.get()->mFileType, SXExportMgr::kFileTypeJPEG);
    EXPECT_EQ(preset.get()->mDest, int32_t(SXExportParams2::kDestSameFolder));
    SXSettings::sharedInstance()->setDocEditOptionsData(saved);
}

TEST_F(ExportStore, DefaultPresetOfTheCatalog) {
    // Values that a plain default would not show, as a new user's default is a JPEG: file type 3
    // and the profile can only have come from these editing options.
    SXDocEditOptionsRecord options;
    options.fileFormat = 3;
    options.colorProfile = "Adobe RGB (1998)";
    const QByteArray saved = SXSettings::sharedInstance()->docEditOptionsData();
    ASSERT_TRUE(SXSettings::sharedInstance()->setDocEditOptionsData(options.xmlData()));
    const std::string id = "Export.Default." + catalog->getDatabaseGuid().toStdString();
    // Makes sure the catalog has an identifier. Were it empty, the comparison below would only
    // match the fixed prefix and say nothing about the catalog.
    ASSERT_GT(id.size(), std::string("Export.Default.").size());

    Owner<SXExportParams2> preset(mgr.getDefaultPreset());
    ASSERT_TRUE(preset);
    EXPECT_TRUE(preset.get()->mIsDefault);
    EXPECT_TRUE(preset.get()->mName.isEmpty());
    EXPECT_EQ(preset.get()->mUuid.toStdString(), id);
    EXPECT_EQ(preset.get()->mFileType, 3);
    EXPECT_EQ(preset.get()->mColorProfile, "Adobe RGB (1998)");
    // Built on request and not stored, so it counts as changed and the list stays empty.
    EXPECT_TRUE(preset.get()->isChanged());
    std::vector<Owner<SXExportParams2>> presets;
    ASSERT_EQ(mgr.getExportPresets(&presets), kVXNoErr);
    EXPECT_TRUE(presets.empty()); // not saved

    // Once the dialog has saved it, the stored one comes back.
    preset.get()->mName = "Last Export";
    preset.get()->mQuality = 61;
    // The caller may pass null when it does not need the identifier back.
    ASSERT_EQ(mgr.saveExportPreset(preset.get(), nullptr), kVXNoErr);
    // The same call now finds the stored preset under the catalog's identifier and returns it
    // instead of building a new one; the quality of 61 proves it. The default mark has to be set
    // on this path too.
    Owner<SXExportParams2> stored(mgr.getDefaultPreset());
    EXPECT_TRUE(stored.get()->mIsDefault);
    EXPECT_EQ(stored.get()->mQuality, 61);
    EXPECT_EQ(stored.get()->mName, "Last Export");
    SXSettings::sharedInstance()->setDocEditOptionsData(saved);
}

namespace {

// One kind of style, driven through its class's operations.
struct StyleKind {
    QString categoryID;
    QString name;
    QString type;
    QString pluginID;
    bool blankFirst = false;
    // Makes a sub-preset with a mark value; the operations below take it.
    std::function<CBaseCore*(int mark)> make;
    // The flag tells whether something was stored; the returned code does not, because cancelling
    // the dialog is a success.
    std::function<VXResult(CBaseCore*, bool*)> saveNew;
    std::function<VXResult(CBaseCore*, bool*)> rename;
    std::function<VXResult(bool*, QByteArray*)> remove;
    std::function<VXResult(QComboBox*)> fillMenu;
    std::function<bool(const QString&)> nameExists;
    // The stored styles as (name, mark), with the identifier of each.
    std::function<VXResult(QList<QPair<QString, int>>*, QList<QByteArray>*)> list;
    // Name and mark are written only if a style was found. For an unknown identifier the code is
    // success and both keep their earlier values.
    std::function<VXResult(const QByteArray&, QString*, int*)> load;
    std::function<QByteArray(CBaseCore*)> styleID;
};

StyleKind kindOf(const QString& categoryID, const QString& name, const QString& type, const QString& pluginID,
                 bool blankFirst) {
    StyleKind k;
    k.categoryID = categoryID;
    k.name = name;
    k.type = type;
    k.pluginID = pluginID;
    k.blankFirst = blankFirst;
    return k;
}

// An unchecked cast: the object must really be of type T. This holds as long as a kind's functions
// get only objects from that kind's own make.
template <typename T> T* as(CBaseCore* object) {
    return static_cast<T*>(object);
}

// Builds four kinds from three classes. Sharpening and watermarks have fixed categories, while
// SXRenameRules serves two and takes the category as an argument.
std::vector<StyleKind> styleKinds() {
    std::vector<StyleKind> kinds;
    {
        StyleKind k =
            kindOf("export.sharpen.category", "Export Sharpen", "export_sharpen", "export.sharpen", false);
        k.make = [](int mark) {
            auto* p = new SXExportSharpeningParams();
            p->mAmount = mark;
            return static_cast<CBaseCore*>(p);
        };
        k.saveNew = [](CBaseCore* o, bool* s) {
            return SXExportSharpeningParams::saveNewStyle(as<SXExportSharpeningParams>(o), nullptr, s, false);
        };
        k.rename = [](CBaseCore* o, bool* s) {
            return SXExportSharpeningParams::renameStyle(as<SXExportSharpeningParams>(o), nullptr, s);
        };
        k.remove = [](bool* d, QByteArray* id) {
            return SXExportSharpeningParams::deleteStyleDialog(nullptr, d, id);
        };
        k.fillMenu = [](QComboBox* m) { return SXExportSharpeningParams::fillStyleMenu(m, true); };
        k.nameExists = [](const QString& n) { return SXExportSharpeningParams::styleNameExists(n); };
        k.list = [](QList<QPair<QString, int>>* out, QList<QByteArray>* ids) {
            std::vector<Owner<SXExportSharpeningParams>> styles;
            VXResult err = SXExportSharpeningParams::loadStyles(&styles);
            for (const auto& s : styles) {
                // The amount set in make comes back as the mark, so the list check covers content
                // as well as names.
                out->append({s.get()->mStyleName, s.get()->mAmount});
                ids->append(s.get()->mStyleUuid);
            }
            return err;
        };
        k.load = [](const QByteArray& id, QString* name, int* mark) {
            SXExportSharpeningParams* p = nullptr;
            VXResult err = SXExportSharpeningParams::loadStyle(id, &p);
            Owner<SXExportSharpeningParams> owner(p);
            // The comma joins both assignments into the one statement that the null check guards.
            if (p) *name = p->mStyleName, *mark = p->mAmount;
            return err;
        };
        k.styleID = [](CBaseCore* o) { return as<SXExportSharpeningParams>(o)->mStyleUuid; };
        kinds.push_back(k);
    }
    {
        StyleKind k = kindOf("watermarks.category", "Watermarks", "watermark", "watermark", false);
        k.make = [](int mark) {
            auto* p = new SXExportWatermarkParams();
            // The mark goes into the size of one entry, so saving and loading must carry the
            // nested list of entries, not just plain fields.
            Owner<SXExportWatermarkEntry> e(new SXExportWatermarkEntry());
            e.get()->mType = SXExportWatermarkEntry::kTypeLogo;
            e.get()->mSize = mark;
            p->addEntry(e.get());
            return static_cast<CBaseCore*>(p);
        };
        k.saveNew = [](CBaseCore* o, bool* s) {
            return SXExportWatermarkParams::saveNewStyle(as<SXExportWatermarkParams>(o), nullptr, s);
        };
        k.rename = [](CBaseCore* o, bool* s) {
            return SXExportWatermarkParams::renameStyle(as<SXExportWatermarkParams>(o), nullptr, s);
        };
        k.remove = [](bool* d, QByteArray* id) {
            return SXExportWatermarkParams::deleteStyleDialog(nullptr, d, id);
        };
        k.fillMenu = [](QComboBox* m) { return SXExportWatermarkParams::fillStyleMenu(m); };
        k.nameExists = [](const QString& n) { return SXExportWatermarkParams::styleNameExists(n); };
        k.list = [](QList<QPair<QString, int>>* out, QList<QByteArray>* ids) {
            std::vector<Owner<SXExportWatermarkParams>> styles;
            VXResult err = SXExportWatermarkParams::loadStyles(&styles);
            for (const auto& s : styles) {
                // Relies on make having added one entry to each watermark style; with an empty
                // list this access would be out of range.
                out->append({s.get()->mStyleName, s.get()->mEntries.at(0).get()->mSize});
                ids->append(s.get()->mStyleUuid);
            }
            return err;
        };
        k.load = [](const QByteArray& id, QString* name, int* mark) {
            SXExportWatermarkParams* p = nullptr;
            VXResult err = SXExportWatermarkParams::loadStyle(id, &p);
            Owner<SXExportWatermarkParams> owner(p);
            if (p) *name = p->mStyleName, *mark = p->mEntries.at(0).get()->mSize;
            return err;
        };
        k.styleID = [](CBaseCore* o) { return as<SXExportWatermarkParams>(o)->mStyleUuid; };
        kinds.push_back(k);
    }
    for (const auto& [category, type] :
         {std::pair<QString, QString>{"rename.rules.category", "rename_rules"},
          std::pair<QString, QString>{"folder.rules.category", "folder_rules"}}) {
        // A lambda cannot capture a structured binding before C++20, hence the named copy. The
        // lambdas take it by value because they outlive this loop.
        const QString cat = category;
        StyleKind k = kindOf(cat, "Rename Rules", type, "rename.rules", true);
        k.make = [](int mark) {
            auto* r = new SXRenameRules();
            r->mSequenceStart = mark;
            return static_cast<CBaseCore*>(r);
        };
        k.saveNew = [cat](CBaseCore* o, bool* s) {
            return SXRenameRules::saveNewStyle(cat, as<SXRenameRules>(o), nullptr, s);
        };
        k.rename = [cat](CBaseCore* o, bool* s) {
            return SXRenameRules::renameStyle(cat, as<SXRenameRules>(o), nullptr, s);
        };
        k.remove = [cat](bool* d, QByteArray* id) {
            return SXRenameRules::deleteStyleDialog(cat, nullptr, d, id);
        };
        k.fillMenu = [cat](QComboBox* m) { return SXRenameRules::fillStyleMenu(cat, m); };
        k.nameExists = [cat](const QString& n) { return SXRenameRules::styleNameExists(cat, n); };
        k.list = [cat](QList<QPair<QString, int>>* out, QList<QByteArray>* ids) {
            std::vector<Owner<SXRenameRules>> styles;
            VXResult err = SXRenameRules::loadStyles(cat, &styles);
            for (const auto& s : styles) {
                out->append({s.get()->mStyleName, s.get()->mSequenceStart});
                ids->append(s.get()->mStyleUuid);
            }
            return err;
        };
        // Loading takes no category, since the identifier alone finds the style.
        k.load = [](const QByteArray& id, QString* name, int* mark) {
            SXRenameRules* r = nullptr;
            VXResult err = SXRenameRules::loadStyle(id, &r);
            Owner<SXRenameRules> owner(r);
            if (r) *name = r->mStyleName, *mark = r->mSequenceStart;
            return err;
        };
        k.styleID = [](CBaseCore* o) { return as<SXRenameRules>(o)->mStyleUuid; };
        kinds.push_back(k);
    }
    return kinds;
}

// The menu as texts, "-" for the separator, "(off)" after a disabled item.
QStringList menuTexts(QComboBox* menu) {
    QStringList out;
    // Gives null for a model of another class, in which case the enabled state is not looked at
    // and no text gets the "(off)" mark.
    auto* model = qobject_cast<QStandardItemModel*>(menu->model());
    for (int i = 0; i < menu->count(); ++i) {
        // Qt marks the separators of a combo box with this accessible description; they have no
        // text to tell them by.
        QString text = menu->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator"
                           ? QStringLiteral("-")
                           : menu->itemText(i);
        // Separators are disabled items as well, so they are left out here to stay a bare "-".
        if (model && !model->item(i)->isEnabled() && text != "-") text += " (off)";
        out << text;
    }
    return out;
}

} // namespace

// Runs the same life cycle for each kind: empty menu, save, refused name, cancel, list, rename,
// delete. The kinds share one store, so a style showing up under the wrong category would upset
// the lists.
TEST_F(ExportStore, StylesOfEveryKind) {
    for (const StyleKind& k : styleKinds()) {
        SCOPED_TRACE(k.categoryID.toStdString());
        // Filled once now and again after the rename. The second fill must replace the first, or
        // the old commands would turn up among the expected texts.
        QComboBox menu;
        // No styles yet: the commands, three of them off.
        ASSERT_EQ(k.fillMenu(&menu), kVXNoErr);
        const QStringList commands = {"Update Preset With Current Settings", "Rename Preset...",
                                      "Save New Preset...", "Delete Preset..."};
        // The rename and folder kinds start their menu with a blank item, which shifts what
        // follows by one. Only saving is possible here, as there is no style yet to update, rename
        // or delete.
        QStringList expected = k.blankFirst ? QStringList{""} : QStringList();
        expected << "-" << commands[0] + " (off)" << commands[1] + " (off)" << commands[2]
                 << commands[3] + " (off)";
        EXPECT_EQ(menuTexts(&menu), expected);

        // The hidden category was made with the kind's properties.
        VXNDCategoryOwner category;
        ASSERT_EQ(store->getCategoryByUUIDCopy(k.categoryID, category.out()), kVXNoErr);
        ASSERT_TRUE(category);
        EXPECT_EQ(category.get()->name(), k.name);
        EXPECT_EQ(category.get()->type(), k.type);
        EXPECT_EQ(category.get()->pluginIDs(), QStringList{k.pluginID});
        EXPECT_EQ(category.get()->usage(), 3);
        EXPECT_FALSE(category.get()->isVisibleToUser());

        // Save two styles; the second name is refused once (it exists) and
        // a name differing only in case is accepted.
        Owner<CBaseCore> first(k.make(11));
        bool saved = false;
        answers = {QString("Style 10")};
        requests.clear();
        ASSERT_EQ(k.saveNew(first.get(), &saved), kVXNoErr);
        EXPECT_TRUE(saved);
        const QByteArray firstID = k.styleID(first.get());
        EXPECT_FALSE(firstID.isEmpty());
        EXPECT_TRUE(k.nameExists("Style 10"));
        // Names are told apart by case, so "style 10" is still free while "Style 10" is taken.
        EXPECT_FALSE(k.nameExists("style 10"));
        Owner<CBaseCore> second(k.make(22));
        // The first answer is taken, so the dialog must come back with an error text and a raised
        // attempt number; the second answer is then accepted.
        answers = {QString("Style 10"), QString("style 2")};
        requests.clear();
        ASSERT_EQ(k.saveNew(second.get(), &saved), kVXNoErr);
        EXPECT_TRUE(saved);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].kind, "style-save");
        EXPECT_EQ(requests[1].attempt, 1);
        EXPECT_FALSE(requests[1].error.isEmpty());

        // Cancelled: nothing saved.
        Owner<CBaseCore> third(k.make(33));
        answers.clear();
        ASSERT_EQ(k.saveNew(third.get(), &saved), kVXNoErr);
        // The flag was still true from the save before, so this also checks that a cancelled
        // dialog resets it.
        EXPECT_FALSE(saved);

        QList<QPair<QString, int>> styles;
        QList<QByteArray> ids;
        ASSERT_EQ(k.list(&styles, &ids), kVXNoErr);
        // Sharpening lists by name as a person reads it; the others keep
        // the store's order (by name).
        const QList<QPair<QString, int>> byNatural = {{"style 2", 22}, {"Style 10", 11}};
        const QList<QPair<QString, int>> byStore = {{"Style 10", 11}, {"style 2", 22}};
        EXPECT_EQ(styles, k.categoryID == "export.sharpen.category" ? byNatural : byStore);

        // Renaming keeps the identifier, so presets that refer to it find it.
        answers = {QString("Renamed")};
        ASSERT_EQ(k.rename(first.get(), &saved), kVXNoErr);
        EXPECT_TRUE(saved);
        EXPECT_EQ(k.styleID(first.get()), firstID);
        QString name;
        int mark = 0;
        ASSERT_EQ(k.load(firstID, &name, &mark), kVXNoErr);
        // Loaded again from the store: the new name with the old mark of 11, so the rename changed
        // the stored style and not only the object in memory.
        EXPECT_EQ(name, "Renamed");
        EXPECT_EQ(mark, 11);

        ASSERT_EQ(k.fillMenu(&menu), kVXNoErr);
        const QStringList texts = menuTexts(&menu);
        const int offset = k.blankFirst ? 1 : 0;
        // After the optional blank item come the two styles, then the separator and the commands.
        // With styles present, none of the commands carries "(off)" any more.
        EXPECT_EQ(texts.mid(offset + 2), (QStringList{"-"} << commands));
        const int renamedAt = texts.indexOf("Renamed");
        ASSERT_GE(renamedAt, offset);
        // The item carries the identifier, so a choice in the menu can be resolved without going
        // by the name.
        EXPECT_EQ(menu.itemData(renamedAt).toString().toUtf8(), firstID);

        // Delete through the dialog.
        bool deleted = false;
        QByteArray deletedID;
        // The delete dialog is answered with the identifier of the chosen style, not with its
        // displayed name.
        answers = {QString::fromUtf8(firstID)};
        ASSERT_EQ(k.remove(&deleted, &deletedID), kVXNoErr);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(deletedID, firstID);
        // Still a success after the deletion; the list check below is what shows that the style is
        // gone.
        ASSERT_EQ(k.load(firstID, &name, &mark), kVXNoErr);
        styles.clear();
        ids.clear();
        ASSERT_EQ(k.list(&styles, &ids), kVXNoErr);
        EXPECT_EQ(styles, (QList<QPair<QString, int>>{{"style 2", 22}}));
        // A cancelled delete deletes nothing.
        answers.clear();
        ASSERT_EQ(k.remove(&deleted, &deletedID), kVXNoErr);
        EXPECT_FALSE(deleted);
        // The identifier was filled by the deletion before, so a cancelled dialog has to clear it
        // for the caller.
        EXPECT_TRUE(deletedID.isEmpty());
    }
}

TEST_F(ExportStore, StyleEdgeCases) {
    // Another identifier makes an untyped "Rename Rules" category.
    VXNDCategoryOwner other;
    ASSERT_EQ(SXRenameRules::styleCategory("import.rules.category", other.out()), kVXNoErr);
    ASSERT_TRUE(other);
    EXPECT_EQ(other.get()->name(), "Rename Rules");
    EXPECT_TRUE(other.get()->type().isEmpty());

    SXRenameRules* none = nullptr;
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(SXRenameRules::loadStyle(QByteArray(), &none), kVXErrBadArgument);
        EXPECT_EQ(log.entries().size(), 1u);
    }
    // As with export presets, an unknown identifier gives success and null, whereas the empty one
    // above is refused and logged.
    EXPECT_EQ(SXRenameRules::loadStyle("no-such-style", &none), kVXNoErr);
    EXPECT_EQ(none, nullptr);

    // A stored style that is not JSON stops the list with 1001; one without
    // data with 1026.
    VXNDCategoryOwner sharpen;
    ASSERT_EQ(SXExportSharpeningParams::styleCategory(sharpen.out()), kVXNoErr);
    // Built by hand, because saveStyle starts from a parameter object and could not produce
    // unreadable data.
    VXNDPresetOwner bad(new VXNDPresetWrapper("not json", 3));
    bad.get()->setName("Bad");
    bad.get()->addCategoryID(sharpen.get()->getUUID());
    ASSERT_EQ(store->savePreset(bad.get(), false, QString()), kVXNoErr);
    std::vector<Owner<SXExportSharpeningParams>> styles;
    // Stricter than the export preset list, which leaves a damaged entry out and carries on: here
    // one bad style makes the whole call fail.
    EXPECT_EQ(SXExportSharpeningParams::loadStyles(&styles), 1001);
    bad.get()->setData(QByteArray(""));
    ASSERT_EQ(store->savePreset(bad.get(), true, QString()), kVXNoErr);
    styles.clear();
    EXPECT_EQ(SXExportSharpeningParams::loadStyles(&styles), kVXErrNullObject);

    // Factory styles are not offered for deletion.
    Owner<SXExportSharpeningParams> factory(new SXExportSharpeningParams());
    factory.get()->mStyleName = "Factory";
    ASSERT_EQ(SXExportSharpeningParams::saveStyle(factory.get(), true), kVXNoErr);
    bool deleted = false;
    QByteArray id;
    answers.clear();
    requests.clear();
    SXExportSharpeningParams::deleteStyleDialog(nullptr, &deleted, &id);
    ASSERT_EQ(requests.size(), 1u);
    // The cancelled dialog was still recorded, so its choices can be read. "Bad" is offered
    // although its data is empty, so a damaged style can still be deleted, while "Factory" is
    // missing.
    EXPECT_EQ(requests[0].choiceTexts, QStringList{"Bad"});
}

TEST_F(ExportStore, PhotoJobAndResultRecords) {
    // A file outside the catalog: its path is its location's, its name the
    // file name.
    Owner<SXExportPhoto> photo(new SXExportPhoto());
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(dir + "/Beach Day.jpg"));
    photo.get()->setLocation(location);
    // Setting the object already held must not release it before taking the new reference, or the
    // photo could be left with a destroyed location.
    photo.get()->setLocation(location); // the same value again is safe
    location->Release();
    VXQtPath path;
    ASSERT_EQ(photo.get()->path(&path), kVXNoErr);
    EXPECT_EQ(path.toString(), dir + "/Beach Day.jpg");
    EXPECT_EQ(photo.get()->displayName(), "Beach Day.jpg");

    // The cropped size: the settings are applied once and remembered.
    auto metadata = std::make_shared<VXExploreMetadata>();
    metadata->width = 6000;
    metadata->height = 4000;
    photo.get()->setMetadata(metadata);
    VXRect rect{};
    // With no plugin settings there is no crop to work out, so the size comes straight from the
    // metadata and no resolver is needed.
    ASSERT_TRUE(photo.get()->croppedSize(&rect));
    EXPECT_EQ(rect.width, 6000);
    Owner<SXExportPhoto> cropped(new SXExportPhoto());
    cropped.get()->setMetadata(metadata);
    // Arbitrary bytes: the resolver below ignores its data argument, so the test depends on
    // settings being present and not on what they hold.
    CFRef<CFDataRef> settings(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("crop"), 4));
    cropped.get()->setPluginSettings("resize", settings.get());
    {
        scalora_test::LogCapture log;
        // Fails without a resolver and logs once. The failure is not remembered, since the same
        // photo succeeds as soon as a resolver is set.
        EXPECT_FALSE(cropped.get()->croppedSize(&rect)); // nothing can read the settings yet
        EXPECT_EQ(log.entries().size(), 1u);
    }
    int calls = 0;
    // Set for the class as a whole and holding a reference to a local counter, so it is removed
    // right after use. Halving makes a repeated run visible: applied twice to 6000 it would give
    // 1500 instead of 3000.
    SXExportPhoto::setCropResolver([&calls](CFDataRef, const QString&, VXRect* r) {
        ++calls;
        r->width /= 2;
        r->height /= 2;
        return VXResult(kVXNoErr);
    });
    ASSERT_TRUE(cropped.get()->croppedSize(&rect));
    ASSERT_TRUE(cropped.get()->croppedSize(&rect));
    SXExportPhoto::setCropResolver({});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rect.width, 3000);
    EXPECT_EQ(rect.height, 2000);

    // The rename context gets the catalog item of the key and the cropped
    // size.
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos({VXQtPath(dir + "/catalog/IMG_1.jpg")}, &added), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/catalog/IMG_1.jpg"), &key), kVXNoErr);
    Owner<SXExportPhoto> catalogued(new SXExportPhoto());
    catalogued.get()->mKey = key;
    catalogued.get()->setMetadata(metadata);
    SXRenameEngine::RenameEngineContext context;
    // The photo was given only a key and metadata. The item, the display name and the path must
    // therefore be looked up in the shared catalog.
    catalogued.get()->fillRenameContext(context);
    ASSERT_NE(context.item(), nullptr);
    EXPECT_EQ(context.item()->name(), "IMG_1.jpg");
    EXPECT_EQ(context.cropRect.width, 6000);
    EXPECT_EQ(catalogued.get()->displayName(), "IMG_1.jpg");
    ASSERT_EQ(catalogued.get()->path(&path), kVXNoErr);
    EXPECT_EQ(path.toString(), dir + "/catalog/IMG_1.jpg");

    // The list's current photo.
    photo.get()->mKey = VXExploreKey("a");
    cropped.get()->mKey = VXExploreKey("b");
    Owner<SXExportPhotoList> list(SXExportPhotoList::fromPhotos({photo.get(), cropped.get()}));
    // A key that matches nothing leaves the first photo current, so the list still has one to
    // show.
    list.get()->setCurrentByKey(VXExploreKey("zzz"));
    EXPECT_EQ(list.get()->current(), photo.get());
    list.get()->setCurrentByKey(VXExploreKey("b"));
    EXPECT_EQ(list.get()->current(), cropped.get());
    EXPECT_TRUE(cropped.get()->mIsCurrent);

    // A job with one background preset runs in the background.
    Owner<SXExportJobData> job(new SXExportJobData());
    job.get()->setPhotoList(list.get());
    Owner<SXExportParams2> fg(new SXExportParams2());
    Owner<SXExportParams2> bg(new SXExportParams2());
    job.get()->addPresets({fg.get()});
    EXPECT_FALSE(job.get()->runsInBackground());
    bg.get()->mAsync = true;
    // Adds to the presets already in the job, giving two. One asynchronous preset is enough to
    // send the whole job to the background.
    job.get()->addPresets({bg.get()});
    EXPECT_EQ(job.get()->presetCount(), 2);
    EXPECT_TRUE(job.get()->runsInBackground());

    // A copied result holds its own reference to the item and never the
    // runner's mark.
    Owner<SXExportResult> result(new SXExportResult());
    VXExploreBaseItem* item = VXExploreBaseItem::create(kVXExploreItemPhoto);
    // The item now has two references, one from create and one held by the result.
    result.get()->setItem(item);
    result.get()->mRenderedDoc = true;
    result.get()->mResult = 1204;
    {
        SXExportResult copy(*result.get());
        // Only the runner's mark is left behind in a copy; the result code 1204 is carried over.
        EXPECT_FALSE(copy.mRenderedDoc);
        EXPECT_EQ(copy.mResult, 1204);
        EXPECT_EQ(item->RefCount(), 3);
    }
    // The copy gave its reference back on leaving the block, which brings the count from 3 to 2.
    // The release below ends the test's own, and the result drops the last.
    EXPECT_EQ(item->RefCount(), 2);
    item->Release();
}

TEST_F(ExportStore, RunnerCacheReadsAssetsOnceAndClearsDocuments) {
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(2));
    int reads = 0;
    // Replaces reading from disk with a counter and a small generated image, so the path need not
    // exist.
    cache.get()->setAssetLoader([&reads](const VXQtPath&, VXImageRef* image) {
        ++reads;
        return VXImageCreateWithParams2(VXRect{0, 0, 4, 4}, 8, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                        image);
    });
    VXImageRef a = nullptr, b = nullptr;
    ASSERT_EQ(cache.get()->loadAsset(VXQtPath("/logo.png"), &a), kVXNoErr);
    ASSERT_EQ(cache.get()->loadAsset(VXQtPath("/logo.png"), &b), kVXNoErr);
    // The same image and a single read show that the second request was served from the cache.
    // Every load hands out a reference of its own, so both are released below.
    EXPECT_EQ(a, b);
    EXPECT_EQ(reads, 1);
    VXImageRelease(a);
    VXImageRelease(b);
    // The real reader gives the file's code for a missing logo.
    Owner<SXExportRunnerCache> real(new SXExportRunnerCache(0));
    VXImageRef missing = nullptr;
    {
        scalora_test::LogCapture log;
        EXPECT_NE(real.get()->loadAsset(VXQtPath(dir + "/missing.png"), &missing), kVXNoErr);
    }
    EXPECT_EQ(missing, nullptr);

    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, 2, 2}, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    ASSERT_TRUE(doc);
    SXExportRunnerCache::RenderKey key{VXExploreKey("k"), false, 16, false};
    cache.get()->setDocument(key, doc);
    // Returns an extra reference that the caller must release. The cache holds one of its own, and
    // the test keeps the one from creation until the end.
    VXDocRef got = cache.get()->document(key);
    EXPECT_EQ(got, doc);
    VXDocRelease(got);
    // Another depth or the layers of the same photo are another document.
    SXExportRunnerCache::RenderKey eightBit = key;
    eightBit.depth = 8;
    SXExportRunnerCache::RenderKey layered = key;
    layered.layered = true;
    EXPECT_EQ(cache.get()->document(eightBit), nullptr);
    EXPECT_EQ(cache.get()->document(layered), nullptr);
    cache.get()->clear();
    EXPECT_EQ(cache.get()->document(key), nullptr);
    VXDocRelease(doc);
    // The start value of 5 counts only for the first request. The cache then keeps its own
    // counter, so asking again with the same start gives 6.
    EXPECT_EQ(cache.get()->nextSequence(nullptr, 5), 5);
    EXPECT_EQ(cache.get()->nextSequence(nullptr, 5), 6);
}
