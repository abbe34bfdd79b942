/*
 * Builds and answers the modal boxes for an unreachable folder: two forms over a common base, and
 * one message box for cloud services. In the forms a click lands in a subclass slot, which ends
 * the dialog through done or through the base's locate; the caller then reads locatedFolder and,
 * for the favourite form, deleteChosen. run shows the form or, when the dialog seam answers, feeds
 * the answer into the same buttons and signals, so both ways pass through the same slots. A chosen
 * folder is registered with the bookmark manager before its dialog ends.
 */
#include "brfoldersdialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "sxsettings.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolDialogSeam.h"

// name serves as the object name and as the translation context of the Locate button, so a
// subclass passes its own class name. The base connects neither the button nor the box: until the
// subclass does, a click on them ends nothing.
BRLocateFolderDialogBase::BRLocateFolderDialogBase(QWidget* parent, const VXQtPath& missing,
                                                   Qt::WindowFlags flags, const char* name,
                                                   const QString& title, const QString& text, bool withDelete)
    : QDialog(parent, flags), mMissing(missing) {
    if (objectName().isEmpty()) setObjectName(QLatin1String(name));
    setWindowModality(Qt::ApplicationModal);
    resize(424, 144);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The layout holds the dialog at its size hint, so the user cannot resize it; the label's
    // minimum width of 400 keeps the wrapped text from making it narrow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    mLabel = new QLabel(text, this);
    mLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mLabel->setMinimumSize(400, 0);
    mLabel->setWordWrap(true);
    layout->addWidget(mLabel);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    auto* row = new QHBoxLayout(frame);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    mLocateButton = new QPushButton(QCoreApplication::translate(name, "Locate"), frame);
    mLocateButton->setAutoDefault(false);
    row->addWidget(mLocateButton);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mButtonBox = new QDialogButtonBox(
        withDelete ? (QDialogButtonBox::Ok | QDialogButtonBox::Cancel) : QDialogButtonBox::Cancel, frame);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    row->addWidget(mButtonBox);
    layout->addWidget(frame);
}

// Only the direct parent is tried, not the folders above it. For a missing /Photos/2020/Trip the
// chooser starts in /Photos/2020 when that is a folder, and otherwise in what existingFolderOrHome
// gives for the pictures folder.
QString BRLocateFolderDialogBase::startFolder() const {
    QString start = VXQtPathUtils::existingFolderOrHome(
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (!mMissing.isEmpty()) {
        const QString parent = mMissing.pathOnly().toString();
        if (!parent.isEmpty() && QFileInfo(parent).isDir()) start = parent;
    }
    return start;
}

// Returns true once a folder was chosen and the form has ended with result 1. On a cancelled
// chooser neither mLocated nor result() changes, which run relies on to know that it must ask
// again.
bool BRLocateFolderDialogBase::locate(const QString& caption) {
    const QString chosen = TessolDialogSeam::getExistingDirectory(this, caption, startFolder());
    if (chosen.isEmpty()) return false; // the dialog stays open
    mLocated = VXQtPath(QDir::cleanPath(chosen), true);
    VXBookmarkManager::sharedInstance()->addEntitledPath(mLocated);
    done(1);
    return true;
}

// Returns 1 for Locate and also for the delete button where there is one, so the caller tells the
// two apart by deleteChosen; 0 means cancelled.
int BRLocateFolderDialogBase::run() {
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing()) return exec();
    // Answered without showing: the buttons as a message's custom buttons;
    // a Locate whose chooser is cancelled asks again, as the open dialog
    // would wait for the next click.
    const bool withDelete = mButtonBox->button(QDialogButtonBox::Ok) != nullptr;
    for (int attempt = 0; attempt < 8; ++attempt) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = mLabel->text();
        request.customButtons << mLocateButton->text();
        if (withDelete) request.customButtons << mButtonBox->button(QDialogButtonBox::Ok)->text();
        request.customButtons << QCoreApplication::translate("QPlatformTheme", "Cancel");
        // Cancel is added last, so its index is the escape answer: 2 for Locate, Delete, Cancel
        // and 1 for Locate, Cancel.
        request.customEscape = request.customButtons.size() - 1;
        const int answer = TessolDialogSeam::answer(request);
        // A custom answer counts from the base, so base + 1 gives index 1. A plain Accepted stands
        // for the delete button where there is one; any other standard answer becomes Cancel, so a
        // form without delete never takes Accepted for Locate.
        const int index = TessolDialogSeam::isCustomButtonAnswer(answer)
                              ? answer - TessolDialogSeam::kCustomButtonAnswerBase
                              : (answer == QDialog::Accepted && withDelete ? 1 : request.customEscape);
        if (index == 0) {
            mLocateButton->click();
            if (result() == 1) return 1;
            continue;
        }
        if (withDelete && index == 1) {
            emit mButtonBox->accepted();
            return result();
        }
        emit mButtonBox->rejected();
        return 0;
    }
    // After eight choosers without a folder the answer counts as Cancel, so a responder that keeps
    // choosing Locate cannot loop for good.
    return 0;
}

