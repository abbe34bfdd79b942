#pragma once
// The base of a module's personas: a persona describes itself as a
// personality of the module framework, makes its sub-view, arranges the
// host when it becomes current, resets its own kind of settings and takes
// back any tool groups it added to the host's tool well. The edit module's
// personas and the resize module's persona derive from it.
//
// Reference counted; GUI thread only. Operations answer result codes.

#include <QKeySequence>
#include <QList>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/moduleframework/KMFHost.h"

class IVXModuleCtrlr;
class IVXModuleToolCtrlr;
class IVXModuleView;
class KMFPluginInfo;
class KMFPluginPersonality;
class PCSubView;

class PCPersona : public CBaseCore {
public:
    PCPersona() = default;

    // A new sub-view with one reference for the caller.
    virtual PCSubView* createSubView() = 0;
    virtual VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) = 0;
    virtual QString displayName() const = 0;
    virtual QString productId() const = 0;
    virtual VXResult resetSettings() = 0;
    // Asks the host to remove every tool-button group, then every tool
    // group, this persona added; both lists end empty.
    virtual VXResult removeTools();
    virtual VXResult addTools() { return kVXNoErr; }
    virtual VXResult show() { return kVXNoErr; }
    virtual VXResult restoreState() { return kVXNoErr; }
    virtual VXResult hide() { return kVXNoErr; }
    virtual VXResult finalConfiguration() { return kVXNoErr; }

    const QString& personaId() const { return mPersonaId; }
    // The Develop and the Effects personas, which the plug-in treats apart.
    bool isDevelopPersona() const;
    bool isEffectsPersona() const;
    // Links the module controller sets (not owned).
    void setLinks(IVXModuleToolCtrlr* toolCtrlr, IVXModuleView* view, IVXModuleCtrlr* controller) {
        mToolCtrlr = toolCtrlr;
        mView = view;
        mController = controller;
    }
    void setHost(KMFHost* host) { mHost = host; }
    // Groups this persona added (a persona that adds tools records them).
    void addToolButtons(const KMFToolButtonList& buttons) { mToolButtons.append(buttons); }
    void addToolGroup(const KMFToolButtonList& group) { mToolGroups.append(group); }
    int toolButtonGroupCount() const { return mToolButtons.size(); }
    int toolGroupCount() const { return mToolGroups.size(); }

protected:
    ~PCPersona() override = default;
    // Fills an edit persona's personality: the edit module's plug-in id,
    // this persona's id and display name, the module button (its name
    // translated in the "PCPersona" context) with its "Switch to" tool tip,
    // the shortcut, the extension of the persona's preset files (a
    // kVXPresetExt... constant) and the sort order.
    VXResult fillPersonality(KMFPluginPersonality* personality, const char* buttonName,
                             const QKeySequence& shortcut, CFStringRef presetExtension,
                             float sortOrder) const;

    QString mPersonaId;
    QList<KMFToolButtonList> mToolButtons;
    QList<KMFToolButtonList> mToolGroups;
    IVXModuleToolCtrlr* mToolCtrlr = nullptr;
    IVXModuleView* mView = nullptr;
    IVXModuleCtrlr* mController = nullptr;
    KMFHost* mHost = nullptr;
};
