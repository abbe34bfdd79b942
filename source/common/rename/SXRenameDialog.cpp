#include "SXRenameDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The longest name Linux file systems store, in bytes.
constexpr int kMaxNameBytes = 255;

int browseOption() {
    return SXSettings::sharedInstance()->browseAddSubFolderOption();
}

void setBrowseOption(int value) {
    SXSettings::sharedInstance()->setBrowseAddSubFolderOption(value);
}

} // namespace

SXRenameDialog::SXRenameDialog(QWidget* parent, bool addSubfolder)
    : QDialog(parent), mAddSubfolder(addSubfolder) {
    setObjectName(QStringLiteral("SXRenameDialog"));
    setWindowTitle(tr("Rename"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(390, 168);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(20, m.top(), 20, 12);

    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* row = new QHBoxLayout(widget);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, row->contentsMargins().bottom());
    mNameLE = new QLineEdit(widget);
    mNameLE->setObjectName(QStringLiteral("mNameLE"));
    mNameLE->setMinimumWidth(350);
    mNameLE->setMaxLength(256);
    mNameLE->setValidator(new TessolFilePathValidator(mNameLE));
    row->addWidget(mNameLE);
    layout->addWidget(widget);

    mAddSubfolderWidgets = new QWidget(this);
    mAddSubfolderWidgets->setObjectName(QStringLiteral("addSubfolderWidgets"));
    auto* boxes = new QVBoxLayout(mAddSubfolderWidgets);
    boxes->setObjectName(QStringLiteral("verticalLayout_2"));
    boxes->setSpacing(10);
    boxes->setContentsMargins(0, 0, 0, 32);
    mMoveCheckBox = new QCheckBox(tr("Move Selected Items into Subfolder"), mAddSubfolderWidgets);
    mMoveCheckBox->setObjectName(QStringLiteral("moveCheckBox"));
    mCopyCheckBox = new QCheckBox(tr("Copy Selected Items into Subfolder"), mAddSubfolderWidgets);
    mCopyCheckBox->setObjectName(QStringLiteral("copyCheckBox"));
    boxes->addWidget(mMoveCheckBox);
    boxes->addWidget(mCopyCheckBox);
    layout->addWidget(mAddSubfolderWidgets);

    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    mButtonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(mButtonBox);
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &SXRenameDialog::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The boxes start from the stored choice; only then do their changes
    // count as the user's.
    const int option = browseOption();
    mMoveSelected = option == 1;
    mCopySelected = option == 2;
    mMoveCheckBox->setChecked(mMoveSelected);
    mCopyCheckBox->setChecked(mCopySelected);
    connect(mMoveCheckBox, &QCheckBox::stateChanged, this, &SXRenameDialog::onMoveCheckBoxStateChanged);
    connect(mCopyCheckBox, &QCheckBox::stateChanged, this, &SXRenameDialog::onCopyCheckBoxStateChanged);
    mAddSubfolderWidgets->setVisible(mAddSubfolder);
}

SXRenameDialog::~SXRenameDialog() = default;

void SXRenameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mAddSubfolder) {
        setWindowTitle(tr("Add Subfolder"));
        mAddSubfolderWidgets->show();
        mButtonBox->clear();
        mButtonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
        QPushButton* add = mButtonBox->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
        add->setDefault(true);
    } else {
        mAddSubfolderWidgets->hide();
    }
}

void SXRenameDialog::onMoveCheckBoxStateChanged(int state) {
    mMoveSelected = state == Qt::Checked;
    if (mMoveSelected) mCopyCheckBox->setChecked(false);
    setBrowseOption(mMoveSelected ? 1 : 0);
}

void SXRenameDialog::onCopyCheckBoxStateChanged(int state) {
    mCopySelected = state == Qt::Checked;
    if (mCopySelected) mMoveCheckBox->setChecked(false);
    setBrowseOption(mCopySelected ? 2 : 0);
}

void SXRenameDialog::setCurrentName(const QString& name) {
    mCurrentName = name;
    mNameLE->setText(name);
    mNameLE->selectAll();
}

QString SXRenameDialog::fullName() const {
    const QString text = mNameLE->text();
    return !text.isEmpty() && !mExtension.isEmpty() ? text + "." + mExtension : text;
}

