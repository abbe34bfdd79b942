// Preset files imported into chosen categories of a real preset store.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "log_capture.h"
#include "thread_shortage.h"
#include "vx/core/VXFileMgr.h"
#include "sximportpresetcmd.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

struct Store {
    QTemporaryDir dir;
    VXNDService* service = new VXNDService;
    QString rawCategory, resizeCategory;
    // Without categories: a new user's store.
    explicit Store(bool withCategories = true) {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        EXPECT_EQ(kVXNoErr, service->open(params));
        params->Release();
        VXNDService::setSharedInstance(service);
        if (!withCategories) return;
        rawCategory = category("My Looks", {QStringLiteral("develop")}, 2, "User");
        resizeCategory = category("My Sizes", {VXQtStringFromCF(kVXKMFPluginIDGrowix)}, 2, "User");
        // Saved styles of a resize pane and of another module: never offered.
        category("Sharpening", {VXQtStringFromCF(kVXKMFPluginIDGrowix)}, kVXNDUsageStyle,
                 "resize.sharpening");
        category("Film Looks", {QStringLiteral("develop")}, kVXNDUsageStyle, "develop.looks");
        category("Filters", {QLatin1String(VXNDPresetFile::kBrowseFilterType)}, 4, "browse_search");
    }
    ~Store() {
        TessolDialogSeam::setValueResponder({});
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    QString category(const char* name, const QStringList& plugins, int usage, const char* type) {
        VXNDCategoryOwner c(new VXNDPresetCategory);
        c.get()->setName(QString::fromUtf8(name));
        c.get()->setUsage(usage);
        c.get()->setType(QString::fromUtf8(type));
        c.get()->setPluginIDs(plugins);
        EXPECT_EQ(kVXNoErr, service->saveCategory(c.get(), QString()));
        return c.get()->getUUID();
    }
    QString file(const char* name, const QStringList& types,
                 const std::vector<std::pair<const char*, int>>& presets) {
        QList<VXNDPresetWrapper*> list;
        for (const auto& [presetName, usage] : presets) {
            auto* p = new VXNDPresetWrapper(QByteArray("archive of ") + presetName, usage);
            p->setName(QString::fromUtf8(presetName));
            list << p;
        }
        const QString path = dir.filePath(name);
        EXPECT_EQ(kVXNoErr, VXNDPresetFile::writePresetFile(path, types, list));
        for (VXNDPresetWrapper* p : list)
            p->Release();
        return path;
    }
    QString raw(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList names(const QString& categoryID) {
        std::vector<VXNDPresetOwner> presets;
        service->presetsByCategoryCopy(categoryID, &presets);
        QStringList out;
        for (const VXNDPresetOwner& p : presets)
            out << p.get()->name();
        out.sort();
        return out;
    }
    // Answers the two category choosers: the raw one with its category, the
    // resize one with its category or, when cancelResize, not at all.
    void answerChoosers(bool cancelResize, QStringList* asked) {
        TessolDialogSeam::setValueResponder([=, this](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind != "preset-category-select") return false;
            const bool resize = r.title.contains("Resize");
            *asked << (resize ? "resize" : "raw");
            // Resize presets go only into the resize module's own
            // categories, the others never into them.
            EXPECT_EQ(r.choiceTexts.contains("My Sizes"), resize) << r.choiceTexts.join(", ").toStdString();
            EXPECT_EQ(r.choiceTexts.contains("My Looks"), !resize) << r.choiceTexts.join(", ").toStdString();
            EXPECT_FALSE(r.choiceTexts.contains("Sharpening") || r.choiceTexts.contains("Film Looks") ||
                         r.choiceTexts.contains("Filters"))
                << r.choiceTexts.join(", ").toStdString();
            if (resize && cancelResize) return false;
            const QString wanted = resize ? resizeCategory : rawCategory;
            if (!r.choices.contains(wanted)) return false;
            *value = wanted;
            return true;
        });
    }
    QStringList files() {
        return {file("looks.vxrawpreset", {"lumora.preset"},
                     {{"Warm", kVXNDUsageMerge}, {"Look", kVXNDUsageStyle}}),
                file("web.vxrawresize", {"resize.preset"}, {{"Web 1200", kVXNDUsageMerge}}),
                file("stars.vxrawpreset", {"browse.filter.pane"}, {{"Five stars", kVXNDUsageMerge}}),
                file("empty.vxrawpreset", {"lumora.preset"}, {}),
                raw("corrupt.vxrawpreset", "this is not a property list"),
                raw("OLD.VXEFFECTS", "legacy"),
                raw("notes.txt", "ignored")};
    }
};

} // namespace

