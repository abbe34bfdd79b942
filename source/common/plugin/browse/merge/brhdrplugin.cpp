/*
 * Connects the plug-in manager's life cycle to the shared light front end. startup passes the host
 * on, activate gathers the photo paths and emits them through a queued signal, and the slot
 * delivers them to a receiver or to BLCtrlr. A finished plug-in wizard separately triggers the
 * temporary file's removal.
 */
#include "brhdrplugin.h"

#include "blctrlr.h"
#include "sxconduitmgr.h"
#include "sxpluginwizard.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFRunInfo.h"

KMFPluginInterface* BRHDRPlugin::builtInModule() {
    static BRHDRPlugin* module = new BRHDRPlugin;
    return module;
}

BRHDRPlugin::BRHDRPlugin() {
    // A queued connection stores copies of its arguments, which needs the type known to Qt's
    // meta-object system by this name.
    qRegisterMetaType<QStringList>("QStringList");
    // Queued: the merge starts after the activation returned to the
    // plug-in manager.
    connect(this, &BRHDRPlugin::activateHdrPluginSignal, this, &BRHDRPlugin::activateHdrPluginSlot,
            Qt::QueuedConnection);
    connect(SXPluginWizard::instance(), &SXPluginWizard::pluginWizardComplete, this,
            &BRHDRPlugin::pluginWizardCompleteSlot);
}

int BRHDRPlugin::pluginInfo(KMFPluginInfo& info) {
    info.setDisplayName(tr("HDR"));
    info.setPluginID(VXQtStringFromCF(kVXKMFPluginIDHDR));
    info.setRequiresPhoto(false);
    info.setConfirmCancel(false);
    info.setPluginEnvironmentType(kKMFPluginEnvironmentBrowseLight);
    return 0;
}

int BRHDRPlugin::startup(KMFHost* host, KMFSettings* settings) {
    const int result = KMFPluginBase::startup(host, settings);
    // The host is read back from the base class, so this must follow the base startup. It runs
    // whatever code that returned.
    BLCtrlr::sharedInstance()->setHost(this->host());
    return result;
}

int BRHDRPlugin::activate(KMFRunInfo& runInfo) {
    QStringList paths;
    // Photos without a location are skipped. The signal is emitted even when no path is left, so
    // the receiving end must accept an empty list.
    for (const KMFRunInfoPhoto& photo : runInfo.photos())
        if (photo.location()) paths << photo.location()->path().toString();
    KMFPluginBase::activate(runInfo);
    emit activateHdrPluginSignal(paths);
    return 0;
}

int BRHDRPlugin::deactivate(KMFRunInfo& runInfo, KMFExitMode mode) {
    KMFPluginBase::deactivate(runInfo, mode);
    return 0;
}

void BRHDRPlugin::activateHdrPluginSlot(const QStringList& paths) {
    // A receiver, once set, replaces the front end entirely.
    if (mReceiver) {
        mReceiver(paths);
        return;
    }
    BLCtrlr::sharedInstance()->openPhotosForHdr(paths);
}

void BRHDRPlugin::pluginWizardCompleteSlot() {
    SXConduitMgr* conduit = SXConduitMgr::instance();
    if (conduit && conduit->isHostLightroom()) BLCtrlr::sharedInstance()->deleteTemporaryLightroomFile();
}
