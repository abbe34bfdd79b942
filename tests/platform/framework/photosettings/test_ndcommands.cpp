// The framework's preset commands over a real preset store: saving settings
// as a preset on an undo stack (a new preset, and one replacing a stored
// preset), and exporting a preset to a file that the preset import reads
// back, its target chosen through the dialog seam.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

#include <map>

#include "file_fixture.h"
#include "sximportpresetcmd.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNDUndoCmdExportPreset.h"
#include "vx/framework/VXNDUndoCmdSaveSettings.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// The string preferences in a map, as the settings wrapper keeps them.
class MapPreferences : public IVXPreferences {
public:
    // The map is borrowed, so it must outlive this object. The tests read it directly after a
    // command has run to see what the command stored.
    explicit MapPreferences(std::map<QString, QString>* values) : mValues(values) {}
    // Only string preferences are kept here. A command that asked for another type of value would
    // get an error rather than a made-up default.
    VXResult reservedOperation1() override { return kVXErrNotSupported; }
    VXResult setKeyValue(const QString&, const VXExploreKey&) override { return kVXErrUnknownPreference; }
    VXResult setStringValue(const QString& preference, const QString& value) override {
        (*mValues)[preference] = value;
        return kVXNoErr;
    }
    VXResult setIntValue(const QString&, int32_t) override { return kVXErrUnknownPreference; }
    VXResult intValue(const QString&, int32_t*) override { return kVXErrUnknownPreference; }
    VXResult stringValue(const QString& preference, QString* value) override {
        // A key that was never stored is an error and leaves *value untouched, so a caller can
        // tell "no folder kept" from a kept empty string.
        auto it = mValues->find(preference);
        if (it == mValues->end()) return kVXErrUnknownPreference;
        *value = it->second;
        return kVXNoErr;
    }
    VXResult keyValue(const QString&, VXExploreKey*) override { return kVXErrUnknownPreference; }
    VXResult reservedOperation2() override { return kVXErrNotSupported; }
    void reservedNotification1() override {}
    void reservedNotification2() override {}

private:
    std::map<QString, QString>* mValues;
};

// Each test starts with an open store that holds three user categories, two for the resize plug-in
// and one for the develop plug-in, and no presets. The commands take no service argument, which is
// why the store is also published as the shared instance.
class PresetCommands : public ::testing::Test {
protected:
    // The service member is assigned before the first assertion, because GoogleTest runs TearDown
    // even after a fatal failure in SetUp, and TearDown uses the pointer without a check.
    void SetUp() override {
        dir = testfiles::tempRoot("ndc-");
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        service = new VXNDService();
        ASSERT_EQ(service->open(params), kVXNoErr);
        params->Release();
        VXNDService::setSharedInstance(service);
        sizes = makeCategory("Sizes", {resizeID()});
        favorites = makeCategory(VXNDPresetCategory::kFavoritesCategoryName, {resizeID()});
        looks = makeCategory("Looks", {"develop"});
    }
    // The responders are lambdas that capture locals of the finished test by reference, so they
    // are cleared before anything else. The shared instance is cleared before the shutdown, so
    // that a closed service can't be fetched through it; the fixture's own reference is released
    // last.
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setFileResponder({});
        TessolDialogSeam::setValueResponder({});
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    static QString resizeID() { return VXQtStringFromCF(kVXKMFPluginIDGrowix); }
    // The wrapper lives only for this call. The tests refer to the category by the returned
    // identifier, which isn't known beforehand because no test sets it.
    QString makeCategory(const QString& name, const QStringList& plugins) {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setUsage(kVXNDUsageMerge);
        c.get()->setType(VXNDPresetCategory::kUserCategoryType);
        c.get()->setName(name);
        c.get()->setPluginIDs(plugins);
        EXPECT_EQ(service->saveCategory(c.get(), QString()), kVXNoErr);
        return c.get()->uuid();
    }
    // Stores the preset straight through the service, without a command or undo step, so it can
    // serve as the state that a command starts from.
    QString makePreset(const QString& name, const QByteArray& data, const QStringList& categories,
                       const QStringList& plugins) {
        VXNDPresetOwner p(new VXNDPresetWrapper(data, kVXNDUsageMerge));
        p.get()->setName(name);
        p.get()->setCategoryIDs(categories);
        p.get()->setPluginIDs(plugins);
        EXPECT_EQ(service->savePreset(p.get(), false, QString()), kVXNoErr);
        return p.get()->uuid();
    }
    // "name|data|sorted categories" of a stored preset; "none" when absent.
    QString state(const QString& id) {
        // An empty identifier and a failed lookup both give "none". A preset in one category
        // reads, for example, "Web 800|new|" followed by that category's identifier.
        if (id.isEmpty()) return "none";
        VXNDPresetOwner p;
        if (service->getPresetCopy(id, p.out()) != kVXNoErr) return "none";
        QStringList categories = p.get()->categories();
        // The order in which the service returns the categories is not part of the comparison, so
        // it is made fixed here.
        categories.sort();
        return p.get()->name() + "|" + QString::fromUtf8(p.get()->data()) + "|" + categories.join(",");
    }
    QStringList namesIn(const QString& category) {
        std::vector<VXNDPresetOwner> list;
        EXPECT_EQ(service->presetsByCategoryCopy(category, &list), kVXNoErr);
        QStringList out;
        for (const VXNDPresetOwner& p : list)
            out << p.get()->name();
        return out;
    }

