// The preset browser over a real preset store: what the plug-in filter
// lists, categories entered and left, a double click that reaches the
// module's listener (mode 0) only when the module has something to apply
// it to, renames by the rules of preset names (trimmed, 1 to 255
// characters, no exact duplicate in the category), a delete that asks
// first, and the context menu made from the module's menu client context.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>

#include <vector>

#include "browser_test_app.h"
#include "file_fixture.h"
#include "settings_fixture.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilterStylePreview.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"
#include "vx/widgets/browser/TessolQuickViewBrowser.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

namespace {

const QString kResize = "com.varnel.resize";

class RecordingListener : public IVXPresetBrowserListener {
public:
    VXResult applyPresetById(const QString& presetId, int32_t mode) override {
        applied.append(presetId + "/" + QString::number(mode));
        return kVXNoErr;
    }
    void presetBrowserSelectionChanged() override { ++selectionChanges; }
    QStringList applied;
    int selectionChanges = 0;
};

// A module's menu context offering apply, update and import.
class MenuContext : public IVXPresetBrowserMenuContext {
public:
    QWidget* parentWidget() override { return nullptr; }
    void pushUndoCommand(QUndoCommand*) override {}
    int32_t contextKind() override { return 2; }
    IVXPreferences* settings() override { return nullptr; }
    bool allowsAction(int32_t action) override { return action != TessolPresetBrowserFacade::kActionUpdate; }
    std::function<void(const QString&)> applyPresetFunction() override {
        return [this](const QString& id) { calls << "apply " + id; };
    }
    std::function<void(const QString&)> updatePresetFunction() override {
        return [this](const QString& id) { calls << "update " + id; };
    }
    std::function<void()> importPresetsFunction() override {
        return [this] { calls << "import"; };
    }
    QStringList calls;
};

class PresetBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_EQ(scalora_test::startSharedSettingsService(testfiles::tempRoot("pbrw-")), kVXNoErr);
        service = VXNDService::sharedInstance();
        web = scalora_test::makeUserCategory("Web", {kResize});
        small = scalora_test::makeUserCategory("Small", {kResize}, web);
        print = scalora_test::makeUserCategory("Print", {kResize});
        mine = scalora_test::makeUserCategory("Mine");
        web1200 = scalora_test::makeMemberPreset("Web 1200", {web});
        web800 = scalora_test::makeMemberPreset("Web 800", {web});
        thumb = scalora_test::makeMemberPreset("Thumb", {small});
        looks = scalora_test::makeMemberPreset("Warm", {mine});
        // The module's pane styles: a style category, never a preset one.
        VXNDDefaultStyle style;
        style.categoryType = "sharpening";
        style.categoryName = "Sharpening";
        style.pluginID = kResize;
        style.name = "Screen";
        style.data = "style";
        ASSERT_EQ(service->installDefaultStyles({style}), kVXNoErr);

        browser = new TessolPresetBrowser();
        adapter = new VXNDModelAdapter(browser);
        controller = new TessolPresetBrowserController(2, browser->graphicsView(), adapter, true, browser);
        browser->setController(controller);
        browser->addModel(adapter, 8, VXExploreKey(), VXQtPath());
        browser->setListView();
        facade = new TessolPresetBrowserFacade(browser, nullptr);
        facade->addListener(&listener);
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        facade->removeListener(&listener);
        facade->releaseBrowser();
        delete browser;
        scalora_test::stopSharedSettingsService();
    }
    QStringList shown() const {
        QStringList out;
        for (const VXNDModelAdapter::Row& row : browser->rows())
            out << (row.category ? "[" + row.name + "]" : row.name);
        return out;
    }
    QString nameOf(const QString& id) {
        VXNDPresetOwner p;
        if (service->getPresetCopy(id, p.out())) return "none";
        return p.get()->name();
    }

    VXNDService* service = nullptr;
    TessolPresetBrowser* browser = nullptr;
    VXNDModelAdapter* adapter = nullptr;
    TessolPresetBrowserController* controller = nullptr;
    TessolPresetBrowserFacade* facade = nullptr;
    RecordingListener listener;
    QString web, small, print, mine, web1200, web800, thumb, looks;
};

} // namespace

