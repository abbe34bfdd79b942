#pragma once
// A most-recent-first list of file and folder paths held as bookmarks, with
// an optional size limit and a removed mark per entry. Its stored form is an
// XML property list: an array with one bookmark information dictionary per
// entry, in list order, removed entries included. The settings keep six such
// lists (recent files, favourite folders, external editors, user sources,
// roots with the subfolder view, unpublished download folders).
//
// Paths are compared without regard to case, after both sides are brought to
// the same Unicode composition.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXBookmark.h"

class SXFileListPersister {
public:
    SXFileListPersister() = default;
    SXFileListPersister(const SXFileListPersister& other);
    SXFileListPersister& operator=(const SXFileListPersister& other);
    virtual ~SXFileListPersister();

    // Moves the path to the front (a new bookmark when it is new), clears its
    // removed mark and drops the last entry beyond the limit. Returns the
    // entry's bookmark (no added reference), null when nothing was added.
    VXBookmark* addPath(const QString& path);
    // Marks the entry removed and moves it to the end; null when absent.
    VXBookmark* removePath(const QString& path);
    // The first entry whose path equals the text ignoring case; null if none.
    VXBookmark* findBookmark(const QString& path) const;
    // Appends the paths of the entries not marked removed, in list order.
    void paths(QStringList& out) const;
    void clear();
    int count() const { return mBookmarks.size(); }
    // -1 for no limit.
    void setSizeLimit(int limit) { mSizeLimit = limit; }
    int sizeLimit() const { return mSizeLimit; }
    void trimToLimit();

    // Appends the stored form.
    void saveToData(QByteArray& out) const;
    // Appends the entries of a stored form (up to the limit). Empty bytes
    // change nothing; 0, or -1 when the bytes are not a property-list array
    // (the list then stays as it was).
    VXResult loadFromData(const QByteArray& data);

private:
    int indexOf(const QString& path, bool precompose) const;

    QVector<VXBookmark*> mBookmarks; // one reference each
    int mSizeLimit = -1;
};