    QString dir;
    VXNDService* service = nullptr;
    QString sizes, favorites, looks;
};

} // namespace

TEST_F(PresetCommands, SaveSettingsIsOneUndoStepForANewPresetAndForAReplacedOne) {
    const QString stored = makePreset("Web 1200", "old", {sizes, favorites}, {resizeID()});
    // Has to be built the same way as in state(): sorted, then joined with commas. The identifiers
    // differ from run to run, so the order can't be written down in advance.
    const QString sorted = [&] {
        QStringList c{sizes, favorites};
        c.sort();
        return c.join(",");
    }();
    struct Case {
        const char* what;
        QString replaces;
        QString afterRedo; // with %1 for the saved preset's state
        QString afterUndo;
    };
    // The command is given only the Sizes category. A replaced preset is still expected to keep
    // both categories it had, while a new one joins Sizes alone.
    for (const Case& c :
         {Case{"new", "", "Web 800|new|" + sizes, "none"},
          Case{"replacing", stored, "Web 800|new|" + sorted, "Web 1200|old|" + sorted},
          // The preset to replace went away meanwhile: the save makes a new one.
          Case{"replacing a vanished preset", "no-such-preset", "Web 800|new|" + sizes, "none"}}) {
        SCOPED_TRACE(c.what);
        QUndoStack stack;
        // The blanks around the name are expected to be gone in the stored preset: " Web 800 " is
        // saved as "Web 800".
        auto* cmd = new VXNDUndoCmdSaveSettings(" Web 800 ", {resizeID()}, sizes, "new", c.replaces);
        // QUndoStack::push takes ownership and runs redo() at once, so the save has already
        // happened when it returns. The pointer stays usable below because the stack keeps the
        // command.
        stack.push(cmd);
        ASSERT_EQ(stack.count(), 1);
        ASSERT_EQ(cmd->result(), kVXNoErr);
        const QString id = cmd->savedPresetUUID();
        ASSERT_FALSE(id.isEmpty());
        // True only for the stored preset. An identifier that is no longer in the store counts as
        // a new save, not as a replacement.
        EXPECT_EQ(cmd->replacesPreset(), c.replaces == stored);
        if (c.replaces == stored) {
            EXPECT_EQ(id, stored);
        }
        EXPECT_EQ(state(id), c.afterRedo);
        VXNDPresetOwner saved;
        ASSERT_EQ(service->getPresetCopy(id, saved.out()), kVXNoErr);
        EXPECT_EQ(saved.get()->usage(), kVXNDUsageMerge);
        EXPECT_EQ(saved.get()->pluginIDs(), QStringList{resizeID()});
        EXPECT_FALSE(saved.get()->isFactory());
        // The second round shows that an undo followed by a redo leaves the command able to do
        // both again. The result is read after each direction, since an undo touches the store
        // too.
        for (int round = 0; round < 2; ++round) {
            stack.undo();
            EXPECT_EQ(cmd->result(), kVXNoErr);
            EXPECT_EQ(state(id), c.afterUndo);
            stack.redo();
            EXPECT_EQ(cmd->result(), kVXNoErr);
            EXPECT_EQ(cmd->savedPresetUUID(), id); // redo saves under the same identifier
            EXPECT_EQ(state(id), c.afterRedo);
        }
        // The loop ends on a redo, so the save is still in place. Taking it back lets the next
        // case, and the checks after the loop, start from the store as it was.
        stack.undo();
    }
    EXPECT_EQ(state(stored), "Web 1200|old|" + sorted);
    EXPECT_EQ(namesIn(sizes), QStringList{"Web 1200"});
}

