/*
 * Copies the category's settings from the configuration into process-wide atomic flags.
 * registerProcessModuleSwitches hooks readProcessModuleSwitches up as the category's callback and
 * then calls it once itself, so the flags are filled without waiting for a change.
 */
#include "pcprocessswitches.h"

#include <mutex>

#include "vx/framework/VXConfig.h"

PCProcessSwitches& processModuleSwitches() {
    static PCProcessSwitches switches;
    return switches;
}

const QString& processModuleCategory() {
    static const QString category = QStringLiteral("process_module");
    return category;
}

void readProcessModuleSwitches(VXConfig* config) {
    if (!config) return;
    PCProcessSwitches& s = processModuleSwitches();
    const QString& c = processModuleCategory();
    auto read = [&](const char* key, std::atomic<bool>& flag) {
        // Starts from the flag's current value, which is stored back unchanged when the key is
        // absent.
        bool value = flag.load();
        config->valueBool(c, QLatin1String(key), value);
        flag.store(value);
    };
    read("performance_markers", s.performanceMarkers);
    read("preset_thumbnail", s.presetThumbnail);
    read("filmstrip_thumbnail", s.filmstripThumbnail);
    read("pane_thumbnails", s.paneThumbnails);
    read("debugui", s.debugUI);
    read("save_to_cache", s.saveToCache);
    // Read from its starting value every time, as the logger's switch is.
    bool debugAssert = true;
    config->valueBool(c, QStringLiteral("debug_assert"), debugAssert);
    s.debugAssert.store(debugAssert);
    read("use_sandbox", s.useSandbox);
    read("save_backup", s.saveBackup);
}

void registerProcessModuleSwitches() {
    VXConfig* config = VXConfig::sharedInstance();
    // Once per configuration (tests replace the shared one).
    static std::mutex lock;
    static VXConfig* registered = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Compared and replaced under the lock, so two threads cannot both register.
        if (registered != config) {
            config->registerCallback(processModuleCategory(), readProcessModuleSwitches);
            registered = config;
        }
    }
    // Runs on every call, also when the callback was already registered.
    readProcessModuleSwitches(config);
}
