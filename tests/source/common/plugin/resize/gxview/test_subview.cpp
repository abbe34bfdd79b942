// The resize sub-view's pane registry and pane creation, the trimmed
// film-grain and sharpening panes with their resets, and the persona.

#include <QAbstractButton>
#include <QUndoStack>

#include "gxpersona.h"
#include "gxview_stand.h"
#include "log_capture.h"
#include "vx/core/VXProduct.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanectrlr.h"

using namespace gxviewtest;

namespace {

// This array serves only for lookups by class ID. Its order differs from the column's, where the
// algorithm pane comes before the document-size pane, so it can't stand in for the order list in
// the test below.
const char* const kRegistered[] = {PCModel::kBundlePixelDimensions, PCModel::kBundleDocumentSize,
                                   PCModel::kBundleAlgorithm,       PCModel::kBundleSharpening,
                                   PCModel::kBundleFilmGrain,       PCModel::kBundleTiling,
                                   PCModel::kBundleGalleryWrap};

} // namespace

TEST(GXSubViewPanes, SevenPanesRegisteredNoneListedEachMadeOnce) {
    ViewStand s;
    VXCoreStackPaneCtrlr* panes = s.subView->paneCtrlr();
    ASSERT_EQ(7u, panes->paneInfos().size());
    for (const char* classID : kRegistered) {
        VXCoreStackPaneInfo* info = s.subView->paneInfoForClassID(QString::fromLatin1(classID));
        ASSERT_NE(nullptr, info) << classID;
        EXPECT_FALSE(info->listed) << classID;
        EXPECT_EQ(1, info->paneCount) << classID;
        EXPECT_NE(nullptr, s.view->paneWithID(QString::fromLatin1(classID))) << classID;
    }
    // The crop bundle of the group has no pane: the crop tool edits it.
    EXPECT_EQ(7, panes->paneCount());
    // The pane controller and the column widget keep separate counts. Both are checked, because a
    // pane could be made without being placed in the column.
    EXPECT_EQ(7, s.view->panesColumn(GXSubView::kSubViewID)->paneCount());
    // In the column they stand in the stack's processing order.
    const QStringList order = {PCModel::kBundlePixelDimensions, PCModel::kBundleAlgorithm,
                               PCModel::kBundleDocumentSize,    PCModel::kBundleSharpening,
                               PCModel::kBundleFilmGrain,       PCModel::kBundleTiling,
                               PCModel::kBundleGalleryWrap};
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], panes->paneAtIndex(i)->bundleClassID()) << i;
    EXPECT_FALSE(s.view->panesColumn(GXSubView::kSubViewID)->arePanesMoveable());

    // A second creation without clear makes nothing; after clear and the
    // next activation's attach (or after a rebuild) the panes are bound
    // again, each once.
    std::vector<VXCoreStackPane*> first;
    // The pointers are kept to show later that clearing unbinds the panes but does not replace
    // them.
    for (int i = 0; i < 7; ++i)
        first.push_back(panes->paneAtIndex(i));
    EXPECT_EQ(0, s.view->createSubViewPanes());
    EXPECT_EQ(7, panes->paneCount());
    s.view->hideSubViewPanes();
    s.view->clearSubViewPanes();
    // The bound is the current count, so this loop covers only the panes still held after the
    // clear. That all seven survived is shown after the re-attach, by the count and the pointer
    // comparison.
    for (int i = 0; i < panes->paneCount(); ++i)
        EXPECT_EQ(nullptr, panes->paneAtIndex(i)->bundle()) << i;
    ASSERT_EQ(0, s.view->attachController(&s.ctrl, nullptr));
    EXPECT_EQ(0, s.view->createSubViewPanes());
    EXPECT_EQ(0, s.view->showSubViewPanes());
    // A fatal assertion, because the loop below indexes both lists up to 7.
    ASSERT_EQ(7, panes->paneCount());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(first[i], panes->paneAtIndex(i)) << i;
        EXPECT_NE(nullptr, panes->paneAtIndex(i)->bundle()) << i;
    }
    EXPECT_EQ(7, s.view->panesColumn(GXSubView::kSubViewID)->paneCount());
    // After a rebuild only the count and the typed accessors are checked, not the pointers in
    // first. Callers should fetch panes again rather than rely on the same objects coming back.
    EXPECT_EQ(0, s.view->rebuildSubViewPanes());
    EXPECT_EQ(7, panes->paneCount());
    EXPECT_NE(nullptr, s.view->filmGrainPane());
    EXPECT_NE(nullptr, s.view->sharpeningPane());
    EXPECT_NE(nullptr, s.view->tilingPane());
    EXPECT_NE(nullptr, s.view->galleryWrapPane());
    EXPECT_NE(nullptr, s.view->algorithmPane());
}