TEST_F(PresetCommands, ASaveThatFailsChangesNothingAndLeavesNoUndoStep) {
    struct Case {
        const char* what;
        QString name, category;
    };
    // A name of blanks alone is empty once trimmed. The other two cases have a usable name but no
    // category that the preset could be filed in.
    for (const Case& c : {Case{"blank name", "  ", sizes}, Case{"no category", "Web", ""},
                          Case{"unknown category", "Web", "no-such-category"}}) {
        QUndoStack stack;
        // The push runs the command, which fails. QUndoStack deletes a command that is obsolete
        // after its redo(), so no pointer to it is kept here and the count stays at 0.
        stack.push(new VXNDUndoCmdSaveSettings(c.name, {resizeID()}, c.category, "x", QString()));
        EXPECT_EQ(stack.count(), 0) << c.what;
    }
    // This test makes no preset of its own, so an empty search result means that none of the three
    // saves left anything behind.
    VXNDSearchParams all;
    std::vector<VXNDPresetOwner> found;
    ASSERT_EQ(service->searchPresets(all, &found), kVXNoErr);
    EXPECT_TRUE(found.empty());
}

TEST_F(PresetCommands, AnExportedPresetIsReadBackByTheImport) {
    struct Case {
        const char* what;
        QString category;
        QStringList plugins;
        const char* extension;
    };
    // The extension follows from the preset's plug-in: the resize plug-in gives .vxrawresize, and
    // "develop" gives .vxrawpreset.
    for (const Case& c : {Case{"resize", sizes, {resizeID()}, ".vxrawresize"},
                          Case{"raw", looks, {"develop"}, ".vxrawpreset"}}) {
        SCOPED_TRACE(c.what);
        // The length is given because the bytes contain a zero: 8 for "settings", 1 for the zero
        // and 3 for "of " make 12. Without it the array would end at the zero, and a loss of data
        // on the way out or back would go unnoticed.
        const QByteArray archive = QByteArray("settings\0of ", 12) + c.what;
        const QString id = makePreset("Web: 1200/800", archive, {c.category}, c.plugins);
        QStringList asked;
        TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& r, QString*) {
            asked << r.kind + " " + QFileInfo(r.directory).fileName() + " " + r.defaultSuffix;
            return dir + "/exported"; // typed without its extension
        });
        std::map<QString, QString> prefs;
        auto* cmd = new VXNDUndoCmdExportPreset(id, new MapPreferences(&prefs), nullptr);
        // Run directly rather than pushed: a stack would delete the command after the export,
        // since it marks itself obsolete, and its result and path could no longer be read. That is
        // also why it is deleted by hand below.
        cmd->redo();
        ASSERT_EQ(cmd->result(), kVXNoErr);
        const QString path = dir + "/exported" + c.extension;
        EXPECT_EQ(cmd->exportedPath(), path);
        EXPECT_TRUE(cmd->isObsolete());
        delete cmd;
        // The dialog offered a file name made of the preset's name.
        EXPECT_EQ(asked, QStringList{QString("save Web_ 1200_800%1 %2").arg(c.extension, c.extension + 1)});
        // Only the folder is kept for the next export, not the path of the file.
        EXPECT_EQ(prefs[VXPreferenceKeys::kLastPresetExportPath], dir);

        // With the original gone, the one preset found in the category afterwards can only have
        // come from the file.
        ASSERT_EQ(service->deletePreset(id, false, QString()), kVXNoErr);
        // Any other question is declined, and so is a category list that lacks the wanted one. A
        // successful import therefore also shows that the category was offered for this preset.
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind != "preset-category-select" || !r.choices.contains(c.category)) return false;
            *value = c.category;
            return true;
        });
        SXImportPresetCmd import({path});
        import.setInteractive(false);
        import.redo();
        EXPECT_EQ(import.importedCount(), 1);
        EXPECT_EQ(import.errorCount(), 0);
        std::vector<VXNDPresetOwner> back;
        ASSERT_EQ(service->presetsByCategoryCopy(c.category, &back), kVXNoErr);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].get()->name(), "Web: 1200/800");
        EXPECT_EQ(back[0].get()->data(), archive);
        EXPECT_EQ(back[0].get()->usage(), kVXNDUsageMerge);
        ASSERT_EQ(service->deletePreset(back[0].get()->uuid(), false, QString()), kVXNoErr);
        TessolDialogSeam::setValueResponder({});
    }
}

