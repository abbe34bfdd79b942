// The layers panel's controller: what it asks of the module's layer
// commands, what it refuses, the rows it lists and the drops it takes; the
// layer panes it keeps in step with the document; the options and strip
// acting on the target layer's pane.
#include <gtest/gtest.h>

#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUndoStack>

#include <map>
#include <memory>

#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpanelayer.h"
#include "vxcorestackpanelayerctrlr.h"

using Command = VXCoreStackPaneLayerCtrlr::Command;

namespace {

// Module commands that answer what a case sets and write down each call.
class RecordingCommands : public IVXCoreStackLayerCommands {
public:
    // Borrowed and null until a case sets it: the fixture that owns the document must outlive this
    // object. Binding with it left null still gives a working module, which is how the command and
    // menu cases use it.
    VXCoreStackDocCtrlr* doc = nullptr;
    // Kept apart from `can`, so a case can take one group of commands away while every predicate
    // still says yes. offerFill covers adding and editing a fill, offerMerge covers merge, merge
    // visible and the stamped layer.
    bool offerFiles = true, offerFill = true, offerMerge = true, offerAlign = true;
    bool can = true; // every predicate
    QStringList calls;
    // Counts the questions put to the module, including the lookup of the document; the commands
    // go to `calls` instead. A zero here together with an empty `calls` means nothing reached the
    // module.
    int asked = 0;
    // Starts at -2 because -1 is an index the controller really passes, for a drop on no row. An
    // index that was never written can then not pass for a right answer.
    int32_t droppedIndex = -2;
    QList<VXExploreKey> dropped;
    VXCoreStackLayer* moved = nullptr;
    int32_t movedTo = -2;

    // The comma counts first and then yields `can`, so a refused question is counted like a
    // granted one.
    bool ask() { return ++asked, can; }
    // Appends to the list and reports success, so `calls` keeps the order of the commands and an
    // error seen by a case must come from the controller itself.
    VXResult did(const char* name) { return calls << QString::fromLatin1(name), kVXNoErr; }

    VXCoreStackDocCtrlr* layersDocCtrlr() override { return ++asked, doc; }
    bool canAddLayer() override { return ask(); }
    bool canDuplicateLayer() override { return ask(); }
    bool canDeleteLayer() override { return ask(); }
    bool canMergeLayer() override { return ask(); }
    bool canAddColorFillLayer() override { return ask(); }
    bool canEditColorFill() override { return ask(); }
    bool offersLayersFromFiles() override { return ++asked, offerFiles; }
    bool canAddLayersFromFiles() override { return ask(); }
    bool offersColorFillLayers() override { return ++asked, offerFill; }
    bool offersLayerMerge() override { return ++asked, offerMerge; }
    bool offersLayerAlign() override { return ++asked, offerAlign; }
    bool canResetLayerProperties() override { return ask(); }
    bool canMergeVisible() override { return ask(); }
    bool canNewStampedLayer() override { return ask(); }
    bool canAlignVisibleLayers() override { return ask(); }
    VXResult duplicateLayer() override { return did("duplicate"); }
    // A given layer and the null that stands for the target are written down under different
    // names, so a case can tell which of the two the controller passed.
    VXResult deleteLayer(VXCoreStackLayer* layer) override { return did(layer ? "delete layer" : "delete"); }
    VXResult addColorFillLayer() override { return did("fill"); }
    VXResult editColorFill() override { return did("edit fill"); }
    VXResult mergeLayer() override { return did("merge"); }
    VXResult addLayersFromFiles() override { return did("files"); }
    VXResult resetLayerProperties() override { return did("reset"); }
    VXResult mergeVisible() override { return did("merge visible"); }
    VXResult newStampedLayer() override { return did("stamp"); }
    VXResult alignVisibleLayers() override { return did("align"); }
    // Keeps the arguments and adds no layer, so the document has the same rows for the next drop
    // of a case.
    VXResult addLayersFromKeys(int32_t index, const QList<VXExploreKey>& keys) override {
        droppedIndex = index;
        dropped = keys;
        return did("keys");
    }
    // `before` has to be taken ahead of applyTo, or it would hold the new values. The layer is
    // really changed, because the controller and the widgets read the result back from it. The
    // bool is not written down.
    VXResult setLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& p, bool) override {
        before = VXCoreStackLayerProperties::of(layer);
        p.applyTo(layer);
        return did("properties");
    }
    // Changes the layer as a recorded step does but leaves `before` alone, and has its own name in
    // `calls`, so a case can prove that a preview did not become a step.
    VXResult previewLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& p) override {
        p.applyTo(layer);
        return did("preview");
    }
    // The layer as the last recorded step found it.
    VXCoreStackLayerProperties before;
    // Moves the document's target for real, so the controller's targetRow() follows a selection.
    // The guard is for cases that run without a document.
    VXResult selectLayer(VXCoreStackLayer* layer) override {
        if (doc) doc->setTargetLayer(layer);
        return did("select");
    }
    // Only writes the request down. The document keeps its order, so the rows of a case stay where
    // they were after a move.
    VXResult moveLayer(VXCoreStackLayer* layer, int32_t to) override {
        moved = layer;
        movedTo = to;
        return did("move");
    }
};

