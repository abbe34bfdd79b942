#pragma once
// The plug-in manager's small value types: SXPlugin, its record of one
// module (interface object, description, buttons, exit mode, run
// description, configuration); SXPluginSwitchInfo, a request to switch
// modules; SXPluginDeactivateInfo, what a module leaves behind when it is
// left.

#include <QFileInfo>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackPath.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFRunInfo.h"

class KMFDocContextMap;
class KMFPreset;
class SXOpenInfo;
class SXPluginConfig;
class TessolModuleButton;
class VXCoreStackDocCtrlr;
class VXPhotoLocation;

class SXPlugin : public CBaseCore {
public:
    SXPlugin();

    // Loads a module from a plug-in library: 0, or the failure with its
    // text in `error` (the loader's code, or -1 for a library without the
    // exports, with another API version or without a plug-in id).
    VXResult load(const QFileInfo& file, QString& error);
    // Stores the interface and lets it fill the description (its result is
    // returned for callers that want it).
    int setInterface(KMFPluginInterface* pluginInterface);
    // The module's layout wish: the right-hand drawer is shown.
    void markConfigured();
    // markConfigured, personality buttons when it has personalities, then
    // its own button. 0.
    VXResult registerBuiltIn();
    void createModuleButton();
    void createPersonalityButtons();
    // Deletes the buttons that no tool bar took (a module that did not
    // start keeps no buttons).
    void dropButtons();

    KMFPluginInterface* pluginInterface() const { return mInterface; }
    KMFPluginInfo* pluginInfo() { return &mInfo; }
    const KMFPluginInfo* pluginInfo() const { return &mInfo; }
    QString pluginID() const { return mInfo.pluginID(); }
    QList<TessolModuleButton*> moduleButtons() const;
    bool hasPersonalities() const { return mInfo.personalityCount() > 0; }
    QString path() const { return mPath; }
    int32_t apiVersion() const { return mApiVersion; }
    KMFExitMode exitMode() const { return mExitMode; }
    void setExitMode(KMFExitMode mode) { mExitMode = mode; }
    KMFRunInfo& runInfo() { return mRunInfo; }
    SXPluginConfig* config() const { return mConfig; }

    // Identity queries: the record's plug-in id against one module.
    static bool isBrowsePlugin(const SXPlugin* p);
    static bool isBrowseLightPlugin(const SXPlugin* p);
    static bool isAnyBrowsePlugin(const SXPlugin* p);
    static bool isChromixPlugin(const SXPlugin* p);
    static bool isHDRPlugin(const SXPlugin* p);
    static bool isStratixPlugin(const SXPlugin* p);
    static bool isTovaniPlugin(const SXPlugin* p);
    static bool isProcessPlugin(const SXPlugin* p);
    static bool isResizePlugin(const SXPlugin* p);

protected:
    ~SXPlugin() override;

private:
    VXLibraryRef mLibrary = nullptr;
    KMFPluginInterface* mInterface = nullptr; // not owned: modules live until the process ends
    KMFPluginInfo mInfo;
    // Guarded: a button belongs to the tool bar that took it and may go
    // with it.
    QList<QPointer<TessolModuleButton>> mButtons;
    QString mPath;
    int32_t mApiVersion = 0;
    KMFExitMode mExitMode = kKMFExitUndecided;
    KMFRunInfo mRunInfo;
    SXPluginConfig* mConfig = nullptr;
};

// A request to switch modules. Copies carry every member and hold their own
// references to the preset, the context map, the document controller, the
// photo locations and the open request (which copies share: it is the one
// request the switch hands to the document manager).
class SXPluginSwitchInfo {
public:
    SXPluginSwitchInfo() = default;
    explicit SXPluginSwitchInfo(const QString& pluginID) : pluginID(pluginID) {}
    SXPluginSwitchInfo(const SXPluginSwitchInfo& other);
    SXPluginSwitchInfo& operator=(const SXPluginSwitchInfo& other);
    ~SXPluginSwitchInfo();

    // Retains the location and appends an entry with the two flags.
    void addPhotoLocation(VXPhotoLocation* location, bool flag1, bool flag2);
    void addPhotoLocationEntry(const KMFRunInfoPhoto& entry) { photoLocations.append(entry); }
    // Each retains the new object and releases the old one.
    void setPreset(KMFPreset* preset);
    void setDocContextMap(KMFDocContextMap* map);
    void setDocCtrlr(VXCoreStackDocCtrlr* ctrlr);
    // The open request the switch loads the photos with: the caller's own
    // (everything the caller set on it reaches the document manager; the
    // switch sets its photos and what it decides for the target on it), or,
    // when none is carried, a new one of the switch's. Retained.
    void setOpenInfo(SXOpenInfo* request);
    KMFPreset* preset() const { return mPreset; }
    KMFDocContextMap* docContextMap() const { return mDocContextMap; }
    VXCoreStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }
    SXOpenInfo* openInfo() const { return mOpenInfo; }

    QString pluginID;       // target module id, or a personality id
    QString personalityID;  // target personality; empty for none
    QString returnPluginID; // module to return to after the target
    VXCoreStackPath stackPath;
    SXPlugin* plugin = nullptr; // the resolved target, set by switchToPlugin
    bool applyToTargetLayer = false;
    bool batch = false;
    QList<KMFRunInfoPhoto> photoLocations;
    QList<VXQtPath> files; // handed to the target's handleFiles
    bool personalitySwitch = false;

private:
    KMFPreset* mPreset = nullptr;
    KMFDocContextMap* mDocContextMap = nullptr;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr;
    SXOpenInfo* mOpenInfo = nullptr;
};

// What a module leaves behind when it is left (carried by a queued signal).
class SXPluginDeactivateInfo {
public:
    SXPluginDeactivateInfo() = default;
    SXPluginDeactivateInfo(const SXPluginDeactivateInfo& other);
    SXPluginDeactivateInfo& operator=(const SXPluginDeactivateInfo& other);
    virtual ~SXPluginDeactivateInfo();

    void setPreset(KMFPreset* preset);
    void setDocCtrlr(VXCoreStackDocCtrlr* ctrlr);
    KMFPreset* preset() const { return mPreset; }
    VXCoreStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }

    int32_t exitMode = kKMFExitUndecided;
    QString pluginID;

private:
    KMFPreset* mPreset = nullptr;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr;
};

Q_DECLARE_METATYPE(SXPluginDeactivateInfo)
Q_DECLARE_METATYPE(SXPlugin*)
