// The manager with test modules standing in for browse, resize and
// watermark: start-up, buttons, switching, activation, exit modes, edit runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "SXDocSaveOptions.h"
#include "vx/core/VXLog.h"
#include "pluginfakes.h"
#include "vx/framework/VXNDService.h"
#include "sxpluginconfig.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolModuleButton.h"
#include "vx/widgets/TessolToolbar.h"

namespace {

const QString kWatermarkID = QStringLiteral("com.tessolsoftware.kmf.watermark");
const QString kResizePersonality = QStringLiteral("com.tessolsoftware.kmf.growixplugin.resize");

class PluginMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        KMFPluginInfo b =
            moduleInfo(qsID(kVXKMFPluginIDBrowse), QStringLiteral("Browse"), QStringLiteral("Browse"));
        b.setHome(true);
        b.setPresetExtension(QStringLiteral("vxbrowse"));
        browse = std::make_unique<TestModule>(b);

        KMFPluginInfo r =
            moduleInfo(qsID(kVXKMFPluginIDGrowix), QStringLiteral("Resize"), QStringLiteral("Resize"));
        r.setRequiresPhoto(true);
        r.setSupportApply(true);
        r.addPersonality(KMFPluginPersonality(qsID(kVXKMFPluginIDGrowix), kResizePersonality));
        resize = std::make_unique<TestModule>(r);

        KMFPluginInfo w = moduleInfo(kWatermarkID, QStringLiteral("Watermark"), QString());
        w.setSupportApply(true);
        watermark = std::make_unique<TestModule>(w);

        SXPluginMgr::registerBuiltInModule(qsID(kVXKMFPluginIDBrowse), [this] { return browse.get(); });
        SXPluginMgr::registerBuiltInModule(qsID(kVXKMFPluginIDGrowix), [this] { return resize.get(); });
        SXPluginMgr::registerBuiltInModule(SXPluginMgr::watermarkModuleKey(),
                                           [this] { return watermark.get(); });

        toolbar = std::make_unique<TessolVToolbar>();
        mgr = std::make_unique<SXPluginMgr>();
        mgr->setWindow(&window);
        mgr->setDocs(&docs);
        mgr->setRunState(&runState);
        docs.returnID = qsID(kVXKMFPluginIDBrowse);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            dialogs.append(request);
            return answer;
        });
        ASSERT_TRUE(tmp.isValid());
    }

    void TearDown() override {
        mgr.reset();
        TessolDialogSeam::setResponder({});
        for (const QString& id :
             {qsID(kVXKMFPluginIDBrowse), qsID(kVXKMFPluginIDGrowix), SXPluginMgr::watermarkModuleKey()})
            SXPluginMgr::registerBuiltInModule(id, {});
        VXExploreService::setSharedInstance(nullptr);
    }

    VXResult start() {
        mgr->initializeServices();
        mgr->initializePlugins();
        return mgr->startupPlugins(&host, toolbar.get());
    }

    // Starts and enters browse.
    void startInBrowse() {
        ASSERT_EQ(start(), kVXNoErr);
        ASSERT_EQ(mgr->switchToHomePlugin(), kVXNoErr);
        ASSERT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    }

    QString photo(const QString& name) {
        const QString path = tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    static VXExploreKey photoKey(const QString& path) {
        return VXExploreKey(path, VXExploreKey::kOriginClient, 2);
    }
    static VXExploreKey folderKey(const QString& path) {
        return VXExploreKey(path, VXExploreKey::kOriginClient, 1);
    }

    TessolModuleButton* resizeButton() {
        return qobject_cast<TessolModuleButton*>(host.wellButtonPtrs.value(0));
    }

    // Browse with two selected photos, then the resize button.
    void switchToResizeWithTwoPhotos() {
        startInBrowse();
        browse->selection = {photoKey(photo(QStringLiteral("a.jpg"))),
                             photoKey(photo(QStringLiteral("b.jpg")))};
        mgr->updatePluginButtons(true, -1);
        ASSERT_NE(resizeButton(), nullptr);
        ASSERT_TRUE(resizeButton()->isEnabled());
        resizeButton()->click();
        ASSERT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    }

    std::unique_ptr<TestModule> browse, resize, watermark;
    TestHost host;
    TestWindow window;
    TestDocs docs;
    TestRunState runState;
    std::unique_ptr<TessolToolbar> toolbar; // outlives the manager's records
    std::unique_ptr<SXPluginMgr> mgr;
    QList<TessolDialogRequest> dialogs;
    int answer = QMessageBox::Ok;
    QTemporaryDir tmp;
};

} // namespace

