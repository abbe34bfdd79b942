#include "bralbumitem.h"

#include "vx/framework/VXBookmark.h"

BRAlbumItem::~BRAlbumItem() {
    if (mBookmark) mBookmark->Release();
}

VXQtPath BRAlbumItem::path() const {
    // A bookmark needs no check-out on this platform (checkout answers 0),
    // so its path is the photo's.
    if (!mBookmark || mBookmark->checkout() != kVXNoErr) return VXQtPath();
    return VXQtPath(mBookmark->path(), mBookmark->isFolder());
}

void BRAlbumItem::setPath(const VXQtPath& path) {
    if (mBookmark) mBookmark->Release();
    mBookmark = nullptr;
    VXBookmark* bookmark = nullptr;
    if (VXBookmark::create(path.toString(), path.isFolder(), &bookmark) == kVXNoErr) mBookmark = bookmark;
}

void BRAlbumItem::setBookmark(VXBookmark* bookmark) {
    if (bookmark) bookmark->AddRef();
    if (mBookmark) mBookmark->Release();
    mBookmark = bookmark;
}