// A module shows a category by its name (a filter's style category in the
// filters browser): a top-level one the filter lists is entered, anything
// else leaves the browser where it is.
TEST_F(PresetBrowser, ATopLevelCategoryIsShownByItsName) {
    facade->setPluginFilter({kResize});
    EXPECT_TRUE(facade->showCategoryNamed("Web"));
    EXPECT_EQ(browser->currentCategory().value(), web);
    EXPECT_EQ(shown(), (QStringList{"[Small]", "Web 1200", "Web 800"}));
    for (const char* name : {"Small", "Mine", "web", ""})
        EXPECT_FALSE(facade->showCategoryNamed(name)) << name;
    EXPECT_EQ(browser->currentCategory().value(), web);
    facade->showTopLevelCategories();
    EXPECT_TRUE(facade->showCategoryNamed("Print"));
    EXPECT_EQ(browser->currentCategory().value(), print);
}

TEST_F(PresetBrowser, PluginFilterChoosesTheCategoriesAndCategoriesAreEnteredAndLeft) {
    // Without a filter: the user's own categories.
    EXPECT_EQ(shown(), QStringList{"[Mine]"});
    facade->setPluginFilter({kResize});
    EXPECT_EQ(facade->getPluginFilter(), QStringList{kResize});
    EXPECT_EQ(shown(), (QStringList{"[Print]", "[Web]"}));

    QList<VXExploreKey> announced;
    QObject::connect(browser, &TessolPresetBrowser::categoryChanged,
                     [&](const VXExploreKey& key) { announced << key; });
    ASSERT_TRUE(browser->enterPresetCategory(8, VXExploreKey(web)));
    // Sub-categories first, then the presets, by name.
    EXPECT_EQ(shown(), (QStringList{"[Small]", "Web 1200", "Web 800"}));
    EXPECT_TRUE(browser->activateKey(VXNDModelAdapter::categoryKey(small)));
    EXPECT_EQ(shown(), QStringList{"Thumb"});
    EXPECT_EQ(browser->currentCategoryPath(), "Web/Small");
    EXPECT_TRUE(browser->goUp());
    EXPECT_EQ(browser->currentCategory().value(), web);
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced[1].value(), small);

    // Another kind, a category the filter leaves out, an unknown one: the
    // browser stays where it is.
    EXPECT_FALSE(browser->enterPresetCategory(128, VXExploreKey(print)));
    EXPECT_FALSE(browser->enterPresetCategory(8, VXExploreKey(mine)));
    EXPECT_FALSE(browser->enterPresetCategory(8, VXExploreKey(QString("nope"))));
    EXPECT_EQ(browser->currentCategory().value(), web);

    // Cleared, it lists nothing until shown again; the filter given back
    // shows the user's categories again.
    facade->clearBrowser();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(facade->selectedPresetId().isEmpty());
    facade->setPluginFilter({});
    facade->showCategories();
    EXPECT_EQ(shown(), QStringList{"[Mine]"});
    facade->showTopLevelCategories();
    EXPECT_FALSE(browser->currentCategory().isValid());

    // A filter browser's model lists the style categories instead.
    VXNDModelAdapter styles;
    styles.setListsStyles(true);
    styles.setPluginFilter({kResize});
    QList<VXNDModelAdapter::Row> rows;
    ASSERT_EQ(styles.rowsOf(VXExploreKey(), &rows), kVXNoErr);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, "Sharpening");
}

