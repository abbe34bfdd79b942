#pragma once
// The "File Type" pane: the output format of a preset (or the original
// file), JPEG quality, TIFF compression, colour profile, bit depth,
// transparency and layers, and for originals the metadata and sidecar
// choices. It also shows the dialog's estimate of one exported file's size.
//
// A stored file type this pane does not offer (a format without a writer
// here, or PSB) is listed as a temporary entry while that preset is shown,
// so storing the pane keeps the preset's type instead of turning it into an
// export of originals.

#include "sxexportpane.h"

class QGridLayout;
class TessolCheckBox;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;

class SXExportFileTypePane : public SXExportPane {
    Q_OBJECT
public:
    SXExportFileTypePane(TessolPane* frame, SXExportDlg2* dialog);

    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override { return true; }
    void setPaneEnabled(bool enabled) override;
    void setEstimatedSizeText(const QString& text);

    // The short name of a file type code ("JPG", "TIF", ...).
    static QString fileTypeName(int32_t fileType);
    // The codes this pane offers, after "Original" (0): the formats with a
    // writer, PSB left out.
    static QList<int32_t> offeredFileTypes();

    TessolComboBox* fileTypeBox() const { return mFileTypeComboBox; }
    TessolComboBox* compressionBox() const { return mCompressionComboBox; }
    TessolComboBox* profileBox() const { return mColorProfileComboBox; }
    TessolComboBox* bitDepthBox() const { return mBitDepthComboBox; }
    TessolHSliderEditWidget* qualitySlider() const { return mQualitySliderEditWidget; }
    TessolCheckBox* preserveTransparencyBox() const { return mPreserveTransparency; }
    TessolCheckBox* flattenLayersBox() const { return mFlattenLayers; }
    TessolCheckBox* embedMetadataBox() const { return mEmbedMetadata; }
    TessolCheckBox* sidecarBox() const { return mWriteSidecar; }
    TessolLabel* estimatedSizeLabel() const { return mEstimatedSize; }

public slots:
    void onReset();
    void onFileTypeChanged(int index, bool notify);
    void onColorProfileChanged(const QString& text);
    void onQualitySliderChanged(int value);
    void onCompressionTypeChanged(int index);
    void onBitDepthChanged(int index);
    void onPreserveTransparency();
    void onMergeLayers();

private:
    void fillFileTypes(int32_t selected);
    void fillProfiles(const QString& selected);

    TessolComboBox* mFileTypeComboBox;
    TessolLabel* mCompressionLabel;
    TessolComboBox* mCompressionComboBox;
    TessolHSliderEditWidget* mQualitySliderEditWidget;
    TessolLabel* mProfileLabel;
    TessolComboBox* mColorProfileComboBox;
    TessolLabel* mBitDepthLabel;
    TessolComboBox* mBitDepthComboBox;
    TessolCheckBox* mPreserveTransparency;
    TessolCheckBox* mFlattenLayers;
    TessolCheckBox* mEmbedMetadata;
    TessolCheckBox* mWriteSidecar;
    TessolLabel* mEstimatedSize;
};
