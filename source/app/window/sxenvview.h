#pragma once
// The page of a module environment in the main window's environment stack
// ("mLayersPage" for the layers environment). A plain container.

#include <QWidget>

class SXEnvView : public QWidget {
    Q_OBJECT
public:
    explicit SXEnvView(QWidget* parent = nullptr);
};
