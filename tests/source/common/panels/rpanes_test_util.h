#pragma once
// Shared set-up of the resize pane tests. Until the resize module's
// controller and view exist, a recording receiver stands in for the
// controller (it records every message it is not told to ignore and answers
// at once), a small refresh writes a real resize model into the panes the
// way the view does, and a crop tool stand-in answers the document-size
// pane's reads.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "module_ctrlr_stub.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "MXCustomDataSource.h"
#include "gxpanealgorithm.h"
#include "gxpanecontroller.h"
#include "gxpanedocumentsize.h"
#include "gxpanegallerywrap.h"
#include "gxpanepixeldimensions.h"
#include "gxpanetiling.h"
#include "panes_test_util.h"
#include "vx/moduleframework/KMFCropPresets.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace rpanes {

using panestest::PaneRef;
using panestest::ResizeStack;

// A message as the receiver got it. kAnyPointer stands for an integer that
// carries a pointer (a preset, a path): any value but 0.
inline constexpr int64_t kAnyPointer = INT64_MIN;
struct Message {
    int32_t id = 0;
    int64_t integer = 0;
    double real = 0;
    bool operator==(const Message& o) const {
        const bool integers = integer == kAnyPointer || o.integer == kAnyPointer
                                  ? (integer != 0 && o.integer != 0)
                                  : integer == o.integer;
        return id == o.id && integers && real == o.real;
    }
};
inline std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << "{" << m.id << ", "
               << (m.integer == kAnyPointer ? std::string("ptr") : std::to_string(m.integer)) << ", "
               << m.real << "}";
}
using Messages = std::vector<Message>;

class FakeCropTool : public GXPaneCropTool {
public:
    int32_t res = 300;
    int32_t resUnits = 1;
    double width = 1200;
    double height = 1800;
    int32_t units = 100;
    QString category = "Freeform";
    int index = 0;
    int32_t resolution() const override { return res; }
    int32_t resolutionUnits() const override { return resUnits; }
    double cropWidth() const override { return width; }
    double cropHeight() const override { return height; }
    int32_t dimensionUnits() const override { return units; }
    void currentPreset(QString* c, int* i) const override {
        *c = category;
        *i = index;
    }
};

// The resize controller as the panes see it: it records, and answers with
// `answer` when one is set. Message 0 is its gate, as in the controller.
class RecordingController : public StubModuleCtrlr, public GXPaneController {
public:
    Messages messages;
    bool gateOpen = true;
    GXModel* model = nullptr;
    FakeCropTool crop;
    bool withCropTool = true;
    bool cropActive = false;
    GXPanePixelDimensions* pixelPane = nullptr;
    std::function<int32_t(const Message&)> answer;

    int32_t SendMessage(int32_t message, int64_t integerValue, double realValue) override {
        if (message == 0) {
            gateOpen = integerValue != 0;
            return 0;
        }
        if (!gateOpen) return 0;
        const Message m{message, integerValue, realValue};
        messages.push_back(m);
        return answer ? answer(m) : 0;
    }
    GXModel* resizeModel() override { return model; }
    bool chooseTilingFolder(const QString& current) override {
        const QString chosen = TessolDialogSeam::getExistingDirectory(
            nullptr, QStringLiteral("Choose an output directory"), current);
        if (chosen.isEmpty()) return false;
        const QByteArray path = QDir::toNativeSeparators(chosen).toUtf8();
        Publish(93, reinterpret_cast<intptr_t>(path.constData()), 0);
        return true;
    }
    GXPanePixelDimensions* pixelDimensionsPane() override { return pixelPane; }
    GXPaneCropTool* cropTool() override { return withCropTool ? &crop : nullptr; }
    bool isCropToolActive() override { return cropActive; }

    // The messages since the last take.
    Messages take() {
        Messages out;
        out.swap(messages);
        return out;
    }
};

// The five panes on a real resize stack, set up as the resize sub-view
// does, with the view's refresh.
struct PaneColumn {
    // Holds the panes while shown; made first, so it goes after them.
    QWidget window;
    ResizeStack stack;
    KMFUndoStack undo;
    RecordingController ctrl;
    GXPanePixelDimensions* pixel = new GXPanePixelDimensions();
    GXPaneDocumentSize* doc = new GXPaneDocumentSize();
    GXPaneAlgorithm* algorithm = new GXPaneAlgorithm();
    GXPaneTiling* tiling = new GXPaneTiling();
    GXPaneGalleryWrap* wrap = new GXPaneGalleryWrap();
    PaneRef refs[5] = {PaneRef(pixel), PaneRef(doc), PaneRef(algorithm), PaneRef(tiling), PaneRef(wrap)};

