/*
 * Loads a short comma-separated text from the program's resources and answers, from the product
 * and edition it names, which features the running program offers. The first sharedInstance() call
 * creates the one object and runs load(), which picks the resource and hands its bytes to
 * loadFromText(); that fills the members, and the queries after it read them. The launch host and
 * the preferred settings key are process-wide values kept outside the object, one atomic and one
 * behind a mutex, so other threads can use them.
 */
#include "sxhostconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QTextCodec>

#include <atomic>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"

namespace {

// Starts at 0, a value isStandaloneOrCatalogHost() accepts, so a process that never calls
// setLaunchHost() counts as such a host.
std::atomic<int32_t> gLaunchHost{0};
// Written by the load (and SXUtils::setNDESettingsKey), read by workers.
std::mutex gPreferredSettingsKeyLock;
// Use it only with the lock above held: a QString being assigned in one thread must not be copied
// in another.
QString gPreferredSettingsKey;

QString toQString(CFStringRef text) {
    return QString::fromStdString(VXCFStringToStd(text));
}

// The CoreFoundation-style integer reading: leading decimal digits, none
// reads as 0.
int32_t fieldInt(const QByteArray& field) {
    // The text passes through a CoreFoundation string so that the number is read by that library's
    // rules and not by QByteArray::toInt, which refuses trailing characters.
    CFRef<CFStringRef> s(VXCFStringCreateFromStd(field.toStdString()));
    // "12abc" gives 12 and an empty field gives 0. A malformed number is therefore not reported
    // here; a wrong product number shows up only when the product lookup in loadFromText() finds
    // nothing.
    return static_cast<int32_t>(CFStringGetIntValue(s));
}

// Highest number first. loadFromText() appends them in this order for the suite product, so the
// order here is the order in mPhotoSettingPresetTypes.
const char* const kProcessPlugins[] = {
    "com.tessolsoftware.kmf.processplugin5", "com.tessolsoftware.kmf.processplugin4",
    "com.tessolsoftware.kmf.processplugin3", "com.tessolsoftware.kmf.processplugin2",
    "com.tessolsoftware.kmf.processplugin",
};

} // namespace

// The resource lives in this library; a static library's resources are
// registered by hand.
static void initHostConfigResource() {
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside the unnamed one above.
    Q_INIT_RESOURCE(hostconfig);
}

SXHostConfig* SXHostConfig::sharedInstance() {
    // The language runs this initializer once, and other threads calling at the same time wait for
    // it. Nothing reached from load() may call sharedInstance(), because re-entering the
    // initializer of a static is undefined; PCModel::setUnsupportedBundles is given the object as
    // an argument instead. The object is never deleted, so the pointer stays valid until the
    // process ends.
    static SXHostConfig* shared = [] {
        auto* config = new SXHostConfig();
        config->load();
        return config;
    }();
    return shared;
}

SXHostConfig::SXHostConfig() : mHomePluginID(toQString(kVXKMFPluginIDBrowse)) {}

void SXHostConfig::setLaunchHost(int32_t kind) {
    gLaunchHost.store(kind);
}
int32_t SXHostConfig::launchHost() {
    return gLaunchHost.load();
}
QString SXHostConfig::preferredSettingsKey() {
    // The copy to return is made while the lock is held, so a later setPreferredSettingsKey()
    // cannot change what the caller got.
    std::lock_guard<std::mutex> lock(gPreferredSettingsKeyLock);
    return gPreferredSettingsKey;
}
void SXHostConfig::setPreferredSettingsKey(const QString& key) {
    std::lock_guard<std::mutex> lock(gPreferredSettingsKeyLock);
    gPreferredSettingsKey = key;
}

QString SXHostConfig::programName() {
    // The name it was started under (a link keeps its own), before the
    // application object exists.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    // Without a readable /proc the name is empty.
    if (!cmdline.open(QIODevice::ReadOnly)) return QString();
    // The kernel separates the arguments with zero bytes, so the first piece is the program as it
    // was typed or launched: "/opt/x/tool", zero, "--fast" gives "/opt/x/tool" and then "tool".
    // value(0) gives an empty array when nothing could be read, where an index would be out of
    // range.
    const QByteArray first = cmdline.read(4096).split('\0').value(0);
    return QFileInfo(QFile::decodeName(first)).fileName();
}

