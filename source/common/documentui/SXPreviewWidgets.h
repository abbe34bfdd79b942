#pragma once
// Small widgets around the document preview: the preview-option combo box,
// the busy spinner window, and the preview record.

#include <QWidget>

#include "vx/core/CBaseCore.h"
#include "vx/widgets/TessolControls.h"

class QLabel;
class QMovie;

// A combo box of preview options whose popup list has white text; opening
// it keeps the main window it belongs to active.
class SXPreviewOptionComboBox : public TessolComboBox {
    Q_OBJECT
public:
    explicit SXPreviewOptionComboBox(QWidget* parent = nullptr);
    ~SXPreviewOptionComboBox() override;

    void setItems(const QStringList& texts);
    // Selects the item of exactly this text; nothing changes when there is
    // none.
    void selectText(const QString& text);
    void showPopup() override;
    void hidePopup() override;
};

// A small frameless window playing the busy animation over a black rounded
// square; hidden and fully transparent until started.
class SXProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SXProgressSpinner(QWidget* parent = nullptr);
    void start();
    void stop();
    QMovie* movie() const { return mMovie; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMovie* mMovie = nullptr;
    QLabel* mLabel = nullptr;
};

// A preview record: a pointer and a number, both zero at first.
class SXPreviewObject : public CBaseCore {
public:
    SXPreviewObject() = default;
    void* pointer = nullptr;
    int32_t value = 0;

protected:
    ~SXPreviewObject() override = default;
};
