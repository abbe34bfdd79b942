#pragma once
// The record a pane is set up and rebound with; the pane controller (and
// the layers panel) fill it.

#include <QString>
#include <cstdint>

class IVXModuleCtrlr;
class KMFUndoStack;
class VXCoreStackBundle;
class VXCoreStackCtrlr;

struct VXCoreStackPaneBindInfo {
    VXCoreStackBundle* bundle = nullptr;
    VXCoreStackCtrlr* stackCtrlr = nullptr;
    KMFUndoStack* undoStack = nullptr;
    IVXModuleCtrlr* host = nullptr; // may be null
    bool markAllDirty = false;
    int32_t sortOrder = 0;
    QString categoryType; // empty: the bundle class offers no styles
    QString categoryName;
    QString pluginID;
    bool moveable = false;
    // The bundle was just made for a filter the user added (not read from
    // settings): a pane may give it the starting values that make it do
    // something, as part of that step.
    bool newlyAdded = false;
};
