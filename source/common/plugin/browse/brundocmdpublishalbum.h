#pragma once
// Sets the published mark of an album and of every album and smart album
// below it (each once), undoably, and asks the owner (the albums pane,
// through its `Q_INVOKABLE int setAlbumPublished(const QString& id, bool
// publish)`, answering a result code) to publish or unpublish each. Without such an owner the cloud-sync
// service is asked directly.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUndoCommand>

#include "vx/core/VXResult.h"

class BRUndoCmdPublishAlbum : public QUndoCommand {
public:
    BRUndoCmdPublishAlbum(QObject* owner, const QString& albumID, bool publish);

    void redo() override;
    void undo() override;
    VXResult result() const { return mResult; }
    // The album and the albums below it, collected by the first redo.
    QStringList identifiers() const { return mIdentifiers; }

private:
    VXResult collect();
    VXResult apply(bool publish);

    QPointer<QObject> mOwner;
    QString mAlbumID;
    bool mPublish = true;
    VXResult mResult = kVXNoErr;
    QStringList mIdentifiers;
};
