/*
 * Decides whether a module's first run is due and makes the controller that belongs to a product
 * and module. For the browse module, showFirstRun() runs the springboard, copies its choice and
 * path out, lets carryOut() do the matching step and then clears the setting. The edit, resize and
 * HDR controllers come from the same factory but show nothing. Settings, plugin and controller are
 * looked up at each use and may be null.
 */
#include "sxfirstruncontroller.h"

#include <QFileInfo>
#include <QPointer>

#include "brcontroller.h"
#include "brplugin.h"
#include "sxfirstrunspringboard.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolModalFrame.h"

namespace {
bool isModule(const QString& moduleId, CFStringRef id) {
    return moduleId == VXQtStringFromCF(id);
}

enum Kind { kNoController, kBrowse, kEdit, kResize, kHDR };

// Which controller a product's module has.
Kind controllerKind(int productId, const QString& moduleId) {
    const bool browse = isModule(moduleId, kVXKMFPluginIDBrowse);
    const bool edit = isModule(moduleId, kVXKMFPluginIDProcess);
    const bool resize = isModule(moduleId, kVXKMFPluginIDGrowix);
    const bool hdr = isModule(moduleId, kVXKMFPluginIDHDR);
    // The product limits what its module may get: product 1 with the browse module gives kBrowse,
    // product 3 with the same module gives kNoController. A new product needs its own case, or
    // create() returns null for its modules.
    switch (productId) {
    case 1:
        return browse ? kBrowse : edit ? kEdit : resize ? kResize : kNoController;
    case 3:
        return edit ? kEdit : kNoController;
    case 7:
        return browse ? kBrowse : resize ? kResize : kNoController;
    case 16:
        return hdr ? kHDR : edit ? kEdit : resize ? kResize : kNoController;
    default:
        return kNoController;
    }
}
} // namespace

IVXFirstRunController::IVXFirstRunController(int productId, const QString& moduleId,
                                             VXToolsForGreetings* greetings)
    : mGreetings(greetings), mProductId(productId), mModuleId(moduleId) {}

IVXFirstRunController* SXFirstRunController::create(int productId, const QString& moduleId,
                                                    VXToolsForGreetings* greetings) {
    switch (controllerKind(productId, moduleId)) {
    case kBrowse:
        return new SXFirstRunControllerBrowse(productId, moduleId, greetings);
    case kEdit:
        return new SXFirstRunControllerEdit(productId, moduleId, greetings);
    case kResize:
        return new SXFirstRunControllerResize(productId, moduleId, greetings);
    case kHDR:
        return new SXFirstRunControllerHDR(productId, moduleId, greetings);
    case kNoController:
        break;
    }
    return nullptr;
}

// Only the browse module is ever due, and only in products 1 and 7; force does not change that. In
// product 7 missing settings count as already seen, while in product 1 they lead on to the
// last-path test below and give true.
bool SXFirstRunController::shouldShow(int productId, const QString& moduleId, bool force) {
    if (!isModule(moduleId, kVXKMFPluginIDBrowse)) return false;
    SXSettings* s = SXSettings::sharedInstance();
    if (productId == 7) return force || (s && s->showFirstRunBrowse());
    if (productId == 1) {
        if (force || (s && s->showFirstRunBrowse())) return true;
        // Nothing was ever browsed.
        VXBookmark* last = s ? s->lastBrowsedPathBM() : nullptr;
        // Product 1 asks again as long as no path was browsed: with the setting off and an empty
        // last path this is still true, so clearing the setting alone does not end the first run.
        return !last || last->path().isEmpty();
    }
    return false;
}

// ---------------------------------------------------------------- the browse module's

void SXFirstRunControllerBrowse::showFirstRun(bool) {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    // A photo being edited for a host program: not now, and the setting
    // stays on for the next start.
    if (mgr && mgr->hasOpenTransaction()) return;
    // Photos or a folder named at the start: they are open, and the page
    // would only stand over them.
    if (SXFirstRunSpringboard::startHandedOverFiles()) {
        VXLogWithParams(kVXLogInfo, "SXFirstRunController", 0,
                        "Getting Started waits for a start without photos: this one opened its own.");
        return;
    }
    BRPlugin* plugin = BRPlugin::existingInstance();
    QWidget* window = plugin && plugin->host() ? plugin->host()->mainWindow() : nullptr;
    int choice = 0;
    QString path;
    {
        // The inner scope destroys the dialog before carryOut() opens a folder or a photo; choice
        // and path are copied out first because they live in it.
        SXFirstRunSpringboard springboard(window);
        springboard.run();
        choice = springboard.choice();
        path = springboard.chosenPath();
        // A close without accepting carries nothing out, whatever action
        // was started before.
        if (springboard.result() != QDialog::Accepted) choice = SXFirstRunSpringboard::kNone;
    }
    // Whatever carryOut() returns, the setting is cleared: a closed page or a folder that failed
    // to open counts as seen too. Only the two early returns above leave it on.
    carryOut(choice, path);
    clearFirstRunFlag();
}

int SXFirstRunControllerBrowse::carryOut(int choice, const QString& path) {
    BRPlugin* plugin = BRPlugin::existingInstance();
    BRController* controller = plugin ? plugin->controller() : nullptr;
    switch (choice) {
    case SXFirstRunSpringboard::kNone:
        return 0;
    case SXFirstRunSpringboard::kCatalogFolder:
    case SXFirstRunSpringboard::kBrowseFolder: {
        // Folders need the open browse controller; a photo does not, so this test stays inside the
        // folder cases. A non-null controller also proves plugin non-null for the call below.
        if (!controller) return VX_LOG_EVENT(kVXErrNullObject);
        const VXQtPath folder(path, true);
        if (choice == SXFirstRunSpringboard::kCatalogFolder) {
            // Cataloging comes first: if it fails, the folder is neither made the default location
            // nor opened.
            if (VXResult err = plugin->addCatalogFolders({folder}, false)) return err;
            if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseDefaultPhotoLocation(folder);
        }
        const VXResult err = controller->openPath(folder, false, false);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    case SXFirstRunSpringboard::kEditPhoto:
    case SXFirstRunSpringboard::kSamplePhoto: {
        const QString photo =
            choice == SXFirstRunSpringboard::kSamplePhoto ? SXFirstRunSpringboard::samplePhotoPath() : path;
        // A photo that is not there opens nothing, without a box.
        if (photo.isEmpty() || !QFileInfo(photo).isFile()) return 0;
        VXPhotoLocation* location =
            VXPhotoLocation::createWithPath(VXQtPath(QFileInfo(photo).absoluteFilePath()));
        if (!location) return VX_LOG_EVENT(kVXErrNoMemory);
        const VXResult err = BRController::editPhotoAtLocation(location);
        location->Release();
        return err;
    }
    default:
        VXLogWithParams(kVXLogInfo, "SXFirstRunController", 0, "unexpected springboard choice %d", choice);
        return 0;
    }
}

void SXFirstRunControllerBrowse::clearFirstRunFlag() {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setShowFirstRunBrowse(false);
}

void SXFirstRunControllerEdit::clearFirstRunFlag() {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setShowFirstRunEdit(false);
}

// Needed because the class derives from the edit controller: the inherited version would switch
// off the edit module's setting and leave this one on.
void SXFirstRunControllerResize::clearFirstRunFlag() {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setShowFirstRunResize(false);
}
