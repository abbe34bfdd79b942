// SXUtils: the OneDrive folder of this computer.
#include <QDir>
#include <QFileInfo>

#include "sxsettings.h"
#include "sxutils.h"
#include "vx/framework/VXBookmark.h"

bool SXUtils::findOneDriveFolder(QString* folder) {
    QStringList candidates;
    if (SXSettings* settings = SXSettings::sharedInstance())
        if (VXBookmark* located = settings->skyDrivePathBookmark()) candidates << located->path();
    const QString home = QDir::homePath();
    candidates << home + QStringLiteral("/OneDrive") << home + QStringLiteral("/SkyDrive")
               << home + QStringLiteral("/Documents/SkyDrive");
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isDir()) continue;
        if (folder) *folder = QDir::cleanPath(candidate);
        return true;
    }
    return false;
}
