// The three local-adjustment panes on a real edit stack: the rule that
// enables the paint controls and the amount sliders, the paint modes, the
// "Legacy Version" line, the exposure steps, the mask a new pane gives its
// adjustment, and painting with a colour: a dropper drag of many colours is
// one undo entry from the state before its first colour; a session ended by
// another tool leaves none and the colour from before; colours are opaque.

#include <QApplication>
#include <QTest>

#include <functional>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneadjustment.h"
#include "vxcorestackpaneadjustmentnew.h"
#include "vxcorestackpaneadjustmentraw.h"

using namespace panestest;

// The hub as the edit module hands it out, with the eye dropper's signals.
class LocalHub : public QObject {
    Q_OBJECT
signals:
    void compositeDropperColorChanging(const QColor& color);
    void compositeDropperColorChanged(const QColor& color);
    void clearOneShotToolSession();
    void selectAdjustmentTool();
};

namespace {

class LocalHost : public FakeModuleCtrlr {
public:
    LocalHub localHub;
    QObject* emitter() override { return &localHub; }
};

struct PaneKind {
    const char* bundleClass;
    std::function<VXCoreStackPane*()> make;
    int sliders;
    int modes;
    bool legacyLine;
};

const PaneKind kKinds[] = {
    {PCModel::kBundleAdjustmentNew, [] { return new VXCoreStackPaneAdjustmentNew(); }, 14, 3, false},
    {PCModel::kBundleAdjustmentRaw, [] { return new VXCoreStackPaneAdjustmentRaw(); }, 14, 3, true},
    {PCModel::kBundleAdjustment, [] { return new VXCoreStackPaneAdjustment(); }, 10, 2, true},
};

struct LocalStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    LocalStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 32, 24}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(32) * 24 * 3, 30000);
        VXImageWrite2(photo.get(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~LocalStack() { ctrlr->Release(); }
    VXCoreStackBundleLocalAdjustment* add(const char* classID) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupAdjustment, classID, -1, &made));
        return dynamic_cast<VXCoreStackBundleLocalAdjustment*>(made);
    }
};

// A pane of the kind bound to a new bundle of its class.
struct Bound {
    LocalStack stack;
    KMFUndoStack undo;
    LocalHost host;
    VXCoreStackBundleLocalAdjustment* bundle = nullptr;
    VXCoreStackPane* pane = nullptr;
    explicit Bound(const PaneKind& kind) {
        bundle = stack.add(kind.bundleClass);
        pane = kind.make();
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = stack.ctrlr;
        info.undoStack = &undo;
        info.host = &host;
        EXPECT_EQ(0, pane->setup(info));
    }
    ~Bound() { pane->Release(); }
    template <class W> W* find(const char* name) const {
        W* w = pane->findChild<W*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    TessolCheckBox* paintSwitch() const { return find<TessolCheckBox>("paintColorCheckBox"); }
    TessolComboBox* mode() const { return find<TessolComboBox>("paintModeComboBox"); }
    TessolDropperToolButton* dropper() const { return find<TessolDropperToolButton>("paintColorDropper"); }
    TessolColorPickerButton* colorButton() const { return find<TessolColorPickerButton>("paintColorButton"); }
    QList<QWidget*> sliders() const {
        QList<QWidget*> out;
        for (auto* s : pane->findChildren<TessolHSliderEditWidgetBase*>())
            out << s;
        return out;
    }
};

} // namespace