VXResult SXHostConfig::load() {
    initHostConfigResource();
    // A program that carries several products' texts (the single-purpose
    // products' one program) is the product it is started as.
    const QString byName = QStringLiteral(":/Stratix/HostConfigs/") + programName();
    // The text named after the program wins; the single common text is the fallback when there is
    // none. Renaming the executable or starting it through a link can therefore change the
    // product.
    QFile resource(QFile::exists(byName) ? byName : QStringLiteral(":/Stratix/HostConfig"));
    // The second choice keeps a failed open from being returned as 0, Qt's NoError, if the file
    // object has no error recorded.
    if (!resource.open(QIODevice::ReadOnly))
        return resource.error() ? resource.error() : QFileDevice::OpenError;
    const qint64 size = resource.size();
    QByteArray bytes = resource.readAll();
    // A short read counts as a failure, since a cut-off text could still split into five fields
    // with a shortened number.
    if (bytes.size() < size) return resource.error() ? resource.error() : QFileDevice::ReadError;
    return loadFromText(bytes);
}

// Replaces the whole configuration from one text of five fields. The encoding and field count are
// checked before any member changes; the later checks return with the members set up to that point
// left as they are.
VXResult SXHostConfig::loadFromText(const QByteArray& text) {
    QTextCodec::ConverterState state;
    QString decoded = QTextCodec::codecForName("UTF-8")->toUnicode(text.constData(), text.size(), &state);
    // Bytes that are not valid UTF-8 refuse the whole text, where the decoder alone would put
    // replacement characters in their place.
    if (state.invalidChars > 0) return kVXErrBadHostConfig;
    const QStringList fields = decoded.split(QLatin1Char(','));
    // Empty fields count, so "a,7,1,0," has five. There is no quoting: a comma inside a field
    // makes a sixth and the text is refused. Fields 1 to 3, counted from 0, are the ones read; the
    // first and last are only counted.
    if (fields.size() != 5) return kVXErrBadHostConfig;
    // A load starts from the defaults, so loading again gives the same answers.
    mStoreBuild = mBeta = mFreeEdition = mHasBrowseModule = mHasExport = false;
    // These three start on, and the code below only ever switches them off.
    mAutoUpdate = mConduitFormatChoice = mPreferencesOption = true;
    mHomePluginID = toQString(kVXKMFPluginIDBrowse);
    const int32_t productID = fieldInt(fields[1].toUtf8());
    const int32_t editionNumber = fieldInt(fields[2].toUtf8());
    // 1 marks a store build and 2 a beta; other values set neither flag. The number also takes
    // part in choosing the edition below.
    mTypeValue = fieldInt(fields[3].toUtf8());
    if (mTypeValue == 1) mStoreBuild = true;
    if (mTypeValue == 2) mBeta = true;
    VXProductRef product = VXProductGetProductByID(productID);
    if (!product) return kVXErrBadHostConfig;
    mProduct = product;
    CFStringRef name = VXProductGetName(product);
    // A Get function hands out no reference, so one is taken here. It is taken before the old name
    // is released because a second load may yield the very same string, which could otherwise be
    // freed in between.
    CFRetain(name);
    if (mProductName) CFRelease(mProductName);
    // isProduct() compares against this member, so the product tests below are right only after
    // this assignment.
    mProductName = name;
    mProductPluginID = toQString(VXProductGetKMFPluginID(product));
    mEdition = VXProductGetEdition(product, editionNumber, mTypeValue);
    VXLogSetDefaultCategory(VXCFStringToStd(mProductName).c_str());

    // Edition type 4 is accepted for one product only. It sets its own home module, which stays
    // because the block for other editions below is skipped, and the browse module stays off.
    if (VXProductEditionGetType(mEdition) == 4) {
        if (!isProduct(kVXProductChromixFree)) return kVXErrBadHostConfig;
        mFreeEdition = true;
        mHomePluginID = toQString(kVXKMFPluginIDBrowseLight);
    }
    // A store build must have edition type 1. A type 4 edition that passed the check above is thus
    // still refused when the type value is 1.
    if (mStoreBuild) {
        mAutoUpdate = false;
        if (VXProductEditionGetType(mEdition) != 1) return kVXErrBadHostConfig;
    }
    // Suite, browse and resize products keep the home module set at the start of the load and get
    // the browse module. The Stratix product gets its own home module, and the remaining products
    // get the light one.
    if (!mFreeEdition) {
        if (isSuiteProduct() || isProduct(kVXProductBrowse) || isResizeProduct())
            mHasBrowseModule = true;
        else if (isProduct(kVXProductStratix))
            mHomePluginID = toQString(kVXKMFPluginIDStratix);
        else
            mHomePluginID = toQString(kVXKMFPluginIDBrowseLight);
        if (isProduct(kVXProductStratix)) mHasBrowseModule = false;
    }
    mHasExport = isSuiteProduct() || isResizeProduct() || isProduct(kVXProductBrowse) || isHDRProduct() ||
                 isPortraitProduct();
    // The browse product loses both this choice and the one on the next line; the resize product
    // loses only this one and the suite only the next.
    if (isProduct(kVXProductBrowse) || isResizeProduct()) mConduitFormatChoice = false;
    if (isSuiteProduct() || isProduct(kVXProductBrowse)) mPreferencesOption = false;
    for (bool& language : mLanguages)
        language = true;
    // The filter bundles this product does not offer follow from its modules.
    PCModel::setUnsupportedBundles(this);

    // Only the noise and effects branches below replace this key; for other products, resize
    // included, it stands.
    QString preferredKey = QStringLiteral("com.tessolsoftware.kmf.processplugin5");
    // The branches below append, so without this a second load would add its types to the earlier
    // ones.
    mPhotoSettingPresetTypes.clear();
    // A resize product, or one that matches none of the branches, ends with an empty list.
    if (!isResizeProduct()) {
        if (isSuiteProduct()) {
            // The suite gets twelve types: these five, then the seven standalone ones in the order
            // written.
            for (const char* key : kProcessPlugins)
                mPhotoSettingPresetTypes << QString::fromLatin1(key);
            mPhotoSettingPresetTypes << "com.tessolsoftware.kmf.effectsstandalone1"
                                     << "com.tessolsoftware.kmf.effectsstandalone"
                                     << "com.tessolsoftware.kmf.hdrstandalone1"
                                     << "com.tessolsoftware.kmf.hdrstandalone"
                                     << "com.tessolsoftware.kmf.portraitstandalone1"
                                     << "com.tessolsoftware.kmf.portraitstandalone"
                                     << "com.tessolsoftware.kmf.hushelstandalone";
        } else if (isNoiseProduct()) {
            preferredKey = QStringLiteral("com.tessolsoftware.kmf.hushelstandalone");
            mPhotoSettingPresetTypes << preferredKey;
        } else if (isEffectsProduct()) {
            preferredKey = QStringLiteral("com.tessolsoftware.kmf.effectsstandalone1");
            mPhotoSettingPresetTypes << "com.tessolsoftware.kmf.effectsstandalone1"
                                     << "com.tessolsoftware.kmf.effectsstandalone";
        } else if (isPortraitProduct()) {
            mPhotoSettingPresetTypes << "com.tessolsoftware.kmf.portraitstandalone1"
                                     << "com.tessolsoftware.kmf.portraitstandalone";
        } else if (isHDRProduct()) {
            mPhotoSettingPresetTypes << "com.tessolsoftware.kmf.hdrstandalone1"
                                     << "com.tessolsoftware.kmf.hdrstandalone";
        }
    }
    // Reached only when the checks have passed, so a refused text leaves the earlier key in place.
    // The setter takes the lock, because workers may be reading.
    setPreferredSettingsKey(preferredKey);
    return kVXNoErr;
}

