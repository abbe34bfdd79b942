// The resize controller's saved settings, its menus' preset states and the
// photo rendered for export.

#include "gxcontroller_test_util.h"
#include "log_capture.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFExportItem.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace ctrltest;

TEST(ControllerExport, CurrentSettingsAreAnXmlDictionaryOfTheResizeGroup) {
    DialogRecorder dialogs;
    Rig r;
    r.send(51, 0, 320);
    CFDataRef data = nullptr;
    ASSERT_EQ(0, r.ctrl->settingsData(&data));
    CFRef<CFDataRef> held(data);
    const QByteArray xml(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("PCGroupResize"));
    CFRef<CFPropertyListRef> dict(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    ASSERT_TRUE(dict);
    EXPECT_EQ(CFDictionaryGetTypeID(), CFGetTypeID(dict.get()));
}

TEST(ControllerExport, MenuStatesFollowTheStackAndAreAllOffWhileTheDocumentIsDisabled) {
    DialogRecorder dialogs;
    Rig r;
    std::map<int32_t, bool> states{{1, false}, {5, false}, {10, true}, {23, false},
                                   {24, true}, {25, true}, {7, true}};
    r.ctrl->menuItemStates(&states);
    const std::map<int32_t, bool> expected{{1, true},   {5, true},   {10, false}, {23, true},
                                           {24, false}, {25, false}, {7, true}}; // 7 is not ours: kept
    EXPECT_EQ(expected, states);
    r.ctrl->setDocumentEnabled(false);
    r.ctrl->menuItemStates(&states);
    for (const auto& [id, on] : states)
        EXPECT_FALSE(on) << id;
}

TEST(ControllerExport, ExportWithTilingOnRendersTheWholeImageOnceAndLeavesTilingOn) {
    DialogRecorder dialogs;
    Rig r;
    r.send(51, 0, 100); // 100 x 75
    r.model()->setTilingEnabled(true);
    VXDoc* doc = nullptr;
    ASSERT_EQ(0, r.ctrl->renderCurrentForExport(&doc));
    VXDocOwner held(doc);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(100, VXDocGetBounds(doc).width);
    EXPECT_EQ(75, VXDocGetBounds(doc).height);
    EXPECT_TRUE(r.model()->tilingEnabled());
}

TEST(ControllerExport, ImportPresetsAsksForFilesAndACancelImportsNothing) {
    DialogRecorder dialogs;
    Rig r;
    QStringList asked;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant*) {
        asked.append(q.kind);
        return false;
    });
    EXPECT_EQ(0, r.ctrl->importPresets());
    EXPECT_EQ(QStringList{QStringLiteral("preset-files")}, asked);
    EXPECT_EQ(0, r.undo.count());
}

namespace {

class Strip : public KMFFilmstrip {
public:
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return keys; }
    VXResult deletePhotos(KMFUndoStack* undo, bool currentOnly) override {
        deletes.append({undo != nullptr, currentOnly});
        return kVXNoErr;
    }
    QList<std::pair<bool, bool>> deletes; // (with the module's undo stack, current only)
    VXExploreKey currentKey(QList<VXExploreKey>* out) const override {
        if (out) *out = keys;
        return keys.isEmpty() ? VXExploreKey() : keys.front();
    }
    QList<VXExploreKey> keys;
};

class ExportHost : public KMFHost {
public:
    KMFFilmstrip* filmstrip() override { return &strip; }
    VXResult exportPhotos(const QList<KMFExportItem*>& items, bool render, bool quiet) override {
        ++requests;
        flags = {render, quiet};
        keys.clear();
        docSizes.clear();
        for (const KMFExportItem* item : items) {
            keys << item->key.value();
            docSizes << (item->document ? VXDocGetBounds(item->document).width : 0);
        }
        return kVXNoErr;
    }
    Strip strip;
    int requests = 0;
    std::pair<bool, bool> flags;
    QStringList keys;
    QList<int> docSizes;
};

class RenderingPlugin : public IGXControllerPlugin {
public:
    explicit RenderingPlugin(GXController* ctrl) : mCtrl(ctrl) {}
    QString currentPhotoKey() override { return "cur"; }
    VXResult createNativeDoc(VXDoc** doc) override { return mCtrl->renderCurrentForExport(doc); }
    GXController* mCtrl;
};

} // namespace

