#pragma once
// The plain window the full-screen preview lays over the main window's
// central widget: a toolbar area on top (the tool-options area outside the
// browse module; hidden in browse) and a contents area below that takes the
// main window's preview. It draws nothing but its background.
//
// GUI thread only.

#include <QWidget>

class QVBoxLayout;

class BRFullscreenPreview : public QWidget {
public:
    explicit BRFullscreenPreview(QWidget* parent = nullptr);
    ~BRFullscreenPreview() override;

    // The parent's size when the parent is a widget.
    QSize sizeHint() const override;

    // Reparent the widget into an area and add it to the area's layout.
    void addContentsWidget(QWidget* widget);
    void addToolbarWidget(QWidget* widget);
    // Take the widget out of an area's layout; it keeps its parent until
    // the caller reparents it.
    void removeContentsWidget(QWidget* widget);
    void removeToolbarWidget(QWidget* widget);
    void setToolbarVisible(bool visible);

    QWidget* toolbarArea() const;
    QWidget* contentsArea() const;

    // The x offset of a window on a screen whose available area starts at
    // `availableX` (device-independent pixels of the screen's own scale).
    static int screenXOffset(int availableX, qreal devicePixelRatio);

protected:
    // The parent's size changes after the window was laid over it (a switch
    // to full screen completes when the window manager says so): the window
    // keeps covering it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form {
        QVBoxLayout* verticalLayout = nullptr;
        QWidget* mToolbar = nullptr;
        QWidget* mFullscreenPreviewContents = nullptr;
    };
    void setupUi();
    void placeOverParent();
    QRect placement();

    Form* mUi = nullptr;
};
