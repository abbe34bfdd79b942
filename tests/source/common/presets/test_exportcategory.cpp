// Preset packages made from a category: the package's name and entries, the
// user's extras its presets use (stock ones stay home), presets of one name,
// refusals, and the package read back by the package installer into a fresh
// store with its category tree.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "SXPresetPkgMgr.h"
#include "sxundocmdexportpresetcategory.h"
#include "vx/archive/VXUnzip.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Gives the names in archive order. A file that can't be opened, or that has no first entry, gives
// an empty list, so a caller's check for an entry then fails.
QStringList zipEntries(const QString& path) {
    QStringList names;
    VXUnzipRef unzip = VXUnzipCreate();
    if (VXUnzipOpen(unzip, path.toStdString()) == kVXNoErr && VXUnzipSetFirstFileCurrent(unzip) == kVXNoErr) {
        // The first entry is already current here, so its name is read before moving on. Any
        // result other than kVXNoErr ends the walk.
        do {
            names << QString::fromStdString(VXUnzipGetCurrentFileNameCopy(unzip));
        } while (VXUnzipSetNextFileCurrent(unzip) == kVXNoErr);
    }
    VXUnzipRelease(unzip);
    return names;
}

// Settings with a bundle whose first filter names an extra.
QByteArray settingsNaming(const char* bundleClass, const QList<QPair<const char*, QString>>& strings,
                          const char* userKey, bool user) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRectMake(0, 0, 40, 30), 1), kVXNoErr);
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, bundleClass, -1, &bundle),
              kVXNoErr);
    // The EXPECTs above don't leave the function, so this keeps a failed insert from being
    // dereferenced. The empty result is caught by the test's asserts on its user settings.
    if (!bundle || bundle->stackItemCount() == 0) return {};
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    for (const auto& [key, value] : strings) {
        CFRef<CFStringRef> text(VXCFStringCreateFromStd(value.toStdString()));
        item->setParamCFString(key, text.get());
    }
    // This flag, not the name, tells a user's extra from a stock one. The export test sets it for
    // "Paper" and "Teal" and leaves it off for "Canvas".
    item->setParamBool(userKey, user);
    CFDataRef data = nullptr;
    EXPECT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
    // Releases the archive on return. The QByteArray below is therefore built with its own copy of
    // the bytes, not as a view of them.
    CFRef<CFDataRef> held(data);
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

// Gives each test a temporary home with a store in it and answers the dialogs without a user. The
// store is a shared instance, so only one can be open at a time: a test that wants a second one
// calls closeStore before openStore.
class ExportCategory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mHome.isValid());
        mSavedData = qgetenv("XDG_DATA_HOME");
        // Set before the store is opened and before support paths are asked for, so that anything
        // looked up under this variable lands in the temporary home and not in the user's data.
        qputenv("XDG_DATA_HOME", QFile::encodeName(mHome.filePath("data")));
        openStore("store");
        // The extras are those of the product the filters read them from.
        VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductChromix, nullptr));
        // Answers Ok at once and keeps the box as "title: text", which is the form the tests
        // compare with.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            mBoxes << r.title + ": " + r.text;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        // The responder captures this fixture, so it has to go before the fixture does.
        TessolDialogSeam::setResponder({});
        // The store is closed while its folder still exists; mHome removes the folder only when
        // the fixture is destroyed.
        closeStore();
        qputenv("XDG_DATA_HOME", mSavedData);
    }
    // The database and the user presets both go below a folder of the given name, so "store" and
    // "fresh" have nothing in common.
    void openStore(const QString& name) {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(mHome.filePath(name + "/db"), true));
        params->setUserPresetFileLocation(VXQtPath(mHome.filePath(name + "/user"), true));
        ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
        params->Release();
    }
    void closeStore() {
        // Shut down through the shared pointer before that is cleared. With no store open this
        // step is skipped, so TearDown may call it in any state.
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    VXNDService* store() { return VXNDService::sharedInstance(); }
    // An empty parent makes a top-level category. The identifier returned is what presets and
    // subcategories use to refer to it.
    QString category(const QString& name, const QString& parent) {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setName(name);
        c.get()->setUsage(1);
        c.get()->setType(VXNDPresetCategory::kUserCategoryType);
        c.get()->setParentUUID(parent);
        EXPECT_EQ(store()->saveCategory(c.get(), QString()), kVXNoErr);
        return c.get()->getUUID();
    }
    // Names need not be unique: saving "Warm" twice gives two presets with identifiers of their
    // own.
    QString preset(const QString& name, const QString& categoryID, const QByteArray& data) {
        VXNDPresetOwner p(new VXNDPresetWrapper(data, 1));
        p.get()->setName(name);
        p.get()->setCategoryIDs({categoryID});
        EXPECT_EQ(store()->savePreset(p.get(), false, QString()), kVXNoErr);
        return p.get()->getUUID();
    }
    // A user extra of a support kind, as the Extras Manager files it.
    QString extra(int32_t kind, const QString& category, const QString& file) {
        // Files the extra as support folder of the kind, then category, then file name. The
        // category and name must match the strings put into the settings, or the export has no
        // file to find.
        const QString folder = QString::fromStdString(VXProductGetSupportPath(
                                   VXProductGetProduct(kVXProductChromix, nullptr), 1, kind)) +
                               "/" + category;
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/" + file;
        if (file.endsWith(".cube")) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // A table of size 2 needs 2 * 2 * 2 = 8 rows, with red changing fastest. Each row
            // equals its own grid point, so the table leaves colours as they are.
            f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
        } else {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::gray);
            EXPECT_TRUE(image.save(path));
        }
        return path;
    }
    // Runs the command directly, without an undo stack. The result is read before the command is
    // deleted; a caller that passes `kept` gets the command instead and must delete it.
    VXResult exportTo(const QString& id, const QString& path,
                      SXUndoCmdExportPresetCategory** kept = nullptr) {
        auto* command = new SXUndoCmdExportPresetCategory(nullptr, id, path);
        command->redo();
        const VXResult r = command->result();
        if (kept)
            *kept = command;
        else
            delete command;
        return r;
    }

    QTemporaryDir mHome;
    QByteArray mSavedData;
    QStringList mBoxes;
};

