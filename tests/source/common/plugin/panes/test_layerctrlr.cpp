// The layers panel's controller: what it asks of the module's layer
// commands, what it refuses, the rows it lists and the drops it takes.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMimeData>

#include <map>
#include <memory>

#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpanelayerctrlr.h"

using Command = VXCoreStackPaneLayerCtrlr::Command;

namespace {

// Module commands that answer what a case sets and write down each call.
class RecordingCommands : public IVXCoreStackLayerCommands {
public:
    VXCoreStackDocCtrlr* doc = nullptr;
    bool offerFiles = true, offerFill = true, offerMerge = true, offerAlign = true;
    bool can = true; // every predicate
    QStringList calls;
    int asked = 0;
    int32_t droppedIndex = -2;
    QList<VXExploreKey> dropped;
    VXCoreStackLayer* moved = nullptr;
    int32_t movedTo = -2;

    bool ask() { return ++asked, can; }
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
    VXResult deleteLayer(VXCoreStackLayer* layer) override { return did(layer ? "delete layer" : "delete"); }
    VXResult addColorFillLayer() override { return did("fill"); }
    VXResult editColorFill() override { return did("edit fill"); }
    VXResult mergeLayer() override { return did("merge"); }
    VXResult addLayersFromFiles() override { return did("files"); }
    VXResult resetLayerProperties() override { return did("reset"); }
    VXResult mergeVisible() override { return did("merge visible"); }
    VXResult newStampedLayer() override { return did("stamp"); }
    VXResult alignVisibleLayers() override { return did("align"); }
    VXResult addLayersFromKeys(int32_t index, const QList<VXExploreKey>& keys) override {
        droppedIndex = index;
        dropped = keys;
        return did("keys");
    }
    VXResult setLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& p, bool) override {
        layer->setOpacity(p.opacity);
        layer->setBlendMode(p.blendMode);
        layer->setEnabled(p.enabled);
        return did("properties");
    }
    VXResult selectLayer(VXCoreStackLayer* layer) override {
        if (doc) doc->setTargetLayer(layer);
        return did("select");
    }
    VXResult moveLayer(VXCoreStackLayer* layer, int32_t to) override {
        moved = layer;
        movedTo = to;
        return did("move");
    }
};

// A document of layers "A", "B", "C" (bottom first), "C" the target.
struct ThreeLayers {
    ThreeLayers() {
        for (const char* name : {"A", "B", "C"}) {
            auto* layer = new VXCoreStackLayer;
            layer->setName(QString::fromLatin1(name));
            doc->insertLayerAtIndex(layer, -1);
            layers << layer;
            layer->Release();
        }
        doc->setTargetLayer(layers[2]);
    }
    ~ThreeLayers() { doc->Release(); }
    VXCoreStackDocCtrlr* doc = new VXCoreStackDocCtrlr;
    QList<VXCoreStackLayer*> layers;
};

std::unique_ptr<QMimeData> keysMime(int count) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < count; ++i)
        keys << VXExploreKey(QStringLiteral("photo-%1").arg(i));
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId),
                  TessolKeyMimeType::constructMimePayload(keys));
    return mime;
}

