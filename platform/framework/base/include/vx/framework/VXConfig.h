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

class VXConfig : public CBaseCore {
public:
    using Callback = std::function<void(VXConfig* config)>;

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
    // Called after every change of a value of the section.
    void registerCallback(const QString& section, Callback callback);

protected:
    ~VXConfig() override = default;

private:
    mutable QMutex mLock;
    QString mPath;
    std::map<QString, std::map<QString, int32_t>> mValues;
    std::map<QString, std::vector<Callback>> mCallbacks;
};