TEST_F(PluginMgrTest, ThisProductsModulesAndTheirButtons) {
    ASSERT_EQ(start(), kVXNoErr);
    const auto plugins = mgr->plugins();
    ASSERT_EQ(plugins.size(), 3);
    EXPECT_EQ(plugins[0]->pluginID(), qsID(kVXKMFPluginIDBrowse));
    EXPECT_EQ(plugins[1]->pluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_EQ(plugins[2]->pluginID(), kWatermarkID);
    // The module tool bar holds browse's button; resize's goes through the
    // host to the right-bottom well at its start; watermark has none.
    ASSERT_EQ(toolbar->count(), 1);
    EXPECT_EQ(qobject_cast<TessolModuleButton*>(toolbar->items()[0])->pluginID(), qsID(kVXKMFPluginIDBrowse));
    ASSERT_EQ(host.wellButtons.size(), 1);
    EXPECT_EQ(host.wellButtons[0], qMakePair(2, 0));
    EXPECT_EQ(resizeButton()->pluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_TRUE(plugins[2]->moduleButtons().isEmpty());
    EXPECT_EQ(mgr->browseModuleButton(), toolbar->items()[0]);
    // Every built-in module shows the right-hand drawer.
    for (SXPlugin* p : plugins)
        EXPECT_TRUE(p->config()->rightBumperVisible());
    // Apply modules sorted by display name.
    ASSERT_EQ(mgr->applyPlugins().size(), 2);
    EXPECT_EQ(mgr->applyPlugins()[0]->pluginInfo()->displayName(), QStringLiteral("Resize"));
    // Look-ups by module and by personality.
    EXPECT_EQ(mgr->pluginWithID(kResizePersonality), plugins[1]);
    EXPECT_EQ(mgr->pluginWithID(QStringLiteral("no.such.module")), nullptr);
    EXPECT_EQ(mgr->pluginDisplayName(QStringLiteral("no.such.module")), QStringLiteral("???"));
    EXPECT_EQ(mgr->pluginDisplayName(kWatermarkID), QStringLiteral("Watermark"));
    EXPECT_EQ(mgr->presetExtensions(), QStringList{QStringLiteral("vxbrowse")});
}

TEST_F(PluginMgrTest, AModuleThatDoesNotStartIsNotLeftHalfRegistered) {
    browse->startupResult = 5;
    EXPECT_EQ(start(), kVXNoErr); // a later module started: the start-up goes on
    EXPECT_EQ(mgr->pluginWithID(qsID(kVXKMFPluginIDBrowse)), nullptr);
    EXPECT_EQ(toolbar->count(), 0);
    EXPECT_EQ(mgr->plugins().size(), 2);
    EXPECT_FALSE(mgr->switchToPlugin(*std::make_unique<SXPluginSwitchInfo>(qsID(kVXKMFPluginIDBrowse))));
    EXPECT_EQ(mgr->currentPlugin(), nullptr);
}

TEST_F(PluginMgrTest, TheLastModulesStartUpFailureFailsTheStartUp) {
    watermark->startupResult = 7;
    EXPECT_EQ(start(), 7);
    EXPECT_EQ(mgr->applyPlugins().size(), 1);
    EXPECT_EQ(mgr->applyPlugin(kWatermarkID, nullptr, nullptr, 1, nullptr, QString(), QString()),
              kVXErrModule);
    EXPECT_FALSE(watermark->calls.contains(QStringLiteral("apply")));
}

TEST_F(PluginMgrTest, BrowseToResizeOpensTheLastSelectedPhotoAndFillsTheRun) {
    QSignalSpy switched(mgr.get(), &SXPluginMgr::pluginSwitched);
    switchToResizeWithTwoPhotos();
    // Opened through the document manager: only the last selected photo,
    // with the composite, for the resize module.
    ASSERT_EQ(docs.requests.size(), 1u);
    const SXOpenInfo& open = *docs.requests[0];
    ASSERT_EQ(open.photos.size(), 1);
    EXPECT_EQ(open.photos[0].location->name(), QStringLiteral("b.jpg"));
    EXPECT_TRUE(open.loadComposite);
    // The edit options are left to the document manager's settling.
    EXPECT_TRUE(open.useSavedEditOptions);
    EXPECT_TRUE(open.askEditOptions);
    EXPECT_EQ(window.consentAsked, 1);
    EXPECT_EQ(browse->exitModes, QList<KMFExitMode>{kKMFExitApply});
    // The run description and the main window's controls.
    ASSERT_EQ(resize->activations.size(), 1u);
    const RunSnapshot& run = resize->activations[0];
    EXPECT_EQ(run.runMode, kKMFRunModeStandalone);
    EXPECT_EQ(run.conduitHost, kKMFConduitHostNone);
    EXPECT_TRUE(run.cropAvailable);
    EXPECT_TRUE(run.exportAvailable);
    EXPECT_FALSE(run.editSingleImage);
    EXPECT_EQ(run.personalityID, qsID(kVXKMFPluginIDGrowix));
    EXPECT_EQ(window.texts,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Done"),
                           QStringLiteral("Cancel and close the photo"),
                           QStringLiteral("Applies your settings, saves and closes the photo.")}));
    EXPECT_TRUE(window.rightBumper);
    EXPECT_EQ(host.views.last(), kKMFViewResize);
    EXPECT_FALSE(host.filmstrips.last());
    EXPECT_TRUE(resizeButton()->isChecked());
    ASSERT_GE(switched.count(), 2);
    EXPECT_EQ(switched.last().at(0).value<SXPlugin*>(), mgr->currentPlugin());
}

