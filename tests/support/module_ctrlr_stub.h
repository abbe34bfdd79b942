#pragma once
// A module controller without a module: every operation answers nothing and
// does nothing. Tests and benchmarks that stand in for a module derive from
// it and override only what they look at.
#include "vxmodulectrlr.h"

class StubModuleCtrlr : public IVXModuleCtrlr {
public:
    QObject* emitter() override { return nullptr; }
    IVXModuleToolCtrlr* toolController() override { return nullptr; }
    QObject* view() override { return nullptr; }
    KMFAssetMgr* assetMgr() override { return nullptr; }
    void docChanged(bool) override {}
    bool canPasteMask(VXCoreStackBundle*) override { return false; }
    void setTargetBundle(VXCoreStackBundle*) override {}
    void invertMask() override {}
    void createLuminosityMask() override {}
    void resetAllMasks() override {}
    void toggleShowMask() override {}
    void copyMask() override {}
    void pasteMask() override {}
    QMenu* menuControllerAction(const QPoint&) override { return nullptr; }
    void moveBundle(const QString&, int, int) override {}
};
