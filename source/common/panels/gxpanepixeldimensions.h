#pragma once
// The pixel-dimensions pane: a read-out of the resized image's size in
// pixels and its file size, bit depth and scale. It sends nothing; the
// resize view writes the values after every change.

#include "vxcorestackpane.h"

class QFormLayout;
class QHBoxLayout;
class TessolDoubleLineEdit;
class TessolLabel;
class GXPaneController;

class GXPanePixelDimensions : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolLabel* label1 = nullptr;
        TessolLabel* fileSizeLabel = nullptr;
        QWidget* widthWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* label2 = nullptr;
        TessolDoubleLineEdit* widthEdit = nullptr;
        QWidget* heightWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* label3 = nullptr;
        TessolDoubleLineEdit* heightEdit = nullptr;
        void setupUi(QWidget* pane);
        void retranslateUi(QWidget* pane);
    };

    explicit GXPanePixelDimensions(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool hasResetButton() const override { return false; }
    bool hasRemoveButton() const override { return false; }

    // Written by the resize view, signals blocked.
    void setFileSizeText(const QString& text);
    void setPixelWidth(int width);
    void setPixelHeight(int height);
    QString fileSizeText() const;
    int pixelWidth() const;
    int pixelHeight() const;

    const Form& form() const { return *mUi; }

protected:
    ~GXPanePixelDimensions() override;
    void changeEvent(QEvent* event) override;

private:
    Form* mUi;
    GXPaneController* mController = nullptr;
};
