/*
 * Reads and writes typed preference values through one settings store shared by the process. Each
 * accessor call fetches the store, turns its key into a QString and goes through QVariant, where
 * unusable stored values give way to the caller's default. Setters only hand values to the store;
 * the accessor's destructor then syncs it.
 */
#include "MXPrefs.h"

#include <QString>
#include <QVariant>
#include <cmath>
#include <atomic>
#include <mutex>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

QString keyText(CFStringRef key) {
    return QString::fromStdString(VXCFStringToStd(key));
}

QString cfToQString(CFStringRef text) {
    return QString::fromStdString(VXCFStringToStd(text));
}

} // namespace

KMFSettings* MXPrefs::settings() {
    static std::atomic<KMFSettings*> store{nullptr};
    static std::mutex lock;
    // Once the store exists, this acquire load pairs with the release store below, so callers see
    // a finished object without taking the lock.
    KMFSettings* s = store.load(std::memory_order_acquire);
    if (s) return s;
    std::lock_guard<std::mutex> guard(lock);
    // Looks again under the lock, since another thread may have made the store meanwhile. A null
    // result is not remembered: the next call tries again.
    s = store.load(std::memory_order_relaxed);
    if (s) return s;
    s = KMFSettings::createForProduct(VXProductGetProduct(kVXProductGrowix, nullptr));
    store.store(s, std::memory_order_release);
    return s;
}

MXPrefs::~MXPrefs() {
    if (KMFSettings* s = settings()) s->syncStore();
}

int32_t MXPrefs::getBool(CFStringRef key, bool* value, bool defaultValue) {
    KMFSettings* s = settings();
    if (s && value && key) {
        QVariant v = s->value(keyText(key), defaultValue);
        // Text the store cannot read as a boolean keeps the default.
        if (v.type() == QVariant::String) {
            // Case and outer blanks are ignored: " TRUE " reads as true, while "yes" or "2" gives
            // the default.
            QString t = v.toString().trimmed().toLower();
            *value = t == "true" || t == "1" ? true : t == "false" || t == "0" ? false : defaultValue;
        } else {
            *value = v.toBool();
        }
    }
    return 0;
}

int32_t MXPrefs::getFloat(CFStringRef key, double* value, double defaultValue) {
    KMFSettings* s = settings();
    if (s && value && key) {
        bool ok = false;
        // The finite check matters because text such as "inf" or "nan" converts with ok set.
        double d = s->value(keyText(key), defaultValue).toDouble(&ok);
        *value = ok && std::isfinite(d) ? d : defaultValue;
    }
    return 0;
}

int32_t MXPrefs::getInt(CFStringRef key, int32_t* value, int32_t defaultValue) {
    KMFSettings* s = settings();
    if (s && value && key) {
        bool ok = false;
        // Text that is not a whole number, such as "12.5", clears ok and gives the default.
        int i = s->value(keyText(key), defaultValue).toInt(&ok);
        *value = ok ? i : defaultValue;
    }
    return 0;
}

// Whatever *value held before is overwritten without being released.
int32_t MXPrefs::getString(CFStringRef key, CFStringRef* value) {
    KMFSettings* s = settings();
    if (s && value && key) {
        QString text = s->value(keyText(key), QString()).toString();
        *value = VXCFStringCreateFromStd(text.toStdString());
    }
    return 0;
}

int32_t MXPrefs::setBool(CFStringRef key, bool value) {
    if (KMFSettings* s = settings(); s && key) s->setValue(keyText(key), value);
    return 0;
}

int32_t MXPrefs::setFloat(CFStringRef key, double value) {
    if (KMFSettings* s = settings(); s && key) s->setValue(keyText(key), value);
    return 0;
}

int32_t MXPrefs::setInt(CFStringRef key, int32_t value) {
    if (KMFSettings* s = settings(); s && key) s->setValue(keyText(key), value);
    return 0;
}

int32_t MXPrefs::setString(CFStringRef key, CFStringRef value) {
    if (KMFSettings* s = settings(); s && key) s->setValue(keyText(key), cfToQString(value));
    return 0;
}
