#pragma once
// The volume manager: the shared, most-recent-first list of bookmarked
// volume paths. The settings keep the list as bytes; load and save move it
// between the two. Nothing is sandboxed on this platform, so a volume needs
// no check-out.

#include "sxfilelistpersister.h"
#include "vx/framework/VXQtPath.h"

class SXSettings;

class SXVolMgr : public SXFileListPersister {
public:
    static SXVolMgr* instance();

    // Reads the list from the settings' stored bytes (replacing the list);
    // -1 when the bytes are not a list (the list is then empty).
    VXResult load(const SXSettings* settings);
    // Writes the list into the settings' stored bytes.
    void save(SXSettings* settings) const;
    // 0 with checkedOut false: there is nothing to check out here.
    VXResult checkOutVolume(const VXQtPath& path, bool* checkedOut);
    VXQtPath picturesPath() const { return mPictures; }

private:
    SXVolMgr();
    VXQtPath mPictures;
};
