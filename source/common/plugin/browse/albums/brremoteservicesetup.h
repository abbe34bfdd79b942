#pragma once
// Configures the photo-sharing service from this deployment's settings: the
// API address, the application's key and the upload address
// ("SmugMugApiAddress", "SmugMugApiKey", "SmugMugUploadAddress") and its secret (in the keyring with the
// other secrets). Nothing of it is built into the program. Call before the service is used (the publish and
// gallery roads do); answers whether the service is configured now. GUI thread (it reads the settings).

class SXSettings;

namespace BRRemoteServiceSetup {

bool configureFromSettings(const SXSettings* settings);
// The same with the shared settings.
bool configure();

} // namespace BRRemoteServiceSetup
