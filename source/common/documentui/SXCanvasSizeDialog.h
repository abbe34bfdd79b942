#pragma once
// "Canvas Size": asks for a new canvas size of an open document in inches,
// centimetres or pixels, with its resolution and a proportion lock. The
// dialog neither owns nor changes the document: after an accepted run the
// caller reads canvasSize, resolution and densityUnit and makes the
// undoable change itself. Sizes are held in pixels, the resolution in
// pixels per inch. Apply is enabled only while the size differs from the
// one the dialog started from.
//
// GUI thread.

#include <QDialog>
#include <QSize>

#include <optional>

#include "vx/core/VXLength.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackTypes.h"

class QCheckBox;
class QPushButton;
class SXDoc;
class SXDensityUnitComboBox;
class SXSizeUnitComboBox;
class TessolDoubleLineEdit;

class SXCanvasSizeDialog : public QDialog {
    Q_OBJECT
public:
    // canvasRect, when given, is the document's current canvas (it is
    // copied); otherwise the document's own size counts.
    SXCanvasSizeDialog(QWidget* parent, SXDoc* doc, const VXRectF* canvasRect);
    ~SXCanvasSizeDialog() override;

    // Reads size, units and resolution from the document and the settings.
    // 1005 (logged) without a document; the fields keep their defaults.
    VXResult initialize();
    void showSizeInUnit(char unit);
    // The new size, each side rounded to whole pixels.
    QSize canvasSize() const;
    double resolution() const { return mResolution; } // pixels per inch
    char densityUnit() const { return mDensityUnit; }
    // Modal; through the dialog seam when it answers for the user.
    int exec() override;

public slots:
    void onAccepted();
    void onSizeUnitChanged(char unit);
    void onDensityUnitChanged(char unit);
    void onWidthChanged(double value);
    void onHeightChanged(double value);
    void onResolutionChanged(double value);
    void onResetButtonPressed();

private:
    double toPixels(double value, char unit) const;
    // How lengths and pixels convert at the current resolution.
    VXLengthRules lengthRules() const;
    QSize referenceSize() const;

    TessolDoubleLineEdit* mWidthEdit = nullptr;
    TessolDoubleLineEdit* mHeightEdit = nullptr;
    TessolDoubleLineEdit* mResolutionEdit = nullptr;
    SXSizeUnitComboBox* mWidthSizeUnitComboBox = nullptr;
    SXSizeUnitComboBox* mHeightSizeUnitComboBox = nullptr;
    SXDensityUnitComboBox* mResolutionComboBox = nullptr;
    QCheckBox* mLockProportionsCheckbox = nullptr;
    QPushButton* mApplyButton = nullptr;
    // The field the user is typing in, while its keystrokes are handled.
    TessolDoubleLineEdit* mLiveField = nullptr;

    SXDoc* mDoc = nullptr;
    std::optional<VXRectF> mCanvasRect;
    float mWidth = 0;
    float mHeight = 0;
    QSize mStartSize;
    double mResolution = 72.0;
    char mDensityUnit = 1;
};