// ---- Missing cataloged folder or favourite

BRFavoriteSourceDialog::BRFavoriteSourceDialog(QWidget* parent, const VXQtPath& missing)
    : BRLocateFolderDialogBase(
          parent, missing, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint,
          "BRFavoriteSourceDialog",
          QCoreApplication::translate("BRFavoriteSourceDialog", "Cataloged Folders Dialog"),
          QCoreApplication::translate(
              "BRFavoriteSourceDialog",
              "<html><head/><body><p> FAVORITE_SOURCE_NAME not found. Click the Locate "
              "button to Locate it or the Delete button to delete the cataloged "
              "folder.</p></body></html>"),
          true) {
    mLabel->setObjectName(QStringLiteral("mLocateFavoriteLabel"));
    mLocateButton->setObjectName(QStringLiteral("mLocateFavoriteButton"));
    // The box's Ok button carries the delete: its accepted signal leads to
    // onDeleteFavoriteClicked, and run offers this text as the second button.
    mButtonBox->button(QDialogButtonBox::Ok)
        ->setText(QCoreApplication::translate("BRFavoriteSourceDialog", "Delete"));
    connect(mLocateButton, SIGNAL(clicked()), this, SLOT(onLocateFavoriteClicked()));
    connect(mButtonBox, SIGNAL(accepted()), this, SLOT(onDeleteFavoriteClicked()));
    connect(mButtonBox, SIGNAL(rejected()), this, SLOT(onCancelClicked()));
}

void BRFavoriteSourceDialog::onLocateFavoriteClicked() {
    locate(QCoreApplication::translate("BRFavoriteSourceDialog", "Locate Cataloged Folder"));
}

// Ends with the same result as a located folder; the flag is what sets the two apart, so it is set
// before the dialog ends.
void BRFavoriteSourceDialog::onDeleteFavoriteClicked() {
    mDeleteChosen = true;
    done(1);
}

void BRFavoriteSourceDialog::onCancelClicked() {
    done(0);
}

// ---- No folder to open

BRNoFoldersFoundDialog::BRNoFoldersFoundDialog(QWidget* parent, const VXQtPath& missing)
    : BRLocateFolderDialogBase(
          parent, missing, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
          "BRNoFoldersFoundDialog", QCoreApplication::translate("BRNoFoldersFoundDialog", "Select a Folder"),
          QCoreApplication::translate("BRNoFoldersFoundDialog",
                                      "<html><head/><body><p> Click the Locate button to select a "
                                      "folder.</p></body></html>"),
          false) {
    mLabel->setObjectName(QStringLiteral("mLocateFolderLabel"));
    mLocateButton->setObjectName(QStringLiteral("mLocateFolderButton"));
    connect(mLocateButton, SIGNAL(clicked()), this, SLOT(onLocateFolderClicked()));
    connect(mButtonBox, SIGNAL(rejected()), this, SLOT(onCancelClicked()));
}

