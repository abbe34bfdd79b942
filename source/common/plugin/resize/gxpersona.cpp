/*
 * Describes the resize module to the framework and sets up its part of the host window. One
 * plug-in id serves as persona, plug-in and personality id. Resetting goes through the module's
 * undo stack, with hooks that let the command bring the view up to date. Tool groups are read from
 * the palette by fixed names and handed both to the host and to the persona.
 */
#include "gxpersona.h"

#include <QCoreApplication>

#include "GXModel.h"
#include "GXStackCtrlr.h"
#include "GXUndoCmdResetSettings.h"
#include "gxpanecontroller.h"
#include "gxsubview.h"
#include "gxview.h"
#include "pctoolcontroller.h"
#include "pctooloptionsbar.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vxmodulectrlr.h"

namespace {

// The reset of every resize bundle and the crop.
constexpr int32_t kResetAllAndCrop = 2;

// The module button's text.
QString moduleButtonName() {
    return QCoreApplication::translate("GXPersona", "Resize");
}

} // namespace

GXPersona::GXPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

PCSubView* GXPersona::createSubView() {
    return new GXSubView();
}

VXResult GXPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    if (!personality) return VX_LOG_EVENT(kVXErrNullObject);
    const QString id = VXQtStringFromCF(kVXKMFPluginIDGrowix);
    personality->setPluginID(id);
    // The module has a single persona, so the personality reuses the plug-in id, the same value
    // the constructor stores in mPersonaId.
    personality->setPersonalityID(id);
    personality->setModuleButtonName(moduleButtonName());
    personality->setDisplayName(displayName());
    // The framework has no module shortcut table yet: the personality keeps
    // an empty key sequence rather than one that might clash.
    personality->setShortcut(QKeySequence());
    personality->setPresetExtension(QString::fromLatin1(kGXPresetExtension));
    return kVXNoErr;
}

QString GXPersona::displayName() const {
    return VXQtStringFromCF(kVXProductGrowix);
}

CFStringRef GXPersona::productKey() const {
    return kVXProductGrowix;
}

VXResult GXPersona::resetSettings() {
    // Also catches a null controller, since the cast of null is null; the dereference below relies
    // on that. Having no resize controller counts as success with nothing to reset.
    if (!dynamic_cast<GXPaneController*>(mController)) return kVXNoErr;
    auto* stack = dynamic_cast<GXStackCtrlr*>(mController->stackCtrlr());
    KMFUndoStack* undo = mController->undoStack();
    if (!stack || !undo) return VX_LOG_EVENT(kVXErrNullObject);
    auto* view = dynamic_cast<GXView*>(mView);
    GXUndoCmdHooks hooks;
    if (view) {
        // The command keeps these hooks while it sits on the undo stack and may run after the view
        // is destroyed; the guarded pointer then makes them do nothing. Without a view they stay
        // empty.
        QPointer<GXView> guarded(view);
        hooks.refreshView = [guarded] {
            if (guarded) guarded->refresh(true, true);
        };
        hooks.updatePanes = [guarded] {
            if (guarded) guarded->updatePanesFromBundles();
        };
    }
    undo->push(new GXUndoCmdResetSettings(kResetAllAndCrop, stack, hooks));
    // Follows the push so that the view is refreshed after the command has been handed over.
    if (view) view->refresh(true, true);
    return kVXNoErr;
}

VXResult GXPersona::addTools() {
    auto* palette = dynamic_cast<PCToolController*>(mToolCtrlr);
    if (!palette) return VX_LOG_EVENT(kVXErrNoWorker);
    // The list name is a lookup key and stays untranslated; the label is only marked here and
    // translated when the group is added.
    const struct {
        const char* list;
        const char* label;
    } groups[] = {{"Crop", QT_TRANSLATE_NOOP("GXPersona", "Crop")},
                  {"View", QT_TRANSLATE_NOOP("GXPersona", "View")}};
    for (const auto& group : groups) {
        // A group missing from the palette is an error, whereas one that is present but has no
        // real buttons is just skipped.
        auto it = palette->toolLists().find(QString::fromLatin1(group.list));
        if (it == palette->toolLists().end()) return VX_LOG_EVENT(kVXErrNoWorker);
        // A tool this build does not have yet leaves an empty pair in its
        // group; only real buttons go into the tool well.
        KMFToolButtonList buttons;
        // Only the first half of a pair decides; the second is passed on as it is.
        for (const PCToolButtonPair& pair : it->second)
            if (pair.first) buttons.append({pair.first, pair.second});
        if (buttons.isEmpty()) continue;
        // Without a host the buttons are still registered with the persona below.
        if (mHost) mHost->addToolButtons(buttons, QCoreApplication::translate("GXPersona", group.label));
        addToolButtons(buttons);
    }
    return kVXNoErr;
}

VXResult GXPersona::configurePanels() {
    if (!mHost) return VX_LOG_EVENT(kVXErrNoWorker);
    mHost->setTabVisible(QStringLiteral("Filters"), false);
    // Selected explicitly after the hide, so the current tab does not depend on which one was open
    // before.
    mHost->selectTab(QStringLiteral("Presets"));
    return kVXNoErr;
}