// The object keeps the reference: the caller must not release the string, and must retain it to
// use it beyond a later load, which may release it.
CFStringRef SXHostConfig::productName() const {
    return mProductName;
}

QString SXHostConfig::displayName() const {
    QString name = toQString(VXProductGetDisplayName(mProduct));
    // The suffix is added as it stands, without translation.
    if (mBeta) name += QStringLiteral(" Beta");
    return name;
}

// Compares text, not pointers. CFEqual must not be given null, so a missing name on either side
// answers false; without a product name the product tests built on this are all false.
bool SXHostConfig::isProduct(CFStringRef name) const {
    return mProductName && name && CFEqual(mProductName, name);
}

bool SXHostConfig::isSuiteProduct() const {
    return isProduct(kVXProductPhotavia);
}
bool SXHostConfig::isResizeProduct() const {
    return isProduct(kVXProductGrowix);
}
// The free product has a constant of its own, kVXProductChromixFree, and is tested with
// isProduct() during the load, not here.
bool SXHostConfig::isEffectsProduct() const {
    return isProduct(kVXProductChromix);
}
bool SXHostConfig::isHDRProduct() const {
    return isProduct(kVXProductHDR);
}
bool SXHostConfig::isPortraitProduct() const {
    return isProduct(kVXProductTovani);
}
bool SXHostConfig::isNoiseProduct() const {
    return isProduct(kVXProductHushel);
}
bool SXHostConfig::isSuiteOrResize() const {
    return (S() || R());
}
// Many queries are written as exclusions, others as lists of who qualifies. They differ when none
// of S, E, H, P, R and N answers true: this one is then true, while supportsLayers() is false.
// Keep the form when editing a query, or such a product changes its answer.
bool SXHostConfig::hasDevelop() const {
    return !(E() || P() || R() || N());
}
bool SXHostConfig::hasLocalAdjustments() const {
    return !(P() || R() || N());
}
bool SXHostConfig::hasPortrait() const {
    return !(E() || H() || R() || N());
}
bool SXHostConfig::hasEffects() const {
    return !(P() || R() || N());
}
bool SXHostConfig::hasResizeModule() const {
    return (S() || R());
}
bool SXHostConfig::supportsLayers() const {
    return (S() || H() || N() || E());
}
bool SXHostConfig::isSuiteOrNoise() const {
    return (S() || N());
}
bool SXHostConfig::hasSkyReplacement() const {
    return isSuiteProduct();
}
bool SXHostConfig::supportsCloudSync() const {
    return isSuiteProduct();
}
// Of the four that support layers, N is the one left out here, so S, E or H remains.
bool SXHostConfig::canAddLayerFromFile() const {
    return supportsLayers() && (S() || E() || H());
}
bool SXHostConfig::canMergeLayers() const {
    return supportsLayers();
}
bool SXHostConfig::canAlignLayers() const {
    return supportsLayers();
}
bool SXHostConfig::canAddColorFillLayer() const {
    return supportsLayers() && (S() || H());
}
bool SXHostConfig::hasLayerMenu() const {
    return supportsLayers();
}
bool SXHostConfig::hasMaskMenu() const {
    return hasMaskTools();
}
bool SXHostConfig::hasPresetBrowser() const {
    return (S() || E() || H() || P());
}
bool SXHostConfig::hasCropTool() const {
    return (S() || E() || R() || H() || P() || N());
}
bool SXHostConfig::hasTransformTool() const {
    return (S() || E() || H());
}
bool SXHostConfig::hasMoveTool() const {
    return (S() || E() || H());
}
bool SXHostConfig::hasTextTool() const {
    return !(E() || H() || P() || R() || N());
}
// hasLocalAdjustments() already requires N to be false, so both give the same answer today; a
// change there carries over to this one.
bool SXHostConfig::hasLocalAdjustmentTool() const {
    return hasLocalAdjustments() && !N();
}
bool SXHostConfig::hasFacesTool() const {
    return hasPortrait() && !N();
}
bool SXHostConfig::hasMaskTools() const {
    return (S() || E() || H() || N());
}
bool SXHostConfig::hasRefineTool() const {
    return (S() || E() || H() || N());
}
bool SXHostConfig::hasRetouchTools() const {
    return (S() || E() || H() || P() || N());
}
// The retouch tools without N.
bool SXHostConfig::hasHealTool() const {
    return hasRetouchTools() && (S() || E() || H() || P());
}
bool SXHostConfig::hasDevelopSliderShortcuts() const {
    return showsResetDevelop() && (S() || H());
}
bool SXHostConfig::supportsPrint() const {
    return (S() || R() || E() || H() || P());
}
bool SXHostConfig::supportsSharing() const {
    return S();
}
bool SXHostConfig::hasLeftPane() const {
    return (S() || R() || E() || H() || P());
}
bool SXHostConfig::hasAutoAdvance() const {
    return !(E() || H() || P() || N());
}
bool SXHostConfig::hasDualMode() const {
    return isSuiteProduct();
}
bool SXHostConfig::supportsNewCanvas() const {
    return !(E() || R() || H() || P() || N());
}
bool SXHostConfig::supportsDeviceImport() const {
    return isSuiteProduct();
}
bool SXHostConfig::hasSortelle() const {
    return isSuiteProduct();
}
// R is excluded again after isSuiteOrResize() has let it in, which leaves S without R. The four
// queries that follow use the same expression.
bool SXHostConfig::supportsTetheredShooting() const {
    return isSuiteOrResize() && !R();
}
bool SXHostConfig::supportsPanorama() const {
    return isSuiteOrResize() && !R();
}
bool SXHostConfig::supportsHDRMerge() const {
    return isSuiteOrResize() && !R();
}
bool SXHostConfig::supportsFocusStack() const {
    return isSuiteOrResize() && !R();
}
bool SXHostConfig::supportsTimelapse() const {
    return isSuiteOrResize() && !R();
}
bool SXHostConfig::supportsEditSinglePhoto() const {
    return !(E() || P() || H() || N());
}
bool SXHostConfig::supportsSoftProofing() const {
    return (S() || E() || R() || H() || P());
}
bool SXHostConfig::frameworkCheck01() const {
    return (S() || R() || E() || H() || P() || N());
}
bool SXHostConfig::showsResetText() const {
    return !(E() || H() || P() || R() || N());
}
bool SXHostConfig::showsResetPortrait() const {
    return !(E() || H() || R() || N());
}
bool SXHostConfig::showsResetDevelop() const {
    return (S() || H());
}
bool SXHostConfig::frameworkCheck02() const {
    return (S() || N());
}
bool SXHostConfig::showsResetRetouching() const {
    return !R();
}
bool SXHostConfig::showsResetLocalAdjustments() const {
    return !(P() || R() || N());
}
bool SXHostConfig::showsResetSky() const {
    return !(E() || H() || P() || R() || N());
}
bool SXHostConfig::frameworkCheck03() const {
    return !(E() || H() || R() || N());
}
bool SXHostConfig::frameworkCheck04() const {
    return !(E() || H() || P() || R() || N());
}
bool SXHostConfig::frameworkCheck05() const {
    return !(E() || R() || P());
}
bool SXHostConfig::frameworkCheck06() const {
    return !(R() || P() || N());
}
bool SXHostConfig::supportsExportWithPreset() const {
    return (S() || E() || R() || H() || P());
}
// From here to frameworkCheck38 the answer is S or E, except that 08, 16, 18, 19, 21, 23, 29 and
// 36 also admit H. Look at the number before treating two of them as equal.
bool SXHostConfig::frameworkCheck07() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck08() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck09() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck10() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck11() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck12() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck13() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck14() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck15() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck16() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck17() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck18() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck19() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck20() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck21() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck22() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck23() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck24() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck25() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck26() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck27() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck28() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck29() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck30() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck31() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck32() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck33() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck34() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck35() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck36() const {
    return (S() || E() || H());
}
bool SXHostConfig::frameworkCheck37() const {
    return (S() || E());
}
bool SXHostConfig::frameworkCheck38() const {
    return (S() || E());
}
// Differs from the checks before it: N and P are admitted and H is not.
bool SXHostConfig::frameworkCheck39() const {
    return (S() || E() || N() || P());
}