const Command kAllCommands[] = {Command::AddFromFiles, Command::AddColorFill, Command::EditColorFill,
                                Command::Duplicate,    Command::Delete,       Command::ResetProperties,
                                Command::Merge,        Command::MergeVisible, Command::NewStamped,
                                Command::AlignVisible};

} // namespace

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
        EXPECT_EQ(ctrlr.run(c), kVXErrNullObject);
    }
    EXPECT_EQ(ctrlr.selectLayer(nullptr), kVXErrNullObject);
    EXPECT_EQ(ctrlr.moveLayer(0, 1), kVXErrNullObject);
    EXPECT_EQ(ctrlr.setTargetOpacity(50, true), kVXErrNullObject);
    EXPECT_EQ(ctrlr.dropOnRow(keysMime(1).get(), 0), kVXErrNullObject);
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
        RecordingCommands commands;
        VXCoreStackPaneLayerCtrlr ctrlr;
        ctrlr.bind(&commands);
        EXPECT_TRUE(ctrlr.canRun(c.command));
        EXPECT_EQ(ctrlr.run(c.command), kVXNoErr);
        EXPECT_EQ(commands.calls, QStringList{c.call}) << "delete acts on the target layer";
        // The module says no: nothing runs.
        commands.calls.clear();
        commands.can = false;
        EXPECT_FALSE(ctrlr.canRun(c.command));
        EXPECT_EQ(ctrlr.run(c.command), kVXErrNoTargetLayer);
        EXPECT_TRUE(commands.calls.isEmpty());
        // The product does not offer it: neither offered nor run.
        commands.can = true;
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
        EXPECT_EQ(shown, c.entries);
    }
    // Entries are enabled by the module's predicates when the menu opens and
    // run the command chosen.
    RecordingCommands commands;
    VXCoreStackPaneLayerCtrlr ctrlr;
    ctrlr.bind(&commands);
    commands.can = false;
    std::unique_ptr<QMenu> closed(ctrlr.createContextMenu());
    for (QAction* a : closed->actions())
        EXPECT_FALSE(a->isEnabled() && !a->isSeparator()) << a->text().toStdString();
    commands.can = true;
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
    ASSERT_EQ(ctrlr.layerCount(), 3);
    EXPECT_EQ(ctrlr.layerAt(0)->name(), "C");
    EXPECT_EQ(ctrlr.layerAt(2)->name(), "A");
    EXPECT_EQ(ctrlr.targetRow(), 0);
    EXPECT_EQ(ctrlr.layerAt(3), nullptr);

    auto* stranger = new VXCoreStackLayer; // in no document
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
    EXPECT_EQ(ctrlr.selectRow(2), kVXNoErr);
    EXPECT_EQ(three.doc->targetLayer(), three.layers[0]);
    EXPECT_EQ(ctrlr.targetRow(), 2);
    // Opacity and blending go to the target layer; an unchanged step asks
    // nothing, the slider's release always records.
    commands.calls.clear();
    EXPECT_EQ(ctrlr.setTargetOpacity(40, false), kVXNoErr);
    EXPECT_FLOAT_EQ(three.layers[0]->opacity(), 0.4f);
    EXPECT_EQ(ctrlr.setTargetOpacity(40, false), kVXNoErr);
    EXPECT_EQ(ctrlr.setTargetOpacity(140, true), kVXNoErr);
    EXPECT_FLOAT_EQ(three.layers[0]->opacity(), 1.0f);
    EXPECT_EQ(ctrlr.setTargetBlendMode(3), kVXNoErr);
    EXPECT_EQ(ctrlr.setTargetBlendMode(3), kVXNoErr);
    EXPECT_EQ(commands.calls, (QStringList{"properties", "properties", "properties"}));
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
    EXPECT_FALSE(VXCoreStackPaneLayerCtrlr::acceptsDrop(&files));
    EXPECT_FALSE(VXCoreStackPaneLayerCtrlr::acceptsDrop(&text));
    EXPECT_FALSE(VXCoreStackPaneLayerCtrlr::acceptsDrop(nullptr));
    EXPECT_EQ(ctrlr.dropOnRow(&files, 0), kVXErrInternal);
    EXPECT_EQ(ctrlr.dropOnRow(&text, 0), kVXErrInternal);
    EXPECT_EQ(ctrlr.dropOnRow(nullptr, 0), kVXErrInternal);
    EXPECT_EQ(ctrlr.dropOnRow(keysMime(0).get(), 0), kVXNoErr) << "an empty key list adds nothing";
    QMimeData junk;
    junk.setData(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId), "[1, 2, {}]");
    EXPECT_EQ(ctrlr.dropOnRow(&junk, 0), kVXNoErr) << "entries that are no keys are dropped";
    EXPECT_TRUE(commands.calls.isEmpty());

    // On the middle row ("B", index 1 bottom first); past the rows: the top.
    const struct {
        int row, count;
        int32_t index;
    } kCases[] = {{1, 4, 1}, {2, 5, 0}, {7, 1, -1}, {-1, 2, -1}};
    for (const auto& c : kCases) {
        EXPECT_EQ(ctrlr.dropOnRow(keysMime(c.count).get(), c.row), kVXNoErr);
        EXPECT_EQ(commands.droppedIndex, c.index) << "row " << c.row;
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
    ctrlr.bind(&commands);
    strip.updateState();
    options.updateFromLayer();
    EXPECT_TRUE(options.isEnabled());
    EXPECT_EQ(options.opacitySlider()->value(), 40);
    EXPECT_TRUE(strip.colorFillButton()->isHidden()) << "the product has no colour fills";
    EXPECT_FALSE(strip.mergeButton()->isHidden());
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
