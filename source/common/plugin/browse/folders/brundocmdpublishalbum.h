#pragma once
// Sets the published mark of an album and of every album and smart album
// below it (each once), undoably, and has each published or unpublished:
// the albums through the owner, the albums pane (its setAlbumPublished
// marks the row; another owner is asked through the meta-object, a
// `Q_INVOKABLE int setAlbumPublished(const QString&, bool)` answering a
// result code), smart albums and albums without an owner through the
// cloud-sync service itself.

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
    VXResult askOwner(const QString& id, int type, bool publish);

    QPointer<QObject> mOwner;
    QString mAlbumID;
    bool mPublish = true;
    VXResult mResult = kVXNoErr;
    QStringList mIdentifiers;
};
