// The launch host, the process-wide photo-settings key and the question
// about cloud-sync previews.

#include <QApplication>
#include <QCoreApplication>

#include "sxhostconfig.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
// The origin of catalog keys that come from cloud sync.
constexpr int kCloudSyncOrigin = 2;
} // namespace

// Kinds 1, 3, 4 and 5 count as editors. Any other number, 2 included, gives false.
bool SXUtils::isImageEditorHost(int32_t kind) {
    switch (kind) {
    case 1: // photoshop
    case 3: // photos
    case 4: // affinity_photo
    case 5: // corel_paint
        return true;
    default:
        return false;
    }
}

// The host configuration always gets the key, while the preview and settings services get it only
// if they exist at this moment. The getter below reads the host configuration, so it works without
// either service.
void SXUtils::setNDESettingsKey(const QString& key) {
    SXHostConfig::setPreferredSettingsKey(key);
    if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance()) previews->setPreferredNDESettingsKey(key);
    if (VXNDService* settings = VXNDService::sharedInstance())
        if (VXNDServiceParams* params = settings->params()) params->setEditSettingsKey(key);
}

QString SXUtils::ndeSettingsKey() {
    return SXHostConfig::preferredSettingsKey();
}

// True means go ahead. With the warning switched off it returns at once; without shared settings
// it always asks, and the tick box has no lasting effect.
bool SXUtils::askUseSyncPreview() {
    SXSettings* settings = SXSettings::hasSharedInstance() ? SXSettings::sharedInstance() : nullptr;
    if (settings && !settings->showSyncPreviewWarning()) return true;
    // One arg() call replaces both %1 marks in the text with the same six tabs.
    const QString tabs(6, QLatin1Char('\t'));
    const QString text =
        QCoreApplication::translate(
            "SXUtils", "Your selection contains a Sync Preview for a photo that is not located on "
                       "this device. Sync Previews have slightly less%1 fidelity than the original "
                       "photo it represents, but are good enough for most uses. If you are creating "
                       "a new file, you may%1 be prompted where to store it.")
            .arg(tabs);
    TessolMessageBox box(QMessageBox::NoIcon,
                         QCoreApplication::translate("SXUtils", "Do you want to use Sync Preview Data?"),
                         text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDontShowMeThisAgain(false);
    // Cancel returns before the tick box is read, so refusing never turns the warning off.
    if (box.exec() != QMessageBox::Ok) return false;
    if (settings) settings->setShowSyncPreviewWarning(!box.isDontShowMeThisAgainChecked());
    return true;
}

// Asks at most once, at the first cloud-sync key, however many follow. A list without any, or an
// empty one, passes without a question.
bool SXUtils::confirmSyncPreviews(const QList<VXExploreKey>& keys) {
    for (const VXExploreKey& key : keys)
        if (key.origin() == kCloudSyncOrigin) return askUseSyncPreview();
    return true;
}

// Null entries are skipped and do not count as a refusal.
bool SXUtils::confirmSyncPreviewsForLocations(const QList<VXPhotoLocation*>& locations) {
    QList<VXExploreKey> keys;
    for (const VXPhotoLocation* location : locations)
        if (location) keys.append(location->key());
    return confirmSyncPreviews(keys);
}
