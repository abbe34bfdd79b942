#pragma once
// The keywords pane's two small dialogs. BRAddKeywordDlg asks for a new
// keyword, whether to nest it inside the keyword selected in the pane and
// whether to put it on the selected photos (both choices remembered in the
// settings). BREditKeywordDlg asks for the new name of one keyword before it
// is renamed on every photo. Keyword paths join their levels with "|".
//
// A keyword is refused when it is empty, ends with "*", or holds "|" or
// "<": the add dialog beeps and stays open; the edit dialog applies the same
// rule (a rename holding "|" would nest the keyword anew on every photo,
// which no undo brings back) and says why.
//
// GUI thread only; both are made on the stack and run with exec.

#include <QDialog>

#include <functional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class BRAddKeywordDlg : public QDialog {
    Q_OBJECT
public:
    BRAddKeywordDlg(const QString& parentPath, bool photosSelected, QWidget* parent = nullptr);

    QString keyword() const { return mKeyword; }
    bool nestInside() const { return mNestInside; }
    bool addToSelected() const { return mAddToSelected; }

    // The text rule both dialogs apply (after trimming).
    static bool isAcceptableKeyword(const QString& trimmed);
    // What a refused text does (QApplication::beep unless replaced; null
    // puts the beep back). Offscreen the real beep is silent.
    static void setBeepHook(std::function<void()> hook);

public slots:
    void accept() override;

private:
    QLineEdit* mKeywordEdit = nullptr;
    QCheckBox* mNest = nullptr;
    QCheckBox* mAddToSelectedBox = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    QString mKeyword;
    bool mNestInside = true;
    bool mAddToSelected = true;
};

class BREditKeywordDlg : public QDialog {
    Q_OBJECT
public:
    explicit BREditKeywordDlg(QWidget* parent = nullptr);

    // Shows the dialog for one keyword path; when confirmed, the path's last
    // level becomes the typed name. Whether the result differs from the
    // path given (case counts); cancelled: false, the path without a
    // trailing "|".
    bool editPath(QString& path);

public slots:
    void onOkay();

private:
    QLabel* mEditCaption = nullptr;
    QLineEdit* mKeywordEdit = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
};
