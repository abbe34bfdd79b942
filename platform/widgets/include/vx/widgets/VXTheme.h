#pragma once
// The theme's colours. Most are fixed; the accent colours follow the user's
// choice, which the settings apply when they are loaded.

#include <QColor>

class VXTheme {
public:
    static QColor BACKGROUND_COLOR;             // behind previews and print pages
    static const QColor DEFAULT_ACCENT_COLOR;   // the accent before the user chooses one
    static QColor ACCENT_COLOR;
    static QColor SELECTED_ACCENT_IMAGE_COLOR;  // selection frames on images
    static QColor DISABLED_ACCENT_COLOR;        // the accent with alpha 125
};