// The catalog application's runs trim both effect panes; any other run keeps
// every control. Neither pane offers opacity.
TEST(GXEffectPanes, TrimmedForTheCatalogApplication) {
    // The stand starts with untrimmed panes and the test calls simplifyControls() itself. Choosing
    // to trim from the run mode and conduit host is exercised by the live module tests.
    ViewStand s;
    GXPaneFilmGrain* grain = s.view->filmGrainPane();
    GXPaneSharpening* sharpen = s.view->sharpeningPane();
    ASSERT_NE(nullptr, grain);
    ASSERT_NE(nullptr, sharpen);
    EXPECT_FALSE(grain->supportsOpacity());
    EXPECT_FALSE(sharpen->supportsOpacity());
    // findChild() searches all descendants by object name, and finds hidden widgets too. Null
    // therefore means the button does not exist under that name, not merely that it is out of
    // sight.
    EXPECT_EQ(nullptr, grain->findChild<QWidget*>(QStringLiteral("blendButton")));
    EXPECT_EQ(s.model(), grain->resizeModel());
    EXPECT_EQ(static_cast<GXPaneController*>(&s.ctrl), sharpen->resizeController());

    const auto& g = grain->form();
    const auto& p = sharpen->form();
    // isHidden() reports the widget's own state, while isVisible() also depends on its ancestors.
    // The checks therefore hold even when the surrounding window is not on screen.
    EXPECT_FALSE(g.styleGroupWidget->isHidden());
    EXPECT_FALSE(g.sizeSlider->isHidden());
    EXPECT_FALSE(p.pgDetailSlider->isHidden());

    ASSERT_EQ(0, grain->simplifyControls());
    ASSERT_EQ(0, sharpen->simplifyControls());
    QWidget* hiddenGrain[] = {g.styleGroupWidget, g.filmGrainComboBox, g.filmLabel, g.sizeSlider, g.line};
    for (QWidget* w : hiddenGrain)
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(g.amountSlider->isHidden());
    QWidget* hiddenSharpen[] = {p.styleGroupWidget,
                                p.pgDetailSlider,
                                p.pgThresholdSlider,
                                p.umThresholdSlider,
                                p.hpHaloSlider,
                                p.skinSlider,
                                p.line};
    for (QWidget* w : hiddenSharpen)
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(p.umAmountSlider->isHidden());
    EXPECT_FALSE(p.highlightsSlider->isHidden());
    // The trimmed state includes slider settings as well as visibility: the amount ends at 200,
    // and the halo offers four steps and stands at 2.0.
    EXPECT_EQ(200, p.umAmountSlider->maximum());
    EXPECT_EQ((QList<double>{1.0, 2.0, 3.0, 4.0}), p.umHaloSlider->steppedValues());
    EXPECT_DOUBLE_EQ(2.0, p.umHaloSlider->value());
    // Changing a slider's range or steps can move its value and emit a change signal. The empty
    // list shows that trimming is not reported to the controller as a user's edit.
    EXPECT_TRUE(s.ctrl.messages.empty());
}

// The reset buttons send the controller's reset messages; the panes leave
// their bundles alone.
TEST(GXEffectPanes, ResetsGoThroughTheController) {
    ViewStand s;
    GXPaneFilmGrain* grain = s.view->filmGrainPane();
    GXPaneSharpening* sharpen = s.view->sharpeningPane();
    ASSERT_NE(nullptr, grain);
    ASSERT_NE(nullptr, sharpen);
    // Baselines for both side effects. The stand's controller only records the messages, so a
    // change in either count would come from the panes themselves; with the real controller each
    // reset adds one undo step.
    const int undoBefore = s.undo.count();
    const int notices = s.stack.notices;
    grain->onResetClicked();
    sharpen->onResetClicked();
    // The comparison depends on order: the grain button is clicked first, so 117 must precede 116.
    const rpanes::Messages expected = {{117, 0, 0.0}, {116, 0, 0.0}};
    EXPECT_EQ(expected, s.ctrl.take());
    EXPECT_EQ(undoBefore, s.undo.count());
    EXPECT_EQ(notices, s.stack.notices);

    // Rebound to the stack again, they still know the controller and model.
    VXCoreStackPaneBindInfo info =
        panestest::bindInfo(s.stack, s.stack.ctrlr->filmGrainBundle(), &s.undo, &s.ctrl);
    ASSERT_EQ(0, grain->rebind(info));
    EXPECT_EQ(s.model(), grain->resizeModel());
    // A rebind without a module controller keeps the pane's.
    info.host = nullptr;
    ASSERT_EQ(0, grain->rebind(info));
    EXPECT_EQ(static_cast<GXPaneController*>(&s.ctrl), grain->resizeController());
}

