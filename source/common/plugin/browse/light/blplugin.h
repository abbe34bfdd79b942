#pragma once
// The light front end as a module: the home module of the single-purpose
// products. It shows the light view on its own page of the main window and
// contributes a File and a Help menu while it is current; its commands go
// to BLCtrlr. The plug-in manager makes it only when the host
// configuration's home module is this one. GUI thread only.

#include <QCoreApplication>

#include "vx/moduleframework/KMFPluginBase.h"

class BLView;
class QAction;
class QMenu;

class BLPlugin : public KMFPluginBase {
    Q_OBJECT
public:
    // Made once and kept for the life of the process.
    static KMFPluginInterface* builtInModule();

    BLPlugin();
    ~BLPlugin() override;

    int pluginInfo(KMFPluginInfo& info) override;
    int getPluginInfo(KMFPluginInfo& info) { return pluginInfo(info); }
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override { return 0; }
    int activate(KMFRunInfo& runInfo) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    bool needToShowFirstRunDialog() override;

    // The module once the manager made it (null otherwise).
    static BLPlugin* existingInstance();

    BLView* view() const { return mView; }
    // The test route: a menu's rows "id|text|keys|state|command" (state
    // "e v": enabled, visible; command the slot it runs), id = menu × 100 +
    // row; and a row triggered by id.
    Q_INVOKABLE QString menuTable(int menu);
    Q_INVOKABLE bool triggerItem(int id);
    QMenu* fileMenu() const { return mFileMenu; }
    QMenu* helpMenu() const { return mHelpMenu; }

public slots:
    void openSlot();
    void exportSlot();
    void batchHdr();
    void batchPortrait();
    void batchNoise();
    void exitSlot();

private:
    QMenu* buildFileMenu();
    QMenu* buildHelpMenu();

    BLView* mView = nullptr;
    QMenu* mFileMenu = nullptr;
    QMenu* mHelpMenu = nullptr;
};