// A document of layers "A", "B", "C" (bottom first), "C" the target.
struct ThreeLayers {
    // `doc` already exists here, since member initialisers run before the constructor's body.
    // Index -1 appends at the top, so the loop leaves "A" at index 0 and "C" at index 2.
    ThreeLayers() {
        for (const char* name : {"A", "B", "C"}) {
            auto* layer = new VXCoreStackLayer;
            layer->setName(QString::fromLatin1(name));
            doc->insertLayerAtIndex(layer, -1);
            layers << layer;
            // Gives up the reference from `new`; from here on the document's reference keeps the
            // layer alive, which the reference counts in the pane cases depend on.
            layer->Release();
        }
        doc->setTargetLayer(layers[2]);
    }
    ~ThreeLayers() { doc->Release(); }
    VXCoreStackDocCtrlr* doc = new VXCoreStackDocCtrlr;
    // Plain pointers, bottom first: layers[0] is "A", which the panel shows on row 2, and
    // layers[2] is "C" on row 0. A case that takes a layer out of the document must hold its own
    // reference to go on using it.
    QList<VXCoreStackLayer*> layers;
};

// Builds the payload with the product's own encoder, so the cases test decoding against the real
// format. A count of 0 still sets the format, with an empty list in it, which is not the same as
// data without keys.
std::unique_ptr<QMimeData> keysMime(int count) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < count; ++i)
        keys << VXExploreKey(QStringLiteral("photo-%1").arg(i));
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId),
                  TessolKeyMimeType::constructMimePayload(keys));
    return mime;
}

// Kept by hand: a command that is not added here is not covered by the unbound case.
const Command kAllCommands[] = {Command::AddFromFiles, Command::AddColorFill, Command::EditColorFill,
                                Command::Duplicate,    Command::Delete,       Command::ResetProperties,
                                Command::Merge,        Command::MergeVisible, Command::NewStamped,
                                Command::AlignVisible};

} // namespace

// Both widgets get a controller that has no module behind it, the state of a panel before a
// document is bound. Refreshing them must then switch them off rather than reach for a module.
TEST(LayerCtrlr, UnboundItRefusesEverythingAndTheWidgetsAskNothing) {
    VXCoreStackPaneLayerCtrlr ctrlr;
    RecordingCommands commands;
    VXCoreStackPaneLayerButtonsWidget strip;
    VXCoreStackPaneLayerOptionsWidget options;
    strip.setLayerCtrlr(&ctrlr);
    options.setLayerCtrlr(&ctrlr);
    for (Command c : kAllCommands) {
        EXPECT_FALSE(ctrlr.offers(c));
        EXPECT_FALSE(ctrlr.canRun(c));
        // Without a module the error is kVXErrNullObject; a bound controller that refuses a
        // command answers kVXErrNoTargetLayer. Callers can tell the two apart.
        EXPECT_EQ(ctrlr.run(c), kVXErrNullObject);
    }
    // The missing module is reported ahead of the bad argument: the same null layer gives
    // kVXErrInternal once a module is bound.
    EXPECT_EQ(ctrlr.selectLayer(nullptr), kVXErrNullObject);
    EXPECT_EQ(ctrlr.moveLayer(0, 1), kVXErrNullObject);
    EXPECT_EQ(ctrlr.setTargetOpacity(50, true), kVXErrNullObject);
    // The temporary mime data lives until the end of the full expression, so the pointer from
    // get() is good for the whole call.
    EXPECT_EQ(ctrlr.dropOnRow(keysMime(1).get(), 0), kVXErrNullObject);
    // The caller owns the menu. Even unbound the controller returns a real menu without entries,
    // so there is no null to check for.
    std::unique_ptr<QMenu> menu(ctrlr.createContextMenu());
    EXPECT_TRUE(menu->actions().isEmpty());
    strip.updateState();
    options.updateFromLayer();
    for (TessolButton* b : {strip.addButton(), strip.duplicateButton(), strip.colorFillButton(),
                            strip.deleteButton(), strip.mergeButton()}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        b->click();
    }
    EXPECT_FALSE(options.isEnabled());
    EXPECT_EQ(commands.asked, 0);
    EXPECT_TRUE(commands.calls.isEmpty());
}

TEST(LayerCtrlr, EachCommandIsTheModulesOwnGatedByTheProductAndItsPredicate) {
    const struct {
        Command command;
        const char* call;
        // A pointer to member lets each row name the flag that governs its command; it is applied
        // to that row's own `commands` below.
        bool RecordingCommands::*offer; // null: always offered
    } kCases[] = {
        {Command::AddFromFiles, "files", &RecordingCommands::offerFiles},
        {Command::AddColorFill, "fill", &RecordingCommands::offerFill},
        {Command::EditColorFill, "edit fill", &RecordingCommands::offerFill},
        {Command::Duplicate, "duplicate", nullptr},
        {Command::Delete, "delete", nullptr},
        {Command::ResetProperties, "reset", nullptr},
        {Command::Merge, "merge", &RecordingCommands::offerMerge},
        {Command::MergeVisible, "merge visible", &RecordingCommands::offerMerge},
        {Command::NewStamped, "stamp", &RecordingCommands::offerMerge},
        {Command::AlignVisible, "align", &RecordingCommands::offerAlign},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        // A new module and controller for each row, so no recorded call or cleared flag carries
        // over to the next command.
        RecordingCommands commands;
        VXCoreStackPaneLayerCtrlr ctrlr;
        ctrlr.bind(&commands);
        EXPECT_TRUE(ctrlr.canRun(c.command));
        EXPECT_EQ(ctrlr.run(c.command), kVXNoErr);
        // The whole list is compared, so a second call would fail too. For Delete the entry must
        // read "delete" and not "delete layer", which shows that the controller passed null.
        EXPECT_EQ(commands.calls, QStringList{c.call}) << "delete acts on the target layer";
        // The module says no: nothing runs.
        commands.calls.clear();
        // Changed after binding, so the controller has to ask again on each canRun() and run() and
        // must not keep an earlier answer.
        commands.can = false;
        EXPECT_FALSE(ctrlr.canRun(c.command));
        EXPECT_EQ(ctrlr.run(c.command), kVXErrNoTargetLayer);
        EXPECT_TRUE(commands.calls.isEmpty());
        // The product does not offer it: neither offered nor run.
        commands.can = true;
        // `can` is back to true at this point, so the refusals below can only come from the offer
        // flag. Commands without a flag have nothing to switch off.
        if (c.offer) {
            commands.*c.offer = false;
            EXPECT_FALSE(ctrlr.offers(c.command));
            EXPECT_FALSE(ctrlr.canRun(c.command));
            EXPECT_EQ(ctrlr.run(c.command), kVXErrNoTargetLayer);
            EXPECT_TRUE(commands.calls.isEmpty());
        }
    }
}