TEST_F(PluginMgrTest, LeavingWithApplySavesAndCloses) {
    switchToResizeWithTwoPhotos();
    QSignalSpy left(mgr.get(), &SXPluginMgr::pluginDeactivated);
    mgr->endEditSession(kKMFExitApply, false);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    EXPECT_EQ(docs.saveModes, QList<int>{1});
    EXPECT_EQ(resize->exitModes.last(), kKMFExitApply);
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(left[0][0].value<SXPluginDeactivateInfo>().exitMode, kKMFExitApply);
    EXPECT_EQ(left[0][0].value<SXPluginDeactivateInfo>().pluginID, qsID(kVXKMFPluginIDGrowix));
}

TEST_F(PluginMgrTest, LeavingWithCancelClosesWithoutSaving) {
    switchToResizeWithTwoPhotos();
    mgr->endEditSession(kKMFExitCancel, false);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    EXPECT_EQ(docs.saveModes, QList<int>{0});
    EXPECT_EQ(resize->exitModes.last(), kKMFExitCancel);
}

TEST_F(PluginMgrTest, AnUndecidedExitIsReportedAsUndecidedWhileTheModuleGetsItsDefault) {
    KMFPluginInfo info = watermark->info;
    info.setSupportNonDestructiveEditing(true);
    watermark->info = info;
    startInBrowse();
    QSignalSpy left(mgr.get(), &SXPluginMgr::pluginDeactivated);
    SXPluginSwitchInfo toWatermark(kWatermarkID);
    ASSERT_TRUE(mgr->switchToPlugin(toWatermark));
    SXPluginSwitchInfo back(qsID(kVXKMFPluginIDBrowse));
    ASSERT_TRUE(mgr->switchToPlugin(back));
    ASSERT_EQ(left.count(), 2);
    EXPECT_EQ(browse->exitModes, QList<KMFExitMode>{kKMFExitApply});
    EXPECT_EQ(watermark->exitModes, QList<KMFExitMode>{kKMFExitKeep});
    for (const auto& args : left)
        EXPECT_EQ(args[0].value<SXPluginDeactivateInfo>().exitMode, kKMFExitUndecided);
}

// A switch that fails in itself (here the module's preset cannot be read
// for the open document) answers false, so a caller never reports the photo
// as opened in the module; the current module stays.
TEST_F(PluginMgrTest, ASwitchThatFailsAnswersFalse) {
    startInBrowse();
    docs.docs.push_back(std::make_unique<TestDoc>(VXQtPath(photo(QStringLiteral("a.jpg"))), docs.returnID));
    auto* preset = new KMFPreset;
    preset->setExtendedData(QByteArray("\x00\x01garbage", 9));
    SXPluginSwitchInfo toWatermark(kWatermarkID);
    toWatermark.setPreset(preset);
    preset->Release();
    EXPECT_FALSE(mgr->switchToPlugin(toWatermark));
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Cannot Edit Smart Photo"));
}

