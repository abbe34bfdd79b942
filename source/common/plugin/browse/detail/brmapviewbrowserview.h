#pragma once
// The map view's web view: JavaScript on, plug-ins and script-opened
// windows off, no context menu; as big as the panel it sits in, and shown
// once a load finishes, whatever its result.

#include <QWebEngineView>

#include "vx/framework/VXQtLog.h"

class BRMapViewBrowserView : public QWebEngineView {
    Q_OBJECT
public:
    // log: the map controller's channel (not owned; may be null).
    BRMapViewBrowserView(QWidget* parent, const VXQtLog::LogParams* log);

    const VXQtLog::LogParams* logChannel() const { return mLog; }
    // The page settings every page of this view gets.
    static void applySettings(QWebEngineSettings* settings);
    // Before the first web view of the process: the engine's sandbox
    // cannot start for the root user and the engine then ends the whole
    // program, so a program run as root runs the map without it (logged
    // once). Nothing changes for other users or when the environment
    // already says how.
    static void prepareEngine();
    // Whether the web engine can draw here: it needs the OpenGL context the
    // application shares with it, which a run without a display (the
    // offscreen and minimal platforms) does not have; the engine would end
    // the program there.
    static bool engineAvailable();

    QSize sizeHint() const override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const VXQtLog::LogParams* mLog = nullptr;
};
