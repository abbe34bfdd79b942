/*
 * Builds the controls for the output format and moves values between them and an SXExportParams2
 * in both directions. loadParams fills the controls without emitting paramsChanged, and saveParams
 * reads them back, raising mChanged where a value differs. The file type box steers the rest: its
 * selection goes through onFileTypeChanged, which hides the format controls and then shows those
 * that suit the code. The slots for user edits end in paramsChanged, which carries no values, so a
 * listener has to read the controls or call saveParams. The file type and profile boxes keep the
 * value to store in their item data, apart from the text they show.
 */
#include "sxexportfiletypepane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "SXDocEditOptionsPlist.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportpresetlistwidget.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

const QString kImportProfile = QStringLiteral("Import Color Profile...");
// Looked up by its displayed text in loadParams when a PNG preset names a profile.
const QString kPngProfile = QStringLiteral("sRGB IEC61966-2.1");
// Only marked for translation here. The lookup happens in tr(kOwnProfile) when fillProfiles runs,
// because a static initializer runs before a translator can be installed.
const char* const kOwnProfile = QT_TRANSLATE_NOOP("SXExportFileTypePane", "Photo's Own Profile");

// Writes the field and raises mChanged only on a real difference, so saving an untouched pane does
// not mark the preset as edited. The flag is never lowered here. T is deduced from both arguments,
// which must therefore have the same type; that is why callers wrap values in int32_t(...).
template <typename T> void setChanged(SXExportParams2* p, T& field, const T& value) {
    if (field != value) {
        field = value;
        p->mChanged = true;
    }
}

} // namespace

