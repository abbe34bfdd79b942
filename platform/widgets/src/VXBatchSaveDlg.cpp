/*
 * Asks for the folders, file type and JPEG quality of a batch save and hands them over as a
 * VXBatchSaveParams; the saving itself happens elsewhere. Values travel through setParams and
 * params, and the map functions wrap these two so that a responder can answer in place of the
 * user. exec chooses between showing the dialog and asking that responder. The type table feeds
 * the combo box, the extension lookup and the fallback for unknown codes.
 */
#include "vx/widgets/VXBatchSaveDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "vx/widgets/TessolDialogSeam.h"

namespace {

// One offered file type: the format code stored in the parameters, the translatable name for the
// combo box and the extension without a dot.
struct FileTypeRow {
    int32_t code;
    const char* name;
    const char* extension;
};
// The image-format codes (VXImageFormat.h): PSD 4, JPEG 2, TIFF 3, PNG 8.
const FileTypeRow kFileTypes[] = {
    {4, QT_TRANSLATE_NOOP("VXBatchSaveDlg", "PSD"), "psd"},
    {2, QT_TRANSLATE_NOOP("VXBatchSaveDlg", "JPEG"), "jpg"},
    {3, QT_TRANSLATE_NOOP("VXBatchSaveDlg", "TIFF"), "tif"},
    {8, QT_TRANSLATE_NOOP("VXBatchSaveDlg", "PNG"), "png"},
};
// Repeats the codes of kFileTypes in the same order as a bare array for fileTypes(). A type added
// to one must be added to the other, or the list given to callers and the combo box disagree.
const int32_t kFileTypeCodes[] = {4, 2, 3, 8};

// An unknown code falls back to the first row, PSD, so callers that need to tell the difference
// must ask isOfferedFileType first.
const FileTypeRow& rowFor(int32_t code) {
    for (const FileTypeRow& row : kFileTypes)
        if (row.code == code) return row;
    return kFileTypes[0];
}

} // namespace

// The array is static, so the caller must not free it. count may be null.
const int32_t* VXBatchSaveDlg::fileTypes(int32_t* count) {
    if (count) *count = int32_t(sizeof(kFileTypeCodes) / sizeof(kFileTypeCodes[0]));
    return kFileTypeCodes;
}

bool VXBatchSaveDlg::isOfferedFileType(int32_t fileType) {
    for (const FileTypeRow& row : kFileTypes)
        if (row.code == fileType) return true;
    return false;
}

QString VXBatchSaveDlg::extensionForFileType(int32_t fileType) {
    return QString::fromLatin1(rowFor(fileType).extension);
}

