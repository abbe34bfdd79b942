#pragma once
// Shared set-up of the pane tests: a resize stack of a small photo (its
// sharpening and film-grain bundles are the panes' bundles), a module
// controller that records what panes ask of it, and its tool controller and
// signal hub.

#include <QColor>
#include <QDir>
#include <QUuid>
#include <QObject>
#include <QStringList>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GXStackCtrlr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vxcorestackpaneemitter.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXNDService.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanebindinfo.h"
#include "module_ctrlr_stub.h"
#include "vxmodulectrlr.h"

#include "log_capture.h"

namespace panestest {

using scalora_test::LogCapture;

// The module's signal hub as panes connect to it.
class FakeEmitter : public VXCoreStackPaneEmitter {
    Q_OBJECT
signals:
    void selectMaskBrushTool();
    void selectAdjustmentTool();
    void faceFeaturesAdded();
};

class FakeToolCtrlr : public IVXModuleToolCtrlr {
public:
    std::vector<int> begun;
    int ended = 0;
    void beginOneShotToolSession(int toolID) override { begun.push_back(toolID); }
    void endOneShotToolSession() override { ++ended; }
};

// Records every call; changes nothing (the resize module's controller
// leaves the mask commands empty).
class FakeModuleCtrlr : public StubModuleCtrlr {
public:
    FakeEmitter hub;
    FakeToolCtrlr tools;
    QStringList calls;
    VXCoreStackBundle* target = nullptr;
    int docChanges = 0;
    bool lastMarkAllDirty = false;
    bool pasteAllowed = false;

    QObject* emitter() override { return &hub; }
    IVXModuleToolCtrlr* toolController() override { return &tools; }
    void docChanged(bool markAllDirty) override {
        ++docChanges;
        lastMarkAllDirty = markAllDirty;
    }
    bool canPasteMask(VXCoreStackBundle*) override { return pasteAllowed; }
    void setTargetBundle(VXCoreStackBundle* bundle) override {
        target = bundle;
        calls.append(QStringLiteral("setTargetBundle"));
    }
    void invertMask() override { calls.append(QStringLiteral("invertMask")); }
    void createLuminosityMask() override { calls.append(QStringLiteral("createLuminosityMask")); }
    void resetAllMasks() override { calls.append(QStringLiteral("resetAllMasks")); }
    void toggleShowMask() override { calls.append(QStringLiteral("toggleShowMask")); }
    void copyMask() override { calls.append(QStringLiteral("copyMask")); }
    void pasteMask() override { calls.append(QStringLiteral("pasteMask")); }
    QMenu* menuControllerAction(const QPoint&) override {
        calls.append(QStringLiteral("menuControllerAction"));
        return nullptr;
    }
    void moveBundle(const QString& group, int from, int to) override {
        calls.append(QStringLiteral("moveBundle %1 %2 %3").arg(group).arg(from).arg(to));
    }
};

// A real resize stack over a small grey photo; its listeners count the
// re-render notices.
struct ResizeStack {
    GXStackCtrlr* ctrlr = nullptr;
    VXImageOwner photo;
    int notices = 0;
    int liveNotices = 0;

    ResizeStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 64, 48}, 8, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        ctrlr = new GXStackCtrlr(nullptr, nullptr, QStringLiteral("GXResizeView"), nullptr);
        ctrlr->setInteractive(false);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
        EXPECT_EQ(0, ctrlr->ensureResizeGroup());
        ctrlr->addListener([this](const VXCoreStackChangeMsg& msg) {
            ++notices;
            if (msg.liveUpdate()) ++liveNotices;
        });
    }
    ~ResizeStack() {
        ctrlr->prepareToClose();
        ctrlr->Release();
    }
    VXCoreStackBundleSharpening* sharpening() const { return ctrlr->sharpeningBundle(); }
    VXCoreStackBundleFilmGrain* filmGrain() const { return ctrlr->filmGrainBundle(); }
    VXCoreStackGroup* group() const {
        return ctrlr->groupWithClassID(QString::fromLatin1(PCModel::kGroupResize));
    }
};

inline VXCoreStackPaneBindInfo bindInfo(ResizeStack& stack, VXCoreStackBundle* bundle, KMFUndoStack* undo,
                                        IVXModuleCtrlr* host = nullptr) {
    VXCoreStackPaneBindInfo info;
    info.bundle = bundle;
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = undo;
    info.host = host;
    return info;
}

// A preset store of its own, made the shared one while alive (the style
// categories of the panes live there).
struct StyleStore {
    VXNDService* service = nullptr;
    StyleStore() {
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        const QString dir = root + "/panes-styles-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        service = new VXNDService();
        EXPECT_EQ(kVXNoErr, service->open(params));
        params->Release();
        VXNDService::setSharedInstance(service);
    }
    ~StyleStore() {
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
};

// Releases a pane made by a test.
struct PaneRef {
    VXCoreStackPane* pane = nullptr;
    explicit PaneRef(VXCoreStackPane* p) : pane(p) {}
    ~PaneRef() {
        if (pane) pane->Release();
    }
    VXCoreStackPane* operator->() const { return pane; }
    VXCoreStackPane* get() const { return pane; }
};

} // namespace panestest
