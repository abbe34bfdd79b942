#pragma once
// A small modal dialog asking for a filter preset's name: one line edit
// that refuses the characters a file name cannot hold (/ ? \ : * | < > ")
// and OK, enabled while the name holds more than white space. The filter
// pane's style commands use the shared save-style dialog; this one is for
// callers that only need a name. GUI thread only.
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;

class BRFilterPresetNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit BRFilterPresetNameDialog(QWidget* parent = nullptr);
    ~BRFilterPresetNameDialog() override;

    // The name as the line edit shows it.
    QString text() const;
    QLineEdit* nameEdit() const { return mName; }
    QDialogButtonBox* buttonBox() const { return mButtonBox; }

public slots:
    void textChangedSlot(const QString& text);

private:
    QLineEdit* mName = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
};
