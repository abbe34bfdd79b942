#pragma once
// Private: the parts every pane's form shares: the style row (style buttons
// and the "More" menu button), separator lines, the form layout, rows across
// both columns, group labels, toggle buttons, sliders and their labels, and a
// parameter's range from its filter's description.

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFormLayout>
#include <algorithm>
#include <QByteArray>

#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/VXTheme.h"
#include "vxpanecf.h"

namespace vxpaneform {

inline TessolToolButtonGroup* styleGroup(QWidget* parent, QHBoxLayout** layout) {
    auto* group = new TessolToolButtonGroup(parent);
    group->setObjectName(QStringLiteral("styleGroupWidget"));
    *layout = new QHBoxLayout(group);
    (*layout)->setObjectName(QStringLiteral("horizontalLayout_2"));
    (*layout)->setSpacing(0);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return group;
}

// A style button's picture: a small swatch whose tone follows the button's
// place in the row, so the row reads from light to strong.
inline QIcon styleIcon(int index) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const int grey = 200 - 45 * index;
    painter.setBrush(QColor(grey, grey, grey));
    painter.setPen(QColor(90, 90, 90));
    painter.drawEllipse(2, 2, 16, 16);
    return QIcon(pixmap);
}

// Gives the button the picture at ":/VXWidgets/PresetButtons/<name>" (the
// pane library's own pictures and those of the effect panes); a name with
// no picture leaves the button as it is.
void setPanePicture(QAbstractButton* button, const char* name);

inline TessolToolButtonItem* styleButton(TessolToolButtonGroup* group, const char* name, const QString& text,
                                         bool checkable) {
    auto* button = new TessolToolButtonItem(group);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(50, 40);
    button->setIcon(styleIcon(group->findChildren<TessolToolButtonItem*>().size() - 1));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(checkable);
    button->setMouseTracking(true);
    button->setText(text); // a factory style's name: not translated
    group->layout()->addWidget(button);
    return button;
}

inline TessolToolButtonItem* moreButton(TessolToolButtonGroup* group) {
    auto* button = new TessolToolButtonItem(group);
    button->setObjectName(QStringLiteral("moreButton"));
    button->setMinimumSize(50, 40);
    button->setMouseTracking(true);
    button->setIconSize(QSize(20, 20));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setPanePicture(button, "More.png"); // a pane's own choice follows
    group->layout()->addWidget(button);
    return button;
}

inline QFrame* line(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

inline QFormLayout* paneLayout(QWidget* pane, int verticalSpacing) {
    auto* layout = new QFormLayout(pane);
    layout->setObjectName(QStringLiteral("formLayout"));
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->setFormAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(verticalSpacing);
    layout->setContentsMargins(10, 9, 10, 12);
    return layout;
}

inline void span(QFormLayout* layout, int row, QWidget* widget) {
    layout->setWidget(row, QFormLayout::SpanningRole, widget);
}

inline QWidget* rowWidget(QWidget* parent, const char* name, QHBoxLayout** layout, int spacing) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    *layout = new QHBoxLayout(w);
    (*layout)->setSpacing(spacing);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return w;
}

// A label and its combo box on one row of the form (label and field
// columns).
inline TessolComboBox* comboRow(QWidget* pane, QFormLayout* form, int row, const char* labelName,
                                const char* comboName, TessolLabel** label) {
    *label = new TessolLabel(pane);
    (*label)->setObjectName(QLatin1String(labelName));
    form->setWidget(row, QFormLayout::LabelRole, *label);
    auto* combo = new TessolComboBox(pane);
    combo->setObjectName(QLatin1String(comboName));
    combo->setComboStyle(0);
    form->setWidget(row, QFormLayout::FieldRole, combo);
    return combo;
}

inline TessolLabel* groupLabel(QWidget* parent, const char* name) {
    auto* label = new TessolLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setLabelStyle(4);
    return label;
}

// A row of toggle buttons of which one is chosen (an output channel, a
// tonal range): the chosen one shows in the accent colour. The rule goes
// into each button's own style sheet, which outranks the row's.
inline void markChosen(QWidget* row) {
    const QString chosen = VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QPushButton:checked { background-color: THEME_ACCENT_COLOR; color: white; border: none; "
        "border-radius: 2px; }"));
    for (TessolButton* button : row->findChildren<TessolButton*>())
        button->setStyleSheet(button->styleSheet() + chosen);
}

// Style buttons whose names are long (a row of three names of two words):
// a smaller text, and each button as wide as its name, so none is cut.
inline void fitStyleTexts(TessolToolButtonGroup* group, qreal scale) {
    for (TessolToolButtonItem* button : group->findChildren<TessolToolButtonItem*>()) {
        QFont font = button->font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(8, int(font.pixelSize() * scale)));
        button->setFont(font);
        button->setMinimumWidth(std::max(40, QFontMetrics(font).horizontalAdvance(button->text()) + 8));
    }
}

// Toggle buttons as wide as their texts (after the texts are set).
inline void fitToggleTexts(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* b : buttons)
        b->setMinimumWidth(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 14);
}

inline TessolButton* toggle(QWidget* parent, const char* name, int minimumWidth) {
    auto* button = new TessolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(minimumWidth, 20);
    button->setCheckable(true);
    return button;
}

template <typename Slider> Slider* slider(QWidget* parent, const char* name) {
    auto* s = new Slider(parent);
    s->setObjectName(QLatin1String(name));
    s->setMinimumWidth(154);
    return s;
}

// A slider over the colour wheel (0 ... 359 degrees).
template <typename Slider> Slider* hueSlider(QWidget* parent, const char* name) {
    auto* s = slider<Slider>(parent, name);
    s->setRange(0, 359);
    QList<QColor> hues;
    for (int h = 0; h <= 360; h += 60)
        hues << QColor::fromHsv(h % 360, 200, 220);
    s->setGradientColors(hues);
    return s;
}

inline void label(TessolHSliderEditWidgetBase* s, const QString& text, const char* name, const QString& tip) {
    s->setToolTip(tip);
    s->setLabelText(text);
    s->label()->setObjectName(QLatin1String(name));
}

inline CFRef<CFStringRef> cfString(const char* text) {
    return vxpanecf::string(QString::fromLatin1(text));
}

// The parameter's minimum and maximum in the filter's description; false
// (outputs untouched) without them.
inline bool paramRange(const VXCoreStackItem* item, const char* key, float* min, float* max) {
    CFDictionaryRef info = item ? item->paramInfoWithKey(key) : nullptr;
    CFTypeRef lo = vxpanecf::get(info, "FilterParameterMinimum");
    CFTypeRef hi = vxpanecf::get(info, "FilterParameterMaximum");
    if (!lo || !hi) return false;
    *min = float(vxpanecf::toDouble(lo, *min));
    *max = float(vxpanecf::toDouble(hi, *max));
    return true;
}

} // namespace vxpaneform