TEST(GXPersonaTest, DescribesArrangesAndAddsTools) {
    ViewStand s;
    // The persona is reference counted, and the Release() at the end gives up this reference while
    // the stand's palette, view and controller, which it is linked to, still exist.
    GXPersona* persona = new GXPersona;
    persona->setLinks(s.palette, s.view, &s.ctrl);
    persona->setHost(&s.host);
    EXPECT_EQ(resizeId(), persona->personaId());

    KMFPluginInfo info;
    KMFPluginPersonality personality;
    ASSERT_EQ(0, persona->fillPersonality(&info, &personality));
    EXPECT_EQ(resizeId(), personality.pluginID());
    EXPECT_EQ(resizeId(), personality.personalityID());
    EXPECT_EQ(QStringLiteral("Resize"), personality.moduleButtonName());
    EXPECT_EQ(VXQtStringFromCF(kVXProductGrowix), personality.displayName());
    EXPECT_EQ(QStringLiteral(".VXResize"), personality.presetExtension());
    EXPECT_EQ(kVXProductGrowix, persona->productKey());

    ASSERT_EQ(0, persona->configurePanels());
    // at() throws if the tab has no entry, so the host must have been told explicitly to hide it.
    // A lookup with operator[] would insert false and pass.
    EXPECT_FALSE(s.host.tabsVisible.at(QStringLiteral("Filters")));
    EXPECT_EQ(QStringLiteral("Presets"), s.host.selectedTab);

    // The crop and view groups go into the host's tool well, in that order.
    ASSERT_EQ(0, persona->addTools());
    EXPECT_EQ((QStringList{QStringLiteral("Crop"), QStringLiteral("View")}), s.host.toolWellLabels);
    EXPECT_EQ(2, persona->toolButtonGroupCount());
    EXPECT_EQ(0, persona->removeTools());
    EXPECT_EQ(0, persona->toolButtonGroupCount());

    // The caller owns the returned reference and must release it. The cast checks the concrete
    // type behind the base pointer.
    PCSubView* made = persona->createSubView();
    ASSERT_NE(nullptr, dynamic_cast<GXSubView*>(made));
    EXPECT_EQ(resizeId(), made->personaId());
    made->Release();
    persona->Release();
}

// A reset from the persona is one undo step that undoes and redoes.
TEST(GXPersonaTest, ResetSettingsIsOneUndoStep) {
    ViewStand s;
    GXPersona* persona = new GXPersona;
    persona->setLinks(s.palette, s.view, &s.ctrl);
    GXModel* m = s.model();
    // The width is set on the model before the undo count is taken, so the one step counted
    // belongs to the reset. The width then goes from 1200 to 3000, back to 1200 on undo and to
    // 3000 on redo.
    ASSERT_EQ(0, m->setTargetWidth(1200, kMXUnitPixels));
    const int before = s.undo.count();
    ASSERT_EQ(0, persona->resetSettings());
    EXPECT_EQ(before + 1, s.undo.count());
    EXPECT_EQ(3000u, m->targetPixelWidth());
    // The test makes no refresh() call, so the field shows 3000 only if the reset itself updates
    // the pane. The same holds for the undo below.
    EXPECT_EQ(3000, s.view->pixelDimensionsPane()->pixelWidth());
    s.undo.undo();
    EXPECT_EQ(1200u, m->targetPixelWidth());
    EXPECT_EQ(1200, s.view->pixelDimensionsPane()->pixelWidth());
    s.undo.redo();
    EXPECT_EQ(3000u, m->targetPixelWidth());
    // Reset, undo and redo all rewrite the size fields; a message here would mean one of those
    // writes was taken for typing.
    EXPECT_TRUE(s.ctrl.messages.empty());
    persona->Release();
}
