#pragma once
// The dialog shown while a filter runs in the host program: a line of text
// and a Cancel button. Cancel (or Escape, or closing it) ends the run.

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QVBoxLayout;

class PCPhotoshopPluginDlg : public QDialog {
    Q_OBJECT
public:
    explicit PCPhotoshopPluginDlg(QWidget* parent = nullptr);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