TEST_F(PresetBrowser, ADoubleClickAppliesWithModeZeroWhenTheModuleHasASelection) {
    facade->setPluginFilter({kResize});
    ASSERT_TRUE(browser->enterPresetCategory(8, VXExploreKey(web)));
    ASSERT_TRUE(facade->selectItem(web800));
    EXPECT_EQ(facade->selectedPreset(), web800);
    EXPECT_GE(listener.selectionChanges, 1);

    QListWidget* list = browser->listWidget();
    QListWidgetItem* item = list->item(2);
    ASSERT_EQ(item->text(), "Web 800");
    emit list->itemDoubleClicked(item);
    EXPECT_EQ(listener.applied, QStringList{web800 + "/0"});

    bool hasSelection = false;
    facade->setModuleHasSelectionFn([&] { return hasSelection; });
    EXPECT_EQ(facade->applyPreset(web1200), kVXErrNullObject);
    hasSelection = true;
    EXPECT_EQ(facade->applyPreset(web1200), kVXNoErr);
    EXPECT_EQ(listener.applied, (QStringList{web800 + "/0", web1200 + "/0"}));

    // A category's double click enters it, never applies.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(browser->currentCategory().value(), small);
    EXPECT_EQ(listener.applied.size(), 2);
    facade->removeListener(&listener);
    EXPECT_EQ(facade->applyPreset(thumb), kVXErrNullObject);
}

TEST_F(PresetBrowser, RenameFollowsTheNameRulesAndAsksAgainWithTheMessage) {
    struct Case {
        const char* what;
        QString answer;
        VXResult result;
        QString stored;
        QString error; // of the second request; empty when asked once
    };
    const QString max(255, QChar('m'));
    const std::vector<Case> cases = {
        {"trimmed", "  Web 1024  ", kVXNoErr, "Web 1024", ""},
        {"255 characters", max, kVXNoErr, max, ""},
        {"case variant of another", "web 800", kVXNoErr, "web 800", ""},
        {"same name", " Web 1200 ", kVXNoErr, "Web 1200", ""},
        {"exact duplicate", "Web 800", kVXErrCancelled, "Web 1200",
         "Could not rename preset. The preset name 'Web 800' already exists."},
        {"blanks", "   ", kVXErrCancelled, "Web 1200",
         "Could not rename preset. The preset name '' is not valid."},
        {"256 characters", QString(256, QChar('x')), kVXErrCancelled, "Web 1200",
         "Could not rename preset. The preset name '" + QString(256, QChar('x')) + "' is not valid."},
    };
    facade->setPluginFilter({kResize});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the starting name between cases.
        VXNDPresetOwner p;
        ASSERT_EQ(service->getPresetCopy(web1200, p.out()), kVXNoErr);
        p.get()->setName("Web 1200");
        ASSERT_EQ(service->savePreset(p.get(), true, QString()), kVXNoErr);
        ASSERT_TRUE(browser->enterPresetCategory(8, VXExploreKey(web)));
        ASSERT_TRUE(facade->selectItem(web1200));

        QList<TessolValueDialogRequest> requests;
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
            requests << r;
            if (requests.size() > 1) return false; // a refused name: the user gives up
            *value = c.answer;
            return true;
        });
        EXPECT_EQ(facade->renameCurrentPreset(), c.result);
        EXPECT_EQ(nameOf(web1200), c.stored);
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests[0].kind, "preset-rename");
        EXPECT_EQ(requests[0].initial.toString(), "Web 1200");
        if (c.error.isEmpty()) {
            EXPECT_EQ(requests.size(), 1);
        } else {
            ASSERT_EQ(requests.size(), 2);
            EXPECT_EQ(requests[1].error, c.error);
        }
    }
    // Nothing selected: nothing to rename.
    browser->showTopLevel();
    EXPECT_EQ(facade->renameCurrentPreset(), kVXErrNotFound);
}

TEST_F(PresetBrowser, DeleteAsksFirstAndKeepsThePresetWhenRefused) {
    facade->setPluginFilter({kResize});
    ASSERT_TRUE(browser->enterPresetCategory(8, VXExploreKey(web)));
    ASSERT_TRUE(facade->selectItem(web800));
    QList<TessolDialogRequest> questions;
    QMessageBox::StandardButton answer = QMessageBox::No;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        questions << r;
        return answer;
    });
    EXPECT_EQ(facade->deleteCurrentPreset(), kVXErrCancelled);
    EXPECT_EQ(nameOf(web800), "Web 800");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, "Delete Preset");
    EXPECT_EQ(questions[0].text,
              "Are you sure you want to delete the preset 'Web 800'? This can not be undone.");
    answer = QMessageBox::Yes;
    EXPECT_EQ(facade->deleteCurrentPreset(), kVXNoErr);
    EXPECT_EQ(nameOf(web800), "none");
    EXPECT_EQ(shown(), (QStringList{"[Small]", "Web 1200"}));
}

