#pragma once
// The save-style and delete-style dialogs. Both go through TessolDialogSeam
// when a run must not show them: the save dialog asks for a "style-save"
// value (the name; asked again, with the refusal in the request, while the
// name is refused), the delete dialog for a "style-delete" value (the
// identifier of one of the offered styles).

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a new style name. The name field refuses "*" (the mark of a
// modified style); the Save button is enabled while the field holds text;
// on Save the trimmed name goes to the name check and a refused name shows
// "%1 '%2' already exists. Please enter another name." and keeps the
// dialog open.
class VXCoreSaveStyleDialog : public QDialog {
    Q_OBJECT
public:
    // Answers whether a (trimmed) name may be used.
    using NameCheck = std::function<bool(const QString& name)>;

    explicit VXCoreSaveStyleDialog(QWidget* parent = nullptr);
    // Kind word ("Style", "Preset"), window title and placeholder.
    void setLabels(const QString& kind, const QString& title, const QString& placeholder);
    void setNameCheck(NameCheck check) { mCheck = std::move(check); }
    QString styleName() const;
    QString kind() const { return mKind; }
    QLineEdit* nameEdit() const { return mEdit; }
    QPushButton* saveButton() const { return mSave; }

    // Whether a name may be saved: not empty, no "*", and the check agrees;
    // otherwise the message to show (empty for an empty name).
    bool acceptsName(const QString& name, QString* message) const;
    int exec() override;

public slots:
    void accept() override;

private:
    QString mKind;
    QLineEdit* mEdit;
    QPushButton* mSave;
    NameCheck mCheck;
};

// Lets the user choose one style to delete: a first, disabled entry
// " - Select %1 to Delete - ", then one entry per style (name shown,
// identifier as data). OK reads "Delete" and is enabled while a style is
// chosen.
class VXCoreDeleteStyleDialog : public QDialog {
    Q_OBJECT
public:
    // styles: (name, identifier) of the styles to offer, in that order.
    VXCoreDeleteStyleDialog(QWidget* parent, const QList<QPair<QString, QString>>& styles,
                            const QString& kind);
    // The identifier chosen when the dialog was accepted; empty otherwise.
    QString selectedStyle() const;
    QComboBox* styleCombo() const { return mCombo; }
    QPushButton* deleteButton() const { return mDelete; }
    int exec() override;

private:
    QString mKind;
    QComboBox* mCombo;
    QPushButton* mDelete;
    QString mChosen;
};
