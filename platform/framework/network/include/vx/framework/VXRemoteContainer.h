#pragma once
// A folder of the user's account on a remote photo-sharing service, as the
// service lists it: its identifier (the service's node id), the path shown
// to the user ("Travel/Italy"), its name and the address of the folder in
// the service's interface (where galleries are made in it). Values only;
// reference counted so lists can be shared with dialogs.

#include <QString>

#include "vx/core/CBaseCore.h"

class VXRemoteContainer : public CBaseCore {
public:
    VXRemoteContainer(const QString& id, const QString& name, const QString& displayPath, const QString& uri)
        : mID(id), mName(name), mDisplayPath(displayPath), mUri(uri) {}

    QString id() const { return mID; }
    QString name() const { return mName; }
    QString displayPath() const { return mDisplayPath; }
    // The folder's path in the service's interface ("/api/v2/folder/user/nick/Travel").
    QString uri() const { return mUri; }

protected:
    ~VXRemoteContainer() override = default;

private:
    const QString mID;
    const QString mName;
    const QString mDisplayPath;
    const QString mUri;
};
