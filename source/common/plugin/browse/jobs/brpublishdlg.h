#pragma once
// "Publish": the modal dialog of one publish request. It signs the user in
// to the photo-sharing service (the sign-in kept in the keyring between
// runs), loads the account's galleries into an indented tree in a combo box
// (folders as disabled rows, galleries selectable), lets the user make a
// new gallery, choose the photo size and whether the photos' metadata goes
// with them, and on Share hands back the parameters of the upload. The tree
// is built from one node request per gallery on a worker thread while the
// progress shows. GUI thread.

#include <QDialog>
#include <QList>
#include <QMutex>
#include <QString>

#include "brpublishparams.h"
#include "brsmugmugnode.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QAbstractItemModel;
class QComboBox;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolLabel;
class TessolProgressMgr;
class VXAuthorize;
class VXRemoteAlbum;
class VXRemoteContainer;
class VXRemotePublish;

class BRPublishDlg : public QDialog {
    Q_OBJECT
public:
    explicit BRPublishDlg(QWidget* parent = nullptr);
    ~BRPublishDlg() override;

    // Runs the dialog for the items: true with *params (the caller
    // releases them) when the user shared.
    bool run(const QList<VXExploreKey>& keys, BRPublishParams** params);

    // "Are you sure you want to share %1 to SmugMug?" for the items.
    void setIntroText(const QList<VXExploreKey>& keys);
    static QString introText(int photos, int videos);

    bool isSignedIn() const { return mSignedIn; }
    // The two halves of the sign-in link.
    bool signIn();
    void signOut();
    // The authorisation kept under SmugMugAuth, or null (the caller releases it).
    static VXAuthorize* loadStoredAuthorization();
    void saveAuthorization();
    void updateSignInState();

    // Loads the galleries with the progress shown (the call returns when
    // the work has ended) and rebuilds the tree.
    void loadAlbums();
    VXResult loadAlbumsWork(TessolProgressMgr* progress);
    // The tree of the albums: one node chain request each, merged below a
    // new root (*root, one reference for the caller). A failed request
    // leaves its album out; the last failure is the answer.
    static VXResult buildTreeFromAlbums(VXRemotePublish* publish, const QList<VXRemoteAlbum*>& albums,
                                        BRSmugMugNode** root, TessolProgressMgr* progress);
    // One album's chain of parents merged into the tree: 0, or
    // kVXErrRemoteRequestFailed when the service refused the request, or the
    // merge's code.
    static VXResult addAlbumNodeChain(VXRemotePublish* publish, VXRemoteAlbum* album, BRSmugMugNode* root);

    void rebuildGalleryCombo();
    // The node's rows, depth first: the name at the top, below it indented
    // by two blanks a level, galleries marked with an arrow; folder rows
    // are disabled; each row's data is the node identifier.
    static void addNodeRows(QComboBox* combo, BRSmugMugNode* node);
    VXRemoteAlbum* selectedAlbum() const;
    bool selectGalleryById(const QString& nodeID);
    void setFolders(const QList<VXRemoteContainer*>& folders);
    BRSmugMugNode* rootNode() const { return mRoot.get(); }
    QString albumDisplayName(VXRemoteAlbum* album) const;
    static int insertPosition(QAbstractItemModel* model, const QString& text);

    // The texts the dialog shows (shared with the test route).
    static QString signedOutText();
    static QString createGalleryText();
    // The mark before a gallery's row (folders have none): an arrow that
    // the fonts a desktop has draw (the sans-serif families carry it).
    static QString galleryMarker();

signals:
    void updateAlbumsSignal();

public slots:
    void onAuthButton();
    void onCancel();
    void onOK();
    void onAlbumChanged(int index);
    void onGalleryLinkButton();
    void onUpdateAlbums();

protected:
    void done(int result) override;

private:
    void execModal();
    void loadFolders();
    void showGalleryLink(bool show);

    bool mSignedIn = false;
    VXRefOwner<VXAuthorize> mAuthorization;
    bool mAccepted = false;
    bool mClosed = false;
    mutable QMutex mFoldersMutex;
    QList<VXRemoteContainer*> mFolders; // one reference each
    VXRefOwner<BRSmugMugNode> mRoot;

    TessolLabel* mLogo = nullptr;
    TessolLabel* mInfoLabel = nullptr;
    TessolCheckBox* mAutoPopulateMetadata = nullptr;
    TessolComboBox* mAlbumComboBox = nullptr;
    TessolLabel* mGalleryLink = nullptr;
    TessolComboBox* mSizeComboBox = nullptr;
    TessolLabel* mAuthLabel = nullptr;
    TessolLabel* mAuthBtn = nullptr;
    TessolButton* mCancelBtn = nullptr;
    TessolButton* mShareBtn = nullptr;
};
