/*
 * Holds integer settings by section and key, read from an INI file, together with the definitions
 * (names, defaults, choices) parsed from JSON. The shared instance loads both on first use. Set
 * values and definitions are stored apart: value() looks in the first and then the second, while
 * save writes set values only. mLock guards an instance's data, and gSharedLock guards the shared
 * pointer.
 */
#include "vx/framework/VXConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "vx/core/VXLog.h"

namespace {
QMutex gSharedLock;
VXConfig* gShared = nullptr;
} // namespace

VXConfig* VXConfig::sharedInstance() {
    QMutexLocker lock(&gSharedLock);
    // Built under gSharedLock, so two threads cannot create it twice. Failures of either load are
    // not passed on: the instance then simply has no values or no definitions.
    if (!gShared) {
        gShared = new VXConfig();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (!folder.isEmpty()) gShared->load(folder + QStringLiteral("/diagnostics.ini"));
        QFile definitions(QString::fromLatin1(kDefinitionsResource));
        if (definitions.open(QIODevice::ReadOnly)) gShared->loadDefinitions(definitions.readAll());
    }
    return gShared;
}

void VXConfig::setSharedInstance(VXConfig* config) {
    QMutexLocker lock(&gSharedLock);
    // The new reference is taken before the old one is dropped, so passing the current instance
    // again cannot destroy it. After null, the next sharedInstance call builds a fresh one.
    if (config) config->AddRef();
    if (gShared) gShared->Release();
    gShared = config;
}

VXResult VXConfig::load(const QString& path) {
    QMutexLocker lock(&mLock);
    // The path is kept even when the file does not exist, so a later save can create it. Earlier
    // values are dropped in every case.
    mPath = path;
    mValues.clear();
    if (!QFileInfo::exists(path)) return kVXNoErr;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) return VX_LOG_EVENT(kVXErrFileOpen);
    for (const QString& section : file.childGroups()) {
        file.beginGroup(section);
        for (const QString& key : file.childKeys()) {
            bool ok = false;
            const QString text = file.value(key).toString().trimmed();
            int32_t value = text.toInt(&ok);
            // "12" gives 12 and "TRUE" gives 1. Other text, such as "yes", is skipped, so the key
            // counts as not set and readers get their default.
            if (!ok && (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
                value = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
                ok = true;
            }
            if (ok) mValues[section][key] = value;
        }
        file.endGroup();
    }
    return kVXNoErr;
}

// Looks at set values only. A default from the definitions is not consulted here, unlike in
// value().
int32_t VXConfig::valueInt(const QString& section, const QString& key, int32_t fallback) const {
    QMutexLocker lock(&mLock);
    auto s = mValues.find(section);
    if (s == mValues.end()) return fallback;
    auto k = s->second.find(key);
    return k == s->second.end() ? fallback : k->second;
}

// The flag is left untouched when the key is not set, so the caller puts its default there first.
void VXConfig::valueBool(const QString& section, const QString& key, bool& flag) const {
    QMutexLocker lock(&mLock);
    auto s = mValues.find(section);
    if (s == mValues.end()) return;
    auto k = s->second.find(key);
    if (k != s->second.end()) flag = k->second != 0;
}

void VXConfig::setValueInt(const QString& section, const QString& key, int32_t value) {
    std::vector<Callback> callbacks;
    {
        QMutexLocker lock(&mLock);
        auto& slot = mValues[section];
        auto found = slot.find(key);
        // Setting the same value again tells nobody. A first set counts as a change even when the
        // value is 0.
        if (found != slot.end() && found->second == value) return;
        slot[key] = value;
        auto c = mCallbacks.find(section);
        if (c != mCallbacks.end()) callbacks = c->second;
    }
    // Called from a copy and after the lock is released, so a callback may read or set values and
    // register further callbacks. It receives the config but not the key that changed.
    for (const Callback& callback : callbacks)
        callback(this);
}

