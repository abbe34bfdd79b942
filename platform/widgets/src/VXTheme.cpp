/*
 * Holds the application's dark colours and applies them in two ways. VXWidgetsApplyTheme sets
 * style, palette and font for the whole application, while VXWidgetsReplaceThemedProperties fills
 * THEME_ names in style sheet text with colour values. Both read VXThemeColors, whose colours are
 * fixed except for the accent, which comes from the changeable static VXTheme::ACCENT_COLOR. A
 * colour is read at the moment of the call, so a palette or sheet made earlier keeps the old
 * accent until it is made again.
 */
#include "vx/widgets/VXTheme.h"

QColor VXTheme::BACKGROUND_COLOR = QColor(38, 38, 38);
// Stays above the two colours copied from it: statics of one file are initialised in the order
// they are defined. The copies are independent, so changing ACCENT_COLOR later leaves
// SELECTED_ACCENT_IMAGE_COLOR and DISABLED_ACCENT_COLOR as they are.
const QColor VXTheme::DEFAULT_ACCENT_COLOR = QColor(0x1e, 0x90, 0xe6);
QColor VXTheme::ACCENT_COLOR = VXTheme::DEFAULT_ACCENT_COLOR;
QColor VXTheme::SELECTED_ACCENT_IMAGE_COLOR = VXTheme::DEFAULT_ACCENT_COLOR;
QColor VXTheme::DISABLED_ACCENT_COLOR = QColor(0x1e, 0x90, 0xe6, 125);
QColor VXTheme::PANE_BACKGROUND_COLOR = QColor(48, 48, 52);
QColor VXTheme::PANE_HEADER_BACKGROUND_COLOR = QColor(44, 44, 48);
QColor VXTheme::SLIDER_GROOVE_COLOR = QColor(67, 66, 65);
QColor VXTheme::BORDER_COLOR = QColor(20, 20, 22);
QColor VXTheme::POPUP_BACKGROUND_COLOR = QColor(60, 60, 66);

// Gives the short form for opaque colours and keeps the alpha otherwise, as a whole number from 0
// to 255. DEFAULT_ACCENT_COLOR becomes "#1e90e6", DISABLED_ACCENT_COLOR becomes "rgba(30, 144,
// 230, 125)".
QString VXTheme::toString(const QColor& color) {
    if (color.alpha() == 255) return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// The application's style: Fusion, without the desktop theme's stock icons on dialog buttons. Those
// icons (a green arrow on OK, a red cross on Cancel) come from the desktop's icon theme, clash with
// the dark frame and sit against the label with no gap; the frame's own dialogs use text buttons.
class VXApplicationStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the base style, so the caller must not delete it.
    explicit VXApplicationStyle(QStyle* base) : QProxyStyle(base) {
        setObjectName(base->objectName()); // styles made "like the application's" by name stay Fusion
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // The one hint answered here; the others go on to the base style.
        if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QColor VXThemeColors::background() {
    return QColor(28, 28, 30);
}
QColor VXThemeColors::headerBackground() {
    return QColor(44, 44, 48);
}
QColor VXThemeColors::footerBackground() {
    return QColor(36, 36, 40);
}
QColor VXThemeColors::panelBackground() {
    return QColor(48, 48, 52);
}
QColor VXThemeColors::text() {
    return QColor(222, 222, 226);
}
QColor VXThemeColors::dimText() {
    return QColor(140, 140, 148);
}
QColor VXThemeColors::border() {
    return QColor(20, 20, 22);
}
QColor VXThemeColors::accent() {
    return VXTheme::ACCENT_COLOR;
}

// Works on a copy and replaces plain text, matching case, wherever a name occurs. The inserted
// values look like "#141416" for the border colour and contain no THEME_ name, so a later
// replacement can't alter an earlier one. A name not listed here stays in the text.
QString VXWidgetsReplaceThemedProperties(const QString& styleSheet) {
    // HexRgb has no alpha, so a translucent colour would come out opaque in a sheet.
    auto name = [](const QColor& c) { return c.name(QColor::HexRgb); };
    QString s = styleSheet;
    // Longer names first: THEME_BACKGROUND_COLOR is a suffix of the others.
    s.replace(QLatin1String("THEME_PANE_SELECTED_BORDER_COLOR"), name(VXThemeColors::text()));
    s.replace(QLatin1String("THEME_HEADER_BACKGROUND_COLOR"), name(VXThemeColors::headerBackground()));
    s.replace(QLatin1String("THEME_FOOTER_BACKGROUND_COLOR"), name(VXThemeColors::footerBackground()));
    s.replace(QLatin1String("THEME_PANEL_BACKGROUND_COLOR"), name(VXThemeColors::panelBackground()));
    // Taken from the changeable static, unlike the panel colour above, which is fixed; the two
    // only start out equal at (48, 48, 52).
    s.replace(QLatin1String("THEME_PANE_BACKGROUND_COLOR"), name(VXTheme::PANE_BACKGROUND_COLOR));
    s.replace(QLatin1String("THEME_LINE_SEPARATOR_COLOR"), name(VXThemeColors::border()));
    s.replace(QLatin1String("THEME_BACKGROUND_COLOR"), name(VXThemeColors::background()));
    s.replace(QLatin1String("THEME_TEXT_COLOR"), name(VXThemeColors::text()));
    s.replace(QLatin1String("THEME_ACCENT_COLOR"), name(VXThemeColors::accent()));
    s.replace(QLatin1String("THEME_BORDER_COLOR"), name(VXThemeColors::border()));
    return s;
}

// A file that can't be opened gives an empty string, which as a style sheet sets nothing; no error
// is logged here.
QString VXWidgetsGetThemedStyleSheet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return VXWidgetsReplaceThemedProperties(QString::fromUtf8(file.readAll()));
}

void VXWidgetsApplyTheme(QApplication* application) {
    if (!application) return;
    // If Qt has no Fusion style, the current style stays and only palette and font are applied.
    // The application takes ownership of the style it is given.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application->setStyle(new VXApplicationStyle(fusion));
    QPalette p;
    const QColor window = VXThemeColors::panelBackground();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, VXThemeColors::text());
    p.setColor(QPalette::Base, QColor(34, 34, 37));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, VXThemeColors::headerBackground());
    p.setColor(QPalette::ToolTipText, VXThemeColors::text());
    p.setColor(QPalette::Text, VXThemeColors::text());
    p.setColor(QPalette::Button, QColor(58, 58, 63));
    p.setColor(QPalette::ButtonText, VXThemeColors::text());
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, VXThemeColors::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, VXThemeColors::accent());
    p.setColor(QPalette::Light, QColor(70, 70, 76));
    p.setColor(QPalette::Midlight, QColor(62, 62, 68));
    p.setColor(QPalette::Mid, QColor(40, 40, 44));
    p.setColor(QPalette::Dark, QColor(24, 24, 26));
    p.setColor(QPalette::Shadow, Qt::black);
    // Must follow the calls above: setColor without a colour group writes the role for all groups,
    // so it would overwrite these dimmed Disabled entries.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, VXThemeColors::dimText());
    application->setPalette(p);
    // The frame's compact type size.
    QFont font = application->font();
    font.setPointSizeF(9.0);
    application->setFont(font);
}
