#pragma once
// The preview view. It draws its controller's composed image over the
// controller's background: one view, or the unedited and the edited image
// side by side (horizontal pairs) or one above the other (vertical pairs);
// a navigator controller also marks the region the main view shows.
//
// Drawing goes through OpenGL when a context can be made on this display,
// and through the raster engine otherwise (the offscreen and minimal
// platforms, or VX_CORE_VIEW_RASTER set in the environment). Both paths run
// the same painting code, so what is shown does not depend on the path.

#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;
class VXCoreViewController;

class VXCoreView : public QWidget {
    Q_OBJECT
public:
    explicit VXCoreView(QWidget* parent = nullptr);
    ~VXCoreView() override;

    // The controller drawn (not owned); the controller is told.
    void setController(VXCoreViewController* controller);
    VXCoreViewController* controller() const;

    // Whether this view draws through OpenGL.
    bool usesOpenGL() const { return mGLSurface != nullptr; }
    // Whether OpenGL can be used on this display at all (probed once per
    // process), and the renderer's description for the log ("raster" when
    // none).
    static bool openGLAvailable();
    static QString openGLDescription();
    // The version of the context the probe made (major * 10 + minor; 0 when
    // none).
    static int openGLVersion();

    // Paints the view's content into a rectangle (both paths, tests).
    void paintContent(QPainter& painter, const QRect& rect);

    void update();
    void repaint();
    // A repaint now (immediate) or when the event loop next runs.
    void setNeedsDisplay(bool immediate);
    // Sends the controller a mouse move at the pointer's position, so the
    // tool that just took over sets its cursor and overlay for where the
    // pointer is.
    void simulateMouseMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Input goes to the controller (the tool manager and the tool layers).
    bool event(QEvent* event) override;

private:
    QPointer<VXCoreViewController> mController;
    QWidget* mGLSurface = nullptr;
};