bool SXHostConfig::isIdentifierSupported(const char* identifier) const {
    // Outside the HDR product everything is supported, and so is a null identifier, which must not
    // reach fromUtf8 as if it were a name.
    if (!isHDRProduct() || !identifier) return true;
    // The given identifier is lowered before the comparison, so capital hex digits match too; the
    // constant must stay in lower case.
    return QString::fromUtf8(identifier).toLower() != QLatin1String("275a0b56-36bb-47b9-a9c8-05db1601efcd");
}

// The same test as isSuiteOrResize(), written out again. Several of the queries that follow
// likewise repeat an earlier one, for example offersSkyReset() and showsResetSky(), so a change to
// one does not reach its twin.
bool SXHostConfig::isSuiteOrResizeProduct() const {
    return S() || R();
}
bool SXHostConfig::offersDevelopReset() const {
    return S() || H();
}
bool SXHostConfig::offersEffectsReset() const {
    return !(P() || R() || N());
}
bool SXHostConfig::offersSkyReset() const {
    return !(E() || H() || P() || R() || N());
}
bool SXHostConfig::offersPortraitReset() const {
    return !(E() || H() || R() || N());
}
bool SXHostConfig::offersRetouchingReset() const {
    return !R();
}
bool SXHostConfig::offersLocalAdjustmentsReset() const {
    return !(P() || R() || N());
}
bool SXHostConfig::offersCropReset() const {
    return S() || E() || R() || H() || P() || N();
}
bool SXHostConfig::offersTextReset() const {
    return !(E() || H() || P() || R() || N());
}
bool SXHostConfig::isSuiteOrHDRProduct() const {
    return S() || H();
}
bool SXHostConfig::isHDROrPortraitProduct() const {
    return H() || P();
}
bool SXHostConfig::isSuiteResizeOrNoiseProduct() const {
    return S() || R() || N();
}
bool SXHostConfig::isEffectsHDROrPortraitProduct() const {
    return E() || H() || P();
}
bool SXHostConfig::isSuiteEffectsHDROrPortraitProduct() const {
    return S() || E() || H() || P();
}
bool SXHostConfig::isSuiteResizeEffectsHDROrPortraitProduct() const {
    return S() || R() || E() || H() || P();
}
bool SXHostConfig::isEffectsResizePortraitOrNoiseProduct() const {
    return E() || R() || P() || N();
}
bool SXHostConfig::isEffectsHDRResizePortraitOrNoiseProduct() const {
    return E() || H() || R() || P() || N();
}
bool SXHostConfig::isEditingProduct() const {
    return S() || E() || R() || H() || P() || N();
}
// False in a store build, whatever the product.
bool SXHostConfig::isEditingProductOutsideStore() const {
    return !mStoreBuild && isEditingProduct();
}
bool SXHostConfig::isNotResizeProduct() const {
    return !R();
}
bool SXHostConfig::isNotNoiseProduct() const {
    return !N();
}
bool SXHostConfig::isNotEffectsOrNoise() const {
    return !(E() || N());
}
bool SXHostConfig::isNotPortraitOrNoise() const {
    return !(P() || N());
}
bool SXHostConfig::isNotEffectsHDROrPortrait() const {
    return !(E() || H() || P());
}
bool SXHostConfig::isNotEffectsHDRPortraitOrNoise() const {
    return !(E() || H() || P() || N());
}
bool SXHostConfig::isNotEffectsPortraitResizeOrNoise() const {
    return !(E() || P() || R() || N());
}
bool SXHostConfig::isNotEffectsResizeHDRPortraitOrNoise() const {
    return !(E() || R() || H() || P() || N());
}
// Type 1 is also what the load demands of a store build, so after a successful load of one this is
// the same as S().
bool SXHostConfig::isSuiteWithEditionType1() const {
    return S() && VXProductEditionGetType(mEdition) == 1;
}
// A constant: no product, edition or flag changes it.
bool SXHostConfig::isMacEffectsPortraitOrNoise() const {
    return false;
}

