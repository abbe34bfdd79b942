// The resize controller around its panes and its stack: the panes'
// expansion kept in the module settings across a restart, and the document-
// size bundle's queued requests, which reach a live controller and never a
// gone one.

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include "gxcontroller_test_util.h"
#include "gxpanealgorithm.h"
#include "gxpanedocumentsize.h"
#include "gxpanegallerywrap.h"
#include "gxpanepixeldimensions.h"
#include "gxpanetiling.h"
#include "vx/framework/PCModel.h"
#include "log_capture.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFSettings.h"

using namespace ctrltest;

namespace {

// The five resize panes of the sub-view, filed under their bundle ids.
struct Panes {
    std::vector<VXCoreStackPane*> all;
    explicit Panes(TestView& view) {
        add(view, new GXPanePixelDimensions(), PCModel::kBundlePixelDimensions);
        add(view, new GXPaneDocumentSize(), PCModel::kBundleDocumentSize);
        add(view, new GXPaneAlgorithm(), PCModel::kBundleAlgorithm);
        add(view, new GXPaneTiling(), PCModel::kBundleTiling);
        add(view, new GXPaneGalleryWrap(), PCModel::kBundleGalleryWrap);
    }
    ~Panes() {
        for (VXCoreStackPane* p : all)
            p->Release();
    }
    void add(TestView& view, VXCoreStackPane* pane, const char* id) {
        all.push_back(pane);
        view.paneByID[QString::fromLatin1(id)] = pane;
    }
    VXCoreStackPane* pane(TestView& view, const char* id) { return view.paneByID[QString::fromLatin1(id)]; }
};

QString settingsPath() {
    return QDir(QDir::tempPath())
        .filePath("ctrl-expansion-" + QUuid::createUuid().toString(QUuid::Id128) + ".ini");
}

} // namespace

TEST(ControllerPanes, ExpansionSurvivesARestartAndMissingKeysStayCollapsed) {
    const QString path = settingsPath();
    {
        KMFUndoStack undo;
        TestView view;
        Panes panes(view);
        KMFSettings settings(path, QSettings::IniFormat);
        GXController ctrl(&undo);
        ctrl.setSettings(&settings);
        ctrl.setView(&view);
        ctrl.wirePanes();
        for (VXCoreStackPane* p : panes.all)
            EXPECT_FALSE(p->isExpanded());
        // The user opens the tiling pane; the menu toggles the algorithm pane.
        panes.pane(view, PCModel::kBundleTiling)->setExpanded(true);
        ctrl.onToggleAlgorithmExpanded();
        EXPECT_TRUE(ctrl.isPaneExpanded(GXPaneKind::Tiling));
        EXPECT_TRUE(panes.pane(view, PCModel::kBundleAlgorithm)->isExpanded());
        // A pane the view does not have keeps nothing.
        ctrl.setSharpeningExpanded(true);
        EXPECT_FALSE(ctrl.isPaneExpanded(GXPaneKind::Sharpening));
        ctrl.setView(nullptr);
    }
    KMFUndoStack undo;
    TestView view;
    Panes panes(view);
    KMFSettings settings(path, QSettings::IniFormat);
    EXPECT_TRUE(settings.value("Tiling").toBool());
    EXPECT_FALSE(settings.contains("Sharpening"));
    GXController ctrl(&undo);
    ctrl.setSettings(&settings);
    ctrl.setView(&view);
    ctrl.wirePanes();
    EXPECT_TRUE(panes.pane(view, PCModel::kBundleTiling)->isExpanded());
    EXPECT_TRUE(panes.pane(view, PCModel::kBundleAlgorithm)->isExpanded());
    EXPECT_FALSE(panes.pane(view, PCModel::kBundlePixelDimensions)->isExpanded());
    EXPECT_FALSE(panes.pane(view, PCModel::kBundleDocumentSize)->isExpanded());
    EXPECT_FALSE(panes.pane(view, PCModel::kBundleGalleryWrap)->isExpanded());
    ctrl.setView(nullptr);
    QFile::remove(path);
}

TEST(ControllerPanes, QueuedRequestsReachALiveControllerAndNeverAGoneOne) {
    DialogRecorder dialogs;
    Rig r;
    GXStackBundleDocumentSize* ds = r.stack->documentSizeBundle();
    ds->requestInvalidateQueued();
    ds->requestImageUpdateQueued();
    EXPECT_EQ(0, r.view.previewUpdates); // queued, not yet run
    QCoreApplication::processEvents();
    EXPECT_EQ(3, r.view.previewUpdates);
    EXPECT_EQ(1, r.view.modelChanges);

    // Requests posted while the controller lives, and after it went.
    ds->requestInvalidateQueued();
    r.ctrl.reset();
    ds->requestImageUpdateQueued();
    QCoreApplication::processEvents();
    EXPECT_EQ(3, r.view.previewUpdates);
    EXPECT_EQ(1, r.view.modelChanges);
}

TEST(ControllerPanes, ACatalogRunTakesTheRunDescriptionAndAsksForTrimmedEffectPanes) {
    KMFUndoStack undo;
    TestView view;
    Panes panes(view); // the five size panes only: no effect pane to trim
    KMFRunInfo run;
    run.setRunMode(2);
    run.setConduitHost(kKMFConduitHostLightroom);
    run.setPersonalityID(QStringLiteral("resize"));
    run.setMenuApplyText(QStringLiteral("Apply"));
    run.setApplyAndCancelMenusVisible(true);
    GXController ctrl(&undo);
    EXPECT_EQ(0, ctrl.initialize(nullptr, nullptr, &run, 3));
    EXPECT_EQ(2, ctrl.runMode());
    EXPECT_EQ(kKMFConduitHostLightroom, ctrl.conduitHost());
    EXPECT_TRUE(ctrl.isCatalogApplicationRun());
    EXPECT_EQ(3, ctrl.moduleState());
    EXPECT_EQ(QStringLiteral("resize"), ctrl.currentPersonaId());
    EXPECT_EQ(QStringLiteral("Apply"), ctrl.menuApplyText());
    EXPECT_TRUE(ctrl.applyCancelMenusVisible());
    ctrl.setView(&view);
    scalora_test::LogCapture log;
    ctrl.wirePanes();
    // Both missing effect panes are reported; nothing else breaks.
    EXPECT_EQ(2, log.count("1026"));
    ctrl.setView(nullptr);
}
