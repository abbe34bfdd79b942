#pragma once
// Writes the metadata of XMP sidecar files into the image files themselves,
// on a worker thread while the GUI thread shows the shared progress. Each
// file gets its sidecar's XMP written in place (a copy with the merged
// metadata replaces the file; pixels and layers are never re-encoded), and
// only then is its sidecar removed. DNG files take the sidecar through the
// DNG merge; other types (and large documents) keep their sidecars.

#include <QStringList>
#include <QThread>

#include "vx/core/VXResult.h"

class QWidget;

class SXEmbedFromSidecar : public QThread {
    Q_OBJECT
public:
    explicit SXEmbedFromSidecar(const QStringList& paths, QObject* parent = nullptr);

    // Every file's place must be writable (else the permission message and
    // false); then, when `ask`, the user's confirmation.
    bool canEmbed(bool ask, QWidget* parent = nullptr);
    // The confirmation for `count` photos: true for OK.
    static bool confirm(int count, QWidget* parent = nullptr);
    // Runs the thread under the shared progress and returns its result.
    VXResult runWithProgress(QWidget* parent = nullptr);
    // One file: 0 when embedded or when there is nothing to embed (no
    // sidecar, a type that keeps sidecars); 1025 for a file whose type
    // cannot take the metadata in place; the failure otherwise (the file and
    // its sidecar unchanged).
    static VXResult embedFile(const QString& path);

    VXResult result() const { return mResult; }

protected:
    void run() override;

private:
    QStringList mPaths;
    VXResult mResult = kVXNoErr;
};