TEST_F(ExportCategory, APackageOfTheTreeWithTheUsersExtrasReadsBackIntoAFreshStore) {
    const QString web = category("Web", QString());
    const QString small = category("Small Prints", web);
    const QByteArray userTexture = settingsNaming(
        PCModel::kBundleTextures, {{"TexturizerTextureName", "Paper"}, {"TexturizerCategoryName", "Mine"}},
        "TexturizerUserTexture", true);
    const QByteArray stockTexture = settingsNaming(
        PCModel::kBundleTextures, {{"TexturizerTextureName", "Canvas"}, {"TexturizerCategoryName", "Stock"}},
        "TexturizerUserTexture", false);
    const QByteArray userTable = settingsNaming(
        PCModel::kBundleColorTable, {{"ColorTableName", "Teal"}, {"ColorTableCategory", "Grades"}},
        "ColorTableUser", true);
    // Without these, settings that failed to build would show up only later, as extras missing
    // from the package.
    ASSERT_FALSE(userTexture.isEmpty());
    ASSERT_FALSE(userTable.isEmpty());
    // The same file name is filed under two kinds, and the package must hold both files, one below
    // Small and one below Large.
    extra(8, "Mine", "Paper.png");
    extra(7, "Mine", "Paper.png");
    // This file really exists, so its absence from the package shows that it was left out on
    // purpose and not merely missing.
    extra(8, "Stock", "Canvas.png");
    extra(20, "Grades", "Teal.cube");
    // Two presets of one name, and the texture used twice.
    preset("Warm", web, userTexture);
    // Both presets name the same texture, so an export that packed extras per preset would add
    // Paper.png twice.
    preset("Warm", web, userTexture);
    preset("Stock look", web, stockTexture);
    preset("Teal", small, userTable);

    // Only the parent folder is made here. The command makes out/Web itself and refuses a folder
    // that already exists.
    QDir().mkpath(mHome.filePath("out"));
    SXUndoCmdExportPresetCategory* command = nullptr;
    ASSERT_EQ(exportTo(web, mHome.filePath("out/Web"), &command), kVXNoErr)
        << mBoxes.join('\n').toStdString();
    std::unique_ptr<SXUndoCmdExportPresetCategory> held(command);
    EXPECT_EQ(mBoxes, QStringList{"Success: The preset category was successfully exported."});
    // The last part of the path serves twice, as the folder and as the name of the package in it.
    const QString zip = mHome.filePath("out/Web/Web.VXPreset");
    EXPECT_EQ(command->zipPath(), zip);
    EXPECT_EQ(QDir(mHome.filePath("out/Web")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Web.VXPreset"})
        << "the working folder goes";
    const QStringList entries = zipEntries(zip);
    // A repeated entry makes the list longer than the set made from it.
    EXPECT_EQ(entries.size(), QSet<QString>(entries.begin(), entries.end()).size()) << "each name once";
    for (const char* e : {"Web/", "Web/Raw Presets/", "Web/Raw Presets/Warm.vxpreset",
                          "Web/Raw Presets/Warm 2.vxpreset", "Web/Raw Presets/Stock look.vxpreset",
                          "Web/Raw Presets/Teal.vxpreset", "Web/Textures/Mine/Small/Paper.png",
                          "Web/Textures/Mine/Large/Paper.png", "Web/LUTs/Grades/Teal.cube"})
        EXPECT_TRUE(entries.contains(e)) << e << "\n" << entries.join('\n').toStdString();
    // The slash matters: "Stock look.vxpreset" belongs in the package, while a folder named Stock
    // does not.
    for (const QString& e : entries)
        EXPECT_FALSE(e.contains("Canvas") || e.contains("Stock/"))
            << "stock extras stay home: " << e.toStdString();
    // The store itself is as it was.
    std::vector<VXNDPresetOwner> before;
    ASSERT_EQ(store()->presetsByCategoryCopy(web, &before), kVXNoErr);
    // Two "Warm" and "Stock look". "Teal" is filed in the subcategory and isn't counted here.
    EXPECT_EQ(before.size(), 3u);

    // Installed into a fresh store, the tree and its presets come back.
    closeStore();
    openStore("fresh");
    // The installer is one shared instance, so hooks set earlier in the process are cleared first.
    SXPresetPkgMgr::instance()->setHooks({});
    EXPECT_EQ(SXPresetPkgMgr::instance()->installPackage(VXQtPath(zip), false), kVXNoErr);
    std::vector<VXNDCategoryOwner> top;
    ASSERT_EQ(store()->subCategoriesCopy(QString(), true, true, &top), kVXNoErr);
    QString webID;
    // Found by name, because the installed category does not keep its old identifier.
    for (const VXNDCategoryOwner& c : top)
        if (c.get()->name() == "Web") webID = c.get()->getUUID();
    ASSERT_FALSE(webID.isEmpty());
    EXPECT_NE(webID, web) << "a new identifier";
    std::vector<VXNDPresetOwner> presets;
    ASSERT_EQ(store()->presetsByCategoryCopy(webID, &presets), kVXNoErr);
    QStringList names;
    for (const VXNDPresetOwner& p : presets)
        names << p.get()->name();
    names.sort();
    // Both come back as "Warm" although one was packed as "Warm 2.vxpreset": the number belongs to
    // the file name only. Sorting makes the check independent of the store's order.
    EXPECT_EQ(names, (QStringList{"Stock look", "Warm", "Warm"}));
    std::vector<VXNDCategoryOwner> below;
    ASSERT_EQ(store()->subCategoriesCopy(webID, true, true, &below), kVXNoErr);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].get()->name(), "Small Prints");
    ASSERT_EQ(store()->presetsByCategoryCopy(below[0].get()->getUUID(), &presets), kVXNoErr);
    // The vector held three presets before the call, so a size of one also shows that its contents
    // are replaced, not added to.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].get()->name(), "Teal");
    EXPECT_EQ(presets[0].get()->data(), userTable);
}