// Switch x mode -> sliders and paint controls, for all three panes; the
// modes each pane offers; the legacy line where it belongs.
TEST(LocalPanes, EnablingRuleModesAndLegacyLine) {
    for (const PaneKind& kind : kKinds) {
        SCOPED_TRACE(kind.bundleClass);
        Bound b(kind);
        ASSERT_EQ(b.sliders().size(), kind.sliders);
        ASSERT_EQ(b.mode()->count(), kind.modes);
        const struct {
            Qt::CheckState paint;
            int mode;
            bool sliders, paintControls;
        } rows[] = {
            {Qt::Unchecked, 0, true, false},
            {Qt::Checked, 0, false, true},
            {Qt::Checked, 1, true, true},
            {Qt::PartiallyChecked, 0, true, false},
            {Qt::Checked, kind.modes - 1, true, true},
        };
        for (const auto& row : rows) {
            b.mode()->setCurrentIndex(row.mode);
            b.paintSwitch()->setCheckState(row.paint);
            for (QWidget* s : b.sliders())
                EXPECT_EQ(s->isEnabled(), row.sliders) << s->objectName().toStdString() << " " << row.mode;
            for (QWidget* w : {static_cast<QWidget*>(b.mode()), static_cast<QWidget*>(b.dropper()),
                               static_cast<QWidget*>(b.colorButton()),
                               static_cast<QWidget*>(b.find<QWidget>("paintModeLabel"))})
                EXPECT_EQ(w->isEnabled(), row.paintControls) << w->objectName().toStdString();
        }
        // The switch and the mode are the bundle's parameters: an undo
        // brings the enabling back with them.
        b.paintSwitch()->setCheckState(Qt::Unchecked);
        b.mode()->setCurrentIndex(0);
        const int entries = b.undo.count();
        b.paintSwitch()->setCheckState(Qt::Checked);
        EXPECT_TRUE(b.bundle->paintsWithColor());
        EXPECT_EQ(b.undo.count(), entries + 1);
        EXPECT_FALSE(b.sliders().first()->isEnabled());
        b.undo.undo();
        b.pane->updateFromBundle(); // what the pane controller does after a step
        EXPECT_FALSE(b.bundle->paintsWithColor());
        EXPECT_TRUE(b.sliders().first()->isEnabled());

        TessolLabel* legacy = b.pane->findChild<TessolLabel*>(QStringLiteral("labelLegacy"));
        EXPECT_EQ(bool(legacy), kind.legacyLine);
        if (legacy) {
            EXPECT_EQ(legacy->text(), QStringLiteral("Legacy Version"));
            EXPECT_TRUE(legacy->font().italic());
        }
    }
}

// The exposure slider steps through the filter's range by 0.05; a new
// pane's adjustment gets its (empty, hiding) mask.
TEST(LocalPanes, ExposureStepsAndTheMaskOfANewAdjustment) {
    for (const PaneKind& kind : kKinds) {
        SCOPED_TRACE(kind.bundleClass);
        Bound b(kind);
        auto* exposure = b.find<TessolGradientSteppedHSliderDoubleEditWidget>("exposureSlider");
        ASSERT_TRUE(exposure);
        const QList<double> values = exposure->steppedValues();
        ASSERT_EQ(values.size(), 201);
        EXPECT_DOUBLE_EQ(values.first(), -5.0);
        EXPECT_DOUBLE_EQ(values.last(), 5.0);
        EXPECT_NEAR(values.at(101) - values.at(100), 0.05, 1e-6);
        ASSERT_TRUE(b.bundle->maskGroup());
        EXPECT_TRUE(b.bundle->maskGroup()->hidesWhenEmpty());
        // A drag of the exposure is one entry whose redo gives its last value.
        exposure->setValueAndBlockSignals(0.5);
        emit exposure->valueChanging(0.5);
        exposure->setValueAndBlockSignals(1.25);
        emit exposure->valueChanging(1.25);
        emit exposure->valueChanged(1.25);
        ASSERT_EQ(b.undo.count(), 1);
        const char* key = kind.modes == 2 ? "ToneEnhancerExposure" : "AdjustmentRawExposure";
        VXCoreStackItem* item = b.bundle->stackItemAtIndex(0);
        EXPECT_FLOAT_EQ(item->paramFloat(key), 1.25f);
        b.undo.undo();
        EXPECT_FLOAT_EQ(item->paramFloat(key), 0.0f);
        b.undo.redo();
        EXPECT_FLOAT_EQ(item->paramFloat(key), 1.25f);
    }
}

