#include "brmapviewbrowserview.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QWebEngineSettings>

#include <unistd.h>

#include "vx/core/VXLog.h"

BRMapViewBrowserView::BRMapViewBrowserView(QWidget* parent, const VXQtLog::LogParams* log)
    : QWebEngineView(parent), mLog(log) {
    // The view's own settings, not the profile's defaults: other web views
    // of the program keep theirs.
    applySettings(settings());
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) { setVisible(true); });
}

void BRMapViewBrowserView::prepareEngine() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
        qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    VXLogWithParams(
        kVXLogInfo, nullptr, kVXNoErr,
        "BRMapViewBrowserView: the program runs as root; the map's web engine runs without its sandbox");
}

bool BRMapViewBrowserView::engineAvailable() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    return QOpenGLContext::globalShareContext() != nullptr;
}

void BRMapViewBrowserView::applySettings(QWebEngineSettings* s) {
    if (!s) return;
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // No plug-in runs in the map, and its scripts open no windows.
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // The page's scripts, styles and embedded tiles are files of its
    // folder; what else it may load the page's content policy says.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
}

QSize BRMapViewBrowserView::sizeHint() const {
    const QWidget* parent = parentWidget();
    return parent ? parent->size() : QWebEngineView::sizeHint();
}

void BRMapViewBrowserView::contextMenuEvent(QContextMenuEvent* event) {
    event->ignore();
}

#include "moc_brmapviewbrowserview.cpp"
