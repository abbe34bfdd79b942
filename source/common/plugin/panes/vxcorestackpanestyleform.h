#pragma once
// Private: the parts every effect pane's form shares: the style row (style
// buttons and the "More" menu button), and separator lines.

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include "vx/widgets/TessolToolButtonGroup.h"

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

} // namespace vxpaneform