TEST_F(ExportCategory, NamesRefusalsAndAnEmptyCategory) {
    // The name is the last part of the path, and "é" becomes "A" here, not "e". The paths checked
    // below depend on this spelling.
    EXPECT_EQ(SXUndoCmdExportPresetCategory::packageName("/x/Café"), "CafA");
    EXPECT_EQ(SXUndoCmdExportPresetCategory::packageName("/x/Web/"), "Web");
    const QString empty = category("Café", QString());
    QDir().mkpath(mHome.filePath("out"));
    // An empty category still makes a package, named without accents.
    EXPECT_EQ(exportTo(empty, mHome.filePath("out/Café")), kVXNoErr);
    // The folder gets the converted name as well, so a request for out/Café ends up in out/CafA.
    EXPECT_TRUE(QFileInfo::exists(mHome.filePath("out/CafA/CafA.VXPreset")));
    // The package folder exists already: refused in words, nothing written.
    mBoxes.clear();
    // The same request leads to out/CafA again, which the first export has made.
    EXPECT_EQ(exportTo(empty, mHome.filePath("out/Café")), 1002);
    ASSERT_EQ(mBoxes.size(), 1);
    EXPECT_TRUE(mBoxes[0].startsWith("Error: Could not create folder ")) << mBoxes[0].toStdString();
    // The earlier package is still the only thing in the folder, so the refusal neither added to
    // it nor removed it.
    EXPECT_EQ(QDir(mHome.filePath("out/CafA")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"CafA.VXPreset"});
    // A category the store does not know.
    mBoxes.clear();
    EXPECT_EQ(exportTo("no-such-category", mHome.filePath("out/Gone")), kVXErrNotFound);
    EXPECT_EQ(mBoxes, QStringList{"Error: Failed to export the Preset Category"});
    EXPECT_FALSE(QFileInfo::exists(mHome.filePath("out/Gone"))) << "no empty folder left behind";
    // Cancelled before the first preset: nothing is left.
    const QString looks = category("Looks", QString());
    // The data need not be a real archive, because the run stops before this preset is exported.
    preset("Warm", looks, QByteArray("x"));
    // Built here and not through exportTo, since cancel has to come between making the command and
    // running it. It also shows that redo respects a cancel made before it starts.
    SXUndoCmdExportPresetCategory cancelled(nullptr, looks, mHome.filePath("out/Looks"));
    cancelled.cancel();
    cancelled.redo();
    EXPECT_EQ(cancelled.result(), kVXErrCancelled);
    EXPECT_FALSE(QFileInfo::exists(mHome.filePath("out/Looks")));
}

} // namespace