// A dropper drag with many colours is one entry whose undo brings back the
// colour from before the first; the pick ends the session and the button;
// colours with any alpha are applied opaque.
TEST(LocalPanes, ADropperDragIsOneEntryOfOpaqueColour) {
    for (const PaneKind& kind : kKinds) {
        SCOPED_TRACE(kind.bundleClass);
        Bound b(kind);
        b.paintSwitch()->setCheckState(Qt::Checked);
        const int before = b.undo.count();
        const VXColor start = b.bundle->paintColor();
        b.dropper()->setChecked(true);
        emit b.dropper()->clicked(true);
        ASSERT_EQ(b.host.tools.begun.size(), size_t(1));
        EXPECT_EQ(b.host.tools.begun.back(), 12);
        for (int i = 0; i < 5; ++i)
            emit b.host.localHub.compositeDropperColorChanging(QColor(40 * i, 200, 10, 30));
        EXPECT_EQ(b.undo.count(), before); // nothing yet
        EXPECT_NEAR(b.bundle->paintColor().red, 160.0 / 255.0, 1e-3);
        emit b.host.localHub.compositeDropperColorChanged(QColor(250, 20, 30, 0));
        ASSERT_EQ(b.undo.count(), before + 1);
        const VXColor picked = b.bundle->paintColor();
        EXPECT_NEAR(picked.red, 250.0 / 255.0, 1e-3);
        EXPECT_NEAR(picked.green, 20.0 / 255.0, 1e-3);
        EXPECT_EQ(picked.alpha, 1.0f);
        EXPECT_EQ(b.colorButton()->color().alpha(), 255);
        EXPECT_EQ(b.colorButton()->color().red(), 250);
        EXPECT_FALSE(b.dropper()->isChecked());
        EXPECT_GE(b.host.tools.ended, 1);
        // Later colours no longer reach the pane.
        emit b.host.localHub.compositeDropperColorChanging(QColor(1, 2, 3));
        emit b.host.localHub.compositeDropperColorChanged(QColor(1, 2, 3));
        EXPECT_EQ(b.undo.count(), before + 1);
        EXPECT_EQ(b.bundle->paintColor(), picked);
        b.undo.undo();
        b.pane->updateFromBundle();
        EXPECT_EQ(b.bundle->paintColor(), start);
        EXPECT_EQ(b.colorButton()->color().red(), int(std::lround(start.red * 255)));
        b.undo.redo();
        EXPECT_EQ(b.bundle->paintColor(), picked);
    }
}

// Another tool (or Escape) ends a dropper session mid-drag: no entry, the
// colour from before, the button unchecked; unchecking the button ends it
// too. A colour button change is one entry named after the colour.
TEST(LocalPanes, AnEndedSessionLeavesNoEntryAndTheColourButtonOne) {
    for (const PaneKind& kind : kKinds) {
        SCOPED_TRACE(kind.bundleClass);
        Bound b(kind);
        b.paintSwitch()->setCheckState(Qt::Checked);
        const int before = b.undo.count();
        const VXColor start = b.bundle->paintColor();
        b.dropper()->setChecked(true);
        emit b.dropper()->clicked(true);
        emit b.host.localHub.compositeDropperColorChanging(QColor(10, 20, 30));
        EXPECT_NE(b.bundle->paintColor(), start);
        emit b.host.localHub.clearOneShotToolSession();
        EXPECT_EQ(b.undo.count(), before);
        EXPECT_EQ(b.bundle->paintColor(), start);
        EXPECT_FALSE(b.dropper()->isChecked());
        emit b.host.localHub.compositeDropperColorChanged(QColor(10, 20, 30));
        EXPECT_EQ(b.undo.count(), before);

        b.dropper()->setChecked(true);
        emit b.dropper()->clicked(true);
        b.dropper()->setChecked(false);
        const int ended = b.host.tools.ended;
        emit b.dropper()->clicked(false);
        EXPECT_EQ(b.host.tools.ended, ended + 1);
        emit b.host.localHub.compositeDropperColorChanged(QColor(10, 20, 30));
        EXPECT_EQ(b.undo.count(), before);

        emit b.colorButton()->colorChanging(QColor(0, 0, 255));
        emit b.colorButton()->colorChanging(QColor(0, 255, 0));
        emit b.colorButton()->colorChanged(QColor(0, 255, 0, 40));
        ASSERT_EQ(b.undo.count(), before + 1);
        EXPECT_TRUE(b.undo.text(b.undo.count() - 1).contains(QStringLiteral("Paint Color")));
        EXPECT_EQ(b.bundle->paintColor(), (VXColor{0, 1, 0, 1}));
        b.undo.undo();
        EXPECT_EQ(b.bundle->paintColor(), start);
    }
}

#include "test_localpanes.moc"
