#pragma once
// The proxy manager's answers to the module plug-in manager: the proxy
// questions go to SXProxyMgr, every other question to the run state given
// as `next` (the batch, conduit and wizard managers'), so the application
// can chain the managers' states into the one the plug-in manager holds.

#include "SXProxyMgr.h"
#include "sxpluginneighbours.h"

class SXProxyRunState : public SXPluginRunState {
public:
    explicit SXProxyRunState(SXPluginRunState* next = nullptr) : mNext(next ? next : &mNeutral) {}

    bool isBatchRunning() const override { return mNext->isBatchRunning(); }
    bool hasProxyRun() const override { return SXProxyMgr::instance()->sessionRunning(); }
    QString proxyModuleID() const override { return SXProxyMgr::instance()->pluginID(); }
    int32_t proxyConduitHost() const override {
        SXProxyMgr* m = SXProxyMgr::instance();
        if (m->isHostFileBased()) return kKMFConduitHostFileBased;
        if (m->isHostAffinity()) return kKMFConduitHostAffinity;
        if (m->isHostPaintShop()) return kKMFConduitHostPaintShop;
        return kKMFConduitHostPhotoshop;
    }
    bool proxyTargetsSmartObject() const override { return SXProxyMgr::instance()->targetIsSmartObject(); }
    bool proxyAppliesToTargetLayer() const override { return SXProxyMgr::instance()->appliesToTargetLayer(); }
    bool proxyIsAutomation() const override { return SXProxyMgr::instance()->isAutomation(); }
    bool proxyHostSupportsResize() const override { return SXProxyMgr::instance()->hostSupportsResize(); }
    bool proxyHasSessionSettings() const override { return SXProxyMgr::instance()->hasSessionSettings(); }
    void storeSessionSettings(KMFPreset* preset) override {
        SXProxyMgr::instance()->storeSessionSettings(preset);
    }
    void finishProxySession(KMFPreset*, int32_t exitMode) override {
        SXProxyMgr::instance()->finishSession(exitMode);
    }
    bool conduitRunActive() const override { return mNext->conduitRunActive(); }
    int32_t conduitHost() const override { return mNext->conduitHost(); }
    bool conduitMigrationInvoked() const override { return mNext->conduitMigrationInvoked(); }
    bool wizardRunning() const override { return mNext->wizardRunning(); }
    void documentConduitCancel() override { mNext->documentConduitCancel(); }
    void quitApplication() override { mNext->quitApplication(); }

private:
    SXPluginRunState mNeutral;
    SXPluginRunState* mNext;
};
