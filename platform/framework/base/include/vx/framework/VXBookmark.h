#pragma once
// A remembered file or folder. Where the platform needs it a bookmark keeps
// access to a path across folder-permission changes and volume moves; on
// this platform a path stays valid by itself, so a bookmark is the path with
// its folder flag and a removed mark, and needs no check-out before use.
//
// Its information dictionary ("path" text, "folder" and "removed" booleans)
// is what bookmarked path lists store; its saved bytes are that dictionary as
// an XML property list.

#include <QByteArray>
#include <QString>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class VXBookmark : public CBaseCore {
public:
    VXBookmark() = default;

    // A bookmark of an absolute path (native or "/" separators). 1026 for an
    // empty or relative path. *out holds one reference for the caller.
    static VXResult create(const QString& path, bool isFolder, VXBookmark** out);

    // Fills the bookmark from its saved bytes or from its information
    // dictionary. 1204 (logged) when they are not a bookmark; the bookmark
    // is then left as it was.
    VXResult load(const QByteArray& savedData);
    VXResult load(CFDictionaryRef info);
    // The saved bytes (an XML property list of the information dictionary).
    QByteArray save() const;
    // The information dictionary; the caller releases it.
    CFDictionaryRef getInfoCopy() const;

    QString path() const { return mPath; }
    VXQtPath qtPath() const { return VXQtPath(mPath, mFolder); }
    bool isFolder() const { return mFolder; }
    bool isRemoved() const { return mRemoved; }
    void setIsRemoved(bool removed) { mRemoved = removed; }

    // Access to the path for this process; nothing to do here, always 0.
    VXResult checkout() { return kVXNoErr; }

private:
    QString mPath;
    bool mFolder = false;
    bool mRemoved = false;
};
