#pragma once
// Makes a new static album (at the top level or inside a parent album),
// optionally fills it with the chosen photos and publishes it. prepare runs
// the album-name dialog, redo makes the album, undo removes the album it
// made. The user's own road (createAndPush) puts the command on the browse
// undo stack, so that Undo right after making an album takes the album
// back rather than an earlier step; a redo that made nothing leaves no
// step. The conduit's migrated albums run create on a local object.
//
// When writing the parent album fails, the new album is removed again and
// the code answered: no album is left at the top level unasked.

#include <QList>
#include <QUndoCommand>

#include <functional>

#include "bralbumparams.h"
#include "vx/core/VXResult.h"

class BRController;
class QWidget;
class VXExploreAlbum;
class VXExploreService;
class VXPhotoLocation;

class BRUndoCmdCreateAlbum : public QUndoCommand {
public:
    // The album-name dialog as the albums pane runs it: the parent widget,
    // the parameters (read and written) and whether its publish row shows;
    // true when the user accepted.
    using NameDialogRunner =
        std::function<bool(QWidget* parent, BRAlbumParams& params, bool syncOptionsVisible)>;
    // The pane installs its dialog here; without one prepare logs once and
    // answers false (nothing is made).
    static void setNameDialogRunner(NameDialogRunner runner);

    explicit BRUndoCmdCreateAlbum(BRController* controller);
    // The user's road: runs the name dialog and, when accepted, pushes the
    // command onto the browse undo stack (which makes the album); the
    // command runs and goes when there is no stack. Answers the result of
    // the making (0 when the dialog was cancelled); a failure is logged.
    static VXResult createAndPush(BRController* controller, QWidget* parent, bool addSelected,
                                  const VXExploreKey& parentKey, const QList<VXPhotoLocation*>& items);
    ~BRUndoCmdCreateAlbum() override;

    // Runs the name dialog over the parent widget; true when accepted. The
    // add-selected choice is offered only when every item is a photo, a
    // video, a layered document or a sidecar.
    bool prepare(QWidget* parent, bool addSelected, const VXExploreKey& parentKey,
                 const QList<VXPhotoLocation*>& items);
    // The work of redo, also called directly with parameters of the
    // caller's own (the pane's migrated albums).
    VXResult create(const BRAlbumParams& params, const QList<VXPhotoLocation*>& items);
    void redo() override;
    void undo() override;

    BRAlbumParams& params() { return mParams; }
    VXResult result() const { return mResult; }
    // The album made by the last redo (no reference added), or null.
    VXExploreAlbum* album() const { return mAlbum; }
    VXExploreKey albumKey() const;

private:
    VXExploreService* mService = nullptr;
    BRController* mController = nullptr;
    BRAlbumParams mParams;
    QList<VXPhotoLocation*> mItems; // one reference each
    VXResult mResult = kVXNoErr;
    VXExploreAlbum* mAlbum = nullptr;
    // Where the first redo of createAndPush hands its result (then null).
    VXResult* mResultOut = nullptr;
};