TEST_F(PresetBrowser, ContextMenuComesFromTheModulesMenuContext) {
    facade->setPluginFilter({kResize});
    ASSERT_TRUE(browser->enterPresetCategory(8, VXExploreKey(web)));
    auto describe = [this] {
        QStringList out;
        for (const auto& e : facade->menuEntries())
            out << e.id + (e.enabled ? "" : "(off)");
        return out;
    };
    // Without a context: the browser's own entries for a preset only.
    ASSERT_TRUE(facade->selectItem(web1200));
    EXPECT_EQ(describe(), (QStringList{"renamePreset", "deletePreset"}));
    MenuContext context;
    facade->setMenuClientContext(&context);
    EXPECT_EQ(facade->menuClientContext(), &context);
    EXPECT_EQ(describe(), (QStringList{"applyPreset", "updatePreset(off)", "renamePreset", "deletePreset",
                                       "importPresets"}));
    EXPECT_EQ(facade->triggerMenuEntry("applyPreset"), kVXNoErr);
    EXPECT_EQ(facade->triggerMenuEntry("updatePreset"), kVXErrNullObject);
    EXPECT_EQ(facade->triggerMenuEntry("importPresets"), kVXNoErr);
    EXPECT_EQ(facade->triggerMenuEntry("exportCategory"), kVXErrNotFound);
    EXPECT_EQ(context.calls, (QStringList{"apply " + web1200, "import"}));
    // On a category: no preset entries.
    ASSERT_TRUE(facade->selectItem(small));
    EXPECT_EQ(describe(), QStringList{"importPresets"});
    facade->setMenuClientContext(nullptr);
}