    PaneColumn() {
        KMFCropPresets::getInstance()->setCustomPresets({});
        KMFCropPresets::getInstance()->resetSelection();
        // The model as the stack sets it up for an opened photo of 3000 x
        // 2000 pixels at 300 ppi, with the document-size bundle's engine
        // data source.
        EXPECT_EQ(0, model()->initialize(stack.ctrlr->documentSizeBundle()->dataSource(), 3000, 2000, 300, 3,
                                         kGXMaxDimension, QDir::tempPath()));
        ctrl.model = stack.ctrlr->model();
        ctrl.pixelPane = pixel;
        VXCoreStackBundle* ds = static_cast<VXCoreStackBundle*>(stack.ctrlr->documentSizeBundle());
        EXPECT_EQ(0, pixel->setup(info(ds)));
        EXPECT_EQ(0, doc->setup(info(ds)));
        EXPECT_EQ(0, algorithm->setup(info(ds)));
        EXPECT_EQ(0, tiling->setup(info(static_cast<VXCoreStackBundle*>(stack.ctrlr->tilingBundle()))));
        EXPECT_EQ(0, wrap->setup(info(static_cast<VXCoreStackBundle*>(stack.ctrlr->galleryWrapBundle()))));
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* pane :
             {static_cast<QWidget*>(pixel), static_cast<QWidget*>(doc), static_cast<QWidget*>(algorithm),
              static_cast<QWidget*>(tiling), static_cast<QWidget*>(wrap)})
            layout->addWidget(pane);
        window.resize(280, 900);
        window.show();
        QApplication::processEvents();
        refresh();
        ctrl.messages.clear();
    }
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle) {
        VXCoreStackPaneBindInfo i;
        i.bundle = bundle;
        i.stackCtrlr = stack.ctrlr;
        i.undoStack = &undo;
        i.host = &ctrl;
        return i;
    }
    GXModel* model() const { return stack.ctrlr->model(); }

    // What the view's refresh writes, with the controller's messages off.
    void refresh() {
        ctrl.Publish(0, 0, 0);
        GXModel* m = model();
        MXCustomDataSource* source = m->dataSource();
        pixel->setPixelWidth(int(m->targetWidth(m->pixelUnits())));
        pixel->setPixelHeight(int(m->targetHeight(m->pixelUnits())));
        pixel->setFileSizeText(QString::asprintf("%.2fMB 8-bit (%d%%)", m->imageSizeBytes() / 1048576.0,
                                                 int(m->targetWidth(kMXUnitPercent))));
        doc->setWidthValue(m->targetWidth(m->units()));
        doc->setHeightValue(m->targetHeight(m->units()));
        doc->setWidthUnitIndex(m->units());
        doc->setHeightUnitIndex(m->units());
        doc->setResolutionValue(m->resolution(m->docResUnits()));
        doc->setResolutionUnitIndex(m->docResUnits());
        algorithm->updateFromModel();
        tiling->updateFromModel();
        const bool wrapOn = source && source->galleryWrapPreview();
        wrap->setAddToNewLayer(m->galleryWrapApplyToNewLayer);
        wrap->setOnOffState(wrapOn);
        wrap->setThicknessUnitIndex(GXPaneGalleryWrap::indexForThicknessUnit(m->galleryWrapUnits));
        wrap->setWrapType(source ? source->galleryWrapMethod() : 4);
        const bool pixels = m->galleryWrapUnits == kGXTileUnitPixels;
        const double thickness = m->galleryWrapThickness(m->galleryWrapUnits);
        wrap->setThickness(pixels ? double(int64_t(thickness)) : double(float(thickness)));
        wrap->setOpacity(source ? int(source->overlayOpacity() * 100) : 0);
        wrap->setControlsEnabled(wrapOn);
        ctrl.Publish(0, 1, 0);
    }
};

// Typing into a number field as the user does: the old text selected, the
// keys, then Return.
inline void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
inline void finish(QLineEdit* edit) {
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace rpanes
