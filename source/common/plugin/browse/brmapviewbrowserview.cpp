#include "brmapviewbrowserview.h"

#include <QContextMenuEvent>
#include <QWebEngineSettings>

BRMapViewBrowserView::BRMapViewBrowserView(QWidget* parent, const VXQtLog::LogParams* log)
    : QWebEngineView(parent), mLog(log) {
    // The view's own settings, not the profile's defaults: other web views
    // of the program keep theirs.
    applySettings(settings());
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) { setVisible(true); });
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
