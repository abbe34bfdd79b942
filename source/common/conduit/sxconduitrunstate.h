#pragma once
// The conduit manager's and the plug-in wizard's answers to the module
// plug-in manager: whether a catalog application's run is active, its host,
// a migration, the wizard's run, a cancelled run and the end of a session;
// every other question goes to the run state given as `next`, so the
// application can chain the managers' states (the proxy manager's
// SXProxyRunState takes this one as its next).

#include "sxconduitmgr.h"
#include "sxpluginneighbours.h"
#include "sxpluginwizard.h"

class SXConduitRunState : public SXPluginRunState {
public:
    explicit SXConduitRunState(SXPluginRunState* next = nullptr, SXConduitMgr* conduit = nullptr)
        : mNext(next ? next : &mNeutral), mConduit(conduit ? conduit : SXConduitMgr::instance()) {}

    bool isBatchRunning() const override { return mNext->isBatchRunning(); }
    bool hasProxyRun() const override { return mNext->hasProxyRun(); }
    QString proxyModuleID() const override { return mNext->proxyModuleID(); }
    int32_t proxyConduitHost() const override { return mNext->proxyConduitHost(); }
    bool proxyTargetsSmartObject() const override { return mNext->proxyTargetsSmartObject(); }
    bool proxyAppliesToTargetLayer() const override { return mNext->proxyAppliesToTargetLayer(); }
    bool proxyIsAutomation() const override { return mNext->proxyIsAutomation(); }
    bool proxyHostSupportsResize() const override { return mNext->proxyHostSupportsResize(); }
    bool proxyHasSessionSettings() const override { return mNext->proxyHasSessionSettings(); }
    void storeSessionSettings(KMFPreset* preset) override { mNext->storeSessionSettings(preset); }
    void finishProxySession(KMFPreset* preset, int32_t exitMode) override {
        mNext->finishProxySession(preset, exitMode);
    }

    // A run is active while the session is not idle or the wizard runs.
    bool conduitRunActive() const override {
        return mConduit->status() != SXConduitMgr::kIdle || wizardRunning();
    }
    int32_t conduitHost() const override {
        if (mConduit->isHostLightroom()) return kKMFConduitHostLightroom;
        if (mConduit->isHostCaptureOne()) return kKMFConduitHostCaptureOne;
        return kKMFConduitHostNone;
    }
    bool conduitMigrationInvoked() const override { return mConduit->migrationInvoked(); }
    bool wizardRunning() const override { return mConduit->wizard()->active(); }
    void documentConduitCancel() override { mConduit->onDocumentConduitCancel(); }
    void quitApplication() override { mConduit->quitApplication(); }

private:
    SXPluginRunState mNeutral;
    SXPluginRunState* mNext;
    SXConduitMgr* mConduit;
};
