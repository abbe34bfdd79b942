#pragma once
// One text watermark entry: a line of text with rename tokens, its font,
// colours, fill, style and alignment, size, inset, opacity and place. A
// stored font that is not installed is kept as it is until the user picks
// another font.

#include "sxwatermarkpanebase.h"

class QButtonGroup;
class TessolButton;
class TessolCheckBox;
class TessolColorButton;
class TessolFontComboBox;
class TessolTokenBox;
class TessolTokenBoxUserData;

class SXTextWatermarkPane : public SXWatermarkPaneBase {
    Q_OBJECT
public:
    explicit SXTextWatermarkPane(QWidget* parent = nullptr);

    void loadEntry(const SXExportWatermarkEntry& entry) override;
    void saveEntry(SXExportWatermarkEntry& entry) override;

    TessolTokenBox* tokenBox() const { return mNameEdit; }
    TessolFontComboBox* fontComboBox() const { return mTextFamilyComboBox; }
    TessolColorButton* textColorButton() const { return mTextColorButton; }
    TessolColorButton* fillColorButton() const { return mFillColorButton; }
    TessolCheckBox* fillCheckBox() const { return mFillCheckBox; }
    TessolHSliderEditWidget* sizeSlider() const { return mSize; }
    TessolHSliderEditWidget* insetSlider() const { return mInset; }
    TessolHSliderEditWidget* opacitySlider() const { return mOpacity; }
    QAbstractButton* styleButton(int index) const; // 0 bold, 1 italic, 2 underline
    QAbstractButton* alignButton(int index) const; // 0 left, 1 centre, 2 right

public slots:
    void onTextChanged();
    void onAddToken();
    void onTokenMenuClicked(QPoint globalPosition, TessolTokenBoxUserData* data);
    void onFontFamilyComboBoxChanged(int index);
    void onTextColorButton();
    void onFillColorButton();
    void onFillColor();

private:
    TessolTokenBox* mNameEdit = nullptr;
    TessolButton* mAddToken = nullptr;
    TessolFontComboBox* mTextFamilyComboBox = nullptr;
    TessolColorButton* mTextColorButton = nullptr;
    TessolColorButton* mFillColorButton = nullptr;
    TessolCheckBox* mFillCheckBox = nullptr;
    QAbstractButton* mStyle[3] = {};
    QAbstractButton* mAlign[3] = {};
    QButtonGroup* mAlignGroup = nullptr;
    TessolHSliderEditWidget* mSize = nullptr;
    TessolHSliderEditWidget* mInset = nullptr;
    TessolHSliderEditWidget* mOpacity = nullptr;
    // The stored family while the user has not picked one (it may not be
    // installed); empty once a family was picked.
    QString mStoredFont;
};
