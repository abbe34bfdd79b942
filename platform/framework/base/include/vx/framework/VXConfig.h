#pragma once
// The diagnostics configuration: integer values and on/off switches by section and key (the
// export manager's "export_mgr" / "log_level", for instance), read from
// "diagnostics.ini" in the user's configuration folder of the product,
// with callbacks for the sections whose values change.
//
// Any thread; callbacks run on the thread that changed the value.

#include <QMutex>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

// The definition of a switch: its section ("bundle") and key, the text the
// diagnostics dialog shows, its kind (1 on/off, 2 an integer of named
// choices) and default.
struct VXConfigChoice {
    QString displayName;
    int32_t value = 0;
};
struct VXConfigItem {
    enum Type : int32_t { kTypeBool = 1, kTypeInt = 2 };
    QString name;
    QString displayName;
    int32_t type = 0;
    int32_t defaultValue = 0;
    std::vector<VXConfigChoice> choices;
};
struct VXConfigBundle {
    QString classID; // the section
    QString displayName;
    std::vector<VXConfigItem> items;
};

class VXConfig : public CBaseCore {
public:
    using Callback = std::function<void(VXConfig* config)>;
    // The definitions the application ships (a JSON document of bundles).
    static constexpr const char* kDefinitionsResource = ":/Stratix/VXConfig";

    VXConfig() = default;
    // The process's configuration (made on first use, read from its file);
    // setSharedInstance replaces it (tests), taking a reference.
    static VXConfig* sharedInstance();
    static void setSharedInstance(VXConfig* config);

    // Reads the values of a file (an INI file of sections and integer
    // keys); a missing file is an empty configuration. 1201 when the file
    // is there but cannot be read.
    VXResult load(const QString& path);
    // The value, or `fallback` when it is not set or not a number.
    int32_t valueInt(const QString& section, const QString& key, int32_t fallback = 0) const;
    // Sets a value (kept in memory; written with save) and calls the
    // section's callbacks when it changed.
    void setValueInt(const QString& section, const QString& key, int32_t value);
    // A switch: `flag` becomes whether the value is non-zero, and stays as
    // it was when the configuration does not hold the key. The file may
    // write a switch as a number or as "true"/"false".
    void valueBool(const QString& section, const QString& key, bool& flag) const;
    void setValueBool(const QString& section, const QString& key, bool value) {
        setValueInt(section, key, value ? 1 : 0);
    }
    VXResult save() const;
    // A switch with its definition's default when the file does not hold it.
    bool valueBool(const QString& section, const QString& key) const;
    // The value the file or a change set, else the definition's default,
    // else `fallback`.
    int32_t value(const QString& section, const QString& key, int32_t fallback = 0) const;

    // The definitions: a JSON document {"children": [{"class_id",
    // "display_name", "items": [{"name", "display_name", "value_type",
    // "value", "values": [{"display_name", "value"}]}]}]}. 1005 for a
    // document that is not one (nothing is kept). The shared instance reads
    // kDefinitionsResource when the application has it.
    VXResult loadDefinitions(const QByteArray& json);
    int32_t bundleCount() const;
    // The bundle at an index (an empty one outside the range).
    VXConfigBundle bundleAtIndex(int32_t index) const;
    // Called after every change of a value of the section.
    void registerCallback(const QString& section, Callback callback);

protected:
    ~VXConfig() override = default;

private:
    mutable QMutex mLock;
    QString mPath;
    std::map<QString, std::map<QString, int32_t>> mValues;
    std::map<QString, std::vector<Callback>> mCallbacks;
    std::vector<VXConfigBundle> mBundles;
};
