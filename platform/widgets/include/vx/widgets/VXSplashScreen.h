#pragma once
// The start-up splash: the product name on a plain panel.

#include <QSplashScreen>
#include <QString>

class VXSplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    explicit VXSplashScreen(const QString& productName);
};