TEST_F(PluginMgrTest, AModuleThatRefusesToBeLeftKeepsTheSwitchFromHappening) {
    switchToResizeWithTwoPhotos();
    resize->allowLeave = false;
    const int browseActivations = browse->calls.count(QStringLiteral("activate"));
    SXPluginSwitchInfo back(qsID(kVXKMFPluginIDBrowse));
    EXPECT_FALSE(mgr->switchToPlugin(back));
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_FALSE(resize->calls.contains(QStringLiteral("deactivate")));
    EXPECT_EQ(browse->calls.count(QStringLiteral("activate")), browseActivations);
    // Clicking browse's button is answered by checking resize's again.
    mgr->browseModuleButton()->click();
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_TRUE(resizeButton()->isChecked());
    EXPECT_FALSE(mgr->browseModuleButton()->isChecked());
}

TEST_F(PluginMgrTest, FoldersInTheSelectionAreWarnedAboutAndDropped) {
    startInBrowse();
    const QString folder = tmp.path();
    // Only a folder: the warning, and no switch.
    SXPluginSwitchInfo onlyFolder(qsID(kVXKMFPluginIDGrowix));
    onlyFolder.addPhotoLocation(VXPhotoLocation::createWithPath(VXQtPath(folder, true)), false, false);
    onlyFolder.photoLocations[0].location()->Release(); // the request keeps its own reference
    EXPECT_FALSE(mgr->switchToPlugin(onlyFolder));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Warning: Subdirectories Not Processed"));
    EXPECT_TRUE(dialogs[0].text.startsWith(QStringLiteral("Your selection contains a folder.")));
    EXPECT_TRUE(docs.requests.empty());
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    // A folder and a photo: the warning, then the photo goes on alone.
    SXPluginSwitchInfo mixed(qsID(kVXKMFPluginIDGrowix));
    for (VXPhotoLocation* l : {VXPhotoLocation::createWithPath(VXQtPath(folder, true)),
                               VXPhotoLocation::createWithPath(VXQtPath(photo(QStringLiteral("c.jpg"))))}) {
        mixed.addPhotoLocation(l, false, false);
        l->Release();
    }
    EXPECT_TRUE(mgr->switchToPlugin(mixed));
    EXPECT_EQ(dialogs.size(), 2);
    ASSERT_EQ(docs.requests.size(), 1u);
    ASSERT_EQ(docs.requests[0].get()->photos.size(), 1);
    EXPECT_EQ(docs.requests[0].get()->photos[0].location->name(), QStringLiteral("c.jpg"));
}

