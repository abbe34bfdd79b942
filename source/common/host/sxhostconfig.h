#pragma once
// The host configuration: which of the maker's products this build is (its
// registry id, edition and distribution type, from the compiled-in resource
// ":/Stratix/HostConfig", "<------,PP,EE,TT,------>"), and the answers to
// every question the application and the framework ask about which features
// belong to it. One shared object, never freed; features are chosen here at
// run time, never by a build switch.

#include <QString>
#include <QStringList>

#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/framework/IVXHostConfig.h"

class SXHostConfig : public IVXHostConfig {
public:
    // The shared object. On first use it is made with the defaults and the
    // compiled-in configuration is applied, so that code running without the
    // entry function (tests, tools) sees this build's product.
    static SXHostConfig* sharedInstance();

    // Reads and applies the compiled-in resource: 0, the Qt file-error code
    // when it cannot be read, or -1 (text not UTF-8, not exactly five
    // fields, unknown product, a free edition of another product than the
    // free effects edition, a store build whose edition is not a store
    // edition). The entry function ends the process with a non-zero result.
    VXResult load();
    // The file name the program was started under.
    static QString programName();
    // The same for a configuration text (the resource's bytes).
    VXResult loadFromText(const QByteArray& text);

    // The interface the framework asks, in its order.
    CFStringRef productName() const override; // not retained
    QString displayName() const override;
    bool isSuiteProduct() const override;
    bool isResizeProduct() const override;
    bool isEffectsProduct() const override;
    bool isHDRProduct() const override;
    bool isPortraitProduct() const override;
    bool isNoiseProduct() const override;
    bool isSuiteOrResize() const override;
    bool hasDevelop() const override;
    bool hasLocalAdjustments() const override;
    bool hasPortrait() const override;
    bool hasEffects() const override;
    bool hasResizeModule() const override;
    bool supportsLayers() const override;
    bool isSuiteOrNoise() const override;
    bool hasSkyReplacement() const override;
    bool supportsCloudSync() const override;
    bool canAddLayerFromFile() const override;
    bool canMergeLayers() const override;
    bool canAlignLayers() const override;
    bool canAddColorFillLayer() const override;
    // The layers panel's names for the four questions above.
    bool supportsAddLayerFromFile() const { return canAddLayerFromFile(); }
    bool supportsColorFillLayers() const { return canAddColorFillLayer(); }
    bool supportsLayerAlign() const { return canAlignLayers(); }
    bool supportsLayerMerge() const { return canMergeLayers(); }
    bool hasLayerMenu() const override;
    bool hasMaskMenu() const override;
    bool hasPresetBrowser() const override;
    bool hasCropTool() const override;
    bool hasTransformTool() const override;
    // The move tool (the Transform pane's drag): suite, effects, HDR.
    bool hasMoveTool() const;
    bool hasTextTool() const override;
    bool hasLocalAdjustmentTool() const override;
    bool hasFacesTool() const override;
    bool hasMaskTools() const override;
    bool hasRefineTool() const override;
    bool hasRetouchTools() const override;
    bool hasHealTool() const override;
    bool hasDevelopSliderShortcuts() const override;
    bool supportsPrint() const override;
    bool supportsSharing() const override;
    bool hasLeftPane() const override;
    bool hasAutoAdvance() const override;
    bool hasDualMode() const override;
    bool supportsNewCanvas() const override;
    bool supportsDeviceImport() const override;
    bool hasSortelle() const override;
    bool supportsTetheredShooting() const override;
    bool supportsPanorama() const override;
    bool supportsHDRMerge() const override;
    bool supportsFocusStack() const override;
    bool supportsTimelapse() const override;
    bool supportsEditSinglePhoto() const override;
    bool supportsSoftProofing() const override;
    bool frameworkCheck01() const override;
    bool showsResetText() const override;
    bool showsResetPortrait() const override;
    bool showsResetDevelop() const override;
    bool frameworkCheck02() const override;
    bool showsResetRetouching() const override;
    bool showsResetLocalAdjustments() const override;
    bool showsResetSky() const override;
    bool frameworkCheck03() const override;
    bool frameworkCheck04() const override;
    bool frameworkCheck05() const override;
    bool frameworkCheck06() const override;
    bool supportsExportWithPreset() const override;
    bool frameworkCheck07() const override;
    bool frameworkCheck08() const override;
    bool frameworkCheck09() const override;
    bool frameworkCheck10() const override;
    bool frameworkCheck11() const override;
    bool frameworkCheck12() const override;
    bool frameworkCheck13() const override;
    bool frameworkCheck14() const override;
    bool frameworkCheck15() const override;
    bool frameworkCheck16() const override;
    bool frameworkCheck17() const override;
    bool frameworkCheck18() const override;
    bool frameworkCheck19() const override;
    bool frameworkCheck20() const override;
    bool frameworkCheck21() const override;
    bool frameworkCheck22() const override;
    bool frameworkCheck23() const override;
    bool frameworkCheck24() const override;
    bool frameworkCheck25() const override;
    bool frameworkCheck26() const override;
    bool frameworkCheck27() const override;
    bool frameworkCheck28() const override;
    bool frameworkCheck29() const override;
    bool frameworkCheck30() const override;
    bool frameworkCheck31() const override;
    bool frameworkCheck32() const override;
    bool frameworkCheck33() const override;
    bool frameworkCheck34() const override;
    bool frameworkCheck35() const override;
    bool frameworkCheck36() const override;
    bool frameworkCheck37() const override;
    bool frameworkCheck38() const override;
    bool isIdentifierSupported(const char* identifier) const override;
    bool frameworkCheck39() const override;

