#pragma once
// The "Preview Off" badge that floats over the document preview while the
// preview shows the photo without its edits. It is a child of the preview
// widget, centred horizontally with its bottom edge 100 pixels above the
// widget's, and follows the widget's moves and resizes and the signal hub's
// display-mode changes.

#include <QPointer>
#include <QWidget>

#include "vx/framework/VXPreviewDisplayMode.h"

class QLabel;

class SXPreviewOffOverlay : public QWidget {
    Q_OBJECT
public:
    // `window` is the main window the overlay belongs to; `preview` the
    // widget it floats over (its parent).
    SXPreviewOffOverlay(QWidget* window, QWidget* preview);
    ~SXPreviewOffOverlay() override;

    VXPreviewDisplayMode displayMode() const { return mDisplayMode; }
    bool overlayVisible() const { return mVisible; }
    QLabel* label() const { return mLabel; }

    void setVisible(bool visible) override;

public slots:
    void updateDisplayMode(VXPreviewDisplayMode mode);
    void updatePosition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> mWindow;
    QPointer<QWidget> mPreview;
    QLabel* mLabel = nullptr;
    VXPreviewDisplayMode mDisplayMode = VXPreviewDisplayMode(0);
    bool mVisible = false;
};