void BRNoFoldersFoundDialog::onLocateFolderClicked() {
    locate(QCoreApplication::translate("BRNoFoldersFoundDialog", "Locate Folder"));
}

void BRNoFoldersFoundDialog::onCancelClicked() {
    done(0);
}

// ---- Cloud-drive folder not found

BRCloudSourceDialog::BRCloudSourceDialog(const QString& serviceName, const QString& infoUrl, QWidget* parent)
    : TessolMessageBox(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok, parent),
      mServiceName(serviceName), mInfoUrl(infoUrl) {
    auto tr = [](const char* t) { return QCoreApplication::translate("BRCloudSourceDialog", t); };
    const QString token = QStringLiteral("CLOUD_SOURCE_NAME");
    // The token is replaced after the translation: the lookup needs the literal source text, and a
    // translation can put the name where its grammar wants it.
    setText(tr("CLOUD_SOURCE_NAME cannot be found. Would you like to locate your CLOUD_SOURCE_NAME folder?")
                .replace(token, serviceName));
    setInformativeText(tr("CLOUD_SOURCE_NAME does not appear to be installed or is not using the default "
                          "configuration. Press Locate to choose your CLOUD_SOURCE_NAME location.")
                           .replace(token, serviceName));
    // Removes the Ok button the base was constructed with, which leaves the four buttons added
    // below.
    setStandardButtons(QMessageBox::NoButton);
    mInfo = addButton(tr("CLOUD_SOURCE_NAME Info").replace(token, serviceName), QMessageBox::AcceptRole);
    mLocate = addButton(tr("Locate"), QMessageBox::AcceptRole);
    mHide = addButton(tr("Hide"), QMessageBox::AcceptRole);
    mCancel = addButton(tr("Cancel"), QMessageBox::RejectRole);
    setEscapeButton(mCancel);
    // Buttons answer through their own slots; the box does not close for
    // Locate until a folder was chosen.
    mInfo->disconnect(this);
    connect(mInfo, &QPushButton::clicked, this, &BRCloudSourceDialog::onInstallCloudClicked);
    connect(mLocate, &QPushButton::clicked, this, &BRCloudSourceDialog::onLocateCloudClicked);
    connect(mHide, &QPushButton::clicked, this, &BRCloudSourceDialog::onHideCloudClicked);
}

void BRCloudSourceDialog::onInstallCloudClicked() {
    if (!mInfoUrl.isEmpty()) QDesktopServices::openUrl(QUrl(mInfoUrl));
}

// The folder and mLocated are set before done, so both can be read once the box has ended; a
// cancelled chooser leaves them as they were.
void BRCloudSourceDialog::onLocateCloudClicked() {
    const QString chosen = TessolDialogSeam::getExistingDirectory(
        this, QCoreApplication::translate("BRCloudSourceDialog", "Locate cloud source"), QString());
    if (chosen.isEmpty()) return;
    mLocatedFolder = QDir::cleanPath(chosen);
    mLocated = true;
    VXBookmarkManager::sharedInstance()->addEntitledPath(VXQtPath(mLocatedFolder, true));
    done(1);
}

// Adds the service's name to the hidden sources once. The comparison is case-sensitive, so names
// that differ in case count as two, and the settings are written only when the list changed.
void BRCloudSourceDialog::onHideCloudClicked() {
    if (SXSettings* s = SXSettings::sharedInstance()) {
        QStringList hidden = s->sourcesToHide();
        if (!hidden.contains(mServiceName, Qt::CaseSensitive)) {
            hidden << mServiceName;
            s->setSourcesToHide(hidden);
        }
    }
    done(0);
}

#include "moc_brfoldersdialogs.cpp"