TEST_F(PresetCommands, AnExportThatCannotBeWrittenIsReportedAndWritesNothing) {
    const QString id = makePreset("Web", "archive", {sizes}, {resizeID()});
    QStringList messages;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        messages << r.title + ": " + r.text;
        return int(QMessageBox::Ok);
    });
    struct Case {
        const char* what;
        QString preset;
        QString answer; // the file dialog's answer
        VXResult expected;
        bool asked, reported;
    };
    const QString missingFolder = dir + "/no/such/folder/web.vxrawresize";
    // The preset is looked up before the dialog opens, so an unknown or empty identifier ends
    // without a question. An empty answer from the dialog means cancelled and brings no message;
    // only the failed write is reported to the user.
    for (const Case& c :
         {Case{"cancelled", id, "", kVXErrCancelled, true, false},
          Case{"unknown preset", "no-such-preset", dir + "/x.vxrawresize", kVXErrNotFound, false, false},
          Case{"no preset", "", dir + "/x.vxrawresize", kVXErrNotFound, false, false},
          Case{"a folder that is not there", id, missingFolder, kVXErrFileWrite, true, true}}) {
        SCOPED_TRACE(c.what);
        // The list is shared by all cases, so what an earlier case reported must not count for
        // this one.
        messages.clear();
        bool asked = false;
        TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest&, QString*) {
            asked = true;
            return c.answer;
        });
        VXNDUndoCmdExportPreset cmd(c.preset, nullptr, nullptr);
        cmd.redo();
        EXPECT_EQ(cmd.result(), c.expected);
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(cmd.exportedPath().isEmpty());
        EXPECT_EQ(messages.size(), c.reported ? 1 : 0);
        if (c.reported && !messages.isEmpty()) {
            EXPECT_TRUE(messages[0].contains("could not be saved"));
        }
        // The pattern covers both export extensions, so a file left under either one would show
        // up.
        EXPECT_EQ(QDir(dir).entryList({"*.vxraw*"}, QDir::Files), QStringList());
        EXPECT_FALSE(QFileInfo::exists(missingFolder));
    }
    // An undo stack it is pushed onto drops it after the export.
    QUndoStack stack;
    // The responder set in the loop refers to variables that no longer exist, so it is replaced
    // before the next command runs.
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest&, QString*) { return QString(); });
    stack.push(new VXNDUndoCmdExportPreset(id, nullptr, nullptr));
    EXPECT_EQ(stack.count(), 0);
}

// Without a folder of its own (none kept, or the kept one gone), the export
// offers the Documents folder, and the home folder on an account that has
// no Documents folder yet (a file dialog given a missing folder opens in the
// program's working folder).
TEST_F(PresetCommands, TheExportOffersAFolderThatIsThere) {
    const QString id = makePreset("Web", "archive", {sizes}, {resizeID()});
    // Kept for the end of the test, because the environment belongs to the whole process and later
    // tests would otherwise look in this account.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const QString account = dir + "/account";
    ASSERT_TRUE(QDir().mkpath(account + "/config"));
    qputenv("HOME", account.toUtf8());
    // On Unix, Qt reads the location of the Documents folder from a file in the configuration
    // folder. An empty one keeps the real user's setting out of the result, which leaves Documents
    // under HOME.
    qputenv("XDG_CONFIG_HOME", (account + "/config").toUtf8());
    struct Case {
        const char* what;
        bool documents;   // the account has a Documents folder
        QString kept;     // the folder kept from the last export
        QString expected; // the folder the dialog is offered
    };
    // The cases share one account folder, so each one first creates or removes Documents to suit
    // itself. The third expects the home folder because the second case's Documents is removed
    // again and "/gone" is never made.
    for (const Case& c : {Case{"no Documents folder", false, "", account},
                          Case{"a Documents folder", true, "", account + "/Documents"},
                          Case{"the kept folder gone", false, dir + "/gone", account},
                          Case{"the kept folder", true, dir, dir}}) {
        SCOPED_TRACE(c.what);
        if (c.documents)
            ASSERT_TRUE(QDir().mkpath(account + "/Documents"));
        else
            QDir(account + "/Documents").removeRecursively();
        QString offered;
        TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& r, QString*) {
            // The request carries the folder with the proposed file name at its end;
            // absolutePath() cuts the name off and leaves the folder.
            offered = QFileInfo(r.directory).absolutePath();
            return QString(); // cancelled
        });
        std::map<QString, QString> prefs;
        // With nothing kept, the key stays out of the map altogether, so the command meets the
        // unknown-preference error and not an empty string.
        if (!c.kept.isEmpty()) prefs[VXPreferenceKeys::kLastPresetExportPath] = c.kept;
        VXNDUndoCmdExportPreset cmd(id, new MapPreferences(&prefs), nullptr);
        cmd.redo();
        EXPECT_EQ(cmd.result(), kVXErrCancelled);
        EXPECT_EQ(offered.toStdString(), c.expected.toStdString());
    }
    qputenv("HOME", home);
    // A variable that was not set has to be removed again: qputenv with a null array would leave
    // it set but empty, which is a different state.
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}
