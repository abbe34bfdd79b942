#pragma once
// One photo of an album file: a persistent file reference (VXBookmark) and
// the date the photo was added (invalid when none was recorded). Reference
// counted; the item holds one reference on its bookmark.

#include <QDateTime>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXQtPath.h"

class VXBookmark;

class BRAlbumItem : public CBaseCore {
public:
    BRAlbumItem() = default;

    // The bookmark's path; empty without a bookmark.
    VXQtPath path() const;
    // Replaces the bookmark by a new one of the path; an empty or relative
    // path leaves the item without one.
    void setPath(const VXQtPath& path);
    // Keeps the bookmark (a reference is added) in place of the old one.
    void setBookmark(VXBookmark* bookmark);
    VXBookmark* bookmark() const { return mBookmark; }

    QDateTime addDate() const { return mAddDate; }
    void setAddDate(const QDateTime& date) { mAddDate = date; }

protected:
    ~BRAlbumItem() override;

private:
    VXBookmark* mBookmark = nullptr;
    QDateTime mAddDate;
};
