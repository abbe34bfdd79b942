#include "brnimbrelresetcmd.h"

#include <QCoreApplication>

#include "brcontroller.h"
#include "brnimbrelsupport.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

QString trReset(const char* text) {
    return QCoreApplication::translate("BRNimbrelResetCmd", text);
}

QString resetTitle() {
    return trReset("Reset %1").arg(BRNimbrelSupport::serviceName());
}

} // namespace

BRNimbrelResetCmd::BRNimbrelResetCmd(QWidget* parent) : mParent(parent) {}

BRNimbrelResetCmd::~BRNimbrelResetCmd() {
    wait();
}

VXResult BRNimbrelResetCmd::resetAccount(QWidget* parent) {
    const QString title = resetTitle();
    // Asking to reset an account the service cannot reach would promise
    // what cannot happen: the user hears that it is not available instead.
    if (!BRNimbrelSupport::availableService(parent, title)) return kVXErrNotSupported;
    const QString name = BRNimbrelSupport::serviceName();
    const QMessageBox::StandardButton answer = TessolMessageBox::question(
        parent, title,
        trReset(
            "This will reset your %1 account. All published albums and cataloged folders will be "
            "unpublished. "
            "Any originals stored in %1 will be removed as well. All metadata, edits, and original photos "
            "will "
            "be maintained on the devices that own them. This operation can take some time and cannot be "
            "undone.")
            .arg(name),
        QMessageBox::Reset | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return kVXNoErr;
    auto* command = new BRNimbrelResetCmd(parent);
    const VXResult err = command->execute();
    command->deleteLater();
    if (err != kVXNoErr) {
        TessolMessageBox::critical(
            parent, title,
            trReset("Reset of %1 failed. Error: %2. See log for more information.").arg(name).arg(err),
            QMessageBox::Ok);
    }
    return err;
}

VXResult BRNimbrelResetCmd::execute() {
    const QString title = resetTitle();
    VXNimbrel* service = BRNimbrelSupport::availableService(mParent, title);
    if (!service) return kVXErrNotSupported;
    // A cloud-sync location is about to lose its items: browse goes to its
    // default source first.
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        if (BRController* controller = plugin->controller()) {
            BRViewLocation* location = controller->viewLocation();
            if (location && location->key().origin() == VXExploreKey::kOriginNimbrel)
                controller->selectDefaultSource();
        }
    }
    BRNimbrelSupport::runUnderProgress(this, mParent, title, true);
    // Whatever the outcome, the next use starts as a first run. The setting
    // is saved here, on the GUI thread that owns the settings.
    if (VXNimbrelConfig* config = service->config()) config->setNimbrelFirstRun(true);
    return mResult.load();
}

void BRNimbrelResetCmd::run() {
    VXResult err = kVXErrNotSupported;
    if (VXNimbrel* service = VXNimbrel::sharedInstance()) err = service->resetCloudAccount(nullptr);
    BR_NIMBREL_LOG(err);
    TessolProgressMgr::sharedInstance()->endProgress();
    mResult = err;
}