// The boxes get their fixed entries before the signals are connected, so filling them calls no
// slot. onReset has to stay last: it reaches onFileTypeChanged, which touches nearly all the
// widgets created above.
SXExportFileTypePane::SXExportFileTypePane(TessolPane* frame, SXExportDlg2* dialog)
    : SXExportPane(frame, dialog) {
    setObjectName(QStringLiteral("SXExportFileTypePane"));
    setWindowTitle(tr("File Type"));
    setHeaderName(tr("File Type"));
    resize(373, 215);
    setMinimumWidth(250);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(2);
    outer->setContentsMargins(10, 0, 10, 12);
    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("fileTypeWidget"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(2);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    auto* typeLabel = new TessolLabel(tr("File Type"), grid);
    typeLabel->setObjectName(QStringLiteral("mLabel"));
    typeLabel->setMaximumHeight(24);
    mFileTypeComboBox = new TessolComboBox(grid);
    mFileTypeComboBox->setObjectName(QStringLiteral("mFileTypeComboBox"));
    mFileTypeComboBox->setFixedHeight(22);
    mCompressionLabel = new TessolLabel(tr("Quality"), grid);
    mCompressionLabel->setObjectName(QStringLiteral("mCompressionLabel"));
    mCompressionLabel->setMaximumHeight(24);
    // The compression box and the quality slider share one grid cell. onFileTypeChanged shows at
    // most one of them, the slider for JPEG and the box for TIFF.
    auto* qualityBox = new QWidget(grid);
    auto* qualityLayout = new QHBoxLayout(qualityBox);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    mCompressionComboBox = new TessolComboBox(qualityBox);
    mCompressionComboBox->setObjectName(QStringLiteral("mCompressionComboBox"));
    // The positions 0, 1 and 2 equal the mCompressionType values that loadParams selects by index,
    // while saveParams recognises the entries by their text. Reordering or renaming them needs a
    // change in both.
    mCompressionComboBox->addItems({tr("None"), tr("LZW"), tr("ZIP")});
    mQualitySliderEditWidget = new TessolHSliderEditWidget(qualityBox);
    mQualitySliderEditWidget->setObjectName(QStringLiteral("mQualitySliderEditWidget"));
    mQualitySliderEditWidget->label()->setObjectName(QStringLiteral("mQualityLabel"));
    mQualitySliderEditWidget->setRange(10, 100);
    mQualitySliderEditWidget->setValueAndBlockSignals(90);
    mQualitySliderEditWidget->setMinimumWidth(60);
    qualityLayout->addWidget(mCompressionComboBox);
    qualityLayout->addWidget(mQualitySliderEditWidget, 1);
    mProfileLabel = new TessolLabel(tr("Profile"), grid);
    mProfileLabel->setObjectName(QStringLiteral("mProfileLabel"));
    mProfileLabel->setMaximumHeight(24);
    mColorProfileComboBox = new TessolComboBox(grid);
    mColorProfileComboBox->setObjectName(QStringLiteral("mColorProfileComboBox"));
    mColorProfileComboBox->setMinimumWidth(80);
    mBitDepthLabel = new TessolLabel(tr("Bit Depth"), grid);
    mBitDepthLabel->setObjectName(QStringLiteral("mBitDepthLabel"));
    mBitDepthComboBox = new TessolComboBox(grid);
    mBitDepthComboBox->setObjectName(QStringLiteral("mBitDepthComboBox"));
    // Index 1 stands for mSaveTo16Bit in both loadParams and saveParams.
    mBitDepthComboBox->addItems({tr("8-Bit"), tr("16-Bit")});
    mPreserveTransparency = new TessolCheckBox(tr("Preserve Transparency"), grid);
    mPreserveTransparency->setObjectName(QStringLiteral("mPreserveTransparency"));
    gridLayout->addWidget(typeLabel, 0, 0);
    gridLayout->addWidget(mFileTypeComboBox, 0, 1);
    gridLayout->addWidget(mCompressionLabel, 0, 2);
    gridLayout->addWidget(qualityBox, 0, 3);
    gridLayout->addWidget(mProfileLabel, 1, 0);
    gridLayout->addWidget(mColorProfileComboBox, 1, 1);
    gridLayout->addWidget(mBitDepthLabel, 1, 2);
    gridLayout->addWidget(mBitDepthComboBox, 1, 3);
    gridLayout->addWidget(mPreserveTransparency, 2, 0, 1, 2);
    outer->addWidget(grid);
    mFlattenLayers = new TessolCheckBox(tr("Flatten Layers"), this);
    mFlattenLayers->setObjectName(QStringLiteral("mFlattenLayers"));
    mEmbedMetadata = new TessolCheckBox(tr("Embed Metadata"), this);
    mEmbedMetadata->setObjectName(QStringLiteral("mEmbedMetadata"));
    mEmbedMetadata->setToolTip(tr("Embed metadata into the photo"));
    mWriteSidecar = new TessolCheckBox(tr("Create Varnel Sidecar"), this);
    mWriteSidecar->setObjectName(QStringLiteral("mWriteSidecar"));
    mWriteSidecar->setToolTip(tr("Create an Varnel sidecar with edits and metadata"));
    mEstimatedSize = new TessolLabel(this);
    mEstimatedSize->setObjectName(QStringLiteral("mEstimatedSize"));
    mEstimatedSize->hide();
    outer->addWidget(mFlattenLayers);
    outer->addWidget(mEmbedMetadata);
    outer->addWidget(mWriteSidecar);
    outer->addWidget(mEstimatedSize);
    setTabFocusChildrenOnly(true);

    // The lambda supplies the second argument: a change of selection notifies, while fillFileTypes
    // calls the same method with false to stay silent.
    connect(mFileTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onFileTypeChanged(index, true); });
    connect(mCompressionComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXExportFileTypePane::onCompressionTypeChanged);
    connect(mQualitySliderEditWidget, &TessolHSliderEditWidgetBase::valueChanged, this,
            &SXExportFileTypePane::onQualitySliderChanged);
    // textActivated fires when the user picks an entry, not when code changes the selection, so
    // refilling the box cannot start a profile import.
    connect(mColorProfileComboBox, &QComboBox::textActivated, this,
            &SXExportFileTypePane::onColorProfileChanged);
    connect(mBitDepthComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXExportFileTypePane::onBitDepthChanged);
    connect(mPreserveTransparency, &QCheckBox::clicked, this, &SXExportFileTypePane::onPreserveTransparency);
    connect(mFlattenLayers, &QCheckBox::clicked, this, &SXExportFileTypePane::onMergeLayers);
    onReset();
}