// "Export..." hands the host the current photo rendered at the module's size
// first, then the filmstrip's other selected photos by key; the current
// photo is not handed twice.
TEST(ControllerExport, ExportHandsTheRenderedCurrentPhotoAndTheOtherSelectedOnes) {
    DialogRecorder dialogs;
    Rig r;
    r.send(51, 0, 100); // 100 x 75
    ExportHost host;
    RenderingPlugin plugin(r.ctrl.get());
    ASSERT_EQ(0, r.ctrl->initialize(&host, r.doc.get(), nullptr, 0));
    r.ctrl->setPlugin(&plugin);
    host.strip.keys = {VXExploreKey("a"), VXExploreKey("cur"), VXExploreKey("b")};
    r.ctrl->onExport();
    EXPECT_EQ(host.requests, 1);
    EXPECT_EQ(host.flags, std::make_pair(true, true));
    EXPECT_EQ(host.keys, (QStringList{"cur", "a", "b"}));
    EXPECT_EQ(host.docSizes, (QList<int>{100, 0, 0}));
    r.ctrl->setPlugin(nullptr);
}

// Delete goes to the host filmstrip's file operations with the module's
// undo stack: the Delete keys for the current photo, the slot for the
// selection. (It only logged "not built" before.)
TEST(ControllerExport, DeleteGoesToTheFilmstripsFileOperations) {
    DialogRecorder dialogs;
    Rig r;
    ExportHost host;
    ASSERT_EQ(0, r.ctrl->initialize(&host, r.doc.get(), nullptr, 0));
    host.strip.keys = {VXExploreKey("cur"), VXExploreKey("b")};
    scalora_test::LogCapture log;
    r.ctrl->deletePhotos(true);
    QMetaObject::invokeMethod(r.ctrl.get(), "onDeletePhotos");
    const QList<std::pair<bool, bool>> expected{{true, true}, {true, false}};
    EXPECT_EQ(host.strip.deletes, expected);
    EXPECT_EQ(log.count("1025"), 0);
}

namespace {

class WindowHost : public ExportHost {
public:
    QWidget* mainWindow() override { return &window; }
    QWidget window;
};

} // namespace

// Backspace and Delete in a text field belong to the field, even to a
// read-only one (which does not claim the key, so the window's shortcut
// fired): the photo is deleted only when the focus is elsewhere. A read-only
// size field had the photo being resized moved to the Trash.
TEST(ControllerExport, TheDeleteKeysLeaveATextFieldsKeysToTheField) {
    DialogRecorder dialogs;
    Rig r;
    WindowHost host;
    auto* layout = new QVBoxLayout(&host.window);
    auto* readOnly = new QLineEdit(QStringLiteral("1804"));
    readOnly->setReadOnly(true);
    auto* spin = new QSpinBox;
    auto* button = new QPushButton(QStringLiteral("Apply"));
    layout->addWidget(readOnly);
    layout->addWidget(spin);
    layout->addWidget(button);
    host.window.show();
    QApplication::setActiveWindow(&host.window);
    ASSERT_EQ(0, r.ctrl->initialize(&host, r.doc.get(), nullptr, 0));
    host.strip.keys = {VXExploreKey("cur")};
    ASSERT_EQ(0, r.ctrl->installShortcuts());
    const struct {
        QWidget* focus;
        bool deletes;
    } cases[] = {{readOnly, false}, {spin, false}, {button, true}};
    for (int id : {20, 21}) { // Delete, Backspace
        for (const auto& c : cases) {
            SCOPED_TRACE(c.focus->metaObject()->className());
            c.focus->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), c.focus);
            host.strip.deletes.clear();
            QShortcut* shortcut = r.ctrl->shortcuts().at(id);
            ASSERT_NE(shortcut, nullptr);
            QMetaObject::invokeMethod(shortcut, "activated");
            EXPECT_EQ(host.strip.deletes.size(), c.deletes ? 1 : 0) << id;
        }
    }
    r.ctrl->removeShortcuts();
}