    // Asked directly by the application.
    VXProductRef product() const { return mProduct; }
    VXProductEditionRef edition() const { return mEdition; }
    bool isProduct(CFStringRef name) const;
    bool isSuiteOrResizeProduct() const;
    // Which reset commands the photo menus offer.
    bool offersDevelopReset() const;          // suite, HDR
    bool offersEffectsReset() const;          // not portrait, resize, noise
    bool offersSkyReset() const;              // not effects, HDR, portrait, resize, noise
    bool offersPortraitReset() const;         // not effects, HDR, resize, noise
    bool offersRetouchingReset() const;       // not resize
    bool offersLocalAdjustmentsReset() const; // not portrait, resize, noise
    bool offersCropReset() const;             // suite, effects, resize, HDR, portrait, noise
    bool offersTextReset() const;             // not effects, HDR, portrait, resize, noise
    bool isSuiteOrHDRProduct() const;
    bool isHDROrPortraitProduct() const;
    bool isSuiteResizeOrNoiseProduct() const;
    bool isEffectsHDROrPortraitProduct() const;
    bool isSuiteEffectsHDROrPortraitProduct() const;
    bool isSuiteResizeEffectsHDROrPortraitProduct() const;
    // The same question under the name the Extras Manager asks it by.
    bool isSuiteEffectsResizeHDROrPortraitProduct() const {
        return isSuiteResizeEffectsHDROrPortraitProduct();
    }
    bool isEffectsResizePortraitOrNoiseProduct() const;
    bool isEffectsHDRResizePortraitOrNoiseProduct() const;
    bool isEditingProduct() const;
    bool isEditingProductOutsideStore() const;
    bool isNotResizeProduct() const;
    bool isNotNoiseProduct() const;
    bool isNotEffectsOrNoise() const;
    bool isNotEffectsOrNoiseProduct() const { return isNotEffectsOrNoise(); }
    bool isNotPortraitOrNoise() const;
    bool isNotEffectsHDROrPortrait() const;
    bool isNotEffectsHDRPortraitOrNoise() const;
    bool isNotEffectsPortraitResizeOrNoise() const;
    bool isNotEffectsResizeHDRPortraitOrNoise() const;
    bool isSuiteWithEditionType1() const;
    bool isMacEffectsPortraitOrNoise() const; // macOS only: always false here
    bool runsLocalServer() const;
    bool isStandaloneOrCatalogHost() const;
    bool supportsAutoUpdate() const;
    CFStringRef settingsProductName() const; // not retained
    QStringList photoSettingPresetTypes() const { return mPhotoSettingPresetTypes; }
    QString samplePhotoName() const;
    QString samplesFolderPath() const;

    QString productPluginID() const { return mProductPluginID; }
    QString homePluginID() const { return mHomePluginID; }
    bool hasBrowseModule() const { return mHasBrowseModule; }
    bool hasExport() const { return mHasExport; }
    bool isFreeEdition() const { return mFreeEdition; }
    bool isStoreBuild() const { return mStoreBuild; }
    bool isBeta() const { return mBeta; }
    bool analyticsAllowed() const { return mAnalyticsAllowed; }
    bool conduitFormatChoice() const { return mConduitFormatChoice; }
    bool preferencesOption() const { return mPreferencesOption; }
    int32_t typeValue() const { return mTypeValue; }
    // Language flags in the order German, Spanish, French, Italian, Japanese,
    // Korean, Dutch, Russian, Portuguese, Chinese.
    bool languageAllowed(int index) const { return index >= 0 && index < 10 && mLanguages[index]; }

    // The launch host kind (0 started alone ... 6 Capture One), set once by
    // the application object after it has read the command line.
    static void setLaunchHost(int32_t kind);
    static int32_t launchHost();
    // The non-destructive settings service's preferred settings key, chosen
    // by the load (SXUtils::setNDESettingsKey replaces it for the process).
    // Any thread.
    static QString preferredSettingsKey();
    // The key the edit module stores its settings under: the same value.
    static QString editSettingsID() { return preferredSettingsKey(); }
    static void setPreferredSettingsKey(const QString& key);

private:
    SXHostConfig();
    bool S() const { return isSuiteProduct(); }
    bool R() const { return isResizeProduct(); }
    bool E() const { return isEffectsProduct(); }
    bool H() const { return isHDRProduct(); }
    bool P() const { return isPortraitProduct(); }
    bool N() const { return isNoiseProduct(); }

    CFStringRef mProductName = nullptr; // retained
    VXProductRef mProduct = nullptr;
    VXProductEditionRef mEdition = nullptr;
    int32_t mTypeValue = 0;
    QString mProductPluginID;
    bool mAutoUpdate = true;
    bool mFreeEdition = false;
    bool mAnalyticsAllowed = true;
    bool mStoreBuild = false;
    bool mBeta = false;
    bool mHasBrowseModule = false;
    bool mHasExport = false;
    bool mLanguages[10] = {};
    QString mHomePluginID;
    bool mConduitFormatChoice = true;
    bool mPreferencesOption = true;
    QStringList mPhotoSettingPresetTypes;
};