QWidget* SXExportFileTypePane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    connect(mResetButton, &QToolButton::clicked, this, &SXExportFileTypePane::onReset);
    return header;
}

// Puts the code into a throwaway parameter object and asks the preset list for its text, so the
// pane and the list name a format alike.
QString SXExportFileTypePane::fileTypeName(int32_t fileType) {
    SXExportOwner<SXExportParams2> probe(new SXExportParams2());
    probe.get()->mFileType = fileType;
    return SXExportPresetEntry::fileTypeText(probe.get());
}

// Collects the codes in the order of the format descriptors. Several descriptors can carry the
// same code; the first one decides its position and the others are skipped.
QList<int32_t> SXExportFileTypePane::offeredFileTypes() {
    QList<int32_t> codes;
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs()) {
        const int32_t code = VXImageFormatDescGetType(desc);
        // Codes must lie above 0 and below kVXImageFormatCameraRaw. Zero has to stay out because
        // it is the item data of "Original".
        if (!desc.canWrite || code == kVXImageFormatPSB || code <= 0 || code >= kVXImageFormatCameraRaw)
            continue;
        if (!codes.contains(code)) codes << code;
    }
    return codes;
}

// Rebuilds the list with "Original" at index 0 and the offered codes from index 1. With three
// offered codes, selecting the second gives index 2, while a code that is not offered is appended
// as index 4.
void SXExportFileTypePane::fillFileTypes(int32_t selected) {
    const bool blocked = mFileTypeComboBox->blockSignals(true);
    mFileTypeComboBox->clear();
    mFileTypeComboBox->addItem(tr("Original"), 0);
    int index = 0;
    for (int32_t code : offeredFileTypes()) {
        if (code == selected) index = mFileTypeComboBox->count();
        mFileTypeComboBox->addItem(fileTypeName(code), code);
    }
    // Index 0 doubles as "not found", which works because offered codes start at index 1. A
    // selected value of 0 really means "Original" and needs no extra entry.
    if (selected != 0 && index == 0) {
        // Not offered here: kept as the preset has it while it is shown.
        index = mFileTypeComboBox->count();
        mFileTypeComboBox->addItem(tr("%1 (not available)").arg(fileTypeName(selected)), selected);
    }
    mFileTypeComboBox->setCurrentIndex(index);
    mFileTypeComboBox->blockSignals(blocked);
    // The signals were blocked above, so the visible controls are brought up to date by hand,
    // without a paramsChanged.
    onFileTypeChanged(index, false);
}

// Fills the box and makes sure that the wanted profile is selected even if it is not installed.
// The item data holds the name that saveParams stores; the text may carry a suffix or, for an
// empty name, a description.
void SXExportFileTypePane::fillProfiles(const QString& selected) {
    const bool blocked = mColorProfileComboBox->blockSignals(true);
    const bool listed = SXUtils::fillColorProfiles(mColorProfileComboBox, selected);
    if (selected.isEmpty()) {
        // No profile: the photos keep their own (the full-size presets).
        // Offered first while it is shown, so a save does not swap it for
        // the first installed profile.
        mColorProfileComboBox->insertItem(0, tr(kOwnProfile), QString());
        mColorProfileComboBox->setCurrentIndex(0);
    } else if (!listed) {
        // Not installed here (a preset from another computer): kept as the
        // preset has it while it is shown, so a save does not swap it for
        // the first installed profile.
        mColorProfileComboBox->addItem(tr("%1 (not installed)").arg(selected), selected);
        mColorProfileComboBox->setCurrentIndex(mColorProfileComboBox->count() - 1);
    }
    // Added after the temporary entries so that the separator and the import command stay at the
    // bottom.
    mColorProfileComboBox->insertSeparator(mColorProfileComboBox->count());
    mColorProfileComboBox->addItem(kImportProfile);
    mColorProfileComboBox->blockSignals(blocked);
}