TEST_F(PresetBrowser, ThumbnailsOnlyWhereSupportedAndTheStoreRefreshesTheList) {
    facade->setPluginFilter({kResize});
    ASSERT_TRUE(browser->enterPresetCategory(8, VXExploreKey(web)));
    browser->setThumbnailView();
    EXPECT_TRUE(browser->showsThumbnails());
    EXPECT_EQ(controller->itemCount(), 3);
    EXPECT_EQ(facade->viewMode(), 0);
    QList<int32_t> remembered;
    QObject::connect(browser, &TessolPresetBrowser::viewModeChanged,
                     [&](int32_t mode) { remembered << mode; });
    facade->setViewMode(1);
    EXPECT_FALSE(browser->showsThumbnails());
    facade->setViewMode(7); // not a view: nothing changes
    facade->setViewMode(0);
    EXPECT_TRUE(browser->showsThumbnails());
    EXPECT_EQ(remembered, (QList<int32_t>{1, 0}));
    facade->setDoesBrowserSupportThumbs(false);
    EXPECT_FALSE(facade->doesBrowserSupportThumbs());
    EXPECT_FALSE(browser->showsThumbnails());
    EXPECT_EQ(controller->itemCount(), 0);
    // The selection is read from what shows.
    ASSERT_TRUE(facade->selectItem(web800));
    EXPECT_EQ(facade->selectedPresetId(), web800);

    facade->setColumnMode(3);
    EXPECT_EQ(controller->columnMode(), 3);
    EXPECT_EQ(facade->columnMode(), 3);
    facade->setColumnMode(9);
    EXPECT_EQ(controller->columnMode(), 0);
    EXPECT_EQ(facade->columnMode(), 0);

    // A preset saved elsewhere shows after the store's message arrives.
    scalora_test::makeMemberPreset("Web 640", {web});
    for (int i = 0; i < 50 && browser->rows().size() < 4; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(shown(), (QStringList{"[Small]", "Web 1200", "Web 640", "Web 800"}));
    EXPECT_EQ(facade->selectedPresetId(), web800); // kept across the refresh
}

// The quick view browser shows what the browser shows in large cells:
// categories are entered in both, a preset is applied as a double click
// does, Back and Escape work, and the facade answers whether Open Quick
// View Browser may run (1 ready, 2 open, 0 turned off).
TEST_F(PresetBrowser, QuickViewFollowsTheBrowserAndAppliesThroughIt) {
    facade->setPluginFilter({kResize});
    browser->setGridSetting(7);
    EXPECT_EQ(facade->presetBrowserDisplayState(), IVXPresetBrowser::kQuickViewReady);
    facade->launchQuickView();
    TessolQuickViewBrowser* quick = facade->quickView();
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(facade->presetBrowserDisplayState(), IVXPresetBrowser::kQuickViewOpen);
    EXPECT_EQ(quick->shownNames(), (QStringList{"[Print]", "[Web]"}));
    EXPECT_TRUE(quick->emptyText().isEmpty());
    EXPECT_EQ(quick->cellSize(), TessolQuickViewBrowser::cellSizeFor(7));
    EXPECT_EQ(quick->cellImage(0).size(), quick->cellSize());

    // Entering a category here enters it in the browser, and the other way.
    ASSERT_EQ(quick->activate(1), kVXNoErr);
    EXPECT_EQ(browser->currentCategory().value(), web);
    EXPECT_EQ(quick->shownNames(), (QStringList{"[Small]", "Web 1200", "Web 800"}));
    EXPECT_EQ(quick->title(), "Web");
    ASSERT_TRUE(browser->activateKey(VXNDModelAdapter::categoryKey(small)));
    QApplication::processEvents();
    EXPECT_EQ(quick->shownNames(), QStringList{"Thumb"});
    EXPECT_TRUE(quick->goUp());
    EXPECT_EQ(browser->currentCategory().value(), web);

    // A preset: the module's listener applies it (mode 0), and it is the
    // browser's selection; the module without a selection refuses.
    ASSERT_EQ(quick->activate(2), kVXNoErr);
    EXPECT_EQ(listener.applied, QStringList{web800 + "/0"});
    EXPECT_EQ(facade->selectedPresetId(), web800);
    facade->setModuleHasSelectionFn([] { return false; });
    EXPECT_EQ(quick->activate(1), kVXErrNullObject);
    EXPECT_EQ(listener.applied.size(), 1);
    EXPECT_EQ(quick->activate(9), kVXErrNotFound);

    // A preset saved meanwhile shows without reopening.
    scalora_test::makeMemberPreset("Web 640", {web});
    for (int i = 0; i < 50 && quick->shownNames().size() < 4; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(quick->shownNames(), (QStringList{"[Small]", "Web 1200", "Web 640", "Web 800"}));

    // A category without presets says so.
    facade->setModuleHasSelectionFn({});
    ASSERT_EQ(quick->activate(0), kVXNoErr);
    EXPECT_EQ(browser->currentCategory().value(), small);
    ASSERT_EQ(quick->activate(0), kVXNoErr);
    EXPECT_EQ(listener.applied.size(), 2) << "Thumb applied";
    EXPECT_TRUE(quick->goUp());
    facade->setPluginFilter({QStringLiteral("com.varnel.none")});
    QApplication::processEvents();
    facade->launchQuickView();
    EXPECT_TRUE(quick->shownNames().isEmpty());
    EXPECT_EQ(quick->emptyText(), browser->emptyText());
    facade->setPluginFilter({kResize});

    // Escape closes it; launched again it is the same window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(quick, &escape);
    EXPECT_FALSE(quick->isVisible());
    EXPECT_EQ(facade->presetBrowserDisplayState(), IVXPresetBrowser::kQuickViewReady);
    facade->launchQuickView();
    EXPECT_EQ(facade->quickView(), quick);
    EXPECT_TRUE(quick->isVisible());

    // A module that turns the quick view off closes it and keeps it shut.
    facade->setIsQvbAvailable(false);
    EXPECT_FALSE(quick->isVisible());
    EXPECT_EQ(facade->presetBrowserDisplayState(), IVXPresetBrowser::kQuickViewNotOffered);
    facade->launchQuickView();
    EXPECT_FALSE(quick->isVisible());
    facade->setIsQvbAvailable(true);
    EXPECT_EQ(facade->presetBrowserDisplayState(), IVXPresetBrowser::kQuickViewReady);
}

TEST(QuickViewBrowser, CellsGrowWithTheGridSettingWithinItsRange) {
    const struct {
        int32_t setting;
        int width;
    } cases[] = {{-3, 100}, {1, 100}, {7, 220}, {10, 280}, {42, 280}};
    for (const auto& c : cases) {
        const QSize size = TessolQuickViewBrowser::cellSizeFor(c.setting);
        EXPECT_EQ(size.width(), c.width) << c.setting;
        EXPECT_EQ(size.height(), c.width * 3 / 4) << c.setting;
    }
}

// A filter browser names the filter of a style row by its top-level style
// category; with its preview on, the pointer resting on a row asks for that
// filter's card once, and moving off the rows (or turning the preview off)
// closes it.
TEST_F(PresetBrowser, AFilterStyleRowAsksForItsFiltersCardWhileThePointerRestsOnIt) {
    VXNDDefaultStyle grain;
    grain.categoryType = "filmgrain";
    grain.categoryName = "Film Grain";
    grain.pluginID = kResize;
    grain.name = "Subtle";
    grain.data = "style";
    ASSERT_EQ(service->installDefaultStyles({grain}), kVXNoErr);

    TessolFilterBrowser filters;
    auto* model = new VXNDModelAdapter(&filters);
    model->setListsStyles(true);
    model->setPluginFilter({kResize});
    filters.setController(
        new TessolPresetBrowserController(2, filters.graphicsView(), model, false, &filters));
    filters.addModel(model, 128, VXExploreKey(), VXQtPath());
    filters.setListView();
    filters.resize(300, 400);
    filters.show();
    QStringList asked;
    int closed = 0;
    QObject::connect(&filters, &TessolFilterBrowser::showStylePreview,
                     [&](TessolFilterStylePreview::Options& o) { asked << o.filterName; });
    QObject::connect(&filters, &TessolFilterBrowser::closeStylePreview, [&] { ++closed; });

    // The top level lists the categories; inside one, its styles.
    QListWidget* list = filters.listWidget();
    QListWidgetItem* category = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == "Film Grain") category = list->item(i);
    ASSERT_NE(category, nullptr);
    VXExploreKey categoryKey;
    for (const VXNDModelAdapter::Row& row : filters.rows())
        if (row.name == "Film Grain") categoryKey = row.key;
    EXPECT_EQ(filters.filterNameOf(categoryKey), "Film Grain");
    EXPECT_EQ(filters.filterNameOf(VXExploreKey()), "");

    // Off: resting asks for nothing.
    const QPoint at = list->visualItemRect(category).center();
    auto moveTo = [&](const QPoint& pos) {
        QMouseEvent move(QEvent::MouseMove, pos, list->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    auto rest = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < TessolFilterBrowser::kStylePreviewDelayMs + 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    moveTo(at);
    rest();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(filters.requestStylePreview(categoryKey));

    filters.setFilterStylePreviewEnabled(true);
    moveTo(at);
    rest();
    ASSERT_EQ(asked, QStringList{"Film Grain"});
    EXPECT_TRUE(filters.previewedKey() == categoryKey);
    // Moving within the same row keeps the card without asking again.
    moveTo(at + QPoint(1, 0));
    rest();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(closed, 0);
    // Below the rows: the card closes, and nothing is asked for there.
    moveTo(QPoint(at.x(), list->viewport()->height() - 2));
    rest();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(filters.previewedKey().isValid());

    // A style inside the category names the same filter.
    ASSERT_TRUE(filters.activateKey(categoryKey));
    ASSERT_EQ(filters.rows().size(), 1);
    EXPECT_EQ(filters.filterNameOf(filters.rows()[0].key), "Film Grain");
    EXPECT_TRUE(filters.requestStylePreview(filters.rows()[0].key));
    EXPECT_EQ(asked.size(), 2);
    // Turning the preview off closes the card shown.
    filters.toggleFilterStylePreview(false);
    EXPECT_EQ(closed, 2);
}
