/*
 * Stores import set-ups as JSON in the preset service and reads them back. A preset object joins
 * the reference-counted import parameters with a map of settings groups; saving turns it into
 * bytes inside a service wrapper, and loading parses those bytes into a new object. Named presets
 * are found through their category, which the first save creates, while the last settings of each
 * mode are reached directly by a fixed identifier. The manager's methods share one service
 * reference taken at construction and return an error when there is none.
 */
#include "brimportpresetmgr.h"

#include <QJsonDocument>

#include "brimportparams.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"

namespace {

// Hands the error back unchanged so it can wrap a return statement. The caller passes its own line
// number, since __LINE__ in here would log this helper's position. A cancelled call is not logged.
VXResult logged(VXResult err, int line) {
    return err && err != kVXErrCancelled ? VXLogEvent(err, __FILE__, line) : err;
}

} // namespace

// ---- preset -------------------------------------------------------------------------------------

BRImportPreset::~BRImportPreset() {
    if (mParams) mParams->Release();
}

// Each call adds a reference when there are parameters, so the caller has to release the result
// every time.
BRImportParams* BRImportPreset::params() const {
    if (mParams) mParams->AddRef();
    return mParams;
}

// The new reference is taken first, so setting the parameters already held does not destroy them
// on the way.
void BRImportPreset::setParams(BRImportParams* params) {
    if (params) params->AddRef();
    if (mParams) mParams->Release();
    mParams = params;
}

// The value is cleared before the lookup, so a miss leaves an invalid QVariant and not the
// caller's old content. With a null value this just tells whether the key exists.
bool BRImportPreset::getValue(const QString& group, const QString& key, QVariant* value) const {
    if (value) *value = QVariant();
    const auto g = settings.constFind(group);
    if (g == settings.constEnd() || !g->contains(key)) return false;
    if (value) *value = g->value(key);
    return true;
}

void BRImportPreset::setValue(const QString& group, const QString& key, const QVariant& value) {
    // The index operator creates the group the first time a key is stored in it.
    settings[group].insert(key, value);
}

// The identifier and name are taken before the data is parsed, so they are set even when this
// answers false. load() depends on that when it returns a preset whose data cannot be read.
bool BRImportPreset::fromPresetWrapper(VXNDPresetWrapper* wrapper) {
    if (!wrapper) return false;
    id = wrapper->getUUID().toUtf8();
    name = wrapper->name();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapper->data(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    return fromJson(doc.object());
}

bool BRImportPreset::fromJson(const QJsonObject& json) {
    const QString paramsKey = QString::fromLatin1(kParamsKey);
    const QString guiKey = QString::fromLatin1(kGuiKey);
    if (json.contains(paramsKey)) {
        auto* p = new BRImportParams();
        // A "params" value that is not an object turns into an empty one, so the preset still gets
        // a parameters object. When the key is missing, the parameters already held stay.
        p->fromJson(json.value(paramsKey).toObject());
        setParams(p);
        p->Release();
    }
    if (json.contains(guiKey)) {
        const QJsonObject gui = json.value(guiKey).toObject();
        // A stored group replaces the whole group of the same name, without merging its keys;
        // groups not named in the JSON are kept.
        for (auto it = gui.begin(); it != gui.end(); ++it)
            settings.insert(it.key(), it.value().toObject().toVariantMap());
    }
    return true;
}

QJsonObject BRImportPreset::toJson() const {
    QJsonObject json;
    if (mParams) json.insert(QString::fromLatin1(kParamsKey), mParams->toJson());
    QJsonObject gui;
    // Values pass through JSON here, so a setting should be of a type JSON can hold if it is to
    // come back as it was.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        gui.insert(it.key(), QJsonObject::fromVariantMap(it.value()));
    json.insert(QString::fromLatin1(kGuiKey), gui);
    return json;
}

QByteArray BRImportPreset::toData() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

bool BRImportPrefs::getValue(const QString& group, const QString& key, QVariant* value) {
    // Cleared here as well because a null preset ends the next line before the preset's own
    // clearing can run.
    if (value) *value = QVariant();
    return mPreset && mPreset->getValue(group, key, value);
}

void BRImportPrefs::setValue(const QString& group, const QString& key, const QVariant& value) {
    if (mPreset) mPreset->setValue(group, key, value);
}

// ---- manager ------------------------------------------------------------------------------------

BRImportPresetMgr::PresetList::~PresetList() {
    for (BRImportPreset* p : items)
        if (p) p->Release();
}

BRImportPresetMgr::BRImportPresetMgr() : mService(VXNDService::sharedInstanceAddRef()) {}

BRImportPresetMgr::~BRImportPresetMgr() {
    if (mService) mService->Release();
}

// Adds to the list without emptying it first. The list then owns each preset added and releases it
// in its destructor.
VXResult BRImportPresetMgr::presets(PresetList* list) {
    if (!list) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kUsage, QString::fromLatin1(kCategoryType),
                                                 QString::fromLatin1(kPluginID), category.out()))
        return logged(err, __LINE__);
    // The category is first made by saveNewPreset, so finding none means no named presets and
    // counts as success.
    if (!category) return kVXNoErr;
    std::vector<VXNDPresetOwner> found;
    if (VXResult err = mService->presetsByCategoryCopy(category.get()->getUUID(), &found))
        return logged(err, __LINE__);
    for (VXNDPresetOwner& wrapper : found) {
        auto* preset = new BRImportPreset();
        // A preset that fails to parse is released at once, as nothing else holds it.
        if (preset->fromPresetWrapper(wrapper.get()))
            list->items.push_back(preset);
        else
            preset->Release();
    }
    return kVXNoErr;
}

