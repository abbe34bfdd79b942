#pragma once
// The path value used across the application: a file-system path with the
// pieces the callers ask for. Paths use "/" separators.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <cstdint>

#include "vx/corefoundation/CFBase.h"

class VXQtPath {
public:
    VXQtPath() = default;
    // isFolder marks a path that names a folder even before it exists.
    explicit VXQtPath(const QString& path, bool isFolder = false);
    static VXQtPath fromUrl(const QUrl& url);
    static VXQtPath fromCFURL(CFURLRef url);

    bool isEmpty() const { return mPath.isEmpty(); }
    QString toString() const { return mPath; }
    QString platformSpecificPath() const; // native separators
    QString filename() const;             // last component
    QString baseName() const;             // last component without its last extension
    QString extension() const;            // without the dot; empty when none
    VXQtPath pathOnly() const;            // the folder that holds it
    VXQtPath append(const QString& component, bool isFolder = false) const;
    bool exists() const;
    bool isFolder() const; // an existing folder, or marked as one
    // Whether this process may write there: an existing item's own
    // permission, or for a missing one, its nearest existing folder's.
    bool isWriteable() const;
    // The identifier of the file system the path lies on (its device
    // number), taken from the nearest existing folder for a missing item;
    // 0 when none can be read. Two paths on one volume answer the same.
    uint32_t volumeID() const;
    // A camera raw file by its extension (DNG included).
    bool isRawPhoto() const;
    // A video file by its extension, as the catalog files videos.
    bool isVideo() const;
    // A Photoshop document (".psd" or ".psb") by its extension.
    bool isPhotoshop() const;
    // A DNG file (".dng") by its extension.
    bool isDNG() const;
    // When the file was created (its birth time where the file system
    // keeps one, else its last status change); invalid when it is missing.
    QDateTime creationDate() const;
    // Sets the modification time to now, creating an empty file when there
    // is none; false when neither can be done.
    bool touch() const;
    QUrl toUrl() const;
    CFURLRef createCFURL() const; // the caller releases it
    // The JSON form kept in settings and presets: {"path": text, "folder":
    // bool}. A payload that is not such an object gives an empty path.
    QJsonObject toJson() const;
    static VXQtPath fromJsonPayload(const QJsonValue& payload);

    bool operator==(const VXQtPath& other) const { return mPath == other.mPath; }
    bool operator!=(const VXQtPath& other) const { return !(*this == other); }

private:
    QString mPath;
    bool mFolder = false;
};

inline uint qHash(const VXQtPath& p, uint seed = 0) {
    return qHash(p.toString(), seed);
}
Q_DECLARE_METATYPE(VXQtPath)

// Conversions between CF strings and QString at the edges.
QString VXQtStringFromCF(CFStringRef text);
CFStringRef VXQtCreateCFString(const QString& text); // the caller releases it
