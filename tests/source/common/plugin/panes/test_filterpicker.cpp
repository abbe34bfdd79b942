// The header pane's filter grid and the filter picker over a pane
// registry: which filters they list and how, the picker's search words, and
// the layers panel's strip and options before a panel binds them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "pcmodalfilters.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackfilterstable.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpanectrlr.h"

namespace {

// The defaults describe an ordinary listed filter, so a case spells out just what differs. The
// constructor allows short braces such as {"c1", "Alpha"}. The id and name are kept as bare
// pointers, so pass string literals, which outlive the registry.
struct Filter {
    Filter(const char* id, const char* text, QStringList words = {}, bool isHidden = false,
           bool isListed = true)
        : classID(id), name(text), keywords(std::move(words)), hidden(isHidden), listed(isListed) {}
    const char* classID;
    const char* name;
    QStringList keywords;
    bool hidden;
    bool listed;
};

// A registry of named pane descriptions (no stack: nothing can be added).
VXCoreStackPaneCtrlr* registryOf(const std::vector<Filter>& filters) {
    // The caller owns the returned registry and must call Release() on it when done, as the tests
    // here do.
    auto* registry = new VXCoreStackPaneCtrlr();
    for (const Filter& f : filters) {
        // Registers the class first and then fills in the returned description in place. This must
        // be finished before a grid or picker loads the registry.
        VXCoreStackPaneInfo* info = registry->registerPane(QString::fromLatin1(f.classID), {}, true, false);
        info->name = QString::fromUtf8(f.name);
        info->keywords = f.keywords;
        info->hidden = f.hidden;
        info->listed = f.listed;
    }
    return registry;
}

// Collects the texts from top to bottom and leaves out empty cells, so an odd number of filters
// gives a shorter right column and not a blank entry.
QStringList column(VXCoreStackFiltersTableModel* model, int c) {
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = model->index(r, c).data().toString();
        if (!text.isEmpty()) texts << text;
    }
    return texts;
}

} // namespace

TEST(FiltersGrid, ListsNamesInTwoColumnsAndReportsTheClassPressed) {
    struct Case {
        std::vector<Filter> filters;
        QStringList left, right;
    };
    // Names are sorted and fill the left column before the right, which takes the smaller half.
    // Seven names give four and three: "Eta", registered last, comes fifth in the alphabet and so
    // heads the right column.
    const Case cases[] = {
        {{{"c1", "Alpha"},
          {"c2", "Beta"},
          {"c3", "Gamma"},
          {"c4", "Delta"},
          {"c5", "Epsilon"},
          {"c6", "Zeta"},
          {"c7", "Eta"}},
         {"Alpha", "Beta", "Delta", "Epsilon"},
         {"Eta", "Gamma", "Zeta"}},
        {{{"c1", "Alpha"}}, {"Alpha"}, {}},
        // Hidden and unlisted classes stay out; two of one name show once.
        {{{"c1", "Alpha"}, {"c2", "Alpha"}, {"c3", "Hidden", {}, true}, {"c4", "Unlisted", {}, false, false}},
         {"Alpha"},
         {}},
    };
    for (const Case& c : cases) {
        VXCoreStackPaneCtrlr* registry = registryOf(c.filters);
        VXCoreStackFiltersTableView view;
        view.loadFilters(registry);
        EXPECT_EQ(column(view.filtersModel(), 0), c.left);
        EXPECT_EQ(column(view.filtersModel(), 1), c.right);
        registry->Release();
    }
    // The same name twice carries the class that sorts last; a cell without
    // an item reports an empty id.
    VXCoreStackPaneCtrlr* registry = registryOf({{"c1", "Alpha"}, {"c2", "Alpha"}});
    VXCoreStackFiltersTableView view;
    view.loadFilters(registry);
    QStringList pressed;
    // The lambda runs during the call that raises the signal, so the list is complete without an
    // event loop.
    QObject::connect(&view, &VXCoreStackFiltersTableView::pressedBundleClassID,
                     [&](const QString& id) { pressed << id; });
    // Four calls, three reports. The first cell gives "c2" and the cell at row 3, which one name
    // cannot fill, gives the empty id. The null id is not reported at all. "c9" is passed on
    // although no such class is registered, so a receiver must be ready for unknown ids.
    view.simulateItemPressed(0, 0);
    view.simulateItemPressed(3, 1);
    view.simulateItemPressedByBundleID(nullptr);
    view.simulateItemPressedByBundleID("c9");
    EXPECT_EQ(pressed, (QStringList{"c2", "", "c9"}));
    registry->Release();
}

