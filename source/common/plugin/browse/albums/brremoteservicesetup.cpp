/*
 * Copies the photo-sharing service's addresses, key and secret from the settings into the shared
 * service object.
 */
#include "brremoteservicesetup.h"

#include <QUrl>

#include "sxsettings.h"
#include "vx/framework/VXRemoteServiceMgr.h"

namespace BRRemoteServiceSetup {

bool configureFromSettings(const SXSettings* settings) {
    VXRemoteService* service =
        VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
    // Without a service or settings the answer is false and an earlier configuration stays
    // untouched, so false here does not mean that the service was reset.
    if (!service || !settings) return false;
    VXRemoteServiceConfig config;
    config.apiAddress = QUrl(settings->smugMugApiAddress().trimmed());
    config.consumerKey = settings->smugMugApiKey().trimmed().toUtf8();
    config.consumerSecret = settings->smugMugApiSecret();
    config.uploadAddress = QUrl(settings->smugMugUploadAddress().trimmed());
    service->configure(config);
    return service->isConfigured();
}

bool configure() {
    return configureFromSettings(SXSettings::sharedInstance());
}

} // namespace BRRemoteServiceSetup
