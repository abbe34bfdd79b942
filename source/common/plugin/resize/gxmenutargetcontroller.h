#pragma once
// The resize module's menus over the real module: IGXMenuTarget answered
// from the resize controller, the module plug-in (borrowed; may be null),
// the plug-in manager, the host configuration and the settings.
//
// The preset commands act on the selection of the preset browser the
// plug-in borrowed; without a browser the controller lets the user pick.

#include <QPointer>

#include "gxmenutarget.h"

class GXController;
class IVXPresetBrowser;
class KMFPluginBase;

class GXMenuTargetController : public IGXMenuTarget {
public:
    GXMenuTargetController(GXController* controller, KMFPluginBase* plugin);

    KMFHost* host() override;
    KMFUndoStack* undoStack() override;
    QObject* emitter() override;
    QObject* view() override;
    QList<QObject*> commandReceivers() override;
    GXMenuConfig config() override;
    bool toolMode() override;
    bool isCropMode() override;
    bool isCropToolCurrent() override;
    bool hasStackCtrlr() override;
    bool imageIsCropped() override;
    bool isDocumentEnabled() override;
    QString menuApplyText() override;
    QString menuCancelText() override;
    bool exportAllowed() override;
    QList<QPair<QString, QString>> exportPresets() override;
    QString productName() override;
    QString windowMenuItemString() override;
    bool showDebug() override;
    bool soloMode() override;
    int presetBrowserDisplayState() override;
    std::string selectedPresetId() override;
    bool canHelpImproveProducts() override;
    bool filmstripKeys(VXExploreKey* current, QList<VXExploreKey>* selected) override;
    void menuItemStates(std::map<int, bool>& states) override;
    void resetAllAndFit() override;
    void resetAllAndCrop() override;
    void resetCropSettings() override;
    void savePreset() override;
    void applyPresetById(const std::string& presetId) override;
    void updatePreset() override;
    void deleteCurrentPreset() override;
    void renameCurrentPreset() override;
    void importPresets() override;
    QString importColorProfile(QWidget* parent) override;

private:
    // The browser the plug-in borrowed (null: none).
    IVXPresetBrowser* presetBrowser();

    QPointer<GXController> mController;
    QPointer<KMFPluginBase> mPlugin;
};
