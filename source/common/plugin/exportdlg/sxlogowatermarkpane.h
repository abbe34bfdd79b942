#pragma once
// One logo watermark entry: the logo chosen from the watermark extras, its
// size, inset and opacity, its place on the 3 x 3 grid and whether it
// repeats. The text fields of the entry are never touched.

#include "sxwatermarkpanebase.h"

class QComboBox;
class QStandardItemModel;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;

class SXLogoWatermarkPane : public SXWatermarkPaneBase {
    Q_OBJECT
public:
    explicit SXLogoWatermarkPane(QWidget* parent = nullptr);

    void loadEntry(const SXExportWatermarkEntry& entry) override;
    void saveEntry(SXExportWatermarkEntry& entry) override;
    // Refills the logo list from the watermark collection, keeping the
    // current logo by its name when it is still there.
    void reloadLogoList();

    TessolComboBox* logoComboBox() const { return mLogoFileComboBox; }
    TessolHSliderEditWidget* sizeSlider() const { return mSize; }
    TessolHSliderEditWidget* insetSlider() const { return mInset; }
    TessolHSliderEditWidget* opacitySlider() const { return mOpacity; }
    TessolCheckBox* repeatCheckBox() const { return mRepeat; }
    TessolButton* importButton() const { return mChooseLogoFileButton; }

public slots:
    void onExpandedChanged(bool expanded);
    void onImport();
    void onWatermarkChanged(int index);
    void onRepeat(int state);

private:
    TessolComboBox* mLogoFileComboBox = nullptr;
    QStandardItemModel* mLogoModel = nullptr;
    TessolButton* mChooseLogoFileButton = nullptr;
    TessolHSliderEditWidget* mSize = nullptr;
    TessolHSliderEditWidget* mInset = nullptr;
    TessolHSliderEditWidget* mOpacity = nullptr;
    TessolCheckBox* mRepeat = nullptr;
};
