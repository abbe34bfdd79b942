#pragma once
// The "Resize" pane: whether exported photos are resized, by which of seven
// rules, the target values with their units, the resolution written into
// the files, how a fixed box is filled, enlarging and turning to match, and
// the proportion lock; the shared list of common sizes and the user's
// custom sizes.
//
// An emptied or zero resolution field is never stored: the preset keeps its
// resolution, and unit conversions need a resolution above 0.

#include <QStringList>
#include <QValidator>

#include "sxexportpane.h"

class QAction;
class QLineEdit;
class QMenu;
class SXExportResizeParams;
class TessolCheckBox;
class TessolComboBox;
class TessolLabel;
class TessolPopupMenuButton;
class TessolStackedWidget;
class TessolToolButton;

// Whole numbers from a minimum to a maximum; an empty field or "0" is never
// acceptable, so the field cannot be emptied.
class DimensionIntValidator : public QValidator {
    Q_OBJECT
public:
    DimensionIntValidator(int32_t minimum, int32_t maximum, QObject* parent = nullptr)
        : QValidator(parent), mMinimum(minimum), mMaximum(maximum) {}
    State validate(QString& text, int& pos) const override;

private:
    int32_t mMinimum;
    int32_t mMaximum;
};

class SXExportResizePane : public SXExportPane {
    Q_OBJECT
public:
    SXExportResizePane(TessolPane* frame, SXExportDlg2* dialog);

    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override { return true; }
    void setPaneEnabled(bool enabled) override;
    void setReferenceSize(float width, float height);

    // Field formats: pixels as whole numbers, other units with 2 decimals.
    static QString lengthText(double value, int32_t unit);

    TessolComboBox* typeBox() const { return mResizeType; }
    QLineEdit* widthEdit() const { return mWidthEdit; }
    QLineEdit* heightEdit() const { return mHeightEdit; }
    TessolComboBox* dimensionUnitsBox() const { return mDimensionUnits; }
    TessolToolButton* lockButton() const { return mLockBtn; }
    QLineEdit* longEdgeEdit() const { return mLongEdgeEdit; }
    TessolComboBox* longEdgeUnitsBox() const { return mLongEdgeUnits; }
    QLineEdit* shortEdgeEdit() const { return mShortEdgeEdit; }
    QLineEdit* widthPageEdit() const { return mWidthLineEdit; }
    QLineEdit* heightPageEdit() const { return mHeightLineEdit; }
    QLineEdit* megapixelsEdit() const { return mMegapixelsEdit; }
    QLineEdit* percentEdit() const { return mPercentEdit; }
    QLineEdit* resolutionEdit() const { return mResolution; }
    TessolComboBox* resolutionUnitsBox() const { return mResUnits; }
    TessolComboBox* cropBox() const { return mCrop; }
    TessolCheckBox* dontEnlargeBox() const { return mDontEnlarge; }
    TessolCheckBox* rotateToMatchBox() const { return mRotateToMatch; }
    TessolPopupMenuButton* commonSizesButton() const { return mCommonSizes; }
    QMenu* sizePresetMenu() const { return mSizeMenu; }
    TessolStackedWidget* pages() const { return mStackedWidget; }

public slots:
    void onReset();
    void onTypeChanged(int index);
    void onOffChangedSlot(bool on) override;
    void onExpandedChanged(bool expanded);
    void onDontEnlargeClicked(bool checked);
    void onRotateToMatchClicked(bool checked);
    void onDimensionUnitsChanged(int index);
    void onResUnitsChanged(int index);
    void onResolutionChanged(const QString& text);
    void onLockBtn(bool checked);
    void onDimensionWidthChanged(const QString& text);
    void onDimensionHeightChanged(const QString& text);
    void onWidthChanged(const QString& text);
    void onHeightChanged(const QString& text);
    void onWidthUnitsChanged(int index);
    void onHeightUnitsChanged(int index);
    void onLongEdgeChanged(const QString& text);
    void onLongEdgeUnitsChanged(int index);
    void onShortEdgeChanged(const QString& text);
    void onShortEdgeUnitsChanged(int index);
    void onSizePresetChanged(QAction* action);
    void onCropChanged(int index);
    void onPercentChanged(const QString& text);
    void onMegapixelsChanged(const QString& text);

private:
    int32_t typeCode() const;
    static int32_t unitCode(const TessolComboBox* box);
    int32_t resolutionUnitCode() const;
    // Pixels per inch from the field; 0 when the field holds none.
    double resolutionPerInch() const;
    void setLengthValidator(QLineEdit* edit, int32_t unit);
    void showDimensions(int32_t unit, double width, double height);
    void showPage(int32_t type);
    void primePage(int32_t type);
    void applyEnabled();
    void buildSizeMenu();
    void runCustomSizes();

    float mReferenceWidth = 0;
    float mReferenceHeight = 0;
    double mWidth = 0;
    double mHeight = 0;
    double mWidthRatio = 0;
    double mHeightRatio = 0;
    int32_t mDimensionUnit = 0;
    int32_t mLongEdgeUnit = 0;
    int32_t mShortEdgeUnit = 0;
    int32_t mResolutionUnit = 0;
    bool mLoading = false;
    bool mPaneEnabled = true;
    // The width and height texts showing the photo's size for a preset
    // that names none (empty when the preset names its own).
    QStringList mShownPhotoSize;

    TessolComboBox* mResizeType;
    TessolStackedWidget* mStackedWidget;
    TessolPopupMenuButton* mCommonSizes;
    QMenu* mSizeMenu;
    QLineEdit* mWidthEdit;
    QLineEdit* mHeightEdit;
    TessolComboBox* mDimensionUnits;
    TessolToolButton* mLockBtn;
    TessolLabel* mEdgeLabel;
    QLineEdit* mLongEdgeEdit;
    TessolComboBox* mLongEdgeUnits;
    QLineEdit* mShortEdgeEdit;
    TessolComboBox* mShortEdgeUnits;
    QLineEdit* mWidthLineEdit;
    TessolComboBox* mWidthUnits;
    QLineEdit* mHeightLineEdit;
    TessolComboBox* mHeightUnits;
    QLineEdit* mMegapixelsEdit;
    QLineEdit* mPercentEdit;
    QLineEdit* mResolution;
    TessolComboBox* mResUnits;
    TessolComboBox* mCrop;
    TessolCheckBox* mDontEnlarge;
    TessolCheckBox* mRotateToMatch;
};
