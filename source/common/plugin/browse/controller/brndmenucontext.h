#pragma once
// The browse module's contexts for the framework's non-destructive menus:
// BRNDMenuContext tells the Settings menu which photos it works on (the
// browse selection), where its undoable commands go (the browse undo
// stack) and which entries show; BRNDProgressProvider runs the shared modal
// progress for those commands over the main window.
//
// The controller makes its context when it is built and detaches it before
// it goes, so a menu that still holds the context gets empty answers then.
// Neither keeps state of its own. GUI thread only.

#include <QMap>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/framework/IVXNDPluginMenuContext.h"
#include "sxndprogressprovider.h"

class BRController;
class TessolProgressMgr;

class BRNDMenuContext : public IVXNDPluginMenuContext {
public:
    explicit BRNDMenuContext(BRController* controller);

    void detach() { mController = nullptr; }
    BRController* controller() const { return mController; }

    // The GUIDs of the selected photos (what was collected when a lookup
    // fails; failures other than 1007 are logged).
    QStringList selectedPhotoIds() override;
    // The GUID of the grid's current photo; empty without one.
    QString currentPhotoId() override;
    QWidget* parentWidget() override;
    // Onto the browse undo stack, which owns it and runs its redo; deleted
    // unrun when there is no browse module.
    void pushUndoCommand(QUndoCommand* command) override;
    // 1: the browse module (the edit module answers 2, resize 3).
    int32_t usage() override { return 1; }
    int32_t moduleKind() { return usage(); }
    IVXPreferences* createPreferences() override;
    std::string selectedPresetId() override;
    void menuItemStates(VXNDMenuItemStates& states) override;
    // The browse controller's photo-settings commands on the selection:
    // the resets the product offers, copy, paste, paste from the previous
    // edit, sync (with the paste dialog), save as preset and update the
    // preset browser's preset.
    Command itemFunction(int32_t item) override;
    // Visibility of the entries present in the map (1 shown, 0 hidden):
    // 3 and 7 and 11 follow the product; any other is shown. Entries absent
    // from the map stay absent.
    void menuItemVisibleState(QMap<int, int32_t>& states);

private:
    ~BRNDMenuContext() override = default;

    BRController* mController;
};

class BRNDProgressProvider : public SXNDProgressProvider {
public:
    explicit BRNDProgressProvider(BRController* controller);

protected:
    ~BRNDProgressProvider() override = default;
    // The main window.
    QWidget* progressParent() const override;

private:
    BRController* mController;
};
