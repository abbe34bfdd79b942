#pragma once
// ICC profiles installed for a test in the user's colour folder
// ($XDG_DATA_HOME/color/icc, where the colour library looks first): a
// standard profile's data under a file name, with its device class
// (header bytes 12-15: "scnr" input, "mntr" display...) replaced when one
// is given. Header-only: link scalora::vx_imaging and Qt5::Core.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "vx/imaging/VXColorProfile.h"

namespace scalora_test {

inline QString userColorFolder() {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/color/icc");
}

// The profile's display name; empty when it could not be written.
inline QString installProfile(const QString& fileName, uint32_t standardCode,
                              const char* deviceClass = nullptr) {
    VXColorProfileOwner profile;
    if (VXColorProfileCreateStandard(standardCode, profile.out()) != kVXNoErr) return QString();
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(profile.get(), &size);
    QByteArray bytes(reinterpret_cast<const char*>(icc), int(size));
    if (deviceClass) bytes.replace(12, 4, deviceClass);
    QDir().mkpath(userColorFolder());
    QFile out(userColorFolder() + QLatin1Char('/') + fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return QString();
    return QString::fromStdString(VXColorProfileGetDisplayName(profile.get()));
}

inline void removeInstalledProfiles() {
    QDir(userColorFolder()).removeRecursively();
}

} // namespace scalora_test
