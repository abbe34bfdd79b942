/*
 * Keeps a small bounded cache of settings bits per photo in two maps: one from key to bits, one
 * from a rising sequence number to key, which gives the age order. The public methods take mMutex
 * and leave the changes to insertLocked and updateLocked, which expect it to be held. A key in one
 * map has exactly one entry in the other, so both must change together.
 */
#include "sxphotosettingslookup.h"

#include "vx/core/VXLog.h"

SXPhotoSettingsLookup* SXPhotoSettingsLookup::instance() {
    static SXPhotoSettingsLookup* lookup = new SXPhotoSettingsLookup();
    return lookup;
}

void SXPhotoSettingsLookup::setPresetBitsConverter(PresetBits converter) {
    QMutexLocker lock(&mMutex);
    mConverter = std::move(converter);
}

bool SXPhotoSettingsLookup::setFromPreset(const VXExploreKey& key, const VXNDPresetWrapper* preset) {
    if (!key.isValid() || !preset) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return false;
    }
    PresetBits converter;
    {
        QMutexLocker lock(&mMutex);
        converter = mConverter;
    }
    // The preset is read outside the lock: it may take a while.
    uint32_t bits = 0;
    const VXResult err = converter ? converter(preset, &bits) : kVXErrNotSupported;
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return false;
    }
    return setBits(key, bits);
}

bool SXPhotoSettingsLookup::setBits(const VXExploreKey& key, uint32_t bits) {
    QMutexLocker lock(&mMutex);
    // Zero goes past insertLocked, so a photo without settings takes no place in the cache; it
    // only overwrites an entry that already exists.
    if (bits) return insertLocked(key, bits);
    return key.isValid() && updateLocked(key, 0);
}

bool SXPhotoSettingsLookup::clearSettings(const VXExploreKey& key) {
    if (!key.isValid()) return false;
    QMutexLocker lock(&mMutex);
    return updateLocked(key, 0);
}

uint32_t SXPhotoSettingsLookup::settingsBits(const VXExploreKey& key) const {
    QMutexLocker lock(&mMutex);
    return mSettingsByKey.value(key, 0);
}

void SXPhotoSettingsLookup::rekey(const QList<VXExploreKey>& oldKeys, const QList<VXExploreKey>& newKeys) {
    if (oldKeys.size() != newKeys.size()) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    QMutexLocker lock(&mMutex);
    for (int i = 0; i < oldKeys.size(); ++i) {
        auto it = mSettingsByKey.constFind(oldKeys[i]);
        if (it == mSettingsByKey.constEnd()) continue;
        // Copied before the old entry is zeroed. If old and new key are equal, the entry is set to
        // 0 and then back to these bits.
        const uint32_t bits = it.value();
        if (oldKeys[i].isValid()) updateLocked(oldKeys[i], 0);
        insertLocked(newKeys[i], bits);
    }
}

int SXPhotoSettingsLookup::count() const {
    QMutexLocker lock(&mMutex);
    return mSettingsByKey.size();
}

void SXPhotoSettingsLookup::clear() {
    QMutexLocker lock(&mMutex);
    mSettingsByKey.clear();
    mKeysBySequence.clear();
}

bool SXPhotoSettingsLookup::insertLocked(const VXExploreKey& key, uint32_t bits) {
    if (bits == 0) return false;
    if (mSettingsByKey.contains(key)) return updateLocked(key, bits);
    // QMap sorts by sequence number, so begin() is the entry updated longest ago. At 216 entries a
    // new key pushes out one.
    while (mSettingsByKey.size() >= kCapacity && !mKeysBySequence.isEmpty()) {
        auto oldest = mKeysBySequence.begin();
        mSettingsByKey.remove(oldest.value());
        mKeysBySequence.erase(oldest);
    }
    mSettingsByKey.insert(key, bits);
    mKeysBySequence.insert(++mSequence, key);
    return true;
}

bool SXPhotoSettingsLookup::updateLocked(const VXExploreKey& key, uint32_t bits) {
    auto it = mSettingsByKey.find(key);
    if (it == mSettingsByKey.end()) return false;
    // The map is ordered by number, not key, so the old number is found by a walk of at most 216
    // entries. It has to go before the new one is added, or the key would be listed twice.
    for (auto seq = mKeysBySequence.begin(); seq != mKeysBySequence.end(); ++seq) {
        if (seq.value() == key) {
            mKeysBySequence.erase(seq);
            break;
        }
    }
    it.value() = bits;
    mKeysBySequence.insert(++mSequence, key);
    return true;
}