// Success does not mean a preset was found: a missing one gives kVXNoErr with *out null, so
// callers have to test both.
VXResult BRImportPresetMgr::load(const QString& id, BRImportPreset** out) {
    if (!out) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *out = nullptr;
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDPresetWrapper* wrapper = nullptr;
    const VXResult err = mService->getPresetCopy(id, &wrapper);
    if (err == kVXErrNotFound) return kVXNoErr;
    if (err) return logged(err, __LINE__);
    if (!wrapper) return kVXNoErr;
    auto* preset = new BRImportPreset();
    preset->fromPresetWrapper(wrapper); // returned even when its data does not parse
    // The preset has copied what it needs, so the wrapper's reference from getPresetCopy is
    // dropped here.
    wrapper->Release();
    *out = preset;
    return kVXNoErr;
}

VXResult BRImportPresetMgr::preset(const QByteArray& id, BRImportPreset** out) {
    if (id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    return load(QString::fromUtf8(id), out);
}

// Any mode other than kTetheredMode selects the import dialog's settings. saveLastSettings makes
// the same choice, and the two must agree for saved settings to be found again.
VXResult BRImportPresetMgr::lastSettings(BRImportPreset** out, int32_t mode) {
    return load(QString::fromLatin1(mode == kTetheredMode ? kTetheredLastSettings : kImportLastSettings),
                out);
}

// Looks only at what presets() lists. The last settings belong to no category, so their name
// "Default" does not block a user's preset of that name.
bool BRImportPresetMgr::isNameAvailable(const QString& name) {
    PresetList list;
    presets(&list);
    for (BRImportPreset* p : list.items)
        if (p->name == name) return false;
    return true;
}

// Does not check whether the name is taken; isNameAvailable is there for the caller to ask first.
// The name argument is what gets stored, not preset->name, and *id is written only after the save
// succeeded.
VXResult BRImportPresetMgr::saveNewPreset(const QString& name, BRImportPreset* preset, QByteArray* id) {
    if (name.isEmpty() || !preset) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kUsage, QString::fromLatin1(kCategoryType),
                                                 QString::fromLatin1(kPluginID), category.out()))
        return logged(err, __LINE__);
    // The category has to be saved before the preset, which joins it by its identifier below. If
    // saving the preset then fails, the new category stays behind and the next save finds it.
    if (!category) {
        category.reset(new VXNDPresetCategory());
        category.get()->setUsage(kUsage);
        category.get()->setName(QString::fromLatin1(kCategoryName));
        category.get()->setType(QString::fromLatin1(kCategoryType));
        category.get()->setVisibleToUser(false);
        category.get()->setPluginIDs({QString::fromLatin1(kPluginID)});
        if (VXResult err = mService->saveCategory(category.get(), QString())) return logged(err, __LINE__);
    }
    VXNDPresetOwner wrapper(new VXNDPresetWrapper(preset->toData(), kUsage));
    wrapper.get()->setFactory(false);
    wrapper.get()->setName(name);
    wrapper.get()->setVisibleToUser(true);
    wrapper.get()->setPluginIDs({QString::fromLatin1(kPluginID)});
    // This membership is what lets presets() find the preset later.
    wrapper.get()->addCategoryMembership(category.get()->getUUID());
    if (VXResult err = mService->savePreset(wrapper.get(), false, QString())) return logged(err, __LINE__);
    if (id) *id = wrapper.get()->getUUID().toUtf8();
    return kVXNoErr;
}

// Fetches the stored wrapper and replaces only its data, so the name, category and visibility stay
// as they were; a changed preset->name is not saved. Unlike load(), a missing preset is an error
// here.
VXResult BRImportPresetMgr::updatePreset(const QByteArray& id, BRImportPreset* preset) {
    if (!preset || id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDPresetWrapper* raw = nullptr;
    if (VXResult err = mService->getPresetCopy(QString::fromUtf8(id), &raw)) return logged(err, __LINE__);
    if (!raw) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    // The owner takes over the fetched reference, so the returns below need no release of their
    // own.
    VXNDPresetOwner wrapper(raw);
    wrapper.get()->setData(preset->toData());
    return logged(mService->savePreset(wrapper.get(), true, QString()), __LINE__);
}

VXResult BRImportPresetMgr::saveLastSettings(BRImportPreset* preset, int32_t mode) {
    if (!preset) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDPresetOwner wrapper(new VXNDPresetWrapper(preset->toData(), kUsage));
    // The fixed identifier gives each mode one known place, which lastSettings reads back.
    wrapper.get()->setUUID(
        QString::fromLatin1(mode == kTetheredMode ? kTetheredLastSettings : kImportLastSettings));
    wrapper.get()->setFactory(false);
    wrapper.get()->setName(QString::fromLatin1(kLastSettingsName));
    wrapper.get()->setVisibleToUser(false);
    return logged(mService->savePreset(wrapper.get(), false, QString()), __LINE__);
}

// The service's result is passed on as it is; a not-found error is not turned into success as
// load() does.
VXResult BRImportPresetMgr::deletePreset(const QByteArray& id) {
    if (id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return logged(mService->deletePreset(QString::fromUtf8(id), true, QString()), __LINE__);
}
