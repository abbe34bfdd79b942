#pragma once
// The theme's colours. Most are fixed; the accent colours follow the user's
// choice, which the settings apply when they are loaded.

#include <QColor>
#include <QString>

class VXTheme {
public:
    static QColor BACKGROUND_COLOR;           // behind previews and print pages
    static const QColor DEFAULT_ACCENT_COLOR; // the accent before the user chooses one
    static QColor ACCENT_COLOR;
    static QColor SELECTED_ACCENT_IMAGE_COLOR;  // selection frames on images
    static QColor DISABLED_ACCENT_COLOR;        // the accent with alpha 125
    static QColor PANE_BACKGROUND_COLOR;        // behind a settings pane's controls
    static QColor PANE_HEADER_BACKGROUND_COLOR; // a settings pane's header
    static QColor BORDER_COLOR;                 // frames of thumbnails and panes
    static QColor SLIDER_GROOVE_COLOR;          // a slider's plain groove, where colour tracks start
    static QColor POPUP_BACKGROUND_COLOR;       // pop-ups and hovered rows of pickers
    // A colour as stylesheet text: "#rrggbb", or "rgba(r, g, b, a)" when it
    // is not opaque.
    static QString toString(const QColor& color);
};

class QApplication;

// The frame's theme: the colours behind the THEME_ placeholders of the
// widget stylesheets, and the application palette they sit in.
class VXThemeColors {
public:
    static QColor background();       // THEME_BACKGROUND_COLOR: behind the panels
    static QColor headerBackground(); // THEME_HEADER_BACKGROUND_COLOR: panel headers, menu bar
    static QColor footerBackground(); // THEME_FOOTER_BACKGROUND_COLOR: the footer bar
    static QColor panelBackground();  // panels and wells
    static QColor text();             // THEME_TEXT_COLOR
    static QColor dimText();          // secondary texts and disabled glyphs
    static QColor border();           // separators and splitter lines
    static QColor accent();           // THEME_ACCENT_COLOR (the user's accent)
};

// Replaces the THEME_... placeholders of a stylesheet with the theme's
// colours.
QString VXWidgetsReplaceThemedProperties(const QString& styleSheet);
// Reads a stylesheet (a file or a Qt resource) and replaces its
// placeholders; empty when it cannot be read.
QString VXWidgetsGetThemedStyleSheet(const QString& path);
// The same under the name other callers use.
inline QString VXWidgetsGetStyleSheet(const QString& path) {
    return VXWidgetsGetThemedStyleSheet(path);
}
// The dark palette and the Fusion style the widgets are drawn with.
void VXWidgetsApplyTheme(QApplication* application);
