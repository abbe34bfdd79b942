#pragma once
// The form for a new document: name, size preset, width and height in a
// chosen unit, resolution, colour profile and bit depth, and the code that
// builds the empty document from it. Sizes are held in pixels and shown in
// the unit the user picks; the resolution is held in pixels per inch.
// There is no proportion lock: each field changes only its own dimension.
//
// GUI thread.

#include <QDialog>
#include <QSizeF>

#include "vx/core/VXLength.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TessolDoubleLineEdit;
class SXDensityUnitComboBox;
class SXSizeUnitComboBox;

class SXNewFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit SXNewFileDialog(QWidget* parent = nullptr);
    ~SXNewFileDialog() override;

    // Builds the document from the form (its name, size, depth, density,
    // profile and size units). 0, or 1002 (logged) when the document
    // library refuses the size.
    VXResult createDocument();
    // The document createDocument made, not retained; null before.
    VXDocRef document() const { return mDocument.get(); }
    QSizeF pixelSize() const { return mPixelSize; }
    double resolution() const { return mResolution; } // pixels per inch

    void showSizeInUnit(char unit);

    // The preset rows: seven sizes, a separator and "Custom".
    static constexpr int kPresetCount = 7;
    static constexpr int kCustomRow = kPresetCount + 1;
    static QSizeF presetInches(int row);

public slots:
    virtual void onAccepted();
    void onPresetIndexChanged(int index);
    void onSizeUnitChanged(char unit);
    void onSwapWidthAndHeightClicked();
    void onDensityUnitChanged(char unit);
    void onWidthChanged(double value);
    void onHeightChanged(double value);
    void onResolutionChanged(double value);
    void setCustomPreset();

protected:
    // A value shown in a size unit, in pixels at the current resolution.
    double toPixels(double value, char unit) const;
    // How lengths and pixels convert at the current resolution.
    VXLengthRules lengthRules() const;

    QLabel* mLabelProfile = nullptr;
    QLabel* mLabelDepth = nullptr;
    QLineEdit* mNameEdit = nullptr;
    QComboBox* mPresetComboBox = nullptr;
    QToolButton* mSwapWidthAndHeightButton = nullptr;
    TessolDoubleLineEdit* mWidthEdit = nullptr;
    TessolDoubleLineEdit* mHeightEdit = nullptr;
    SXSizeUnitComboBox* mWidthSizeUnitComboBox = nullptr;
    SXSizeUnitComboBox* mHeightSizeUnitComboBox = nullptr;
    TessolDoubleLineEdit* mResolutionEdit = nullptr;
    SXDensityUnitComboBox* mResolutionComboBox = nullptr;
    QComboBox* mRGBColorProfileComboBox = nullptr;
    QComboBox* mBitDepthComboBox = nullptr;

    VXDocOwner mDocument;
    QSizeF mPixelSize;
    double mResolution = 300.0;
};
