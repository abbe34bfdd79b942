#pragma once
// The document-size pane: the output size of the photo (width and height in
// a size unit), its resolution, a menu of printer resolutions and a menu of
// crop presets that crops and resizes in one step. Every edit is a numbered
// message to the resize controller, bracketed into one undo step; the
// resize view writes the model back through the accessors, signals blocked,
// so a value the model refuses never stays in the pane.

#include <QMap>
#include <QString>

#include "vxcorestackpane.h"

class KMFCropPresets;
class KMFCropToolData;
class QAction;
class QFormLayout;
class QHBoxLayout;
class GXPaneController;
class GXPaneCropTool;
class GXPanePixelDimensions;
class GXTypedRange;
class TessolComboBox;
class TessolDoubleLineEdit;
class TessolLabel;
class TessolMenu;
class TessolPopupMenuButton;

class GXPaneDocumentSize : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_5 = nullptr;
        TessolLabel* label1 = nullptr;
        TessolPopupMenuButton* presetComboBox = nullptr;
        QWidget* widthWidget = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        TessolLabel* label2 = nullptr;
        TessolDoubleLineEdit* widthEdit = nullptr;
        TessolComboBox* widthComboBox = nullptr;
        QWidget* heightWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* label3 = nullptr;
        TessolDoubleLineEdit* heightEdit = nullptr;
        TessolComboBox* heightComboBox = nullptr;
        QWidget* resolutionWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* label4 = nullptr;
        QWidget* resolutionEditMenuWidget = nullptr;
        QHBoxLayout* resolutionEditMenuLayout = nullptr;
        TessolDoubleLineEdit* resolutionEdit = nullptr;
        TessolPopupMenuButton* resolutionMenuButton = nullptr;
        TessolComboBox* resolutionComboBox = nullptr;
        void setupUi(QWidget* pane);
        void retranslateUi(QWidget* pane);
    };

    explicit GXPaneDocumentSize(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool hasRemoveButton() const override { return false; }

    // The preset the crop tool should take when it becomes active; always
    // reports a category and index (see the implementation).
    KMFCropToolData* cropToolPreset(QString* category, int* index, bool preferCurrent);
    // The resolution unit of the resolution list (1 per inch, 2 per cm).
    int resolutionUnit() const;
    // After the controller applied or reset a crop: the preset shows and
    // goes to the resize; the unit list follows the unit code (-1: unchanged).
    void applyCropPresetToSize(const QString& category, int index, int unitCode, bool withResolution);
    // Makes a preset current and shows its name; sends nothing (undo).
    void setCropPresetByName(const QString& category, int index);

    // Accessors of the resize view's refresh; the setters block signals.
    double widthValue() const;
    void setWidthValue(double value);
    int widthUnitIndex() const;
    void setWidthUnitIndex(int index);
    double heightValue() const;
    void setHeightValue(double value);
    int heightUnitIndex() const;
    void setHeightUnitIndex(int index);
    double resolutionValue() const;
    void setResolutionValue(double value);
    int resolutionUnitIndex() const;
    void setResolutionUnitIndex(int index);

    int unitCodeForIndex(int index) const { return mUnitCodes.value(index, 100); }
    int resolutionUnitForIndex(int index) const { return mResolutionUnits.value(index, 1); }
    int indexOfUnitCode(int code) const;
    int indexOfResolutionUnit(int unit) const;

    QString cropCategory() const { return mCropCategory; }
    int cropIndex() const { return mCropIndex; }
    bool customSizeActive() const { return mCustomSizeActive; }
    TessolMenu* presetMenu() const { return mPresetMenu; }
    TessolMenu* resolutionMenu() const { return mResolutionMenu; }
    const Form& form() const { return *mUi; }

public slots:
    void onExpandedChanged(bool expanded);
    void onToolBarCropChanged();
    void onUpdateInternalCropPreset(const QString& name, double width, double height, int dimUnit);
    void setCropPreset(const QString& category, int index, bool forCropTool, bool forResize);
    void setCropPreset(KMFCropToolData* cropData, bool forCropTool, bool forResize);
    void customPresetsChangedSlot();
    void onResetClicked() override;
    void onWidthEditValueChanged(double newValue);
    void onWidthEditValueChanging(double newValue);
    void onHeightEditValueChanged(double newValue);
    void onHeightEditValueChanging(double newValue);
    void onWidthComboBoxCurrentIndexChanged(int index);
    void onHeightComboBoxCurrentIndexChanged(int index);
    void onResolutionComboBoxCurrentIndexChanged(int index);
    void onResolutionEditValueChanging(double newValue);
    void onResolutionEditValueChanged(double newValue);
    void onResolutionMenuButtonTriggered(QAction* action);
    void onPresetComboBoxTriggered(QAction* action);

protected:
    ~GXPaneDocumentSize() override;
    void changeEvent(QEvent* event) override;

private:
    VXResult bind(const VXCoreStackPaneBindInfo& info);
    void publish(int32_t message, int64_t integer = 0, double real = 0.0);
    void openChange();
    void closeChange();
    void updateCustomCropPreset();
    void showPresetName(const QString& name);
    void runCustomSizesDialog();
    void readExpandedState();

    Form* mUi;
    GXPaneCropTool* mCropToolCtrlr = nullptr;
    KMFCropPresets* mCropPresets = nullptr;
    GXPaneController* mController = nullptr;
    GXPanePixelDimensions* mPixelDimensionsPane = nullptr;
    TessolMenu* mPresetMenu = nullptr;
    TessolMenu* mResolutionMenu = nullptr;
    bool mCustomSizeActive = false;
    // A typed change this pane opened and has not closed yet.
    bool mChangeOpen = false;
    QString mCropCategory;
    int mCropIndex = 0;
    QMap<int, int> mUnitCodes;
    QMap<int, int> mResolutionUnits;
    GXTypedRange* mWidthTyped = nullptr;
    GXTypedRange* mHeightTyped = nullptr;
    GXTypedRange* mResolutionTyped = nullptr;
    QMetaObject::Connection mPresetsConnection;
};
