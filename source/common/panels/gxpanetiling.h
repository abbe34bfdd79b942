#pragma once
// The tiling pane: cuts a large print into tiles written as separate files.
// Tile size (or the number of columns and rows), overlap, file type and
// output folder; the line under "Output:" shows the tile count, or the size
// of one tile when tiling by count. The header's switch turns tiling on or
// off. Every change is a bracketed message to the resize controller; the
// resize view calls updateFromModel after each.

#include <QString>

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class GXModel;
class GXPaneController;
class GXTypedRange;
class TessolComboBox;
class TessolDoubleLineEdit;
class TessolLabel;

class GXPaneTiling : public VXCoreStackPane {
    Q_OBJECT
public:
    // The fourth entry of the width and height lists tiles by count.
    static constexpr int kByCountIndex = 4;

    struct Form {
        QVBoxLayout* verticalLayout = nullptr;
        QWidget* tileSizeWidget = nullptr;
        QFormLayout* formLayout = nullptr;
        TessolLabel* titleTileSizeLabel = nullptr;
        QWidget* widthWidget = nullptr;
        TessolLabel* titleWidthLabel = nullptr;
        TessolDoubleLineEdit* widthEdit = nullptr;
        TessolComboBox* widthComboBox = nullptr;
        QWidget* heightWidget = nullptr;
        TessolLabel* titleHeightLabel = nullptr;
        TessolDoubleLineEdit* heightEdit = nullptr;
        TessolComboBox* heightComboBox = nullptr;
        QWidget* overlapWidget = nullptr;
        TessolLabel* titleOverlapLabel = nullptr;
        TessolDoubleLineEdit* overlapEdit = nullptr;
        TessolComboBox* overlapComboBox = nullptr;
        QFrame* line = nullptr;
        QWidget* tileWidget = nullptr;
        QFormLayout* formLayout_2 = nullptr;
        TessolLabel* titleOutputLabel = nullptr;
        QWidget* widget = nullptr;
        TessolLabel* titleTileCountLabel = nullptr;
        TessolLabel* tileCountLabel = nullptr;
        TessolLabel* titleFileTypeLabel = nullptr;
        TessolComboBox* fileTypeComboBox = nullptr;
        TessolLabel* titleLocationLabel = nullptr;
        QWidget* filePathWidget = nullptr;
        QLineEdit* filePathLineEdit = nullptr;
        QPushButton* filePathButton = nullptr;
        QWidget* resetWidget = nullptr;
        void setupUi(QWidget* pane);
        void retranslateUi(QWidget* pane);
    };

    explicit GXPaneTiling(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool hasRemoveButton() const override { return false; }

    // Shows the model's tiling values, signals blocked.
    void updateFromModel();
    // The folder as the user knows it (the desktop and pictures folders by
    // their display names), shortened in the middle to the field's width.
    void showOutputFolder(const QString& path);
    // The text shown for a folder before shortening.
    static QString folderDisplayText(const QString& path);
    QString outputFolderText() const { return mFolderText; }

    const Form& form() const { return *mUi; }

public slots:
    void onOnOffChanged(bool on);
    void onWidthEditValueChanged(double value);
    void onWidthEditValueChanging(double value);
    void onHeightEditValueChanged(double value);
    void onHeightEditValueChanging(double value);
    void onWidthComboBoxCurrentIndexChanged(int index);
    void onHeightComboBoxCurrentIndexChanged(int index);
    void onOverlapEditValueChanged(double value);
    void onOverlapEditValueChanging(double value);
    void onOverlapComboBoxCurrentIndexChanged(int index);
    void onFileTypeComboBoxCurrentIndexChanged(int index);
    void onFilePathButtonClicked();
    void onResetClicked() override;

protected:
    ~GXPaneTiling() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VXResult bind(const VXCoreStackPaneBindInfo& info);
    GXModel* model() const;
    void publish(int32_t message, int64_t integer = 0, double real = 0.0);
    void sendSize(int32_t message, GXTypedRange* typed, double value);
    void updateTileInfo(GXModel* model);
    void setControlsEnabled(bool on);
    void elideOutputFolder();

    Form* mUi;
    GXPaneController* mController = nullptr;
    bool mLastOnOff = false;
    bool mUpdating = false;
    // A change this pane opened while a value was typed and not closed yet.
    bool mChangeOpen = false;
    QString mFolderText;
    GXTypedRange* mWidthTyped = nullptr;
    GXTypedRange* mHeightTyped = nullptr;
    GXTypedRange* mOverlapTyped = nullptr;
};