// Starts from everything hidden and shows what the format uses, so no control is left over from
// the previous type. TIFF, for example, gets bit depth, profile, compression and transparency,
// while JPEG gets profile and quality.
void SXExportFileTypePane::onFileTypeChanged(int index, bool notify) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             mBitDepthLabel, mBitDepthComboBox, mProfileLabel, mColorProfileComboBox, mCompressionLabel,
             mQualitySliderEditWidget, mCompressionComboBox, mPreserveTransparency, mFlattenLayers,
             mEmbedMetadata, mWriteSidecar})
        w->hide();
    mQualitySliderEditWidget->setEnabled(false);
    const int32_t code = mFileTypeComboBox->itemData(index).toInt();
    if (index == 0 && code == 0) {
        mEmbedMetadata->show();
        mWriteSidecar->show();
    } else if (code == SXExportMgr::kFileTypeDNG) {
        // DNG shows none of these controls. When loadParams is the caller, it sets this box again
        // from the preset afterwards.
        mWriteSidecar->setCheckedAndBlockSignals(false);
    } else {
        switch (code) {
        case SXExportMgr::kFileTypeJPEG:
            mProfileLabel->show();
            mColorProfileComboBox->show();
            mCompressionLabel->show();
            mQualitySliderEditWidget->show();
            mQualitySliderEditWidget->setEnabled(true);
            break;
        case SXExportMgr::kFileTypeTIFF:
            mBitDepthLabel->show();
            mBitDepthComboBox->show();
            mProfileLabel->show();
            mColorProfileComboBox->show();
            mCompressionLabel->show();
            mCompressionComboBox->show();
            mPreserveTransparency->show();
            break;
        case SXExportMgr::kFileTypePSD:
            mBitDepthLabel->show();
            mBitDepthComboBox->show();
            mProfileLabel->show();
            mColorProfileComboBox->show();
            mFlattenLayers->show();
            break;
        // No profile choice is shown for PNG; loadParams picks the sRGB entry for it instead.
        case SXExportMgr::kFileTypePNG:
            break;
        default:
            mProfileLabel->show();
            mColorProfileComboBox->show();
            break;
        }
    }
    if (notify) emit paramsChanged();
}

// The order matters: the file type and profile boxes must be filled before the PNG test, which
// reads one and changes the other. mExportOriginal wins over a stored type, so a preset with both
// shows "Original".
void SXExportFileTypePane::loadParams(SXExportParams2* p) {
    mQualitySliderEditWidget->setValueAndBlockSignals(p->mQuality);
    fillFileTypes(p->mExportOriginal ? 0 : p->mFileType);
    fillProfiles(p->mColorProfile);
    // An empty profile is left alone, so such a PNG preset keeps the photo's own. If the sRGB
    // entry is not in the list, findText gives -1 and the preset's profile stays selected. The
    // switch affects the box alone until saveParams stores it.
    if (mFileTypeComboBox->currentText() == QLatin1String("PNG") && !p->mColorProfile.isEmpty()) {
        const int png = mColorProfileComboBox->findText(kPngProfile);
        if (png >= 0) mColorProfileComboBox->setCurrentIndexAndBlockSignals(png);
    }
    mFlattenLayers->setCheckedAndBlockSignals(p->mMergeLayers);
    mPreserveTransparency->setCheckedAndBlockSignals(p->mPreserveTransparency);
    mBitDepthComboBox->setCurrentIndexAndBlockSignals(p->mSaveTo16Bit ? 1 : 0);
    mEmbedMetadata->setVisible(p->mExportOriginal);
    mWriteSidecar->setVisible(p->mExportOriginal);
    mEmbedMetadata->setCheckedAndBlockSignals(p->mEmbedMetadata);
    mWriteSidecar->setCheckedAndBlockSignals(p->mCreateVarnelSidecar);
    // Values other than 1 and 2 show as "None", so a stored -1 selects index 0.
    mCompressionComboBox->setCurrentIndexAndBlockSignals(
        p->mCompressionType == 1 ? 1 : (p->mCompressionType == 2 ? 2 : 0));
}

