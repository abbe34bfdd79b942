#pragma once
// The HDR module of the single-purpose HDR product: made by the plug-in
// manager only under that product. Activating it hands the run's photo
// paths to the light front end, which merges them (BLHDRMgr) once the
// activation has returned; the end of a catalog application's wizard run
// removes that run's temporary file. GUI thread.

#include <QStringList>

#include <functional>

#include "vx/moduleframework/KMFPluginBase.h"

class BRHDRPlugin : public KMFPluginBase {
    Q_OBJECT
public:
    // Made once and kept for the life of the process.
    static KMFPluginInterface* builtInModule();

    BRHDRPlugin();

    int pluginInfo(KMFPluginInfo& info) override;
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override { return 0; }
    int activate(KMFRunInfo& runInfo) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;

    // Where the run's paths go (the light front end's merge; tests).
    using Receiver = std::function<void(const QStringList&)>;
    void setReceiver(Receiver receiver) { mReceiver = std::move(receiver); }

signals:
    void activateHdrPluginSignal(const QStringList& paths);

public slots:
    void activateHdrPluginSlot(const QStringList& paths);
    void pluginWizardCompleteSlot();

private:
    Receiver mReceiver;
};