// The request a caller builds (here as the main window does from a command
// line) is the object the document manager is handed: nothing the caller set
// is lost on the way through the switch, which adds only what it decides.
TEST_F(PluginMgrTest, TheCallersOpenRequestReachesTheDocumentManagerAsSet) {
    startInBrowse();
    SXOpenInfoOwner owner(new SXOpenInfo());
    SXOpenInfo* request = owner.get();
    request->addArguments({photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")),
                           photo(QStringLiteral("c.jpg")), QStringLiteral("--plugin=") + kWatermarkID,
                           QStringLiteral("--firstRun")});
    ASSERT_EQ(request->photoCount(), 3);
    request->useSavedEditOptions = false;
    request->setAction(SXDocEditOptions::kActionAddAsLayer);
    request->editOptions.bitDepth = 8;
    request->editOptions.colorProfile = QStringLiteral("sRGB IEC61966-2.1");
    request->quiet = true;
    request->progressDelay = 250;
    request->makeTarget = false;
    auto* contexts = new KMFDocContextMap;
    request->setDocContexts(contexts);

    SXPluginSwitchInfo info(request->pluginID);
    for (const SXPhotoLocationEntry& entry : request->photos)
        info.addPhotoLocation(entry.location, entry.value1, entry.value2);
    info.returnPluginID = qsID(kVXKMFPluginIDBrowse);
    info.setOpenInfo(request);
    ASSERT_TRUE(mgr->switchToPlugin(info));
    EXPECT_EQ(mgr->currentPluginID(), kWatermarkID);

    ASSERT_EQ(docs.requests.size(), 1u);
    const SXOpenInfo& open = *docs.requests[0];
    EXPECT_EQ(&open, request);
    // The switch's part: the photos in its order (last selected first), the
    // module and the module to return to.
    QStringList names;
    for (const SXPhotoLocationEntry& entry : open.photos)
        names << entry.location->name();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("c.jpg"), QStringLiteral("b.jpg"), QStringLiteral("a.jpg")}));
    EXPECT_EQ(open.pluginID, kWatermarkID);
    EXPECT_EQ(open.returnPluginId, qsID(kVXKMFPluginIDBrowse));
    // The caller's part, as it was set.
    EXPECT_TRUE(open.firstRun);
    EXPECT_FALSE(open.useSavedEditOptions);
    EXPECT_FALSE(open.askEditOptions);
    EXPECT_EQ(open.editOptions.action, SXDocEditOptions::kActionAddAsLayer);
    EXPECT_EQ(open.editOptions.bitDepth, 8);
    EXPECT_EQ(open.editOptions.colorProfile, QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_TRUE(open.quiet);
    EXPECT_EQ(open.progressDelay, 250);
    EXPECT_FALSE(open.makeTarget);
    EXPECT_EQ(open.docContexts, contexts);
    EXPECT_FALSE(open.loadComposite);
    EXPECT_TRUE(open.removeLayers);

    // A switch that carries contexts of its own gives them to the request.
    auto* switchContexts = new KMFDocContextMap;
    SXPluginSwitchInfo back(qsID(kVXKMFPluginIDBrowse));
    ASSERT_TRUE(mgr->switchToPlugin(back));
    SXPluginSwitchInfo again(kWatermarkID);
    again.addPhotoLocation(request->photos.first().location, false, false);
    again.setDocContextMap(switchContexts);
    again.setOpenInfo(request);
    ASSERT_TRUE(mgr->switchToPlugin(again));
    ASSERT_EQ(docs.requests.size(), 2u);
    EXPECT_EQ(docs.requests[1].get(), request);
    EXPECT_EQ(request->docContexts, switchContexts);
    EXPECT_EQ(request->photoCount(), 1);
    EXPECT_EQ(contexts->RefCount(), 1); // the request gave the caller's contexts back
    contexts->Release();
    switchContexts->Release();
}

TEST_F(PluginMgrTest, UnknownModulesAndRefusedSwitchesChangeNothing) {
    startInBrowse();
    SXPluginSwitchInfo unknown(QStringLiteral("no.such.module"));
    EXPECT_FALSE(mgr->switchToPlugin(unknown));
    mgr->switchToPluginSlot(QStringLiteral("no.such.key"));
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    EXPECT_TRUE(browse->exitModes.isEmpty());
    // The main window refuses: the documents opened for the switch close.
    window.consent = false;
    SXPluginSwitchInfo toResize(qsID(kVXKMFPluginIDGrowix));
    VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(photo(QStringLiteral("d.jpg"))));
    toResize.addPhotoLocation(l, false, false);
    l->Release();
    EXPECT_FALSE(mgr->switchToPlugin(toResize));
    EXPECT_EQ(docs.saveModes, QList<int>{0});
    EXPECT_TRUE(docs.docs.empty());
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    // Nothing could be opened: no switch either.
    window.consent = true;
    docs.refuseLoad = true;
    EXPECT_FALSE(mgr->switchToPlugin(toResize));
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
}