namespace {

// A settings service of its own with one category of the module's and one
// of another module's, each with presets.
struct PresetStore {
    QTemporaryDir dir;
    VXNDService* store = new VXNDService();
    QString mine, other;
    PresetStore() {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        EXPECT_EQ(store->open(params), kVXNoErr);
        params->Release();
        VXNDService::setSharedInstance(store);
        mine = category(QStringLiteral("Resize Presets"), VXQtStringFromCF(kVXKMFPluginIDGrowix));
        other = category(QStringLiteral("Develop"), QStringLiteral("com.example.other"));
    }
    ~PresetStore() {
        VXNDService::setSharedInstance(nullptr);
        store->Release();
    }
    QString category(const QString& name, const QString& plugin) {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setName(name);
        c.get()->setUsage(kVXNDUsageMerge);
        c.get()->setType(name);
        c.get()->setPluginIDs({plugin});
        EXPECT_EQ(store->saveCategory(c.get(), QString()), kVXNoErr);
        return c.get()->getUUID();
    }
    QString preset(const QString& name, const QString& categoryID) {
        VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("data"), kVXNDUsageMerge));
        p.get()->setName(name);
        p.get()->addCategoryID(categoryID);
        EXPECT_EQ(store->savePreset(p.get(), false, QString()), kVXNoErr);
        return p.get()->getUUID();
    }
    QString nameOf(const QString& id) {
        VXNDPresetWrapper* p = nullptr;
        store->getPresetCopy(id, &p);
        const QString name = p ? p->name() : QString();
        if (p) p->Release();
        return name;
    }
};

} // namespace

// Rename and Delete Preset work on the module's presets in the settings
// service (they did nothing before): without a preset browser the user
// picks the preset; a name that is empty or taken is asked again; Delete
// asks first and a No keeps the preset. The menus offer them only while the
// module has a preset to pick.
TEST(ControllerPresets, RenameAndDeleteActOnTheModulesPresets) {
    DialogRecorder dialogs;
    Rig r;
    PresetStore s;
    std::map<int32_t, bool> states{{24, true}, {25, true}, {30, true}};
    r.ctrl->menuItemStates(&states);
    EXPECT_FALSE(states[25]) << "no preset of the module yet";
    const QString poster = s.preset(QStringLiteral("Poster"), s.mine);
    const QString web = s.preset(QStringLiteral("Web"), s.mine);
    s.preset(QStringLiteral("Not Mine"), s.other);
    EXPECT_EQ(r.ctrl->modulePresets(), (QList<QPair<QString, QString>>{{poster, QStringLiteral("Poster")},
                                                                       {web, QStringLiteral("Web")}}));
    r.ctrl->menuItemStates(&states);
    EXPECT_TRUE(states[25]);
    EXPECT_TRUE(states[30]);

    QStringList kinds;
    QList<QVariant> answers{web, QStringLiteral("  "), QStringLiteral("poster"), QStringLiteral("Web Large")};
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant* value) {
        kinds << q.kind + (q.error.isEmpty() ? QString() : QStringLiteral("!"));
        if (q.kind == QLatin1String("preset-choose")) {
            // Only the module's presets are offered.
            EXPECT_EQ(q.choiceTexts.size(), 2);
            EXPECT_FALSE(q.choiceTexts.contains(QStringLiteral("Not Mine")));
        }
        if (answers.isEmpty()) return false;
        *value = answers.takeFirst();
        return true;
    });
    EXPECT_EQ(r.ctrl->renamePreset(QString()), kVXNoErr);
    EXPECT_EQ(kinds, (QStringList{"preset-choose", "preset-rename", "preset-rename!", "preset-rename!"}));
    EXPECT_EQ(s.nameOf(web), QStringLiteral("Web Large"));

    // Update: the picked preset takes the module's current settings after
    // the update dialog (it answered "not found" without a preset browser
    // before).
    answers = {web, true};
    EXPECT_EQ(r.ctrl->updatePreset(QString()), kVXNoErr);
    VXNDPresetWrapper* updated = nullptr;
    ASSERT_EQ(s.store->getPresetCopy(web, &updated), kVXNoErr);
    ASSERT_NE(updated, nullptr);
    EXPECT_NE(updated->data(), QByteArray("data"));
    EXPECT_FALSE(updated->data().isEmpty());
    updated->Release();

    // Delete: picked, then the question; No keeps it, OK removes it.
    answers = {poster};
    dialogs.answer = int(QMessageBox::Cancel);
    EXPECT_EQ(r.ctrl->deletePreset(QString()), kVXErrCancelled);
    EXPECT_EQ(s.nameOf(poster), QStringLiteral("Poster"));
    answers = {poster};
    dialogs.answer = int(QMessageBox::Ok);
    EXPECT_EQ(r.ctrl->deletePreset(QString()), kVXNoErr);
    EXPECT_TRUE(s.nameOf(poster).isEmpty());
    TessolDialogSeam::setValueResponder({});
}