TEST(FilterPicker, SearchWordsPickTheFiltersByNameAndKeyword) {
    // The entries are registered out of alphabetical order, to show that the picker sorts them.
    // The nameless one carries the keyword "sky", so a search for that word would find it if names
    // were not required.
    VXCoreStackPaneCtrlr* registry = registryOf({{"sky", "Sky", {"clouds"}},
                                                 {"bw", "Black & White", {"mono"}},
                                                 {"grain", "Film Grain", {"noise"}},
                                                 {"line", "Horizon", {"skyline"}},
                                                 {"flare", "Lens Flare", {}},
                                                 {"noname", "", {"sky"}}});
    PCModalFilters picker(nullptr);
    struct Case {
        const char* text;
        QStringList buttons;
        bool noResults;
    };
    // Words match anywhere inside a name or keyword and in any letter case: "SKY" finds "Horizon"
    // through "skyline". Several words widen the result, as "white grain" finds a filter for each.
    // Single letters are ignored, so "x" lists everything and "a b sky" acts like "sky".
    const Case cases[] = {
        // "&" doubled on the button so it shows; the class without a name
        // makes no button.
        {"", {"Black && White", "Film Grain", "Horizon", "Lens Flare", "Sky"}, false},
        {"x", {"Black && White", "Film Grain", "Horizon", "Lens Flare", "Sky"}, false},
        {"flare", {"Lens Flare"}, false},
        {"a b sky", {"Horizon", "Sky"}, false},
        {"SKY", {"Horizon", "Sky"}, false},
        {"noise", {"Film Grain"}, false},
        {"white grain", {"Black && White", "Film Grain"}, false},
        {"zzz", {}, true},
    };
    QStringList seen;
    // run() below does not return until the picker closes, so the checks are queued first and run
    // from its event loop. What the lambda captures by reference lives on until run() has
    // returned.
    QTimer::singleShot(0, &picker, [&] {
        for (const Case& c : cases) {
            picker.onTextChanged(QString::fromLatin1(c.text));
            EXPECT_EQ(picker.buttonTexts(), c.buttons) << c.text;
            EXPECT_EQ(picker.showsNoResults(), c.noResults) << c.text;
        }
        // Must be read before the search is cleared below. It holds the words of the last case
        // alone, since each new text replaces the earlier words.
        seen = picker.searchWords();
        // Hovering a button shows that filter (the "&" taken back).
        picker.onTextChanged(QString());
        // The lookup takes the filter's real name with a single "&", not the doubled one on the
        // button. It needs the cleared search above, because "zzz" left no buttons.
        TessolButton* bw = picker.buttonNamed(QStringLiteral("Black & White"));
        ASSERT_NE(bw, nullptr);
        // Sent by hand, so the test does not depend on where the real mouse pointer is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(bw, &enter);
        EXPECT_EQ(picker.shownName(), "Black & White");
        // Escape closes the picker and adds nothing.
        emit picker.closeFromEscape();
    });
    picker.run(registry);
    // Hovering showed a filter but did not pick it, so after Escape the picked id is still empty.
    EXPECT_TRUE(picker.wasClosed());
    EXPECT_TRUE(picker.pickedClassID().isEmpty());
    EXPECT_EQ(seen, QStringList{"zzz"});
    registry->Release();
}

