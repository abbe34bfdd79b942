#include "SXNewCanvasDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "SXDocumentUINeighbours.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolMessageBox.h"

#include "SXDialogRun.h"

namespace {

QString canvasSuffix() {
    return QStringLiteral(".vxphoto");
}

} // namespace

SXNewCanvasDialog::SXNewCanvasDialog(QWidget* parent) : SXNewFileDialog(parent) {
    setWindowTitle(tr("New Canvas"));
    // A canvas is always made in the edit working space at 16 bits; the
    // form's profile and depth do not apply.
    mLabelProfile->hide();
    mRGBColorProfileComboBox->hide();
    mLabelDepth->hide();
    mBitDepthComboBox->hide();
}

SXNewCanvasDialog::~SXNewCanvasDialog() {
    if (mLocation) mLocation->Release();
}

VXPhotoLocation* SXNewCanvasDialog::takeLocation() {
    VXPhotoLocation* location = mLocation;
    mLocation = nullptr;
    return location;
}

VXResult SXNewCanvasDialog::checkCanvasName(const QString& name) {
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")) || name == QStringLiteral("."))
        return kVXErrBadArgument;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) return kVXErrBadArgument;
    return kVXNoErr;
}

QString SXNewCanvasDialog::uniqueCanvasPath(const QString& folder, const QString& name) {
    // Canvases number from 1 ("Canvas 1"), as the dialog always did.
    const QString base = VXQtPathUtils::uniqueBaseName(folder, name, {canvasSuffix().mid(1)}, {}, 1);
    return QDir(folder).filePath(base + canvasSuffix());
}

QString SXNewCanvasDialog::folder() const {
    if (!mFolder.isEmpty()) return mFolder;
    const auto& neighbours = SXDocumentUINeighbours::instance();
    return neighbours.currentFolder ? neighbours.currentFolder() : QString();
}

int SXNewCanvasDialog::exec() {
    const QString folder = this->folder();
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isWritable()) {
        TessolMessageBox::critical(parentWidget(), tr("New Canvas"),
                                   tr("Cannot save to the current location.  Please choose another."),
                                   QMessageBox::Ok);
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return SXDialogRun::exec(this, mNameEdit->text());
}

void SXNewCanvasDialog::accept() {
    // The name becomes a file name in the current folder: a separator or
    // ".." would write elsewhere, control characters make names no file
    // manager shows properly.
    if (checkCanvasName(mNameEdit->text()) != kVXNoErr) {
        VX_LOG_EVENT(kVXErrBadArgument);
        TessolMessageBox::critical(
            this, tr("New Canvas"),
            tr("A canvas name cannot be empty or hold \"/\", \"\\\", \"..\" or control "
               "characters. Please choose another name."),
            QMessageBox::Ok);
        return;
    }
    SXNewFileDialog::accept();
}

void SXNewCanvasDialog::failed(VXResult code) {
    if (code != kVXErrCancelled)
        TessolMessageBox::critical(this, tr("New Canvas"),
                                   tr("The canvas could not be saved because of error %1.").arg(code),
                                   QMessageBox::Ok);
    // The caller opens what it is handed: nothing was written, so nothing
    // is handed over.
    setResult(QDialog::Rejected);
}

void SXNewCanvasDialog::onAccepted() {
    if (mLocation) {
        mLocation->Release();
        mLocation = nullptr;
    }
    VXResult rc = createDocument();
    if (rc != kVXNoErr) return failed(rc);

    VXColorProfileOwner proPhoto;
    rc = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, proPhoto.out());
    if (rc != kVXNoErr) return failed(rc); // logged by the library
    VXDocSetColorProfile(document(), proPhoto.get());

    const auto& neighbours = SXDocumentUINeighbours::instance();
    const QString folder = this->folder();
    // A name already taken gets a number: an existing file is never
    // replaced or deleted to make room for a new canvas.
    const QString path = uniqueCanvasPath(folder, mNameEdit->text());
    if (folder.isEmpty() || path.isEmpty()) return failed(VX_LOG_EVENT(kVXErrBadArgument));

    rc = VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatVXPhoto, nullptr, document(),
                              nullptr);
    if (rc != kVXNoErr) return failed(rc); // logged by the library

    const VXQtPath filePath(path);
    VXExploreKey key;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) {
        VX_LOG_EVENT(kVXErrNoCatalogService);
    } else {
        bool found = false;
        rc = catalog->discoverPhoto(filePath, &found);
        if (rc == kVXNoErr) rc = catalog->keyFromPath(filePath, &key);
        // The file is written either way: a catalog that does not take it
        // (logged there) only leaves it unselected.
        if (rc != kVXNoErr) key = VXExploreKey();
    }
    mLocation = key.value().isEmpty() ? VXPhotoLocation::createWithPath(filePath)
                                      : VXPhotoLocation::createWithKey(key, filePath);
    if (!key.value().isEmpty()) {
        if (neighbours.selectKeys) neighbours.selectKeys(QStringList{key.value()});
        if (neighbours.showInFilmstrip) neighbours.showInFilmstrip(key.value());
    }
}

#include "moc_SXNewCanvasDialog.cpp"
