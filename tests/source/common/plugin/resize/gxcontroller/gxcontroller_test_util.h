#pragma once
// Shared set-up of the resize controller tests: the controller over a real
// resize stack of a small generated photo opened as a document, as the
// module's activation wires them, with a view that records what the
// controller asks of it and keeps the fields the refresh writes, and a
// dialog seam that records every message box and answers the colour and
// folder dialogs as a test tells it.

#include <QColor>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXStackCtrlr.h"
#include "MXCustomDataSource.h"
#include "glue_test_util.h"
#include "gxcontroller.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vxcorestackpane.h"

namespace ctrltest {

using namespace gluetest;

// What the refresh wrote into the fields, read from the model with the
// controller's messages off.
struct Fields {
    double pixelWidth = 0;
    double pixelHeight = 0;
    double resolution = 0;
    int32_t units = -1;
    bool constrain = false;
};

class TestView : public IGXControllerView {
public:
    GXPaneController* panes = nullptr;
    IVXModuleCtrlr* module = nullptr;
    Fields fields;
    int refreshes = 0;
    // Refreshes during which the controller still took messages.
    int refreshesWithGateOpen = 0;
    std::vector<int32_t> sizeFieldUpdates;
    int previewUpdates = 0;
    int modelChanges = 0;
    std::vector<uint32_t> zoomCodes;
    int fits = 0;
    std::map<QString, VXCoreStackPane*> paneByID;

    void setController(GXPaneController* p, IVXModuleCtrlr* m) override {
        panes = p;
        module = m;
    }
    void refresh(bool, bool) override {
        ++refreshes;
        panes->Publish(0, 0, 0);
        if (panes->SendMessage(15, 0, 0) != 0) ++refreshesWithGateOpen;
        if (GXModel* m = panes->resizeModel()) {
            fields.pixelWidth = m->targetWidth(kMXUnitPixels);
            fields.pixelHeight = m->targetHeight(kMXUnitPixels);
            fields.resolution = m->resolution(kMXResPerInch);
            fields.units = m->units();
            fields.constrain = m->constrain();
        }
        panes->Publish(0, 1, 0);
    }
    void updateSizeFields(int32_t which) override { sizeFieldUpdates.push_back(which); }
    void stackModelDidChange(const VXCoreStackChangeMsg&) override { ++modelChanges; }
    void updatePreview(bool, bool, bool) override { ++previewUpdates; }
    void selectNode(VXCoreStackNode*) override {}
    VXCoreStackPane* paneWithID(const QString& id) override {
        auto it = paneByID.find(id);
        return it == paneByID.end() ? nullptr : it->second;
    }
    VXResult rebuildPanes() override { return kVXNoErr; }
    VXResult buildContainer(KMFHost*) override { return kVXNoErr; }
    void setZoomCode(uint32_t code) override { zoomCodes.push_back(code); }
    void zoomToFit() override { ++fits; }
    QWidget* dialogParent() override { return nullptr; }
};

// Every message box the controller shows (its text), and the answers of
// the colour and folder dialogs.
struct DialogRecorder {
    QStringList texts;
    QColor colour;  // invalid: the colour dialog is cancelled
    QString folder; // empty: the folder dialog is cancelled
    int colourDialogs = 0;
    QColor initialColour;              // the colour the last colour dialog opened with
    int answer = int(QMessageBox::Ok); // what every message box is answered with
    DialogRecorder() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            texts.append(r.text);
            return answer;
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind == QLatin1String("color")) {
                ++colourDialogs;
                initialColour = r.initial.value<QColor>();
                if (!colour.isValid()) return false;
                *value = colour;
                return true;
            }
            if (r.kind == QLatin1String("folder")) {
                if (folder.isEmpty()) return false;
                *value = folder;
                return true;
            }
            return false;
        });
    }
    ~DialogRecorder() {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
    }
};

// The controller over a resize stack of a w x h photo at 300 ppi, as the
// module's activation sets them up. The controller lives on the heap so a
// test can let it go before the stack.
struct Rig {
    KMFUndoStack undo;
    TestView view;
    std::unique_ptr<GXController> ctrl = std::make_unique<GXController>(&undo);
    Counted<SXDoc> doc;
    DocHost host;
    VXImageOwner photo;
    GXStackCtrlr* stack = nullptr;

    // The model reads its preferences when it is set up: each rig starts
    // from none, whatever an earlier test stored.
    static SXDoc* freshDoc(int w, int h) {
        moirextest::clearPrefs();
        return makeDoc(w, h, 8, 1, 3);
    }

    explicit Rig(int w = 200, int h = 150) : doc(freshDoc(w, h)) {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, photo.out()));
        stack = new GXStackCtrlr(doc.get(), &host, QStringLiteral("GXResizeView"), ctrl.get());
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, stack->loadImage(&params));
        stack->setInteractive(false);
        EXPECT_EQ(0, stack->configure());
        EXPECT_EQ(0, stack->ensureResizeGroup());
        EXPECT_EQ(0, stack->initModelFromDocument(QString::fromStdString(moirextest::tempDir())));
        ctrl->setStackCtrlr(doc.get(), stack);
        ctrl->setView(&view);
    }
    ~Rig() {
        ctrl.reset();
        stack->prepareToClose();
        stack->Release();
    }

    GXModel* model() const { return stack->model(); }
    MXCustomDataSource* source() const { return model()->dataSource(); }
    int32_t send(int32_t message, int64_t integer = 0, double real = 0) {
        return ctrl->SendMessage(message, integer, real);
    }
    // The whole resize stack's settings, for "nothing changed" checks.
    CFRef<CFDataRef> archive() const {
        CFDataRef data = nullptr;
        EXPECT_EQ(0, stack->createArchive(nullptr, data));
        return CFRef<CFDataRef>(data);
    }
    // What the archive does not carry: the engine values and previews.
    std::vector<double> engineValues() const {
        MXCustomDataSource* s = source();
        GXModel* m = model();
        return {double(s->bias),
                double(s->threshold),
                double(s->smoothness),
                double(s->algorithm),
                double(s->imageType),
                double(s->galleryWrapPreview()),
                double(m->tilingEnabled()),
                double(m->units()),
                double(m->docResUnits()),
                double(m->tilingSizeUnits),
                double(m->tilingOverlapUnits),
                double(m->galleryWrapUnits),
                double(m->previewTool),
                double(m->navigatorMode),
                m->targetWidth(kMXUnitPixels),
                m->targetHeight(kMXUnitPixels),
                m->resolution(kMXResPerInch)};
    }
};

inline bool sameData(const CFRef<CFDataRef>& a, const CFRef<CFDataRef>& b) {
    return CFEqual(a.get(), b.get());
}

} // namespace ctrltest
