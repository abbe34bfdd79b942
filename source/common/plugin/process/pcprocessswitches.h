#pragma once
// The edit module's developer switches, category "process_module" of the
// diagnostics configuration: process-wide flags, filled when the module's
// plug-in is made and again whenever the category changes. Written on the
// thread that changed the configuration; read anywhere (each flag is atomic).

#include <QString>

#include <atomic>

class VXConfig;

struct PCProcessSwitches {
    // Timing markers around start-up, activation and persona switches.
    std::atomic<bool> performanceMarkers{false};
    // Preset-browser thumbnails rendered from the open photo's stack.
    std::atomic<bool> presetThumbnail{true};
    // The filmstrip preview of the open photo.
    std::atomic<bool> filmstripThumbnail{true};
    // The header thumbnails of the edit-stack panes.
    std::atomic<bool> paneThumbnails{true};
    // The developer entries of the module's menus.
    std::atomic<bool> debugUI{false};
    // A loaded photo also goes into the detail view's document cache.
    std::atomic<bool> saveToCache{true};
    // The logger's debug asserts.
    std::atomic<bool> debugAssert{true};
    // The module's document builders run with their sandbox option.
    std::atomic<bool> useSandbox{true};
    // The controller keeps backups of the photo being edited.
    std::atomic<bool> saveBackup{true};
};

// The flags (one set for the process).
PCProcessSwitches& processModuleSwitches();
// "process_module".
const QString& processModuleCategory();
// Reads the switches of the category from `config`; a switch the
// configuration does not hold keeps its value.
void readProcessModuleSwitches(VXConfig* config);
// Subscribes the reader to the shared configuration's category (once per
// configuration) and reads it.
void registerProcessModuleSwitches();
