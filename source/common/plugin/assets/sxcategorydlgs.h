#pragma once
// The dialogs that name and choose a category of extras when extras are
// imported. SXChooseCategoryDlg offers the kind's categories; its first
// entry, "Add Category...", asks for a name with SXCategoryNameDlg, makes
// the category's folder at once and announces it with categoryAdded. Both
// run modally on the GUI thread. With a value responder on the dialog
// seam, the dialogs ask it instead of showing themselves: the name dialog
// for a "category-name" value (the name), the choose dialog for a
// "category-choose" value (the text of one of the offered entries, "Add
// Category..." included, or the current entry's text for OK on it; asked
// again, with the refusal in the request, while no category is chosen).

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QVBoxLayout;

class SXCategoryNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXCategoryNameDlg(QWidget* parent = nullptr);

    // Puts the initial text into the field, selected, and runs the dialog;
    // on OK *name is the field's text trimmed and the answer is true.
    bool askName(const QString& initialText, QString* name);
    QLineEdit* lineEdit() const { return mLineEdit; }

    // Whether the name can stand as one folder name: not empty, no "/",
    // "\", NUL or control character, not "." or "..", at most 255 bytes in
    // UTF-8. Otherwise *message says why.
    static bool checkName(const QString& name, QString* message);

public slots:
    // Refuses (with a message, staying open) a name checkName refuses.
    void accept() override;

private:
    QVBoxLayout* mVerticalLayout;
    QLineEdit* mLineEdit;
    QDialogButtonBox* mButtonBox;
};

class SXChooseCategoryDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXChooseCategoryDlg(QWidget* parent = nullptr);

    // Offers the categories (in the order given) and runs the dialog; the
    // category equal to toSelect is current (else the first). kindFolder is
    // where a new category's folder is made; suggestedName the name first
    // offered for it. Answers the chosen category, or an empty text when
    // cancelled.
    QString chooseCategory(const QString& kindName, const QStringList& categoryNames, const QString& toSelect,
                           const QString& kindFolder, const QString& suggestedName);
    QComboBox* popupCategory() const { return mPopupCategory; }
    int lastChosenIndex() const { return mLastChosen; }

signals:
    // Kind name and the new category's name, after its folder was made.
    void categoryAdded(QString kindName, QString categoryName);

public slots:
    // Without a current category: a warning, and the dialog stays open.
    void accept() override;
    void on_popupCategory_currentIndexChanged(int index);

private:
    // Index of the first category entry.
    static constexpr int kFirstCategory = 2;
    // A responder that never chooses a category is given up on.
    static constexpr int kMaxSeamAttempts = 50;

    QString chooseThroughSeam();
    void addCategory();
    void selectAndRecord(int index);
    void backToLastChoice();

    QVBoxLayout* mVerticalLayout;
    QComboBox* mPopupCategory;
    QDialogButtonBox* mButtonBox;
    QString mKindFolder;
    QString mKindName;
    QString mSuggestedName;
    int32_t mLastChosen = 0;
};
