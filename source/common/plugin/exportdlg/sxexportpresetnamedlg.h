#pragma once
// Asks for the name of an export preset. It refuses empty names, names of
// more than 64 characters, names of other stored export presets (ignoring
// case) and characters that cannot stand in a file name, and writes the
// accepted name into the preset; saving it is the caller's business.
//
// The modal run ends with 0 when a name was accepted and 1 when cancelled
// (the reverse of QDialog's codes; callers test for 0). Under a value
// responder of TessolDialogSeam ("preset-name") the name is answered there
// and checked by the same rules; a refused answer is asked again.

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QRegularExpressionValidator;
class SXExportParams2;
class TessolButton;

class SXExportPresetNameDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAccepted = 0;
    static constexpr int kCancelled = 1;
    static constexpr int kMaxNameLength = 64;

    SXExportPresetNameDlg(QWidget* parent, SXExportParams2* preset);
    int exec() override;
    // Escape, Cancel and the window's close button all end here.
    void reject() override;

    // The problem with a name (empty when it is acceptable).
    QString checkName(const QString& name) const;
    QLineEdit* nameEdit() const { return mPresetName; }

public slots:
    void returnKeyPressedSlot();
    void createButtonClickedSlot(bool checked = false);
    void cancelButtonClickedSlot(bool checked = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // True when accepted (the name is written into the preset).
    bool acceptName(const QString& typed, QString* problem);

    SXExportParams2* mPreset;
    QString mOpeningName;
    QStringList mExistingNames;
    QLineEdit* mPresetName;
    TessolButton* mSave;
    TessolButton* mCancel;
    QRegularExpressionValidator* mValidator;
};
