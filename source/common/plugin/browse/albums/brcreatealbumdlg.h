#pragma once
// "Create Gallery": makes a new gallery on the photo-sharing service while
// photos are being published. The publish dialog hands it the signed-in
// authorisation and the account's folders it has loaded; the user names the
// gallery, picks the folder ("Top Level" for none) and whether it is
// private, and Create makes it through the service's publishing interface.
// Any failure is told once and the dialog does not come back. GUI thread;
// modal.

#include <QDialog>
#include <QList>
#include <QMap>

#include "vx/core/VXResult.h"

class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolLabel;
class TessolLineEdit;
class VXAuthorize;
class VXRemoteAlbum;
class VXRemoteContainer;

class BRCreateAlbumDlg : public QDialog {
    Q_OBJECT
public:
    // The item data of the last combo entry: no folder.
    static constexpr const char* kTopLevelID = "__TopLevel";

    explicit BRCreateAlbumDlg(QWidget* parent = nullptr);
    ~BRCreateAlbumDlg() override;

    // Shows the dialog and, once the user pressed Create, makes the gallery.
    // True with *album the new gallery (the caller releases it); false with
    // null for Cancel, Escape, the close button, a failure (told to the user)
    // and a service that offers no publishing interface. The containers
    // must outlive the call.
    bool run(VXAuthorize* authorize, const QList<VXRemoteContainer*>& containers, VXRemoteAlbum** album);

    // Fills the folder choice: the containers' paths in the list's order, a
    // separator, then "Top Level".
    void setContainers(const QList<VXRemoteContainer*>& containers);
    // Makes the gallery the form describes: 0 and *album (a reference for
    // the caller), or the service's code.
    VXResult createRemoteAlbum(VXAuthorize* authorize, VXRemoteAlbum** album);

    // The texts of the messages (shared with the test route).
    static QString nameInUseText();
    static QString failureText(VXResult code);

public slots:
    void onCancel();
    void onOK();

protected:
    void done(int result) override;

private:
    void execModal();

    bool mAccepted = false;
    bool mClosed = false; // a button, Escape or the close button ended the last showing
    QMap<QString, VXRemoteContainer*> mContainers; // not owned
    TessolLabel* mLabel = nullptr;
    TessolLineEdit* mNameEdit = nullptr;
    TessolLabel* mLabel_2 = nullptr;
    TessolComboBox* mContainerComboBox = nullptr;
    TessolCheckBox* mPrivate = nullptr;
    TessolButton* mCancelBtn = nullptr;
    TessolButton* mCreateBtn = nullptr;
};