TEST(LayerCtrlr, ContextMenuEntriesFollowTheProduct) {
    // Each flag takes a whole group away, and its separator with it: without fills and files the
    // first group is gone and the menu starts at "Duplicate Layer". Duplicate, delete and reset
    // stand in every row, so with all flags off one group is left and no separator.
    const struct {
        const char* product;
        bool files, fill, merge, align;
        QStringList entries; // "-" a separator (none above the first entry)
    } kCases[] = {
        {"suite",
         true,
         true,
         true,
         true,
         {"Add Layer from File...", "Add Color Fill Layer...", "Edit Color Fill...", "-", "Duplicate Layer",
          "Delete Layer", "Reset Layer Properties", "-", "Merge Layer", "Merge Visible", "New Stamped Layer",
          "-", "Align Visible Layers"}},
        {"effects",
         true,
         false,
         true,
         true,
         {"Add Layer from File...", "-", "Duplicate Layer", "Delete Layer", "Reset Layer Properties", "-",
          "Merge Layer", "Merge Visible", "New Stamped Layer", "-", "Align Visible Layers"}},
        {"noise reduction",
         false,
         false,
         true,
         true,
         {"Duplicate Layer", "Delete Layer", "Reset Layer Properties", "-", "Merge Layer", "Merge Visible",
          "New Stamped Layer", "-", "Align Visible Layers"}},
        {"none of them",
         false,
         false,
         false,
         false,
         {"Duplicate Layer", "Delete Layer", "Reset Layer Properties"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.product);
        RecordingCommands commands;
        // Set before the menu is built, because the product's answers decide which entries it
        // gets.
        commands.offerFiles = c.files;
        commands.offerFill = c.fill;
        commands.offerMerge = c.merge;
        commands.offerAlign = c.align;
        VXCoreStackPaneLayerCtrlr ctrlr;
        ctrlr.bind(&commands);
        std::unique_ptr<QMenu> menu(ctrlr.createContextMenu());
        QStringList shown;
        for (QAction* a : menu->actions())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Comparing the full list checks the order and the separators as well as the presence of
        // the entries; a leading, trailing or doubled "-" would fail.
        EXPECT_EQ(shown, c.entries);
    }
    // Entries are enabled by the module's predicates when the menu opens and
    // run the command chosen.
    RecordingCommands commands;
    VXCoreStackPaneLayerCtrlr ctrlr;
    ctrlr.bind(&commands);
    commands.can = false;
    // The entries are looked at straight after creation, without showing the menu, so their state
    // must be right by then. Separators are left out of the check since they run nothing.
    std::unique_ptr<QMenu> closed(ctrlr.createContextMenu());
    for (QAction* a : closed->actions())
        EXPECT_FALSE(a->isEnabled() && !a->isSeparator()) << a->text().toStdString();
    commands.can = true;
    // Built anew after the predicates changed, as the panel does for each opening, and triggered
    // by its text to show that the entry is wired to its own command.
    std::unique_ptr<QMenu> open(ctrlr.createContextMenu());
    for (QAction* a : open->actions())
        if (a->text() == QLatin1String("Merge Visible")) a->trigger();
    EXPECT_EQ(commands.calls, QStringList{"merge visible"});
}

TEST(LayerCtrlr, ListsTheLayersTopFirstAndRefusesLayersItDoesNotShow) {
    ThreeLayers three;
    RecordingCommands commands;
    commands.doc = three.doc;
    VXCoreStackPaneLayerCtrlr ctrlr;
    ctrlr.bind(&commands);
    // Stops the case here on a wrong count, because the next lines use the returned layers without
    // a null check.
    ASSERT_EQ(ctrlr.layerCount(), 3);
    EXPECT_EQ(ctrlr.layerAt(0)->name(), "C");
    EXPECT_EQ(ctrlr.layerAt(2)->name(), "A");
    EXPECT_EQ(ctrlr.targetRow(), 0);
    // With three rows the valid ones are 0 to 2; a row past the end gives null and no error.
    EXPECT_EQ(ctrlr.layerAt(3), nullptr);

    // Held by the reference from `new` alone, so the case must release it after the table has used
    // it.
    auto* stranger = new VXCoreStackLayer; // in no document
    // The calls run while the table is being filled, in the order of its rows, and the loop below
    // only compares. None of them may reach the module: the refused ones fail on their arguments,
    // and moving row 1 onto itself succeeds without asking for anything.
    const struct {
        const char* what;
        VXResult got;
        VXResult expected;
    } kCases[] = {
        {"select null", ctrlr.selectLayer(nullptr), kVXErrInternal},
        {"select a layer without a row", ctrlr.selectLayer(stranger), kVXErrBadLayerID},
        {"hide null", ctrlr.setLayerVisible(nullptr, false), kVXErrInternal},
        {"hide a layer without a row", ctrlr.setLayerVisible(stranger, false), kVXErrBadLayerID},
        {"move from no row", ctrlr.moveLayer(5, 0), kVXErrInternal},
        {"move past the rows", ctrlr.moveLayer(0, 3), kVXErrBadLayerID},
        {"move onto itself", ctrlr.moveLayer(1, 1), kVXNoErr},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    stranger->Release();
    EXPECT_TRUE(commands.calls.isEmpty());

    // Rows count top first, the document bottom first.
    EXPECT_EQ(ctrlr.moveLayer(0, 2), kVXNoErr);
    EXPECT_EQ(commands.moved, three.layers[2]);
    EXPECT_EQ(commands.movedTo, 0);
    // The recording module did not carry the move out, so row 2 is still "A", and selecting it
    // makes layers[0] the target of the steps below.
    EXPECT_EQ(ctrlr.selectRow(2), kVXNoErr);
    EXPECT_EQ(three.doc->targetLayer(), three.layers[0]);
    EXPECT_EQ(ctrlr.targetRow(), 2);
    // Opacity and blending go to the target layer; an unchanged step asks
    // nothing, the slider's release always records.
    commands.calls.clear();
    // Percent becomes a fraction: 40 gives 0.4. The second 40 changes nothing and is not recorded.
    // 140 is held to 100 percent and recorded because the flag marks the release. Of the two blend
    // mode calls only the first differs from the layer, which makes three entries in all.
    EXPECT_EQ(ctrlr.setTargetOpacity(40, false), kVXNoErr);
    EXPECT_FLOAT_EQ(three.layers[0]->opacity(), 0.4f);
    EXPECT_EQ(ctrlr.setTargetOpacity(40, false), kVXNoErr);
    EXPECT_EQ(ctrlr.setTargetOpacity(140, true), kVXNoErr);
    EXPECT_FLOAT_EQ(three.layers[0]->opacity(), 1.0f);
    EXPECT_EQ(ctrlr.setTargetBlendMode(3), kVXNoErr);
    EXPECT_EQ(ctrlr.setTargetBlendMode(3), kVXNoErr);
    EXPECT_EQ(commands.calls, (QStringList{"properties", "properties", "properties"}));
    // Acts on the layer given, not on the target: the target is layers[0] by now and layers[1] is
    // the one hidden.
    EXPECT_EQ(ctrlr.setLayerVisible(three.layers[1], false), kVXNoErr);
    EXPECT_FALSE(three.layers[1]->enabled());
}

TEST(LayerCtrlr, DropsTakeOnlyCatalogKeysAboveTheRowsLayer) {
    ThreeLayers three;
    RecordingCommands commands;
    commands.doc = three.doc;
    VXCoreStackPaneLayerCtrlr ctrlr;
    ctrlr.bind(&commands);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg"))});
    QMimeData text;
    text.setText(QStringLiteral("photo-1"));
    // The format decides, not the content: the text below reads like one of the test's keys and is
    // refused all the same. The question is static and needs no module.
    EXPECT_FALSE(VXCoreStackPaneLayerCtrlr::acceptsDrop(&files));
    EXPECT_FALSE(VXCoreStackPaneLayerCtrlr::acceptsDrop(&text));
    EXPECT_FALSE(VXCoreStackPaneLayerCtrlr::acceptsDrop(nullptr));
    // Data of the wrong format is an error, while the right format with no keys in it is a success
    // that does nothing, as the next checks show.
    EXPECT_EQ(ctrlr.dropOnRow(&files, 0), kVXErrInternal);
    EXPECT_EQ(ctrlr.dropOnRow(&text, 0), kVXErrInternal);
    EXPECT_EQ(ctrlr.dropOnRow(nullptr, 0), kVXErrInternal);
    EXPECT_EQ(ctrlr.dropOnRow(keysMime(0).get(), 0), kVXNoErr) << "an empty key list adds nothing";
    QMimeData junk;
    // The format is right and the list parses, but none of its entries is a key. After they are
    // left out the list is empty, and the module must not be called with an empty list.
    junk.setData(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId), "[1, 2, {}]");
    EXPECT_EQ(ctrlr.dropOnRow(&junk, 0), kVXNoErr) << "entries that are no keys are dropped";
    EXPECT_TRUE(commands.calls.isEmpty());

    // On the middle row ("B", index 1 bottom first); past the rows: the top.
    const struct {
        // The index passed is that of the row's own layer, counted bottom first: row 1 gives 3 - 1
        // - 1 = 1 and row 2 gives 0. Rows 7 and -1 do not exist and give -1, the top.
        int row, count;
        int32_t index;
    } kCases[] = {{1, 4, 1}, {2, 5, 0}, {7, 1, -1}, {-1, 2, -1}};
    for (const auto& c : kCases) {
        EXPECT_EQ(ctrlr.dropOnRow(keysMime(c.count).get(), c.row), kVXNoErr);
        EXPECT_EQ(commands.droppedIndex, c.index) << "row " << c.row;
        // The controller hands over five keys as it does one, since any limit is the module's to
        // ask about. Neighbouring rows of the table differ in their count, so a value left from
        // the drop before would show.
        EXPECT_EQ(commands.dropped.size(), c.count) << "the module asks first for more than four";
    }
}

TEST(LayerCtrlr, OptionsAndStripFollowTheBoundController) {
    ThreeLayers three;
    three.layers[2]->setOpacity(0.4f);
    RecordingCommands commands;
    commands.doc = three.doc;
    commands.offerFill = false;
    VXCoreStackPaneLayerCtrlr ctrlr;
    VXCoreStackPaneLayerButtonsWidget strip;
    VXCoreStackPaneLayerOptionsWidget options;
    strip.setLayerCtrlr(&ctrlr);
    options.setLayerCtrlr(&ctrlr);
    // The widgets were given the controller before it had a module, so what they show must be read
    // anew by the two refreshes below.
    ctrlr.bind(&commands);
    strip.updateState();
    options.updateFromLayer();
    EXPECT_TRUE(options.isEnabled());
    EXPECT_EQ(options.opacitySlider()->value(), 40);
    // isHidden() and not isVisible(): the strip was never shown, so isVisible() would be false for
    // every button. A command the product lacks hides its button, whereas one that cannot run now
    // leaves it disabled.
    EXPECT_TRUE(strip.colorFillButton()->isHidden()) << "the product has no colour fills";
    EXPECT_FALSE(strip.mergeButton()->isHidden());
    // The module only records, so the layers stay and the three clicks all find a target to act
    // on.
    strip.duplicateButton()->click();
    strip.deleteButton()->click();
    strip.mergeButton()->click();
    EXPECT_EQ(commands.calls, (QStringList{"duplicate", "delete", "merge"}));
    // Unbound again: disabled, and a click does nothing.
    ctrlr.bind(nullptr);
    strip.updateState();
    options.updateFromLayer();
    EXPECT_FALSE(options.isEnabled());
    EXPECT_FALSE(strip.duplicateButton()->isEnabled());
}

namespace {

// A controller bound to three layers ("C", "B", "A" top first) with its
// panes wrapped into a shown pane list.
struct PanesOnThreeLayers {
    PanesOnThreeLayers() {
        // The document is in place before binding and attaching, so whatever the controller looks
        // up during either finds the layers. The list is set before the panes are attached, since
        // their wrappers go into it.
        commands.doc = three.doc;
        host.resize(260, 400);
        // The host owns the list as its child, so there is no delete for it here.
        list = new TessolPanes(&host);
        list->setPanesSelectable(true);
        host.show();
        ctrlr.setPanes(list);
        ctrlr.setActive(true);
        ctrlr.bind(&commands);
        ctrlr.attachLayerPanes();
    }
    // The panes' names top first; "!" when the pane list does not hold the
    // pane's wrapper at the pane's place, "*" for the selected pane.
    QStringList shown() const {
        // A good list has no "!" and exactly one "*", so comparing the names also checks the
        // wrappers' places and the selection. A pane that has lost its layer reads "(none)".
        QStringList names;
        for (int i = 0; i < ctrlr.layerPaneCount(); ++i) {
            VXCoreStackPaneLayer* pane = ctrlr.layerPaneAt(i);
            TessolPane* wrapper = ctrlr.wrapperOf(pane);
            QString name = pane->layer() ? pane->layer()->name() : QStringLiteral("(none)");
            if (!wrapper || list->paneAt(i) != wrapper) name += QLatin1Char('!');
            if (wrapper && list->selectedPane() == wrapper) name.prepend(QLatin1Char('*'));
            names << name;
        }
        // The loop runs over the controller's panes only, so a wrapper left behind in the pane
        // list would go unseen without this count.
        if (list->paneCount() != ctrlr.layerPaneCount()) names << QStringLiteral("extra wrappers");
        return names;
    }
    // What the module does after a document change. The cases call it by hand or pass it to an
    // undo step, so they can also look at the panel between a change and its refresh.
    void follow() { ctrlr.refreshLayers(); }

    // The order of these members matters: they are destroyed from the last up, so the controller
    // goes while the pane list, the module and the document are still there. The list goes with
    // its host.
    ThreeLayers three;
    RecordingCommands commands;
    QWidget host;
    TessolPanes* list;
    VXCoreStackPaneLayerCtrlr ctrlr;
};

// The caller gets the one reference from `new` and must release it, also after giving the layer to
// a document.
VXCoreStackLayer* newLayer(const char* name) {
    auto* layer = new VXCoreStackLayer;
    layer->setName(QString::fromLatin1(name));
    return layer;
}

} // namespace

TEST(LayerPanes, FollowTheDocumentAndLetGoOfEveryLayerThatLeavesIt) {
    PanesOnThreeLayers panel;
    EXPECT_EQ(panel.shown(), (QStringList{"*C", "B", "A"}));
    TessolPane* target = panel.ctrlr.wrapperOf(panel.ctrlr.layerPaneAt(0));
    EXPECT_EQ(target->borderStyle(), kTessolPaneBorderTarget);
    EXPECT_EQ(target->selectedBorderStyle(), kTessolPaneBorderTarget);
    // Only the target wears the target's frame; the other panes have the thin one.
    EXPECT_EQ(panel.ctrlr.wrapperOf(panel.ctrlr.layerPaneAt(1))->borderStyle(), kTessolPaneBorderThin);
    EXPECT_EQ(panel.ctrlr.targetLayerPane(), panel.ctrlr.layerPaneAt(0));

    // Delete, undo and redo, as the module's commands do them: the pane
    // goes with its layer and holds no reference on it, the undone layer
    // gets a pane again in its place.
    QUndoStack undo;
    VXCoreStackLayer* b = panel.three.layers[1];
    b->AddRef(); // the test's own
    // QUndoStack::push() runs the step's redo() at once, so this line already deletes "B" and
    // refreshes the panel. The stack owns the step, and the step keeps a reference on the layer so
    // that an undo can put it back.
    undo.push(new VXCoreStackUndoCmdLayerDelete(panel.three.doc, b, [&] { panel.follow(); }));
    EXPECT_EQ(panel.shown(), (QStringList{"*C", "A"}));
    EXPECT_EQ(panel.ctrlr.layerPaneOf(b), nullptr);
    // A third reference would be one the pane failed to give up when it left the list.
    EXPECT_EQ(b->RefCount(), 2) << "the test and the undo step only";
    undo.undo();
    EXPECT_EQ(panel.shown(), (QStringList{"*C", "B", "A"}));
    ASSERT_NE(panel.ctrlr.layerPaneOf(b), nullptr);
    undo.redo();
    EXPECT_EQ(panel.shown(), (QStringList{"*C", "A"}));
    // Leaves "B" in the document again, as the merge below needs both layers there.
    undo.undo();

    // Merged: "M" stands for "C" and "B"; their panes go, "M" gets one and
    // the target's frame.
    VXCoreStackLayer* c = panel.three.layers[2];
    c->AddRef();
    VXCoreStackLayer* m = newLayer("M");
    // Takes "B" and "C" out and puts "M" in at the top. "C" was the target, so the target has to
    // pass to "M" as well, which the "*" below shows.
    ASSERT_EQ(panel.three.doc->replaceLayersWithSingleLayer({b, c}, m, -1), kVXNoErr);
    m->Release();
    panel.follow();
    EXPECT_EQ(panel.shown(), (QStringList{"*M", "A"}));
    // "B" still has the reference of its undo step from above, whereas "C" was never deleted
    // through one and is down to the test's own.
    EXPECT_EQ(b->RefCount(), 2) << "the test and the undo step";
    EXPECT_EQ(c->RefCount(), 1) << "the test only";
    // With the layer of each listed pane still in the document, rebinding reports success.
    EXPECT_EQ(panel.ctrlr.rebindLayerPanes(), kVXNoErr);

    // A layer taken away behind the panel's back: rebinding does not bind
    // its pane to it again (and says so), the next change lets the pane go.
    VXCoreStackLayer* a = panel.three.layers[0];
    a->AddRef();
    // There is deliberately no refresh after this, so the pane of "A" is still listed while its
    // layer has left the document.
    ASSERT_EQ(panel.three.doc->removeLayer(a), kVXNoErr);
    EXPECT_EQ(panel.ctrlr.rebindLayerPanes(), kVXErrBadLayerID);
    // The pane stays in its place without a layer and has dropped its reference, so the count of
    // "A" falls to the test's own.
    EXPECT_EQ(panel.ctrlr.layerPaneAt(1)->layer(), nullptr);
    EXPECT_EQ(a->RefCount(), 1);
    panel.follow();
    EXPECT_EQ(panel.shown(), (QStringList{"*M"}));

    // Detached the panes stay listed and come back; released they go.
    panel.ctrlr.detachLayerPanes();
    EXPECT_EQ(panel.list->paneCount(), 0);
    EXPECT_EQ(panel.ctrlr.layerPaneCount(), 1);
    panel.ctrlr.attachLayerPanes();
    EXPECT_EQ(panel.shown(), (QStringList{"*M"}));
    panel.ctrlr.releaseLayerPanes();
    EXPECT_EQ(panel.ctrlr.layerPaneCount(), 0);
    EXPECT_EQ(panel.list->paneCount(), 0);
    // Gives back the references taken with AddRef() above; the one on "M" went right after the
    // merge.
    for (VXCoreStackLayer* layer : {a, b, c})
        layer->Release();
}

TEST(LayerPanes, APaneMovesInFrontOfTheIndexOrLastAndClicksTargetItsLayer) {
    // The index counts the places before the pane is taken out. "C" from 0 to 2 therefore lands in
    // front of "A", giving B, C, A and not B, A, C. Index 3 is the end, 9 is treated like it, and
    // a pane moved to its own index stays.
    const struct {
        const char* moved;
        int index;
        QStringList order; // top first
    } kCases[] = {
        {"C", 2, {"B", "C", "A"}}, {"A", 0, {"A", "C", "B"}}, {"C", 3, {"B", "A", "C"}},
        {"C", 9, {"B", "A", "C"}}, {"B", 1, {"C", "B", "A"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.moved).arg(c.index).toStdString());
        // Built anew for each row, because a move changes the order the next row starts from.
        PanesOnThreeLayers panel;
        VXCoreStackLayer* layer = nullptr;
        for (VXCoreStackLayer* l : panel.three.layers)
            if (l->name() == QLatin1String(c.moved)) layer = l;
        ASSERT_EQ(panel.ctrlr.moveLayerPane(layer, c.index), kVXNoErr);
        QStringList order = panel.shown();
        // Drops only the selection mark. A "!" stays in the name, so a wrapper that did not move
        // along with its pane still fails the comparison.
        for (QString& name : order)
            name.remove(QLatin1Char('*'));
        EXPECT_EQ(order, c.order);
    }
    PanesOnThreeLayers panel;
    EXPECT_EQ(panel.ctrlr.moveLayerPane(nullptr, 0), kVXErrInternal);
    auto* stranger = newLayer("X");
    EXPECT_EQ(panel.ctrlr.moveLayerPane(stranger, 0), kVXErrBadLayerID);
    // Removing is content when there is nothing to remove, while moving needs a pane and reports
    // the missing one.
    EXPECT_EQ(panel.ctrlr.removeLayerPane(stranger), kVXNoErr) << "no pane: nothing to remove";
    EXPECT_EQ(panel.ctrlr.createLayerPanes(nullptr, 0, true), kVXErrInternal);
    stranger->Release();

    // A click on a pane's header selects it (the panel then makes its
    // layer the target); the module's target on a filter of the layer
    // dims the frame.
    int changed = 0;
    QObject::connect(panel.list, &TessolPanes::targetPaneChanged, [&](TessolPaneBase*) { ++changed; });
    // Place 2 from the top is "A", which is layers[0] in the document.
    TessolPane* bottom = panel.ctrlr.wrapperOf(panel.ctrlr.layerPaneAt(2));
    // The events are sent to the wrapper itself, so the point in its header, 40 pixels from the
    // right end, has to be mapped into the wrapper's coordinates.
    const QPoint at = bottom->headerWidget()->mapTo(bottom, QPoint(bottom->headerWidget()->width() - 40, 5));
    QMouseEvent press(QEvent::MouseButtonPress, at, bottom->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent() delivers before it returns, so no event loop is needed. Press and release
    // together must announce a single change of the target pane.
    QApplication::sendEvent(bottom, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bottom->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bottom, &release);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(panel.list->selectedPane(), bottom);
    // Nothing in this case answers the signal, so the layer's pane is made the target's by hand
    // before its frame is looked at.
    panel.ctrlr.selectLayerPane(panel.three.layers[0]);
    EXPECT_EQ(bottom->borderStyle(), kTessolPaneBorderTarget);
    // The frame goes to its off-target style and the pane no longer counts as selected, without
    // another pane taking its place. Marking it again restores both.
    panel.ctrlr.markTarget(false);
    EXPECT_EQ(bottom->selectedBorderStyle(), kTessolPaneBorderOffTarget);
    EXPECT_FALSE(panel.ctrlr.layerPaneAt(2)->isSelected());
    panel.ctrlr.markTarget(true);
    EXPECT_EQ(bottom->selectedBorderStyle(), kTessolPaneBorderTarget);
    EXPECT_TRUE(panel.ctrlr.layerPaneAt(2)->isSelected());

    // The switch hides the layer, the header renames it: one step each.
    panel.commands.calls.clear();
    VXCoreStackPaneLayer* pane = panel.ctrlr.layerPaneAt(2);
    EXPECT_DOUBLE_EQ(pane->thumbnailOpacity(), 1.0);
    pane->setOnOffChecked(false);
    EXPECT_FALSE(panel.three.layers[0]->enabled());
    // Hidden: the thumbnails dim, the name stays as it is.
    EXPECT_LT(pane->thumbnailOpacity(), 0.5);
    EXPECT_EQ(bottom->nameEdit()->graphicsEffect(), nullptr);
    EXPECT_EQ(bottom->nameEdit()->text(), "A");
    pane->setHeaderNameEditable(true);
    pane->userRenamed(QStringLiteral("Sky"));
    EXPECT_EQ(panel.three.layers[0]->name(), "Sky");
    // Compared before the switch is turned on again, so the list holds one entry for the switch
    // and one for the new name.
    EXPECT_EQ(panel.commands.calls, (QStringList{"properties", "properties"}));
    pane->setOnOffChecked(true);
    EXPECT_DOUBLE_EQ(pane->thumbnailOpacity(), 1.0);
}

TEST(LayerPanes, TheStripsBlendMenuPreviewsSetsInOneStepAndPutsTheModeBackWhenClosed) {
    PanesOnThreeLayers panel;
    VXCoreStackLayer* c = panel.three.layers[2]; // the target
    // Set before the strip is refreshed, so the 3 read from the menu further down must have come
    // from the target layer.
    c->setBlendMode(3);
    VXCoreStackPaneLayerButtonsWidget strip;
    strip.setLayerCtrlr(&panel.ctrlr);
    strip.updateState();
    TessolToolButton* button = strip.blendingOptionsButton();
    EXPECT_EQ(button->objectName(), "blendingOptionsButton");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->menu(), strip.blendModeMenu());
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    TessolBlendModeMenu* menu = strip.blendModeMenu();
    EXPECT_EQ(menu->blendMode(), 3);
    // Finds an entry by the mode in its data. The isValid() test is needed because an empty
    // QVariant converts to 0, so an entry without data would otherwise pass for mode 0. A mode
    // that is not in the menu gives null.
    auto entry = [menu](int mode) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->data().isValid() && a->data().toInt() == mode) return a;
        return nullptr;
    };
    // Hovered modes show; closing without a choice puts the mode back.
    c->setBlendMode(0);
    // The menu's signals are emitted directly, which takes it through opening, hovering and
    // closing without a popup on the screen.
    emit menu->aboutToShow();
    EXPECT_EQ(menu->blendMode(), 0) << "the menu checks the target's mode as it opens";
    emit menu->hovered(entry(1));
    EXPECT_EQ(c->blendMode(), 1);
    emit menu->hovered(entry(2));
    EXPECT_EQ(c->blendMode(), 2);
    emit menu->blendModeMenuDismissed();
    EXPECT_EQ(c->blendMode(), 0);
    // Modes 1 and 2 were shown and 0 put back, each as a preview, so a menu closed without a
    // choice leaves no step to undo.
    EXPECT_EQ(panel.commands.calls, (QStringList{"preview", "preview", "preview"}));
    // A choice after hovering is one step from the mode before the menu.
    panel.commands.calls.clear();
    emit menu->aboutToShow();
    emit menu->hovered(entry(2));
    // The hover left the layer at 2. The second preview puts 0 back and only then is mode 1
    // recorded, so the step runs from 0 to 1. Without that preview `before` would hold 2, and an
    // undo would return to a mode that was merely hovered.
    entry(1)->trigger();
    EXPECT_EQ(c->blendMode(), 1);
    EXPECT_EQ(panel.commands.before.blendMode, 0);
    EXPECT_EQ(panel.commands.calls, (QStringList{"preview", "preview", "properties"}));
    EXPECT_EQ(panel.three.layers[1]->blendMode(), 0) << "only the target layer";
    // With no layer to act on the button is off and a choice changes
    // nothing.
    panel.commands.calls.clear();
    panel.ctrlr.bind(nullptr);
    strip.updateState();
    EXPECT_FALSE(button->isEnabled());
    // The entry is triggered directly, which goes round the disabled button; the choice itself
    // must come to nothing when no module is bound.
    entry(5)->trigger();
    EXPECT_EQ(c->blendMode(), 1);
    EXPECT_TRUE(panel.commands.calls.isEmpty());
}