VXBatchSaveDlg::VXBatchSaveDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VXBatchSaveDlg"));
    setWindowTitle(tr("Portrait Batch"));
    // These two captions are not shown in the dialog itself; they become the titles of the folder
    // pickers, and setCaptions can replace them.
    mPhotosCaption = tr("Photos to Retouch");
    mSaveCaption = tr("Save the Portraits In");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);

    auto* sourceRow = new QHBoxLayout();
    mSource = new QLineEdit(this);
    mSource->setObjectName(QStringLiteral("mSource"));
    mSource->setMinimumWidth(320);
    auto* sourceBrowse = new QPushButton(tr("Browse..."), this);
    sourceBrowse->setObjectName(QStringLiteral("mSourceBrowse"));
    sourceRow->addWidget(mSource, 1);
    sourceRow->addWidget(sourceBrowse);
    form->addRow(tr("Photos in:"), sourceRow);
    mSubfolders = new QCheckBox(tr("Include sub-folders"), this);
    mSubfolders->setObjectName(QStringLiteral("mSubfolders"));
    form->addRow(QString(), mSubfolders);

    auto* destRow = new QHBoxLayout();
    mDestination = new QLineEdit(this);
    mDestination->setObjectName(QStringLiteral("mDestination"));
    auto* destBrowse = new QPushButton(tr("Browse..."), this);
    destBrowse->setObjectName(QStringLiteral("mDestinationBrowse"));
    destRow->addWidget(mDestination, 1);
    destRow->addWidget(destBrowse);
    form->addRow(tr("Save in:"), destRow);

    mFileType = new QComboBox(this);
    mFileType->setObjectName(QStringLiteral("mFileType"));
    // The code travels as item data, so reading the choice back depends neither on the row's
    // position nor on the translated name.
    for (const FileTypeRow& row : kFileTypes)
        mFileType->addItem(tr(row.name), row.code);
    form->addRow(tr("File type:"), mFileType);
    mQuality = new QSpinBox(this);
    mQuality->setObjectName(QStringLiteral("mQuality"));
    mQuality->setRange(1, 100);
    mQuality->setValue(80);
    form->addRow(tr("JPEG quality:"), mQuality);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Start"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(sourceBrowse, &QPushButton::clicked, this, &VXBatchSaveDlg::browseSource);
    connect(destBrowse, &QPushButton::clicked, this, &VXBatchSaveDlg::browseDestination);
    connect(mFileType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { updateEnabled(); });
    connect(mSource, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    connect(mDestination, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    // The items were added before the signal was connected, so the first state is set here: PSD is
    // current and the quality box starts disabled.
    updateEnabled();
}

void VXBatchSaveDlg::setParams(const VXBatchSaveParams& params) {
    mSource->setText(params.sourcePath);
    mSubfolders->setChecked(params.includeSubfolders);
    mDestination->setText(params.destinationPath);
    // A stored type the table does not offer shows (and uses) the default.
    const int index = mFileType->findData(rowFor(params.fileType).code);
    mFileType->setCurrentIndex(index < 0 ? 0 : index);
    // A quality out of range becomes the default and is not clamped: 0 and 250 both give 80, where
    // the spin box alone would have made them 1 and 100.
    mQuality->setValue(params.jpegQuality < 1 || params.jpegQuality > 100 ? 80 : params.jpegQuality);
    updateEnabled();
}

// Paths come back without surrounding blanks. The quality is filled in for every file type, even
// when its box is disabled.
VXBatchSaveParams VXBatchSaveDlg::params() const {
    VXBatchSaveParams p;
    p.sourcePath = mSource->text().trimmed();
    p.includeSubfolders = mSubfolders->isChecked();
    p.destinationPath = mDestination->text().trimmed();
    p.fileType = mFileType->currentData().toInt();
    p.jpegQuality = mQuality->value();
    return p;
}

// The keys must match those read in paramsFromMap, since the responder gets this map as its
// starting values and answers with one of the same form.
QVariantMap VXBatchSaveDlg::toMap() const {
    const VXBatchSaveParams p = params();
    return {{"source", p.sourcePath},
            {"subfolders", p.includeSubfolders},
            {"destination", p.destinationPath},
            {"fileType", p.fileType},
            {"quality", p.jpegQuality}};
}

// Only keys present in the map replace values of base: a map holding just "quality" leaves both
// paths, the sub-folder choice and the type alone. Nothing is checked here; an unknown type or a
// quality out of range is put right when the result passes through setParams.
VXBatchSaveParams VXBatchSaveDlg::paramsFromMap(const QVariantMap& map, const VXBatchSaveParams& base) {
    VXBatchSaveParams p = base;
    if (map.contains("source")) p.sourcePath = map.value("source").toString();
    if (map.contains("subfolders")) p.includeSubfolders = map.value("subfolders").toBool();
    if (map.contains("destination")) p.destinationPath = map.value("destination").toString();
    if (map.contains("fileType")) p.fileType = map.value("fileType").toInt();
    if (map.contains("quality")) p.jpegQuality = map.value("quality").toInt();
    return p;
}

void VXBatchSaveDlg::fromMap(const QVariantMap& map) {
    // The current fields are the base, so a partial answer keeps what the dialog already holds.
    setParams(paramsFromMap(map, params()));
}

// With a value responder the dialog is never shown: the request carries the current values, and
// the answer is loaded into the fields, so the caller reads params() the same way after either
// path. If no answer comes, the fields stay untouched.
int VXBatchSaveDlg::exec() {
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("batch-save");
    request.title = windowTitle();
    request.initial = toMap();
    QVariant answer;
    if (!TessolDialogSeam::askValue(request, &answer)) {
        // No event loop ran to store a result, so it is set by hand to keep result() in step with
        // the return value. setResult only stores the code; accepted, rejected and finished are
        // not emitted on this path.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    fromMap(answer.toMap());
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void VXBatchSaveDlg::setCaptions(const QString& title, const QString& photosCaption,
                                 const QString& saveCaption) {
    setWindowTitle(title);
    mPhotosCaption = photosCaption;
    mSaveCaption = saveCaption;
}

void VXBatchSaveDlg::browseSource() {
    const QString folder = TessolDialogSeam::getExistingDirectory(this, mPhotosCaption, mSource->text());
    // An empty folder leaves the path in the field as it was.
    if (!folder.isEmpty()) mSource->setText(folder);
}

void VXBatchSaveDlg::browseDestination() {
    const QString folder = TessolDialogSeam::getExistingDirectory(this, mSaveCaption, mDestination->text());
    if (!folder.isEmpty()) mDestination->setText(folder);
}

void VXBatchSaveDlg::updateEnabled() {
    // 2 is the JPEG code. Disabling keeps the number: a quality of 65 is still there after
    // switching to PNG and back.
    mQuality->setEnabled(mFileType->currentData().toInt() == 2);
}
