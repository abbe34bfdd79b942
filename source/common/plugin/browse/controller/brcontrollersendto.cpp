// The "Send to" items of the browse menus: the external editors' manager adds
// one item per program that can take the selection, and "Send to Other
// Application..."; a chosen item asks this controller for the selected
// photos' locations when it runs, so the items never hold a stale selection.

#include <QMenu>
#include <QPointer>

#include "SXExternalEditor.h"
#include "brcontroller.h"
#include "vx/framework/VXPhotoLocation.h"

namespace {
class BRSendToProvider : public SXExternalEditorItemProvider {
public:
    explicit BRSendToProvider(BRController* controller) : mController(controller) {}
    QList<VXPhotoLocation*> sendToLocations() override {
        QList<VXPhotoLocation*> locations;
        if (mController) mController->selectedPhotoLocations(&locations);
        return locations;
    }

private:
    QPointer<BRController> mController;
};
} // namespace

QList<QAction*> BRController::addSendToActions(QMenu* menu, int32_t photos, int32_t videos, bool enabled) {
    SXExternalEditorMgr* editors = menu ? SXExternalEditorMgr::instance() : nullptr;
    if (!editors) return {};
    if (!mSendToProvider) mSendToProvider = std::make_shared<BRSendToProvider>(this);
    const QList<QAction*> added =
        editors->addSendToActions(menu, mSendToProvider.get(), enabled, photos, videos);
    // Off, they say why.
    for (QAction* a : added)
        if (a && !a->isEnabled()) a->setToolTip(tr("Select the photos or videos to send first"));
    return added;
}
