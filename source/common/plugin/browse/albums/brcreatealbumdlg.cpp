/*
 * Asks for a gallery's name, parent container and privacy in a modal dialog, then creates the
 * gallery through the remote service. run drives it all: it fills the container list, shows the
 * dialog through execModal, and calls createRemoteAlbum only after the dialog has closed with
 * Create. The choices are read from the controls at that point, so the dialog object must outlive
 * its own closing. mAccepted first records that Create was chosen and at the end that the gallery
 * was really made, while mClosed tells execModal whether a headless responder has closed the
 * dialog already.
 */
#include "brcreatealbumdlg.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemoteContainer.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"

namespace {
constexpr const char* kLogCategory = "BRCreateAlbumDlg";
}

BRCreateAlbumDlg::BRCreateAlbumDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRCreateAlbumDlg"));
    resize(300, 210);
    setMinimumHeight(210);
    setMaximumWidth(400);
    setWindowTitle(QStringLiteral("Create Gallery"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto* mainWidget = new QWidget(this);
    mainWidget->setObjectName(QStringLiteral("mainWidget"));
    mainWidget->setMinimumSize(300, 170);
    // The QWidget selector matches this widget and its descendants as well, so the containers
    // nested below take the same background unless they have a style of their own.
    mainWidget->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }")
                                  .arg(VXTheme::toString(VXThemeColors::headerBackground())));
    verticalLayout->addWidget(mainWidget);
    auto* verticalLayout_3 = new QVBoxLayout(mainWidget);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    auto* widget_2 = new QWidget(mainWidget);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    verticalLayout_3->addWidget(widget_2);
    auto* verticalLayout_2 = new QVBoxLayout(widget_2);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // The side margins of the current style are read first and kept; only top and bottom are
    // replaced.
    const QMargins standard = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(standard.left(), 5, standard.right(), 6);

    mLabel = new TessolLabel(tr("Create a new gallery for your photos and videos."), widget_2);
    mLabel->setObjectName(QStringLiteral("mLabel"));
    mLabel->setMinimumHeight(22);
    mLabel->setWordWrap(true); // the whole sentence, not cut at the dialog's edge
    verticalLayout_2->addWidget(mLabel);

    mNameEdit = new TessolLineEdit(widget_2);
    mNameEdit->setObjectName(QStringLiteral("mNameEdit"));
    // Equal minimum and maximum fix the field's width, so it does not stretch when the dialog is
    // widened up to 400.
    mNameEdit->setMinimumWidth(240);
    mNameEdit->setMaximumWidth(240);
    mNameEdit->setMinimumHeight(22);
    mNameEdit->setPlaceholderText(tr("Untitled"));
    verticalLayout_2->addWidget(mNameEdit);

    auto* widget_3 = new QWidget(widget_2);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    widget_3->setMinimumWidth(80);
    auto* verticalLayout_4 = new QVBoxLayout(widget_3);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    mLabel_2 = new TessolLabel(tr("Create in:"), widget_3);
    mLabel_2->setObjectName(QStringLiteral("mLabel_2"));
    mLabel_2->setMinimumHeight(22);
    verticalLayout_4->addWidget(mLabel_2);
    mContainerComboBox = new TessolComboBox(widget_3);
    mContainerComboBox->setObjectName(QStringLiteral("mContainerComboBox"));
    mContainerComboBox->setMinimumWidth(275);
    mContainerComboBox->setMaximumWidth(275);
    mContainerComboBox->setMinimumHeight(22);
    verticalLayout_4->addWidget(mContainerComboBox);
    verticalLayout_2->addWidget(widget_3);

    mPrivate = new TessolCheckBox(widget_2);
    mPrivate->setObjectName(QStringLiteral("mPrivate"));
    mPrivate->setText(tr("Make Private"));
    mPrivate->setMinimumHeight(22);
    mPrivate->setChecked(false);
    verticalLayout_2->addWidget(mPrivate);

    auto* widget = new QWidget(mainWidget);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMaximumHeight(50);
    verticalLayout_3->addWidget(widget);
    auto* horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    // The expanding spacer takes up the spare width and so keeps both buttons at the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mCancelBtn = new TessolButton(widget);
    mCancelBtn->setObjectName(QStringLiteral("mCancelBtn"));
    mCancelBtn->setText(tr("Cancel"));
    mCancelBtn->setMinimumSize(50, 20);
    horizontalLayout->addWidget(mCancelBtn);
    mCreateBtn = new TessolButton(widget);
    mCreateBtn->setObjectName(QStringLiteral("mCreateBtn"));
    mCreateBtn->setText(tr("Create"));
    mCreateBtn->setMinimumSize(80, 20);
    horizontalLayout->addWidget(mCreateBtn);

    connect(mCancelBtn, &QPushButton::clicked, this, &BRCreateAlbumDlg::onCancel);
    connect(mCreateBtn, &QPushButton::clicked, this, &BRCreateAlbumDlg::onOK);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With the window as context, Escape works whichever control of the dialog has the focus, and
    // it takes the same path as the Cancel button.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &BRCreateAlbumDlg::onCancel);
}

BRCreateAlbumDlg::~BRCreateAlbumDlg() = default;

QString BRCreateAlbumDlg::nameInUseText() {
    return tr("The gallery name is already in use.");
}

QString BRCreateAlbumDlg::failureText(VXResult code) {
    // Only the service's own name-in-use answer says so; anything else
    // (signed out, offline, a server error) would send the user renaming a
    // gallery that was never the problem.
    if (code == kVXErrRemoteNameInUse) return nameInUseText();
    return tr("The gallery could not be created (%1).").arg(code);
}

