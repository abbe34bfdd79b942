/*
 * Asks for an album name and lets the dialog close as accepted only once the name passes the
 * checks against the length limit and the catalog. The caller sets the sync row's visibility, then
 * calls run, which fills the widgets from the parameters and copies them back on acceptance. Shown
 * or answered by a responder, a name goes through the same onOK, which keeps the reason for a
 * refusal in mLastRefusal so that the next request can carry it.
 */
#include "bralbumnamedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"

BRAlbumNameDialog::BRAlbumNameDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BRAlbumNameDialog"));
    resize(407, 189);
    setMinimumSize(396, 130);
    setMaximumSize(1000, 200);
    setWindowTitle(tr("New Album"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    QMargins margins = layout->contentsMargins();
    margins.setBottom(16);
    layout->setContentsMargins(margins);

    mLabel = new QLabel(tr("Please enter a name for the album"), this);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLabel->setWordWrap(false);
    layout->addWidget(mLabel);

    mAlbumName = new QLineEdit(this);
    mAlbumName->setObjectName(QStringLiteral("albumName"));
    mAlbumName->setMinimumSize(0, 20);
    mAlbumName->setMaximumSize(16777215, 20);
    // The field is the validator's parent and deletes it.
    mAlbumName->setValidator(new TessolFilePathValidator(mAlbumName));
    // No longer name can be typed or pasted (a name over the limit was
    // once refused as a duplicate).
    mAlbumName->setMaxLength(kMaxNameLength);
    layout->addWidget(mAlbumName);

    mAddSelectedRow = new QWidget(this);
    mAddSelectedRow->setObjectName(QStringLiteral("widget"));
    mAddSelectedRow->setMinimumHeight(25);
    auto* h1 = new QHBoxLayout(mAddSelectedRow);
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setContentsMargins(0, 4, 0, 6);
    h1->addItem(new QSpacerItem(70, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mAddSelected = new QCheckBox(tr("Add selected items"), mAddSelectedRow);
    mAddSelected->setObjectName(QStringLiteral("cbAddSelected"));
    h1->addWidget(mAddSelected);
    h1->addItem(new QSpacerItem(158, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(mAddSelectedRow);

    mSyncWidget = new QWidget(this);
    mSyncWidget->setObjectName(QStringLiteral("syncWidget"));
    mSyncWidget->setMinimumHeight(30);
    auto* h2 = new QHBoxLayout(mSyncWidget);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setContentsMargins(0, 2, 0, 16);
    // The same fixed 70 pixels as in the row above, so the two check boxes line up.
    h2->addItem(new QSpacerItem(70, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mPublishToSync = new QCheckBox(tr("Publish to %1").arg(VXNimbrel::displayName()), mSyncWidget);
    mPublishToSync->setObjectName(QStringLiteral("mPublishToSync"));
    h2->addWidget(mPublishToSync);
    mSyncSize = new QComboBox(mSyncWidget);
    mSyncSize->setObjectName(QStringLiteral("mSyncSize"));
    mSyncSize->setMinimumWidth(150);
    mSyncSize->addItem(tr("Editable Preview"), 0);
    mSyncSize->addItem(tr("Originals"), 1);
    mSyncSize->setEnabled(false);
    h2->addWidget(mSyncSize);
    layout->addWidget(mSyncWidget);
    mSyncWidget->hide();

    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    mButtonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(mButtonBox);

    // OK leads to the name check, not straight to accept, so a refused name leaves the dialog open
    // for another try.
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &BRAlbumNameDialog::onOK);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The clicked signal comes from a user's click and not from setChecked, so code that ticks the
    // box itself must also enable the size list.
    connect(mPublishToSync, &QCheckBox::clicked, this,
            [this] { mSyncSize->setEnabled(mPublishToSync->isChecked()); });
    // Publishing needs the cloud-sync servers.
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    // Decided once, when the dialog is built. run reads this enabled state later to tell whether
    // the publish choice counts.
    mPublishToSync->setEnabled(nimbrel && nimbrel->isServiceAvailable());
    mAlbumName->setFocus();
}

BRAlbumNameDialog::~BRAlbumNameDialog() = default;

// The constructor hides the row, so a caller that offers publishing must show it before run.
void BRAlbumNameDialog::setSyncOptionsVisible(bool visible) {
    mSyncWidget->setVisible(visible);
}

bool BRAlbumNameDialog::run(QObject* owner, BRAlbumParams& params) {
    mOwner = owner;
    // Set even when the row is hidden below, so that the caller's value then comes back unchanged.
    mAddSelected->setChecked(params.addSelected);
    // Lets checkName tell an unchanged name from a duplicate: renaming "Trip" and pressing OK at
    // once must not fail because "Trip" is in the catalog.
    mStartName = params.name;
    if (!params.showAddSelected) mAddSelectedRow->hide();
    if (!params.name.isEmpty()) mAlbumName->setText(params.name);
    if (!params.title.isEmpty()) setWindowTitle(params.title);
    mAlbumName->selectAll();
    mAlbumName->setFocus();
    const int code = TessolDialogSeam::usesValueResponder() ? runAnswered() : exec();
    // On cancel the parameters stay as the caller passed them.
    if (code != QDialog::Accepted) return false;
    params.name = mAlbumName->text();
    params.addSelected = mAddSelected->isChecked();
    // With the box disabled, publish and syncSize keep the caller's values. With it enabled a size
    // is stored even if the box is not ticked, so publish has to be looked at first.
    if (mPublishToSync->isEnabled()) {
        params.publish = mPublishToSync->isChecked();
        params.syncSize = syncSize();
    }
    return true;
}

int BRAlbumNameDialog::runAnswered() {
    // Answered without showing (tests, headless runs): the name is asked
    // for, and asked again with the reason while it is refused.
    mLastRefusal.clear();
    // The limit ends the loop for a responder that keeps giving a refused name; running out of
    // attempts counts as a cancel, like a responder that gives no answer.
    for (int attempt = 0; attempt < kMaxAnswerAttempts; ++attempt) {
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("album-name");
        request.title = windowTitle();
        request.text = mLabel->text();
        request.initial = mAlbumName->text();
        request.attempt = attempt;
        request.error = mLastRefusal;
        QVariant value;
        if (!TessolDialogSeam::askValue(request, &value)) break;
        QString name = value.toString();
        int pos = 0;
        // An answer arrives whole instead of key by key, so it is validated before it reaches the
        // field. Only Invalid is refused here; an incomplete text such as an empty one is left to
        // onOK, which has its own message for it.
        if (mAlbumName->validator()->validate(name, pos) == QValidator::Invalid) {
            mLastRefusal = tr("The name holds characters a file name cannot have.");
            continue;
        }
        mAlbumName->setText(name);
        onOK();
        if (result() == QDialog::Accepted) return QDialog::Accepted;
    }
    reject();
    return QDialog::Rejected;
}

// The result follows the position in the list, not the item data: "Editable Preview" has data 0
// but gives 1, and "Originals" has data 1 but gives 2. Reordering the entries therefore changes
// what is stored. 0 means that nothing is selected.
int32_t BRAlbumNameDialog::syncSize() const {
    switch (mSyncSize->currentIndex()) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

// The checks that need no catalog come first. Smart albums and ordinary albums are looked up
// separately, as a name may be used by neither kind. Without a catalog, or when a lookup fails,
// the name is not reported as taken.
BRAlbumNameDialog::NameProblem BRAlbumNameDialog::checkName(const QString& name) const {
    if (name.isEmpty()) return kNameEmpty;
    if (name.size() > kMaxNameLength) return kNameTooLong;
    if (name == mStartName) return kNameOk; // a rename to its own name
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return kNameOk;
    VXRefOwner<VXExploreSmartAlbum> smart;
    if (catalog->getSmartAlbumByNameCopy(name, smart.out()) == kVXNoErr && smart) return kNameTaken;
    QList<VXExploreAlbum*> albums;
    bool taken = false;
    if (catalog->getAllAlbums(&albums) == kVXNoErr)
        for (VXExploreAlbum* album : albums)
            taken = taken || album->name() == name;
    // The list holds a reference for each album, so the loop above only notes a match and does not
    // return early, which would skip these releases.
    for (VXExploreAlbum* album : albums)
        album->Release();
    return taken ? kNameTaken : kNameOk;
}

// Clears the old reason first, so that after an accepted name none is left over. A refusal sets
// the reason, shows it and returns without closing the dialog.
void BRAlbumNameDialog::onOK() {
    const QString name = mAlbumName->text();
    mLastRefusal.clear();
    switch (checkName(name)) {
    case kNameOk:
        accept();
        return;
    case kNameEmpty:
        mLastRefusal = tr("Please enter a name for the album.");
        TessolMessageBox::critical(this, tr("Empty Album Name"), mLastRefusal);
        return;
    case kNameTooLong:
        // Said as it is: the name is not taken, it is too long.
        mLastRefusal = tr("An album name can have at most %1 characters.").arg(kMaxNameLength);
        TessolMessageBox::critical(this, tr("Album Name Too Long"), mLastRefusal);
        return;
    case kNameTaken:
        mLastRefusal = tr("An album named '%1' already exists.").arg(name);
        TessolMessageBox::critical(this, tr("Duplicate Album Name"), mLastRefusal);
        return;
    }
}

#include "moc_bralbumnamedialog.cpp"