VXResult VXConfig::save() const {
    QMutexLocker lock(&mLock);
    if (mPath.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    QSettings file(mPath, QSettings::IniFormat);
    // Keys go out as "section/key", which QSettings writes as a key in [section]. Entries of the
    // file that are not in mValues stay there.
    for (const auto& section : mValues)
        for (const auto& value : section.second)
            file.setValue(section.first + QLatin1Char('/') + value.first, value.second);
    // Forces the write now, so that the status below tells whether it worked.
    file.sync();
    return file.status() == QSettings::NoError ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
}

void VXConfig::registerCallback(const QString& section, Callback callback) {
    QMutexLocker lock(&mLock);
    mCallbacks[section].push_back(std::move(callback));
}

namespace {
// The pointer leads into the bundles passed in, so it holds only while they are unchanged; value()
// keeps mLock for as long as it uses it. The first match wins.
const VXConfigItem* findItem(const std::vector<VXConfigBundle>& bundles, const QString& section,
                             const QString& key) {
    for (const VXConfigBundle& bundle : bundles)
        if (bundle.classID == section)
            for (const VXConfigItem& item : bundle.items)
                if (item.name == key) return &item;
    return nullptr;
}
} // namespace

bool VXConfig::valueBool(const QString& section, const QString& key) const {
    return value(section, key, 0) != 0;
}

// A set value wins, then the definition's default, then the fallback. With nothing set, a defined
// default of 3 and a fallback of 0, this gives 3, where valueInt gives 0.
int32_t VXConfig::value(const QString& section, const QString& key, int32_t fallback) const {
    QMutexLocker lock(&mLock);
    auto s = mValues.find(section);
    if (s != mValues.end()) {
        auto k = s->second.find(key);
        if (k != s->second.end()) return k->second;
    }
    const VXConfigItem* item = findItem(mBundles, section, key);
    return item ? item->defaultValue : fallback;
}

VXResult VXConfig::loadDefinitions(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return VX_LOG_EVENT(kVXErrBadArgument);
    // Collected here and swapped in at the end, so a refused definition leaves the earlier bundles
    // in place and readers never see half a list.
    std::vector<VXConfigBundle> bundles;
    for (const QJsonValue& c : document.object().value(QStringLiteral("children")).toArray()) {
        const QJsonObject category = c.toObject();
        VXConfigBundle bundle;
        bundle.classID = category.value(QStringLiteral("class_id")).toString();
        bundle.displayName = category.value(QStringLiteral("display_name")).toString();
        if (bundle.classID.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
        for (const QJsonValue& i : category.value(QStringLiteral("items")).toArray()) {
            const QJsonObject object = i.toObject();
            VXConfigItem item;
            item.name = object.value(QStringLiteral("name")).toString();
            item.displayName = object.value(QStringLiteral("display_name")).toString();
            item.type = object.value(QStringLiteral("value_type")).toInt();
            const QJsonValue value = object.value(QStringLiteral("value"));
            // Booleans become 1 or 0, so valueBool can test them like numbers. A missing value
            // gives 0.
            item.defaultValue = value.isBool() ? (value.toBool() ? 1 : 0) : value.toInt();
            for (const QJsonValue& v : object.value(QStringLiteral("values")).toArray())
                item.choices.push_back({v.toObject().value(QStringLiteral("display_name")).toString(),
                                        v.toObject().value(QStringLiteral("value")).toInt()});
            if (item.name.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
            bundle.items.push_back(std::move(item));
        }
        bundles.push_back(std::move(bundle));
    }
    QMutexLocker lock(&mLock);
    mBundles = std::move(bundles);
    return kVXNoErr;
}

int32_t VXConfig::bundleCount() const {
    QMutexLocker lock(&mLock);
    return static_cast<int32_t>(mBundles.size());
}

VXConfigBundle VXConfig::bundleAtIndex(int32_t index) const {
    QMutexLocker lock(&mLock);
    // An index out of range gives an empty bundle. Its empty classID tells it apart, since
    // loadDefinitions refuses a category without one.
    if (index < 0 || index >= static_cast<int32_t>(mBundles.size())) return VXConfigBundle();
    return mBundles[static_cast<size_t>(index)];
}