bool SXHostConfig::runsLocalServer() const {
    // In a sandboxed process only S or E qualifies; otherwise any of the six does.
    if (VXProcessGetSandboxed()) return S() || E();
    return S() || E() || R() || H() || P() || N();
}

bool SXHostConfig::isStandaloneOrCatalogHost() const {
    int32_t host = launchHost();
    // 0 is also the value before setLaunchHost() is called. Another number, such as 1, answers
    // false.
    return host == 0 || host == 2;
}

bool SXHostConfig::supportsAutoUpdate() const {
    // The load already clears mAutoUpdate for a store build; the second test holds even if the
    // flag is set by other means.
    return mAutoUpdate && !mStoreBuild;
}

CFStringRef SXHostConfig::settingsProductName() const {
    // Where S() is true the settings go by another name than productName(). Either way the caller
    // gets a borrowed string and must not release it.
    return S() ? kVXProductStratix : productName();
}

QString SXHostConfig::samplePhotoName() const {
    // The first match wins. Each name contains "Sample_Photo", which samplesFolderPath() relies on
    // when it builds the translated file name.
    if (H()) return QStringLiteral("HDR_Sample_Photo.CR2");
    if (E()) return QStringLiteral("Effects_Sample_Photo.CR2");
    if (P()) return QStringLiteral("Portrait_Sample_Photo.jpg");
    if (N()) return QStringLiteral("Hushel_Sample_Photo.NEF");
    return QStringLiteral("Sample_Photo.CR2");
}

