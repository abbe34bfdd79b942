/*
 * Paints a fixed 520 by 300 picture, a dark gradient with the product name and a starting line,
 * and hands it to QSplashScreen as the splash image.
 */
#include "vx/widgets/VXSplashScreen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap panel(const QString& productName) {
    QPixmap pixmap(520, 300);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 0, pixmap.height());
    g.setColorAt(0, QColor(38, 44, 56));
    g.setColorAt(1, QColor(18, 20, 26));
    p.fillRect(pixmap.rect(), g);
    p.setPen(QColor(235, 238, 245));
    QFont f = p.font();
    f.setPointSize(30);
    f.setBold(true);
    p.setFont(f);
    // Centred in the top 260 pixels, so the name sits around y = 130; the smaller line is centred
    // between 120 and 300, around y = 210, below it.
    p.drawText(pixmap.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, productName);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(150, 158, 172));
    p.drawText(pixmap.rect().adjusted(0, 120, 0, 0), Qt::AlignCenter, QStringLiteral("Starting..."));
    return pixmap;
}

} // namespace

VXSplashScreen::VXSplashScreen(const QString& productName) : QSplashScreen(panel(productName)) {
    setObjectName(QStringLiteral("VXSplashScreen"));
}

#include "vx/widgets/moc_VXSplashScreen.cpp"