VXQtPath SXRenameDialog::getNewPath(const VXQtPath& folder, const QString& currentName) {
    mFolder = folder;
    setCurrentName(currentName);
    if (exec() != QDialog::Accepted) return VXQtPath();
    return mFolder.append(fullName());
}

VXQtPath SXRenameDialog::getNewPathForItem(const VXQtPath& path) {
    QString name;
    if (QFileInfo(path.toString()).isDir() || path.isFolder()) {
        name = path.filename();
    } else {
        mExtension = path.extension();
        name = path.baseName();
    }
    return getNewPath(path.pathOnly(), name);
}

QList<VXQtPath> SXRenameDialog::getNewPaths(const QList<VXQtPath>& paths) {
    if (paths.isEmpty()) return {};
    if (paths.size() == 1) {
        const VXQtPath p = getNewPathForItem(paths.first());
        return p.isEmpty() ? QList<VXQtPath>() : QList<VXQtPath>{p};
    }
    const QString base = paths.first().baseName();
    for (int i = 1; i < paths.size(); ++i)
        if (paths[i].baseName().compare(base, Qt::CaseInsensitive) != 0) return {};
    for (int i = 1; i < paths.size(); ++i)
        mCompanionExtensions << paths[i].extension();
    const VXQtPath first = getNewPathForItem(paths.first());
    if (first.isEmpty()) return {};
    QList<VXQtPath> result{first};
    const QString newBase = first.baseName();
    if (!newBase.isEmpty())
        for (const QString& ext : mCompanionExtensions)
            result << mFolder.append(newBase + "." + ext);
    return result;
}

void SXRenameDialog::warn(const QString& text) {
    TessolMessageBox::warning(parentWidget(), QString(), text, QMessageBox::Ok);
}

bool SXRenameDialog::catalogHoldsName(const QString& name) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return false;
    VXExploreKey folderKey;
    if (catalog->keyFromPath(VXQtPath(mFolder.toString(), true), &folderKey) != kVXNoErr) return false;
    QList<VXExploreKey> children;
    if (catalog->childKeys(folderKey, &children) != kVXNoErr) return false;
    for (const VXExploreKey& key : children) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) continue;
        QString itemName;
        {
            VXExploreItemLocker lock(item);
            itemName = item->path().isEmpty() ? item->name() : item->path().filename();
        }
        item->Release();
        if (itemName.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool SXRenameDialog::isNameAcceptable(const QString& candidate) {
    if (candidate.isEmpty()) {
        warn(tr("A name requires at least one character."));
        return false;
    }
    if (candidate.toUtf8().size() > kMaxNameBytes) {
        warn(tr("This name is too long. A name may hold at most 255 bytes, extension included."));
        return false;
    }
    // The field's validator keeps them out as they are typed; an answer
    // given another way (pasted, scripted) is held to the same rule.
    if (VXQtPathUtils::holdsControlCharacter(candidate)) {
        warn(tr("A name cannot hold control characters (such as Tab or Escape)."));
        return false;
    }
    // The name is compared literally with every entry, hidden ones too: a
    // name filter would read "[", "*" and "?" as wildcards.
    const QStringList entries =
        QDir(mFolder.toString())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool sameButCase = false;
    for (const QString& entry : entries) {
        if (entry == candidate) {
            warn(tr("An item with this name already exists, please choose another."));
            return false;
        }
        if (entry.compare(candidate, Qt::CaseInsensitive) == 0) sameButCase = true;
    }
    // Only the letter case differs: the catalog, which tells names apart
    // without case, must not end up with two items of one name.
    if (sameButCase && catalogHoldsName(candidate)) {
        warn(tr("An item with this name already exists, please choose another."));
        return false;
    }
    return true;
}

void SXRenameDialog::accept() {
    bool ok = isNameAcceptable(fullName());
    for (int i = 0; ok && i < mCompanionExtensions.size(); ++i)
        ok = isNameAcceptable(mNameLE->text() + "." + mCompanionExtensions[i]);
    if (ok) {
        QDialog::accept();
        return;
    }
    activateWindow();
    mNameLE->setFocus();
    mNameLE->selectAll();
}

#include "moc_SXRenameDialog.cpp"