TEST_F(PluginMgrTest, AnEditRunsTransactionReachesBrowse) {
    auto* catalog = new TestCatalog;
    VXExploreService::setSharedInstance(catalog);
    catalog->Release();
    startInBrowse();
    const QString path = photo(QStringLiteral("edit.jpg"));
    // The user turned the edit-options question off: the run edits the
    // original as it is.
    ASSERT_NE(SXSettings::sharedInstance(), nullptr);
    const bool shown = SXSettings::sharedInstance()->showDocEditOptions();
    SXSettings::sharedInstance()->setShowDocEditOptions(false);
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    ASSERT_EQ(mgr->editPhoto(location, QString(), true), kVXNoErr);
    location->Release();
    SXSettings::sharedInstance()->setShowDocEditOptions(shown);
    // The resize product edits in the resize module, in its own persona
    // (the one its button and tools answer to), inside a transaction.
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_EQ(mgr->currentPersonality(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_TRUE(mgr->hasOpenTransaction());
    ASSERT_EQ(docs.requests.size(), 1u);
    // The original is edited as it is, without the Edit In question.
    const SXOpenInfo& open = *docs.requests[0];
    EXPECT_FALSE(open.useSavedEditOptions);
    EXPECT_EQ(open.editOptions.action, SXDocEditOptions::kActionEditOriginal);
    EXPECT_FALSE(open.editOptions.smart);
    EXPECT_FALSE(open.askEditOptions);
    EXPECT_EQ(open.mode, 1);
    ASSERT_FALSE(resize->activations.empty());
    EXPECT_TRUE(resize->activations.back().editSingleImage);
    KMFPluginTransaction* transaction = mgr->transaction();
    ASSERT_NE(transaction, nullptr);
    EXPECT_EQ(transaction->numItems(), 1);

    mgr->endEditSession(kKMFExitApply, false);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    // The resize module wrote its result: the document closes unsaved and
    // the item is completed.
    EXPECT_EQ(docs.saveModes, QList<int>{0});
    const RunSnapshot& back = browse->activations.back();
    EXPECT_EQ(back.transaction, transaction);
    EXPECT_EQ(back.transactionItems, 1);
    EXPECT_TRUE(back.transactionItemCompleted);
    EXPECT_FALSE(back.editSingleImage);
    EXPECT_FALSE(mgr->hasOpenTransaction());
    EXPECT_EQ(mgr->transaction(), nullptr);
}

TEST_F(PluginMgrTest, EditPhotoFailuresAreReportedAndLeaveNoTransaction) {
    startInBrowse();
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(photo(QStringLiteral("e.jpg"))));
    EXPECT_EQ(mgr->editPhoto(location, QString(), false), kVXErrNoCatalogService);
    auto* catalog = new TestCatalog;
    VXExploreService::setSharedInstance(catalog);
    catalog->Release();
    mgr->initializeServices();
    VXPhotoLocation* missing =
        VXPhotoLocation::createWithPath(VXQtPath(tmp.filePath(QStringLiteral("gone.jpg"))));
    EXPECT_EQ(mgr->editPhoto(missing, QString(), false), kVXErrNullObject);
    // A switch that fails has logged (or shown) its own reason: the edit run
    // passes the code up without a second entry.
    docs.refuseLoad = true;
    QStringList lines;
    VXLogSetSink(
        [](std::string_view entry, void* context) {
            static_cast<QStringList*>(context)->append(QString::fromUtf8(entry.data(), int(entry.size())));
        },
        &lines);
    const VXResult refused = mgr->editPhoto(location, QString(), false);
    VXLogSetSink(nullptr, nullptr);
    EXPECT_EQ(refused, kVXErrModule);
    EXPECT_TRUE(lines.filter(QStringLiteral("sxplugineditrun")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(mgr->hasOpenTransaction());
    EXPECT_EQ(mgr->transaction(), nullptr);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
    location->Release();
    missing->Release();
}

TEST_F(PluginMgrTest, ConfirmedCancelAsksAndItsCancelKeepsTheModule) {
    KMFPluginInfo info = resize->info;
    info.setConfirmCancel(true);
    resize->info = info;
    switchToResizeWithTwoPhotos();
    answer = QMessageBox::Cancel;
    mgr->endEditSession(kKMFExitCancel, true);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].text,
              QStringLiteral("Are you sure you want to cancel editing?\n\nAny work will be lost."));
    EXPECT_EQ(dialogs[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(dialogs[0].defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_EQ(mgr->currentPlugin()->exitMode(), kKMFExitUndecided);
    // After the module counted changes the box offers Save, which applies.
    mgr->beginTransaction({});
    mgr->incrementTransactionCount();
    answer = QMessageBox::Save;
    mgr->endEditSession(kKMFExitCancel, true);
    EXPECT_EQ(dialogs.last().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(resize->exitModes.last(), kKMFExitApply);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
}

TEST_F(PluginMgrTest, ButtonRulesFollowSelectionAndBatch) {
    startInBrowse();
    TessolModuleButton* browseButton = mgr->browseModuleButton();
    EXPECT_FALSE(resizeButton()->isEnabled()); // no photo selected
    browse->selection = {folderKey(tmp.path())};
    mgr->updatePluginButtons(true, -1);
    EXPECT_FALSE(resizeButton()->isEnabled()); // a folder is not a photo
    browse->selection = {photoKey(photo(QStringLiteral("f.jpg")))};
    mgr->updatePluginButtons(true, -1);
    EXPECT_TRUE(resizeButton()->isEnabled());
    EXPECT_TRUE(browseButton->isEnabled());
    // Outside a batch, disabling keeps browse as it was.
    mgr->updatePluginButtons(false, -1);
    EXPECT_FALSE(resizeButton()->isEnabled());
    EXPECT_TRUE(browseButton->isEnabled());
    // During a batch every module button is disabled.
    runState.batch = true;
    mgr->updatePluginButtons(true, -1);
    EXPECT_FALSE(resizeButton()->isEnabled());
    EXPECT_FALSE(browseButton->isEnabled());
}

TEST_F(PluginMgrTest, BatchEndOfAnEditSessionLeavesWithoutEnteringAnotherModule) {
    switchToResizeWithTwoPhotos();
    runState.batch = true;
    QSignalSpy switched(mgr.get(), &SXPluginMgr::pluginSwitched);
    mgr->endEditSession(kKMFExitCancel, false);
    EXPECT_EQ(mgr->currentPlugin(), nullptr);
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0][0].value<SXPlugin*>(), nullptr);
}

TEST_F(PluginMgrTest, PresetFilesGoToTheModuleOfTheirSuffixInAnyCase) {
    ASSERT_EQ(start(), kVXNoErr);
    mgr->importPresetFiles({VXQtPath(QStringLiteral("/p/A.VXBROWSE")),
                            VXQtPath(QStringLiteral("/p/b.vxbrowse")), VXQtPath(QStringLiteral("/p/c.vxr")),
                            VXQtPath(QStringLiteral("/p/d.VXP")), VXQtPath(QStringLiteral("/p/e.VxBrowse")),
                            VXQtPath(QStringLiteral("/p/f.txt"))});
    QStringList names;
    for (const VXQtPath& path : browse->imported)
        names << path.filename();
    EXPECT_EQ(names, (QStringList{"A.VXBROWSE", "b.vxbrowse", "e.VxBrowse"}));
    // The raw presets go to the preset import, not to a module.
    EXPECT_TRUE(resize->imported.isEmpty());
    EXPECT_TRUE(watermark->imported.isEmpty());
}

TEST_F(PluginMgrTest, ShutdownLeavesTheCurrentModuleAndShutsDownThoseThatAsk) {
    KMFPluginInfo info = watermark->info;
    info.setWantShutdown(true);
    watermark->info = info;
    startInBrowse();
    mgr->shutdownPlugins();
    EXPECT_EQ(mgr->currentPlugin(), nullptr);
    EXPECT_EQ(browse->exitModes, QList<KMFExitMode>{kKMFExitApply});
    EXPECT_TRUE(watermark->calls.contains(QStringLiteral("shutdown")));
    EXPECT_FALSE(browse->calls.contains(QStringLiteral("shutdown")));
}

TEST_F(PluginMgrTest, APersonalitySwitchStaysInTheModule) {
    switchToResizeWithTwoPhotos();
    const int activations = int(resize->activations.size());
    SXPluginSwitchInfo request(kResizePersonality); // a personality id names its module
    request.personalitySwitch = true;
    EXPECT_TRUE(mgr->switchToPlugin(request));
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    EXPECT_EQ(mgr->currentPersonality(), kResizePersonality);
    EXPECT_TRUE(resize->calls.contains(QStringLiteral("switchPersonality:") + kResizePersonality));
    EXPECT_EQ(int(resize->activations.size()), activations);
    EXPECT_TRUE(resize->exitModes.isEmpty());
}

TEST_F(PluginMgrTest, ARunForAnImageEditorHostHasNoCropExportTextOrSlideshow) {
    startInBrowse();
    runState.proxyHost = kKMFConduitHostAffinity;
    SXPluginSwitchInfo toWatermark(kWatermarkID);
    ASSERT_TRUE(mgr->switchToPlugin(toWatermark));
    const RunSnapshot& run = watermark->activations.back();
    EXPECT_EQ(run.conduitHost, kKMFConduitHostAffinity);
    EXPECT_FALSE(run.cropAvailable);
    EXPECT_FALSE(run.exportAvailable);
    EXPECT_FALSE(run.textAvailable);
    EXPECT_FALSE(run.slideshowAvailable);
    // Without a host run every command is there.
    runState.proxyHost = 0;
    SXPluginSwitchInfo back(qsID(kVXKMFPluginIDBrowse));
    ASSERT_TRUE(mgr->switchToPlugin(back));
    EXPECT_TRUE(browse->activations.back().cropAvailable);
    EXPECT_TRUE(browse->activations.back().slideshowAvailable);
}

TEST_F(PluginMgrTest, BrowseComesBackInDetailAfterResizeLeftItInCompare) {
    switchToResizeWithTwoPhotos();
    mgr->pluginWithID(qsID(kVXKMFPluginIDBrowse))->runInfo().setLastViewIndex(kKMFViewCompare);
    mgr->endEditSession(kKMFExitCancel, false);
    EXPECT_EQ(host.views.last(), kKMFViewDetail);
    EXPECT_TRUE(host.filmstrips.last());
}

// Saving with settings baked in asks for a new file in this product,
// whichever host handed the photo over; the record starts empty.
TEST_F(PluginMgrTest, SaveOptionsForPresetStartEmptyAndAskForANewFile) {
    auto* preset = new VXNDPresetWrapper(QByteArray("settings"), 1);
    for (int32_t host : {int32_t(kKMFConduitHostNone), int32_t(kKMFConduitHostLightroom),
                         int32_t(kKMFConduitHostCaptureOne)}) {
        SCOPED_TRACE(host);
        runState.conduit = host;
        SXDocSaveOptions options;
        options.directSave = true;
        options.fileType = 4;
        mgr->saveOptionsForPreset(&options, nullptr, preset, 1, true);
        EXPECT_EQ(preset, options.preset);
        EXPECT_EQ(1, options.presetUsage);
        EXPECT_EQ(100, options.quality); // a module's save (usage 1) is never a quality-1 JPEG
        EXPECT_TRUE(options.flatCopy);
        EXPECT_TRUE(options.askForLocation);
        EXPECT_TRUE(options.saveAsNewFile);
        EXPECT_FALSE(options.directSave);
        EXPECT_EQ(0, options.fileType);
    }
    mgr->saveOptionsForPreset(nullptr, nullptr, preset, 1, true);
    preset->Release();
}

// While the settings say to show the edit options every time (a new user's
// settings), an edit run's request leaves the question to be asked: the
// user's answer, not a fixed choice, decides what Done writes.
TEST_F(PluginMgrTest, AnEditRunAsksTheEditOptionsWhileTheSettingsSaySo) {
    auto* catalog = new TestCatalog;
    VXExploreService::setSharedInstance(catalog);
    catalog->Release();
    startInBrowse();
    ASSERT_NE(SXSettings::sharedInstance(), nullptr);
    const bool shown = SXSettings::sharedInstance()->showDocEditOptions();
    SXSettings::sharedInstance()->setShowDocEditOptions(true);
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(photo(QStringLiteral("ask.jpg"))));
    ASSERT_EQ(mgr->editPhoto(location, QString(), true), kVXNoErr);
    location->Release();
    SXSettings::sharedInstance()->setShowDocEditOptions(shown);
    ASSERT_EQ(docs.requests.size(), 1u);
    const SXOpenInfo& open = *docs.requests[0];
    EXPECT_TRUE(open.askEditOptions);
    EXPECT_TRUE(open.useSavedEditOptions);
    EXPECT_EQ(open.pluginID, qsID(kVXKMFPluginIDGrowix));
}

TEST_F(PluginMgrTest, AModuleThatIsNotBuiltIsNeverEnteredAndSaysSo) {
    resize->available = false;
    startInBrowse();
    browse->selection = {photoKey(photo(QStringLiteral("a.jpg")))};
    mgr->updatePluginButtons(true, -1);
    ASSERT_NE(resizeButton(), nullptr);
    // Its button is there and a click is answered: the user is told, browse
    // stays current and is not asked to store anything or to be left.
    for (int click = 0; click < 2; ++click) {
        resizeButton()->click();
        EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
        EXPECT_TRUE(mgr->browseModuleButton()->isChecked());
        EXPECT_FALSE(resizeButton()->isChecked());
    }
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Resize is not available in this build."));
    EXPECT_FALSE(resize->calls.contains(QStringLiteral("activate")));
    EXPECT_FALSE(browse->calls.contains(QStringLiteral("deactivate")));
    // The other roads into a module refuse it the same way.
    SXPluginSwitchInfo request(qsID(kVXKMFPluginIDGrowix));
    EXPECT_FALSE(mgr->switchToPlugin(request));
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
}