TEST(ImportPresets, RealFilesIntoChosenCategoriesWithTheReportsCounts) {
    Store store;
    QStringList asked;
    store.answerChoosers(false, &asked);
    SXImportPresetCmd cmd(store.files());
    cmd.setInteractive(false);
    scalora_test::LogCapture log;
    cmd.redo();
    EXPECT_EQ((QStringList{"raw", "resize"}), asked); // the filter file needs no chooser
    // Warm, Web 1200 and Five stars; the empty file, the corrupt one and the
    // legacy one are errors; the style is refused; the text file is ignored.
    EXPECT_EQ(3, cmd.importedCount());
    EXPECT_EQ(3, cmd.errorCount());
    EXPECT_EQ(QStringLiteral("Imported 3 presets with 3 errors."), cmd.reportText());
    EXPECT_EQ((QStringList{"Warm"}), store.names(store.rawCategory));
    EXPECT_EQ((QStringList{"Web 1200"}), store.names(store.resizeCategory));
    EXPECT_EQ(1, log.count("because it is a style"));
    EXPECT_EQ(0, log.count("1025"));
    // The corrupt file, read for its types and again for its presets, and
    // the legacy one that is no property list.
    EXPECT_EQ(3, log.count("1005"));
    EXPECT_EQ(1, log.count("OLD.VXEFFECTS' is malformed"));
    EXPECT_NE(kVXNoErr, cmd.result());
}

// A legacy effects preset becomes an edit preset of the chosen category
// under the file's name; importing it again replaces it.
TEST(ImportPresets, LegacyEffectsPresetsAreConvertedIntoTheChosenCategory) {
    Store store;
    QStringList asked;
    store.answerChoosers(false, &asked);
    const QString legacy = store.dir.filePath("Warm Film.VXEffects");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                                "/tests/fixtures/presets/legacy/Warm Film.VXEffects",
                            legacy));
    for (int round = 0; round < 2; ++round) {
        SXImportPresetCmd cmd({legacy});
        cmd.setInteractive(false);
        cmd.redo();
        EXPECT_EQ(QStringLiteral("Imported 1 preset."), cmd.reportText());
        EXPECT_EQ(kVXNoErr, cmd.result());
        EXPECT_EQ((QStringList{"Warm Film"}), store.names(store.rawCategory));
    }
    EXPECT_EQ((QStringList{"raw", "raw"}), asked);
}

// A new user has no category of the own: imported presets get one of their
// own rather than an empty chooser.
TEST(ImportPresets, ANewUsersPresetsGoIntoACategoryMadeForThem) {
    Store store(false);
    bool chooserShown = false;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant*) {
        chooserShown = chooserShown || r.kind == "preset-category-select";
        return false;
    });
    SXImportPresetCmd cmd({store.file("looks.vxrawpreset", {"lumora.preset"}, {{"Warm", kVXNDUsageMerge}})});
    cmd.setInteractive(false);
    cmd.redo();
    EXPECT_FALSE(chooserShown);
    EXPECT_EQ(QStringLiteral("Imported 1 preset."), cmd.reportText());
    std::vector<VXNDCategoryOwner> all;
    ASSERT_EQ(kVXNoErr, store.service->categoriesCopy(&all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].get()->name(), "Imported Presets");
    EXPECT_EQ((QStringList{"Warm"}), store.names(all[0].get()->getUUID()));
}

// Preset files under their short names (".vxp", ".vxr", as a command line
// or a drop hands them over) are imported like the long ones, into the
// raw and the resize categories.
TEST(ImportPresets, ShortNamedPresetFilesAreImported) {
    Store store;
    QStringList asked;
    store.answerChoosers(false, &asked);
    SXImportPresetCmd cmd({store.file("cool.vxp", {"lumora.preset"}, {{"Cool", kVXNDUsageMerge}}),
                           store.file("print.VXR", {"resize.preset"}, {{"Print A4", kVXNDUsageMerge}})});
    cmd.setInteractive(false);
    cmd.redo();
    EXPECT_EQ(QStringLiteral("Imported 2 presets."), cmd.reportText());
    EXPECT_EQ((QStringList{"Cool"}), store.names(store.rawCategory));
    EXPECT_EQ((QStringList{"Print A4"}), store.names(store.resizeCategory));
}

