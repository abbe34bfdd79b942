#pragma once
// The resize module's one persona: it describes the module's personality,
// makes the resize sub-view, resets all resize settings as one undo step,
// adds the crop and view tool groups to the host's tool well and arranges
// the host's left tabs for resizing. Reference counted; GUI thread only.

#include <QString>

#include "pcpersona.h"
#include "vx/corefoundation/CFBase.h"

class GXPersona : public PCPersona {
public:
    GXPersona();

    // A new GXSubView with one reference for the caller.
    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    VXResult fillPersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
        return describePersonality(info, personality);
    }
    QString displayName() const override;
    QString productId() const override { return displayName(); }
    CFStringRef productKey() const;
    // Pushes a reset of every bundle and the crop onto the module's undo
    // stack and refreshes the view; nothing outside the resize module.
    VXResult resetSettings() override;
    // The crop and view tool groups of the palette go into the host's tool
    // well; 1003 (logged) when the palette lacks either group.
    VXResult addTools() override;
    // Hides the "Filters" tab and selects "Presets".
    VXResult configurePanels();

protected:
    ~GXPersona() override = default;
};