// Returns the full path of the sample photo in a folder under the user's pictures, copying it
// there when needed, and an empty string when there is no sample or the copy could not be made.
QString SXHostConfig::samplesFolderPath() const {
    // The extras shipped with the product hold the sample photos. A build
    // that ships no camera raw sample (no raw photo whose licence lets it
    // travel with the program) ships a JPEG of the same name instead.
    QString name = samplePhotoName();
    const QString samples = QStringLiteral("%1/Samples/")
                                .arg(VXQtPathUtils::getSystemDataPathForProduct(toQString(mProductName))
                                         .append(QStringLiteral("Extras"), true)
                                         .toString());
    QString source = samples + name;
    if (!QFile::exists(source)) {
        // Only the last suffix is replaced: "HDR_Sample_Photo.CR2" becomes "HDR_Sample_Photo.jpg".
        // A name that already ends in ".jpg" is simply looked for again.
        name = QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
        source = samples + name;
    }
    // Checked before any folder is made, so a product without samples leaves nothing in the user's
    // pictures.
    if (!QFile::exists(source)) return QString();
    // The folder name is translated, so running in another language can make a second folder with
    // its own copy.
    QString folder =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/') +
        QCoreApplication::translate("SXHostConfig", "Varnel Samples", "Samples Folder in User Pictures");
    if (!QDir(folder).exists()) QDir().mkpath(folder);
    QString target = name;
    // Underscores go first, because the next replacement looks for the words with a space between
    // them: "HDR_Sample_Photo.jpg" becomes "HDR Sample Photo.jpg", and then "Sample Photo" is
    // translated.
    target.replace(QLatin1Char('_'), QLatin1Char(' '));
    target.replace(QStringLiteral("Sample Photo"),
                   QCoreApplication::translate("SXHostConfig", "Sample Photo"));
    // The three parts are filled in by one call, so a "%2" that happens to be in the folder's path
    // is not taken for a placeholder.
    const QString path = QStringLiteral("%1%2%3").arg(folder, QStringLiteral("/"), target);
    // A file already there is kept, with whatever the user has done to it.
    if (!QFile::exists(path)) QFile::copy(source, path);
    // Results of making the folder and copying are not looked at above; this test covers both, as
    // a failure of either leaves no file.
    return QFile::exists(path) ? path : QString();
}