// A preset file far larger than any library is refused by its size, before
// a byte of it is read, and counted as an error with a line that says why.
TEST(ImportPresets, AHugePresetFileIsRefusedBeforeItIsRead) {
    Store store;
    QStringList asked;
    store.answerChoosers(false, &asked);
    const QString huge = store.dir.filePath("huge.vxrawpreset");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(VXFileMgr::kPresetFileMaxBytes) + 1)); // sparse: no disk taken
    }
    SXImportPresetCmd cmd({huge});
    cmd.setInteractive(false);
    scalora_test::LogCapture log;
    cmd.redo();
    EXPECT_EQ(0, cmd.importedCount());
    EXPECT_EQ(1, cmd.errorCount());
    EXPECT_GE(log.count("huge.vxrawpreset was not read: it is larger than 64 MB"), 1);
}

TEST(ImportPresets, CancellingOneChooserStillImportsTheOtherGroup) {
    Store store;
    QStringList asked;
    store.answerChoosers(true, &asked);
    SXImportPresetCmd cmd(store.files());
    cmd.setInteractive(false);
    cmd.redo();
    EXPECT_EQ((QStringList{"Warm"}), store.names(store.rawCategory));
    EXPECT_TRUE(store.names(store.resizeCategory).isEmpty());
    EXPECT_EQ(2, cmd.importedCount()); // Warm and Five stars
    // The report says why the resize file came in with nothing.
    EXPECT_TRUE(cmd.reportText().endsWith(
        "No category was chosen for the resize presets; those files were not imported."))
        << cmd.reportText().toStdString();
}

TEST(ImportPresets, ACancelStopsBetweenFilesAndKeepsWhatCameIn) {
    Store store;
    QStringList asked;
    store.answerChoosers(false, &asked);
    const QStringList files = {store.file("a.vxrawpreset", {"lumora.preset"}, {{"A", kVXNDUsageMerge}}),
                               store.file("b.vxrawpreset", {"lumora.preset"}, {{"B", kVXNDUsageMerge}})};
    SXImportPresetCmd cmd(files);
    cmd.setInteractive(false);
    int asks = 0;
    cmd.setCancelQuery([&asks] { return ++asks > 1; });
    cmd.redo();
    EXPECT_EQ(1, cmd.importedCount());
    EXPECT_EQ((QStringList{"A"}), store.names(store.rawCategory));
    EXPECT_EQ(QStringLiteral("Imported 1 preset."), cmd.reportText());

    // No files and nothing chosen: nothing happens.
    SXImportPresetCmd none;
    none.setInteractive(false);
    none.redo();
    EXPECT_EQ(kVXNoErr, none.result());
    EXPECT_EQ(0, none.importedCount());
    none.undo();
    EXPECT_EQ(kVXErrNotSupported, none.result());
}

// Where no thread can be made the import runs on the caller: the presets
// come in, rather than none imported and nothing said.
TEST(ImportPresets, WithoutANewThreadTheImportRunsOnTheCaller) {
    // The child runs as the unprivileged user: its temporary folders go
    // into one handed to it.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    scalora_test::handToUnprivilegedUser(QFile::encodeName(shared.path()).toStdString());
    const QByteArray tmp = QFile::encodeName(shared.path());
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&tmp] {
        qputenv("TMPDIR", tmp);
        Store store;
        if (!store.dir.isValid()) return 10;
        QStringList asked;
        store.answerChoosers(false, &asked);
        SXImportPresetCmd cmd({store.file("cool.vxp", {"lumora.preset"}, {{"Cool", kVXNDUsageMerge}})});
        cmd.setInteractive(false);
        cmd.redo();
        if (cmd.importedCount() != 1) {
            std::fprintf(stderr, "report: %s\n", qPrintable(cmd.reportText()));
            return 11;
        }
        return store.names(store.rawCategory) == QStringList{"Cool"} ? 0 : 12;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}