namespace {
// Stands in for a panel and counts what it is asked. The comma operator raises the counter and
// then returns the value on its right. The answers differ on purpose, yes for duplicating and no
// for deleting, so a strip that enabled all its buttons at once would be noticed. The null
// document controller leaves the options without a target layer.
class CountingCommands : public IVXCoreStackLayerCommands {
public:
    int asked = 0;
    VXCoreStackDocCtrlr* layersDocCtrlr() override { return ++asked, nullptr; }
    bool canAddLayer() override { return ++asked, true; }
    bool canDuplicateLayer() override { return ++asked, true; }
    bool canDeleteLayer() override { return ++asked, false; }
    bool canMergeLayer() override { return ++asked, false; }
    bool canAddColorFillLayer() override { return ++asked, false; }
    // Counted apart from the questions, so a test can tell a command that was carried out from a
    // mere check of whether it is allowed.
    VXResult duplicateLayer() override { return ++duplicated, kVXNoErr; }
    VXResult deleteLayer(VXCoreStackLayer*) override { return kVXNoErr; }
    VXResult addColorFillLayer() override { return kVXNoErr; }
    VXResult mergeLayer() override { return kVXNoErr; }
    VXResult setLayerProperties(VXCoreStackLayer*, const VXCoreStackLayerProperties&, bool) override {
        return kVXNoErr;
    }
    VXResult selectLayer(VXCoreStackLayer*) override { return kVXNoErr; }
    int duplicated = 0;
};
} // namespace

TEST(LayerStrip, StaysDisabledAndAsksNothingUntilBound) {
    VXCoreStackPaneLayerButtonsWidget strip;
    VXCoreStackPaneLayerOptionsWidget options;
    for (TessolButton* b :
         {strip.duplicateButton(), strip.colorFillButton(), strip.deleteButton(), strip.mergeButton()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(options.isEnabled());
    // Qt ignores click() on a disabled button. The single duplicate counted at the end also shows
    // that this click is not made up for once the strip is bound.
    strip.duplicateButton()->click(); // disabled: nothing happens
    // Given a controller that no panel has bound yet: still disabled.
    VXCoreStackPaneLayerCtrlr ctrlr;
    strip.setLayerCtrlr(&ctrlr);
    options.setLayerCtrlr(&ctrlr);
    EXPECT_FALSE(strip.duplicateButton()->isEnabled());
    EXPECT_FALSE(options.isEnabled());
    CountingCommands commands;
    ctrlr.bind(&commands);
    // The test refreshes both widgets itself after binding, and the checks below look at the state
    // they take from the new commands.
    strip.updateState();
    options.updateFromLayer();
    // Asks for at least one question and leaves the exact number open, so the widgets may query
    // more or less often.
    EXPECT_GT(commands.asked, 0);
    EXPECT_TRUE(strip.duplicateButton()->isEnabled());
    EXPECT_FALSE(strip.deleteButton()->isEnabled());
    EXPECT_FALSE(options.isEnabled()) << "no target layer";
    strip.duplicateButton()->click();
    EXPECT_EQ(commands.duplicated, 1);
}

TEST(LayerStrip, EveryLabelShowsWholeInTheNarrowestPanel) {
    // The edit panel is at least 260 pixels wide; its scroll bar takes some.
    // The frame's type size is 9 points.
    constexpr int kPanelWidth = 245;
    QWidget panel;
    // Set on the panel before the strip is created, so the buttons inherit it. Their size hints
    // depend on the font, and another size would measure something else.
    QFont font = panel.font();
    font.setPointSizeF(9.0);
    panel.setFont(font);
    auto* layout = new QVBoxLayout(&panel);
    // Without margins the strip gets the full 245 pixels, which is 15 less than the panel's
    // minimum of 260.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new VXCoreStackPaneLayerButtonsWidget(&panel);
    layout->addWidget(strip);
    const QList<TessolButton*> buttons = strip->findChildren<TessolButton*>();
    // The four buttons checked in the test above and Add. A new button has to be counted here, and
    // it has to fit as well.
    ASSERT_EQ(buttons.size(), 5);
    // Showing all of them at once is the tightest case for the width.
    for (TessolButton* b : buttons)
        b->setVisible(true); // Add shows where layers can come from files
    panel.resize(kPanelWidth, 40);
    panel.show();
    // Settles the positions and sizes now, as the checks below read them straight away.
    layout->activate();
    QCoreApplication::processEvents();
    // Compared with the constant and not with the panel's own width, because a layout can force
    // its window to grow to the minimum it needs. A strip that is too wide would then seem to fit.
    EXPECT_LE(strip->minimumSizeHint().width(), kPanelWidth);
    for (TessolButton* b : buttons) {
        // The size hint is the width at which the whole label fits, so a narrower button would cut
        // its text.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
        EXPECT_LE(b->geometry().right(), kPanelWidth) << b->text().toStdString() << " is outside";
    }
}
