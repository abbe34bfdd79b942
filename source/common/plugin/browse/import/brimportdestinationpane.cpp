#include "brimportdestinationpane.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QVariant>

#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {
constexpr const char* kPaneExpanded = "PaneExpanded";
constexpr const char* kNewSubFolder = "NewSubFolder";
} // namespace

BRImportDestinationPane::BRImportDestinationPane(const VXQtPath& location, QWidget* parent)
    : TessolPaneControlsWidget(tr("Destination"), parent), mOffered(location) {
    setObjectName(QStringLiteral("BRImportDestinationPane"));
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(8, 4, 8, 8);
    grid->setSpacing(4);
    mFolderLabel = new TessolLabel(body);
    mFolderLabel->setObjectName(QStringLiteral("mDestinationLabel"));
    mFolderLabel->setWordWrap(true);
    mChooseButton = new TessolButton(tr("Choose..."), body);
    mChooseButton->setObjectName(QStringLiteral("mChooseDestinationButton"));
    mChooseButton->setAutoDefault(false);
    mSubfolderCheck = new TessolCheckBox(tr("Create Subfolder"), body);
    mSubfolderCheck->setObjectName(QStringLiteral("mNewSubfolderCheckBox"));
    mSubfolderEdit = new TessolLineEdit(body);
    mSubfolderEdit->setObjectName(QStringLiteral("mNewSubfolderEdit"));
    mSubfolderEdit->setEnabled(false);
    mExampleLabel = new TessolLabel(body);
    mExampleLabel->setObjectName(QStringLiteral("mSubfolderExampleLabel"));
    grid->addWidget(new TessolLabel(tr("Location:"), body), 0, 0);
    grid->addWidget(mFolderLabel, 0, 1);
    grid->addWidget(mChooseButton, 0, 2);
    grid->addWidget(mSubfolderCheck, 1, 0, 1, 3);
    grid->addWidget(mSubfolderEdit, 2, 0, 1, 3);
    grid->addWidget(mExampleLabel, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    setControls(body);
    connect(mChooseButton, &QPushButton::clicked, this, &BRImportDestinationPane::chooseDestination);
    connect(mSubfolderCheck, &QCheckBox::toggled, this, [this](bool on) {
        mSubfolderEdit->setEnabled(on);
        updateSubfolderExample(-1);
        emit paramsChanged();
    });
    connect(mSubfolderEdit, &QLineEdit::textChanged, this, [this] {
        updateSubfolderExample(-1);
        emit paramsChanged();
    });
    setDestination(location);
}

void BRImportDestinationPane::setDestination(const VXQtPath& folder) {
    mDestination = folder;
    mFolderLabel->setText(folder.isEmpty() ? tr("(none)") : QDir::toNativeSeparators(folder.toString()));
    mFolderLabel->setToolTip(folder.toString());
    updateSubfolderExample(-1);
}

QString BRImportDestinationPane::newSubfolder() const {
    return mSubfolderCheck->isChecked() ? mSubfolderEdit->text().trimmed() : QString();
}

void BRImportDestinationPane::setNewSubfolder(const QString& name) {
    const QSignalBlocker a(mSubfolderCheck), b(mSubfolderEdit);
    mSubfolderCheck->setChecked(!name.isEmpty());
    mSubfolderEdit->setEnabled(!name.isEmpty());
    if (!name.isEmpty()) mSubfolderEdit->setText(name);
    updateSubfolderExample(-1);
}

void BRImportDestinationPane::chooseDestination() {
    const QString start = mDestination.isEmpty() ? QDir::homePath() : mDestination.toString();
    const QString chosen =
        TessolDialogSeam::getExistingDirectory(window(), tr("Choose the destination directory"), start);
    if (chosen.isEmpty()) return;
    setDestination(VXQtPath(QDir::cleanPath(chosen), true));
    emit paramsChanged();
}

void BRImportDestinationPane::setParams(const BRImportParams* params) {
    if (!params) {
        setDestination(mOffered);
        setNewSubfolder(QString());
        return;
    }
    // A stored folder that has gone is not offered.
    if (!params->mDestination.isEmpty() && QFileInfo(params->mDestination.toString()).isDir())
        setDestination(params->mDestination);
    else if (mDestination.isEmpty())
        setDestination(mOffered);
    setNewSubfolder(params->mNewSubfolder);
}

bool BRImportDestinationPane::updateParams(BRImportParams* params) {
    if (!params) return false;
    params->mDestination = mDestination;
    params->mNewSubfolder = newSubfolder();
    return !mDestination.isEmpty();
}

void BRImportDestinationPane::loadPrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    QVariant v;
    if (prefs->getValue(BRImportPrefs::kGroupDestination, kPaneExpanded, &v)) setExpanded(v.toBool());
    if (prefs->getValue(BRImportPrefs::kGroupDestination, kNewSubFolder, &v)) {
        const QSignalBlocker b(mSubfolderEdit);
        mSubfolderEdit->setText(v.toString());
    }
}

void BRImportDestinationPane::savePrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    prefs->setValue(BRImportPrefs::kGroupDestination, kPaneExpanded, isExpanded());
    prefs->setValue(BRImportPrefs::kGroupDestination, kNewSubFolder, mSubfolderEdit->text());
}

void BRImportDestinationPane::updateSubfolderExample(int32_t) {
    const QString sub = newSubfolder();
    if (mDestination.isEmpty() || sub.isEmpty()) {
        mExampleLabel->clear();
        return;
    }
    mExampleLabel->setText(QDir::toNativeSeparators(QDir(mDestination.toString()).filePath(sub)));
}