// Copies the controls into the preset, including hidden ones, whose values are kept that way when
// the user changes the type. The sidecar choice is the exception: it is written for originals, and
// other types leave the preset's value as it was.
void SXExportFileTypePane::saveParams(SXExportParams2* p) {
    setChanged(p, p->mQuality, int32_t(mQualitySliderEditWidget->value()));
    const bool original = mFileTypeComboBox->currentIndex() == 0;
    mEmbedMetadata->setVisible(original);
    mWriteSidecar->setVisible(original);
    if (original) {
        p->setExportOriginal(true);
        setChanged(p, p->mFileType, int32_t(0));
        setChanged(p, p->mCreateVarnelSidecar, mWriteSidecar->isChecked());
    } else {
        p->setExportOriginal(false);
        // A "(not available)" entry carries the preset's own code as item data, so saving it
        // leaves mFileType unchanged.
        setChanged(p, p->mFileType, int32_t(mFileTypeComboBox->currentData().toInt()));
    }
    // Reads the item data, not the text: "(not installed)" must not end up in the stored profile
    // name.
    setChanged(p, p->mColorProfile, mColorProfileComboBox->currentData().toString());
    setChanged(p, p->mMergeLayers, mFlattenLayers->isChecked());
    setChanged(p, p->mPreserveTransparency, mPreserveTransparency->isChecked());
    setChanged(p, p->mSaveTo16Bit, mBitDepthComboBox->currentIndex() == 1);
    // The text is compared with the same translated strings the constructor added. If none
    // matches, the type becomes -1.
    const QString compression = mCompressionComboBox->currentText();
    const int32_t type = compression == tr("LZW")    ? 1
                         : compression == tr("ZIP")  ? 2
                         : compression == tr("None") ? 0
                                                     : -1;
    setChanged(p, p->mCompressionType, type);
    setChanged(p, p->mEmbedMetadata, mEmbedMetadata->isChecked());
}

// Takes the type and profile from the application's document options, or from a default record if
// there are no settings, and sets quality 90, LZW and 16-bit. The setters in between can already
// emit paramsChanged through their slots while the profile box still shows its old entry; the emit
// at the end reports the complete state.
void SXExportFileTypePane::onReset() {
    SXDocEditOptionsRecord options;
    if (SXSettings* settings = SXSettings::sharedInstance())
        options.readXMLData(settings->docEditOptionsData());
    fillFileTypes(options.fileFormat);
    mQualitySliderEditWidget->setValue(90);
    mCompressionComboBox->setCurrentIndex(1);
    mBitDepthComboBox->setCurrentIndex(1);
    fillProfiles(options.colorProfile);
    emit paramsChanged();
}

// The helper gets the box itself and may change its selection, so paramsChanged follows it and
// listeners read the final entry.
void SXExportFileTypePane::onColorProfileChanged(const QString& text) {
    SXUtils::handleColorProfileSelection(messageParent(), mColorProfileComboBox, text, QString());
    emit paramsChanged();
}

void SXExportFileTypePane::onQualitySliderChanged(int) {
    emit paramsChanged();
}
void SXExportFileTypePane::onCompressionTypeChanged(int) {
    emit paramsChanged();
}
void SXExportFileTypePane::onBitDepthChanged(int) {
    emit paramsChanged();
}
void SXExportFileTypePane::onPreserveTransparency() {
    emit paramsChanged();
}
void SXExportFileTypePane::onMergeLayers() {
    emit paramsChanged();
}

// An empty text hides the label, so it takes no space in the layout without an estimate.
void SXExportFileTypePane::setEstimatedSizeText(const QString& text) {
    mEstimatedSize->setText(text);
    mEstimatedSize->setVisible(!text.isEmpty());
}

// The reset button is switched by its own call and must be set before this runs.
void SXExportFileTypePane::setPaneEnabled(bool enabled) {
    setEnabled(enabled);
    mResetButton->setEnabled(enabled);
}

#include "moc_sxexportfiletypepane.cpp"
