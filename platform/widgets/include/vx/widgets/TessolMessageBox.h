#pragma once
// The application's message box. exec() goes through TessolDialogSeam.

#include <QMessageBox>

class TessolMessageBox : public QMessageBox {
    Q_OBJECT
public:
    explicit TessolMessageBox(QWidget* parent = nullptr);
    TessolMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons = NoButton,
                     QWidget* parent = nullptr);

    int exec() override;

    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton defaultButton = NoButton);
};
