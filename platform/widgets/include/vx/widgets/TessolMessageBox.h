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

    // A "Don't show this again" box below the text, ticked or not. Callers
    // read it after the box ran and store the answer themselves.
    void setDontShowMeThisAgain(bool checked);
    bool isDontShowMeThisAgainChecked() const;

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
