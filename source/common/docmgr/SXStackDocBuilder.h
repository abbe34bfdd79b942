#pragma once
// The application's stack document builder: the framework's builder bound
// to the product's host configuration, loading photos through the
// application's photo builder (its readers, its metadata and the settings
// the settings service keeps for the photo, with the photo's own embedded
// settings as the fall-back). One builder per photo, on the caller's thread
// (usually a loading job's); it touches no widget.

#include "vx/framework/VXCoreStackDocBuilder.h"

class PCStackDocCtrlr;
class VXPhotoLocation;

class SXStackDocBuilder : public VXCoreStackDocBuilder {
public:
    // Bound to the shared host configuration.
    SXStackDocBuilder();

    // Loads the photo at the location: its document (a layered file as its
    // merged composite when mMergedComposite is set), settings and metadata
    // go into the builder. `docCtrlr` (may be null) is the controller the
    // settings were loaded into, held by the photo loader while it loads;
    // `useFallbackSettings` lets the photo's embedded settings stand in when
    // the settings service has none. 0; 1007 after a cancel (no settings are
    // taken then); the loader's failure otherwise (logged where it arose).
    VXResult loadDoc(VXPhotoLocation* location, PCStackDocCtrlr* docCtrlr, bool useFallbackSettings);
    // The photo of a catalog key (its location first; failures other than
    // 1007 logged).
    VXResult loadDocForKey(const VXExploreKey& key, PCStackDocCtrlr* docCtrlr, bool useFallbackSettings);

    // The photo's edit settings as the settings service keeps them (under
    // the product's edit-settings identifier); `outData` receives new data
    // (null when the photo has none, or is not in the catalog). The
    // service's or catalog's failure otherwise (logged).
    static VXResult editSettingsForKey(const VXExploreKey& key, CFDataRef* outData);
    static VXResult editSettingsForGuid(const QString& guid, CFDataRef* outData);
    // The settings service's key of the edit settings.
    static QString editSettingsKey();

    // The settings key read from the settings service (empty: the photo's
    // complete settings, the edit module's).
    void setSettingsKey(const QString& key) { mSettingsKey = key; }

protected:
    ~SXStackDocBuilder() override = default;

private:
    QString mSettingsKey;
};
using SXStackDocBuilderOwner = VXHandle<SXStackDocBuilder*, VXCoreRelease<SXStackDocBuilder>>;