void BRCreateAlbumDlg::onCancel() {
    reject();
}

// run looks at mAccepted and not at the dialog's result code, so the flag has to be set here; a
// bare accept() would close the dialog but count as a cancel.
void BRCreateAlbumDlg::onOK() {
    mAccepted = true;
    accept();
}

void BRCreateAlbumDlg::setContainers(const QList<VXRemoteContainer*>& containers) {
    // The combo box holds only ids, and this map leads from an id back to its container when the
    // gallery is created. Null entries are left out of both.
    for (VXRemoteContainer* container : containers)
        if (container) mContainers.insert(container->id(), container);
    // Filling the list changes the current entry, and the blocker keeps that from being signalled
    // as if the user had chosen something.
    const QSignalBlocker blocker(mContainerComboBox);
    for (VXRemoteContainer* container : containers)
        if (container) mContainerComboBox->addItem(container->displayPath(), container->id());
    // Inserting at count() appends, so the separator and the top-level entry follow the
    // containers. That entry carries a reserved id in place of a container's.
    mContainerComboBox->insertSeparator(mContainerComboBox->count());
    mContainerComboBox->addItem(tr("Top Level"), QString::fromLatin1(kTopLevelID));
}

// The out parameter is optional. It is set to null at once, so a failure on any path leaves the
// caller without an album; on success the caller receives the reference and has to release it.
VXResult BRCreateAlbumDlg::createRemoteAlbum(VXAuthorize* authorize, VXRemoteAlbum** album) {
    if (album) *album = nullptr;
    VXRemoteService* service =
        VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
    // A missing service and a service without a publisher both end as a null publisher, so the
    // single test below covers the two cases.
    VXRefOwner<VXRemotePublish> publish(service ? service->createPublish() : nullptr);
    if (!publish) {
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrNotSupported,
                        "the service offers no publishing interface");
        return kVXErrNotSupported;
    }
    // addItem stored the id under Qt::UserRole, so the choice is looked up by id and does not
    // depend on the displayed path, which need not be unique.
    const QString chosen = mContainerComboBox->currentData(Qt::UserRole).toString();
    publish->setAuth(authorize);
    VXRefOwner<VXRemoteAlbum> made(new VXRemoteAlbum);
    // The placeholder is not part of the text, so an untouched field gives an empty name here.
    made->setName(mNameEdit->text());
    made->setPrivacy(QLatin1String(mPrivate->isChecked() ? VXRemoteAlbum::kPrivacyPrivate
                                                         : VXRemoteAlbum::kPrivacyPublic));
    if (chosen != QLatin1String(kTopLevelID)) {
        // An id that is not in the map leaves the container unset, which is also how the top level
        // is expressed.
        if (VXRemoteContainer* container = mContainers.value(chosen, nullptr)) made->setContainer(container);
    }
    // createAlbum runs on this thread and holds up the dialog's caller until it answers. Override
    // cursors form a stack, so this one must be restored exactly once, and before run shows a
    // warning.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const VXResult result = publish->createAlbum(made);
    QApplication::restoreOverrideCursor();
    // release() gives the reference to the caller. If the call failed or no album was asked for,
    // the owner drops it when the method returns.
    if (result == kVXNoErr && album) *album = made.release();
    return result;
}

// accept(), reject() and the window's close button all come through here, so this one override
// notices every way of closing. The flag is set before the base class runs, so it is already true
// for slots connected to finished().
void BRCreateAlbumDlg::done(int result) {
    mClosed = true;
    QDialog::done(result);
}

void BRCreateAlbumDlg::execModal() {
    // Cleared at each showing; otherwise an earlier closing would make the headless path below
    // return without applying the responder's answer.
    mClosed = false;
    // Headless: the responder finds the dialog among the top-level widgets,
    // may fill and press its controls (or close it), and answers for it; an
    // answer that accepts an untouched dialog stands for Create.
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = mLabel->text();
        const int answer = TessolDialogSeam::answer(request);
        // A responder that pressed a button or closed the dialog has settled the outcome itself,
        // and its answer must not close the dialog a second time.
        if (mClosed) return;
        // Acceptance goes through onOK so that mAccepted is set just as by a press of Create; any
        // other answer counts as a cancel.
        if (answer == QDialog::Accepted)
            onOK();
        else
            reject();
        return;
    }
    exec();
}

bool BRCreateAlbumDlg::run(VXAuthorize* authorize, const QList<VXRemoteContainer*>& containers,
                           VXRemoteAlbum** album) {
    // Cleared here as well as in createRemoteAlbum, because a cancelled dialog returns before that
    // method is reached.
    if (album) *album = nullptr;
    // Leaving the dialog by Cancel, Escape or the close button does not touch this flag, so a true
    // value from an earlier run would be taken for a new acceptance.
    mAccepted = false;
    setContainers(containers);
    execModal();
    if (!mAccepted) return false;
    const VXResult result = createRemoteAlbum(authorize, album);
    if (result != kVXNoErr) {
        if (result != kVXErrCancelled)
            VXLogWithParams(kVXLogError, kLogCategory, result, "the gallery was not created");
        // The dialog is hidden by now, so the warning is attached to its parent window if there is
        // one.
        TessolMessageBox::warning(parentWidget() ? parentWidget() : this, QStringLiteral("Create Gallery"),
                                  failureText(result), QMessageBox::Ok);
    }
    // From here the flag means that the gallery exists: pressing Create and then failing at the
    // service answers false, just like a cancel, but after a warning.
    mAccepted = result == kVXNoErr;
    return mAccepted;
}
