#pragma once
// The marker that one program of a product and version holds while it runs.
// A lock file in the user's runtime folder, so it dies with its owner: when
// the owner crashed (even kill -9), the next start finds the lock stale and
// takes it over instead of being blocked for ever.
//
// It lives in the same checked private folder as the runtime file
// (VXRuntimeBaseFolder), is readable by its user only, and a marker file
// another user owns is never taken for a running instance.

#include <QString>

#include <memory>

class QLockFile;

class VXSingleInstanceMarker {
public:
    enum class Result {
        Acquired,    // this process holds the marker
        HeldByOther, // another live process holds it
        Failed,      // it could not be made for another reason
    };

    explicit VXSingleInstanceMarker(const QString& key); // e.g. "varnel.Scalora.1.0.0"
    ~VXSingleInstanceMarker();                           // releases it
    Result acquire();
    void release();
    QString path() const;
    // The folder the marker lives in (empty when there is none).
    QString folder() const;
    // The process id written in the marker by its holder, or 0.
    qint64 ownerProcessID() const;

private:
    void markHeld();
    QString mFolder;
    QString mPath;
    std::unique_ptr<QLockFile> mLock;
    bool mHeld = false;
};