TEST(LayerPanes, HoldingTheOpacityLabelShowsTheLayerAtFullOpacityUntilTheRelease) {
    PanesOnThreeLayers panel;
    VXCoreStackLayer* c = panel.three.layers[2]; // the target
    c->setOpacity(0.4f);
    VXCoreStackPaneLayerOptionsWidget options;
    options.setLayerCtrlr(&panel.ctrlr);
    options.updateFromLayer();
    EXPECT_TRUE(options.isEnabled());
    EXPECT_EQ(options.opacitySlider()->value(), 40);
    TessolLabel* label = options.opacitySlider()->label();
    EXPECT_EQ(label->objectName(), "mOpacityLabel");
    // Shown before the label is measured, so that its middle is worked out from a laid out size.
    options.show();
    const QPoint at(label->width() / 2, label->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    EXPECT_FLOAT_EQ(c->opacity(), 1.0f) << "held: full opacity";
    // The pane is told as well as the layer, so it can show the held state while the button is
    // down.
    EXPECT_TRUE(panel.ctrlr.layerPaneAt(0)->showsFullOpacity());
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
    EXPECT_FLOAT_EQ(c->opacity(), 0.4f) << "released: as before";
    // One preview to full opacity and one back to 0.4. Neither is a recorded step, so holding the
    // label leaves nothing to undo.
    EXPECT_EQ(panel.commands.calls, (QStringList{"preview", "preview"})) << "no step";
    // A double click on the label sets full opacity as one step.
    panel.commands.calls.clear();
    emit label->labelDoubleClicked();
    EXPECT_FLOAT_EQ(c->opacity(), 1.0f);
    EXPECT_EQ(panel.commands.calls, QStringList{"properties"});
    // The slider has moved to 100 without a call of updateFromLayer() in between.
    EXPECT_EQ(options.opacitySlider()->value(), 100);
    // Whole percent toward zero; no layer shown: off.
    c->setOpacity(0.999f);
    options.updateFromLayer();
    EXPECT_EQ(options.opacitySlider()->value(), 99);
    // The module is still bound and the document still has its target, but without a listed pane
    // for it the options have no layer to show.
    panel.ctrlr.releaseLayerPanes();
    options.updateFromLayer();
    EXPECT_FALSE(options.isEnabled());
}

// The strip never cuts a word: where the texts of a language do not fit one
// row of the column (German "Hinzufügen", "Duplizieren", "Zusammenfügen" in
// the width the English words take), the strip takes more rows and each
// button is as wide as its text; the English words keep one row. Before,
// German showed "inzufüge", "uplizieren" and "ammenfü".
TEST(LayerPanes, TheStripsWordsAreNeverCutTheyTakeMoreRows) {
    const struct {
        const char* language;
        // This order must match that of the `buttons` array below, since the texts are assigned by
        // position.
        const char* texts[5]; // add, duplicate, fill, merge, delete
        bool oneRow;
    } rows[] = {
        {"English", {"Add", "Duplicate", "Fill", "Merge", "Delete"}, true},
        {"German", {"Hinzufügen", "Duplizieren", "Füllen", "Zusammenfügen", "Löschen"}, false},
        {"Russian", {"Добавить", "Дублировать", "Заливка", "Объединить", "Удалить"}, false},
    };
    // Zero means not measured yet. The first row sets it and the others reuse it, so English has
    // to stay first in the table.
    int width = 0; // the room the English words take on one row
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // Bound to a module that offers every button.
        ThreeLayers three;
        RecordingCommands commands;
        commands.doc = three.doc;
        VXCoreStackPaneLayerCtrlr ctrlr;
        VXCoreStackPaneLayerButtonsWidget strip;
        strip.setLayerCtrlr(&ctrlr);
        ctrlr.bind(&commands);
        // Settles which buttons are shown before anything is measured; a hidden button would take
        // no room and spoil the row count.
        strip.updateState();
        TessolButton* buttons[] = {strip.addButton(), strip.duplicateButton(), strip.colorFillButton(),
                                   strip.mergeButton(), strip.deleteButton()};
        for (int i = 0; i < 5; ++i)
            buttons[i]->setText(QString::fromUtf8(row.texts[i]));
        // Adds up the size hints of the blending button and the five words with the gaps between
        // them. Measuring them, rather than writing down a pixel count, keeps the case independent
        // of the font and style it runs with.
        if (!width) {
            width = strip.blendingOptionsButton()->sizeHint().width() + 2 + 5;
            for (TessolButton* b : buttons)
                width += b->sizeHint().width() + 1;
        }
        // The height depends on the rows and the rows on the width. The strip is first laid out at
        // its final width with a provisional height, then given the height it asks for, and
        // activate() applies the geometry before it is read.
        strip.resize(width, 60);
        strip.show();
        QApplication::processEvents();
        strip.resize(width, strip.sizeHint().height());
        QApplication::processEvents();
        strip.layout()->activate();
        // Compares two truth values: a language that does not fit must have left the single row,
        // with no fixed number of rows. The actual count is printed on failure.
        EXPECT_EQ(strip.rowCount() == 1, row.oneRow) << strip.rowCount();
        for (TessolButton* b : buttons) {
            // At least its size hint wide means that the word is not cut. The check after it makes
            // sure the width was not gained by running out of the strip on the right.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_LE(b->geometry().right(), strip.width()) << b->text().toStdString();
        }
    }
}
