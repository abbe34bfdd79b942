#pragma once
// "New Canvas": the new-file form as the browse and edit modules use it. On
// acceptance it builds the document, writes it as a new ".vxphoto" file in
// the browse module's current folder (under a unique name, so no file is
// ever replaced), makes the catalog know it, selects it in the browse
// module and shows it in the filmstrip, and hands the file's location to
// the caller, which opens it for editing.
//
// The caller gets a location only for a file that was written: when the
// name is refused or the save fails the user is told, the dialog ends as
// rejected and there is no location. GUI thread.

#include <QString>

#include "SXNewFileDialog.h"
#include "vx/core/VXResult.h"

class VXPhotoLocation;

class SXNewCanvasDialog : public SXNewFileDialog {
    Q_OBJECT
public:
    explicit SXNewCanvasDialog(QWidget* parent = nullptr);
    ~SXNewCanvasDialog() override;

    // The folder the canvas is written in, in place of the browse module's
    // current folder (the edit module's: the open photo's folder).
    void setFolder(const QString& folder) { mFolder = folder; }
    // Runs the dialog when its folder is a writable folder; otherwise tells
    // the user and answers rejected (0) without showing it.
    int exec() override;
    // Refuses a name that cannot be a file name (the box says why) and
    // keeps the dialog open; otherwise closes as the base does.
    void accept() override;

    // The written file's location, not retained; null when nothing was
    // written.
    VXPhotoLocation* location() const { return mLocation; }
    // Hands the location over with its reference (null when none).
    VXPhotoLocation* takeLocation();

    // 0 for a name that can be a file name in a folder; 1005 for an empty
    // name, one holding a path separator, "..", or a control character.
    static VXResult checkCanvasName(const QString& name);
    // folder/name.vxphoto, or, when that exists, the first free
    // "folder/name <n>.vxphoto"; empty when none is free.
    static QString uniqueCanvasPath(const QString& folder, const QString& name);

public slots:
    void onAccepted() override;

private:
    // The error box of a failed save; the dialog then ends as rejected.
    void failed(VXResult code);
    QString folder() const;

    VXPhotoLocation* mLocation = nullptr;
    QString mFolder;
};
