#pragma once
// The create-archive delegate of resize preset archives: it decides which
// nodes a preset keeps (the resize group only when asked for, never the
// edit stack's own crop bundle) and records whether the stack is cropped and
// its filtered rectangle, which the resize module asks before it saves.

#include <QStringList>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXCoreStackNode.h"

class GXStackSettings : public IVXCoreStackCreateArchiveDelegate, public CBaseCore {
public:
    // mIncludeResizeGroup is set when `groupIDs` names the resize group
    // (exact, case-sensitive).
    explicit GXStackSettings(const QStringList& groupIDs = {});

    bool shouldCreateInfo(VXCoreStackNode* node) override;
    // Preset archives carry no model settings of the framework.
    bool modelSettings() override { return false; }
    // Nothing worth a preset: neither the resize group nor a crop.
    bool hasNothingToSave() const { return !mIncludeResizeGroup && !mCropped; }
    // The stack has settings worth keeping (the menus' save and export
    // entries follow it).
    bool hasSettings() const { return !hasNothingToSave(); }

    bool mIncludeResizeGroup = false;
    bool mCropped = false;
    VXRectF mRect;

protected:
    ~GXStackSettings() override = default;
};
using GXStackSettingsOwner = VXHandle<GXStackSettings*, VXCoreRelease<GXStackSettings>>;
