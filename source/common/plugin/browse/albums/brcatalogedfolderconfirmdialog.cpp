/*
 * Builds the confirmation dialog in code and reports the user's choices through getters that read
 * the widgets directly. The constructor fills the preview sizes before it selects the default, and
 * leaves the sync row hidden until setSyncVisible shows it. A caller may preset the preview size,
 * then calls run, and reads the choices once it reports acceptance. When the dialog seam answers,
 * run goes through the same accept or reject path without opening a window.
 */
#include "brcatalogedfolderconfirmdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "SXDialogRun.h"
#include "sxcatalogpreviewpolicyhelper.h"
#include "vx/widgets/TessolDialogSeam.h"

BRCatalogedFolderConfirmDialog::BRCatalogedFolderConfirmDialog(QWidget* parent, const VXQtPath& folder)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mFolder(folder) {
    setObjectName(QStringLiteral("BRCatalogedFolderConfirmDialog"));
    resize(528, 204);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setModal(true);
    setWindowTitle(tr("Make Cataloged Folder"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The window follows its content's size hint and cannot be resized by the user. Showing the
    // sync row later therefore makes the window grow by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    mLabel = new QLabel(
        tr("Cataloging a folder enables searching, viewing sub-folder contents, and auto-tracking "
           "of changes in the folder. It will also cache previews for viewing photos instantly. It "
           "can take time, but is done in the background.\n"),
        this);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setWordWrap(true);
    // The cap makes the long text wrap; since the window follows its content, this width also
    // limits how far the text can stretch it.
    mLabel->setMaximumWidth(500);
    mLabel->setSizePolicy(QSizePolicy::MinimumExpanding, mLabel->sizePolicy().verticalPolicy());
    layout->addWidget(mLabel);

    auto* previewRow = new QWidget(this);
    previewRow->setObjectName(QStringLiteral("widget"));
    auto* h1 = new QHBoxLayout(previewRow);
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    // The sides are flush with the label, and the bottom margin is 2 to match the top margin of 2
    // in the sync row, which keeps the two rows close. The outer margins stay the style's own.
    h1->setContentsMargins(0, h1->contentsMargins().top(), 0, 2);
    // The expanding spacer takes the spare width and pushes the label and combo to the right.
    h1->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* sizeLabel = new QLabel(tr("Size of Previews"), previewRow);
    sizeLabel->setObjectName(QStringLiteral("label_2"));
    h1->addWidget(sizeLabel);
    mUserPreviewPolicy = new QComboBox(previewRow);
    mUserPreviewPolicy->setObjectName(QStringLiteral("mUserPreviewPolicy"));
    mUserPreviewPolicy->setMinimumWidth(200);
    mUserPreviewPolicy->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    h1->addWidget(mUserPreviewPolicy);
    layout->addWidget(previewRow);

    mSyncWidget = new QWidget(this);
    mSyncWidget->setObjectName(QStringLiteral("syncWidget"));
    auto* h2 = new QHBoxLayout(mSyncWidget);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setContentsMargins(0, 2, 0, h2->contentsMargins().bottom());
    h2->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mPublishToSync = new QCheckBox(tr("Publish to Sync"), mSyncWidget);
    mPublishToSync->setObjectName(QStringLiteral("mPublishToSync"));
    h2->addWidget(mPublishToSync);
    mSyncSize = new QComboBox(mSyncWidget);
    mSyncSize->setObjectName(QStringLiteral("mSyncSize"));
    mSyncSize->setMinimumWidth(200);
    h2->addWidget(mSyncSize);
    layout->addWidget(mSyncWidget);

    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    layout->addWidget(mButtonBox);

    std::vector<SXCatalogPreviewPolicyHelper::Policy> policies;
    SXCatalogPreviewPolicyHelper::policies(policies);
    // The policy number travels as item data and the text is only shown, so lookups do not depend
    // on the order or the translation.
    for (const auto& p : policies)
        mUserPreviewPolicy->addItem(p.second, p.first);
    // Must follow the loop above, since the policy is looked up among the items. If 3 is not
    // listed, the combo keeps the first entry, which it selected when filled.
    setPreviewPolicy(3, true);
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &BRCatalogedFolderConfirmDialog::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    mSyncWidget->setVisible(false);
    mSyncSize->addItem(tr("Editable Preview"), 0);
    mSyncSize->addItem(tr("Originals"), 1);
    // Matches the unchecked box; the handler below keeps the two in step from here on.
    mSyncSize->setEnabled(false);
    // The cloud-sync service of this platform answers "not available": it
    // has no name to show and cannot publish.
    mPublishToSync->setText(tr("Publish to %1").arg(tr("Cloud Sync")));
    // The clicked signal comes from a click, not from setChecked, so code that checks the box
    // itself must also enable the combo.
    connect(mPublishToSync, &QCheckBox::clicked, this,
            [this] { mSyncSize->setEnabled(mPublishToSync->isChecked()); });
    mPublishToSync->setEnabled(false);
}

// Falls back to 3, the constructor's own default, when the combo has no current entry.
int BRCatalogedFolderConfirmDialog::previewPolicy() const {
    const QVariant data = mUserPreviewPolicy->currentData();
    return data.isValid() ? data.toInt() : 3;
}

void BRCatalogedFolderConfirmDialog::setPreviewPolicy(int policy, bool block) {
    const int at = mUserPreviewPolicy->findData(policy);
    // An unknown policy leaves the current choice as it is.
    if (at < 0) return;
    // A blocker on null does nothing, so with block false the combo's change signals reach their
    // listeners.
    QSignalBlocker blocker(block ? mUserPreviewPolicy : nullptr);
    mUserPreviewPolicy->setCurrentIndex(at);
}

bool BRCatalogedFolderConfirmDialog::publishToSync() const {
    return mPublishToSync->isChecked();
}

// Shifts the item data by one: 0 becomes 1 and 1 becomes 2, while 0 is returned for no entry. The
// combo has an entry selected from the start, so this gives 1 even with the box unchecked; read it
// together with publishToSync.
int BRCatalogedFolderConfirmDialog::syncPolicy() const {
    const QVariant data = mSyncSize->currentData();
    if (!data.isValid()) return 0;
    return data.toInt() == 0 ? 1 : data.toInt() == 1 ? 2 : 0;
}

void BRCatalogedFolderConfirmDialog::setSyncVisible(bool visible) {
    mSyncWidget->setVisible(visible);
}

void BRCatalogedFolderConfirmDialog::accept() {
    QDialog::accept();
}

int BRCatalogedFolderConfirmDialog::run() {
    // The window opens only when no responder is set and the seam does not answer by itself.
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing())
        return SXDialogRun::exec(this, mFolder.toString());
    // Answered without showing: the box's own buttons are offered, so that
    // a scripted "OK" accepts it as the OK button would; nothing answered
    // leaves it cancelled.
    TessolDialogRequest request;
    request.kind = QStringLiteral("dialog");
    request.title = windowTitle();
    request.text = mFolder.toString();
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    request.escapeButton = QMessageBox::Cancel;
    const int answer = TessolDialogSeam::answer(request);
    // Two kinds of yes are taken: QDialog::Accepted is 1 and QMessageBox::Ok is 1024. Any other
    // answer rejects, and result() then gives 1 or 0 rather than the button's number.
    if (answer == QDialog::Accepted || answer == QMessageBox::Ok)
        accept();
    else
        reject();
    return result();
}

#include "moc_brcatalogedfolderconfirmdialog.cpp"
