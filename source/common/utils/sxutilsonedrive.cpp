// SXUtils: the OneDrive, Dropbox and Google Drive folders of this computer.
#include <QDir>
#include <QFileInfo>

#include "sxsettings.h"
#include "sxutils.h"
#include "vx/framework/VXBookmark.h"

namespace {

// The folder located in the preferences when it still exists, else the
// first of the home folder's defaults that exists.
bool findCloudFolder(VXBookmark* located, const QStringList& defaults, QString* folder) {
    QStringList candidates;
    if (located) candidates << located->path();
    const QString home = QDir::homePath();
    for (const QString& d : defaults)
        candidates << home + d;
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isDir()) continue;
        if (folder) *folder = QDir::cleanPath(candidate);
        return true;
    }
    return false;
}

} // namespace

bool SXUtils::findOneDriveFolder(QString* folder) {
    SXSettings* settings = SXSettings::sharedInstance();
    return findCloudFolder(
        settings ? settings->skyDrivePathBookmark() : nullptr,
        {QStringLiteral("/OneDrive"), QStringLiteral("/SkyDrive"), QStringLiteral("/Documents/SkyDrive")},
        folder);
}

bool SXUtils::findDropboxFolder(QString* folder) {
    SXSettings* settings = SXSettings::sharedInstance();
    return findCloudFolder(settings ? settings->dropboxPathBookmark() : nullptr, {QStringLiteral("/Dropbox")},
                           folder);
}

bool SXUtils::findGoogleDriveFolder(QString* folder) {
    SXSettings* settings = SXSettings::sharedInstance();
    return findCloudFolder(settings ? settings->googleDrivePathBookmark() : nullptr,
                           {QStringLiteral("/Google Drive")}, folder);
}
