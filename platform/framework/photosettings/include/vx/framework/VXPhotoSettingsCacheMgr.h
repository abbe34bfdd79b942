#pragma once
// The photo-settings cache: data worked out from a photo's edit settings
// that is dear to make again (a retouch stroke's pixels, a noise model's
// output), kept as files under the user's cache folder
// ("PhotoSettingsCache") by the identifier of what owns it (an edit
// stack's model identifier or a bundle's unique identifier) and a name.
//
// Entries die with their owners: removeRefs drops every entry of the
// owners named (PCStackDocCtrlr::removeCacheRefs names a stack's, for a
// photo whose settings are removed or deleted); purge drops them all (a
// restored catalog's settings are not those the cache was made from);
// shutdown ends the cache for the process (later stores answer 1016).
//
// The retouch and noise work that would fill it is done without a cache in
// this build, so it mostly holds nothing; its operations act on what it
// holds. Any thread (one lock).

#include <mutex>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"

class VXPhotoSettingsCacheMgr {
public:
    // Made on first use, over the user's cache folder; never freed.
    static VXPhotoSettingsCacheMgr* sharedInstance();
    // A cache over `folder` (tests; made when it is missing).
    explicit VXPhotoSettingsCacheMgr(const QString& folder);

    const QString& folder() const { return mFolder; }
    // Stores `data` for (owner, name), replacing an older entry (any text
    // of 1 to 100 characters each: the files are named by their bytes, so
    // no name reaches outside the folder). 1005 for an empty or longer
    // owner or name, 1016 once shut down, 1202 when the file cannot be
    // written (no partial entry stays).
    VXResult store(const QString& owner, const QString& name, const QByteArray& data);
    // The entry, or empty.
    QByteArray entry(const QString& owner, const QString& name) const;
    int32_t entryCount(const QString& owner) const;
    // Drops every entry of the owners; owners without entries are skipped.
    // 1202 when an entry cannot be removed (the others still go).
    VXResult removeRefs(const QStringList& owners);
    // Drops every entry, telling `progress` (may be null) one step per
    // owner; 1007 when the user cancelled (what was dropped stays dropped).
    VXResult purge(VXProgress* progress);
    // Ends the cache: nothing is stored any more.
    void shutdown();
    bool isShutDown() const;

private:
    static bool safeName(const QString& name);
    QString mFolder;
    mutable std::mutex mLock;
    bool mShutDown = false;
};
