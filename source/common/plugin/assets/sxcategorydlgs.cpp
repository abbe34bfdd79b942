/*
 * Asks for the category that imported extras go into, and for the name of a new one. The choose
 * dialog fills its popup with signals blocked, then selects an entry with signals on, so that its
 * slot records the last category chosen. Picking the first entry runs the name dialog from within
 * that slot, makes the folder, lists and selects the new category and announces it; any failure on
 * the way returns to the recorded choice. With a value responder set, the same slots and accept()
 * checks run without the dialogs being shown by exec().
 */
#include "sxcategorydlgs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Counted in UTF-8 bytes, not characters, as many file systems limit a name: 128 letters of two
// bytes each make 256 bytes and are refused.
constexpr int kMaxNameBytes = 255;

Qt::WindowFlags dialogFlags() {
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

} // namespace

// --- SXCategoryNameDlg -------------------------------------------------------

SXCategoryNameDlg::SXCategoryNameDlg(QWidget* parent) : QDialog(parent, dialogFlags()) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SXCategoryNameDlg"));
    resize(270, 86);
    mVerticalLayout = new QVBoxLayout(this);
    mVerticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    mLineEdit = new QLineEdit(this);
    mLineEdit->setObjectName(QStringLiteral("lineEdit"));
    mLineEdit->setValidator(new TessolFilePathValidator(mLineEdit));
    mVerticalLayout->addWidget(mLineEdit);
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtonBox->setObjectName(QStringLiteral("buttonBox"));
    mButtonBox->setOrientation(Qt::Horizontal);
    mVerticalLayout->addWidget(mButtonBox);
    setWindowTitle(tr("Category Name"));
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &SXCategoryNameDlg::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

// Tests the text exactly as given, so callers trim it first; a name of blanks alone would pass
// here. The first rule broken supplies the message.
bool SXCategoryNameDlg::checkName(const QString& name, QString* message) {
    QString why;
    if (name.isEmpty())
        why = tr("Please enter a category name.");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        why = tr("\"%1\" cannot be used as a category name.").arg(name);
    else if (name.toUtf8().size() > kMaxNameBytes)
        why = tr("A category name can be at most %1 bytes long.").arg(kMaxNameBytes);
    else
        for (const QChar c : name)
            if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
                c.unicode() == 0x7F) {
                why = tr("A category name cannot contain \"/\", \"\\\" or control characters.");
                break;
            }
    // An empty text stands for "no objection", so on success *message is cleared too.
    if (message) *message = why;
    return why.isEmpty();
}

void SXCategoryNameDlg::accept() {
    // The initial text is put in past the validator: check what is there.
    QString message;
    // Trimmed the same way as in askName, so the name checked is the name handed out: " Sky " is
    // checked and returned as "Sky".
    if (!checkName(mLineEdit->text().trimmed(), &message)) {
        TessolMessageBox::warning(this, windowTitle(), message);
        mLineEdit->setFocus();
        mLineEdit->selectAll();
        return;
    }
    QDialog::accept();
}

// Answers false, leaving *name untouched, when the user cancels, the responder gives no answer or
// its name is refused. A refused responder name is not asked for again here.
bool SXCategoryNameDlg::askName(const QString& initialText, QString* name) {
    mLineEdit->setText(initialText);
    mLineEdit->selectAll();
    if (TessolDialogSeam::usesValueResponder()) {
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("category-name");
        request.title = windowTitle();
        request.initial = initialText;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) return false;
        mLineEdit->setText(answer.toString());
        // accept() leaves the result alone when it refuses the name, so an Accepted from an
        // earlier run has to be cleared first.
        setResult(QDialog::Rejected);
        accept();
        if (result() != QDialog::Accepted) return false;
    } else if (exec() != QDialog::Accepted) {
        return false;
    }
    if (name) *name = mLineEdit->text().trimmed();
    return true;
}

// --- SXChooseCategoryDlg -----------------------------------------------------

SXChooseCategoryDlg::SXChooseCategoryDlg(QWidget* parent) : QDialog(parent, dialogFlags()) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SXChooseCategoryDlg"));
    resize(268, 84);
    mVerticalLayout = new QVBoxLayout(this);
    mVerticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    mPopupCategory = new QComboBox(this);
    mPopupCategory->setObjectName(QStringLiteral("popupCategory"));
    mVerticalLayout->addWidget(mPopupCategory);
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtonBox->setObjectName(QStringLiteral("buttonBox"));
    mButtonBox->setOrientation(Qt::Horizontal);
    mVerticalLayout->addWidget(mButtonBox);
    setWindowTitle(tr("Choose Category"));
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &SXChooseCategoryDlg::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connects on_popupCategory_currentIndexChanged through the object name "popupCategory"; the
    // popup must exist and bear that name by now, and renaming either one alone breaks the link
    // without a compile error.
    QMetaObject::connectSlotsByName(this);
}

QString SXChooseCategoryDlg::chooseCategory(const QString& kindName, const QStringList& categoryNames,
                                            const QString& toSelect, const QString& kindFolder,
                                            const QString& suggestedName) {
    mKindName = kindName;
    mKindFolder = kindFolder;
    mSuggestedName = suggestedName;
    // 0 means that no category was chosen yet, as categories start at kFirstCategory.
    mLastChosen = 0;
    int select = kFirstCategory;
    {
        // The first entry added to an empty popup becomes current by itself; unblocked, that would
        // reach the slot as index 0 and open the name dialog.
        const QSignalBlocker blocker(mPopupCategory);
        mPopupCategory->clear();
        mPopupCategory->addItem(tr("Add Category..."));
        mPopupCategory->insertSeparator(1);
        for (int i = 0; i < categoryNames.size(); ++i) {
            mPopupCategory->addItem(categoryNames.at(i));
            // Entry 0 adds a category and entry 1 is the separator, so for "Day" and "Sky" with
            // "Sky" to select, i is 1 and select becomes 3. Without a match the first category
            // stays selected.
            if (categoryNames.at(i) == toSelect) select = kFirstCategory + i;
        }
        // Without categories nothing is current, so OK asks for one.
        mPopupCategory->setCurrentIndex(-1);
    }
    // Done with signals on, so the slot records the preselected category in mLastChosen. Without
    // categories the count is 2, the test fails and the popup stays at -1.
    if (select < mPopupCategory->count()) mPopupCategory->setCurrentIndex(select);
    if (TessolDialogSeam::usesValueResponder()) return chooseThroughSeam();
    // Cancelling does not undo a category added meanwhile: its folder is already made and
    // announced.
    if (exec() != QDialog::Accepted) return QString();
    return mPopupCategory->currentText();
}

QString SXChooseCategoryDlg::chooseThroughSeam() {
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("category-choose");
    request.title = windowTitle();
    request.text = mKindName;
    for (int attempt = 0; attempt < kMaxSeamAttempts; ++attempt) {
        request.attempt = attempt;
        request.initial = mPopupCategory->currentText();
        // Built anew for each attempt, because the one before may have added a category. The
        // separator at index 1 is left out.
        request.choices = QStringList{mPopupCategory->itemText(0)};
        for (int i = kFirstCategory; i < mPopupCategory->count(); ++i)
            request.choices.append(mPopupCategory->itemText(i));
        request.choiceTexts = request.choices;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) break;
        // The answer picks an entry as the list would; "Add Category..."
        // asks for the new category's name.
        // The current entry's text (empty when none) presses OK on it.
        const QString text = answer.toString();
        if (text != mPopupCategory->currentText()) {
            int index = text == mPopupCategory->itemText(0) ? 0 : -1;
            for (int i = kFirstCategory; index < 0 && i < mPopupCategory->count(); ++i)
                if (mPopupCategory->itemText(i) == text) index = i;
            if (index < 0) {
                request.error = tr("There is no category \"%1\".").arg(text);
                continue;
            }
            // For entry 0 the slot runs addCategory before this call returns, so by now the popup
            // stands on a category or on nothing, never on "Add Category...".
            mPopupCategory->setCurrentIndex(index);
        }
        // Cleared so that the test after accept() sees only what this attempt decided.
        setResult(QDialog::Rejected);
        accept();
        if (result() == QDialog::Accepted) return mPopupCategory->currentText();
        request.error = tr("A category needs to be created or chosen before continuing.");
    }
    // Reached when the responder gives no answer or all attempts are used up; both count as
    // cancelled.
    setResult(QDialog::Rejected);
    return QString();
}

void SXChooseCategoryDlg::accept() {
    // Covers -1 (nothing current) as well as the first two entries. An empty entry is refused too,
    // since an empty answer from chooseCategory means cancelled.
    if (mPopupCategory->currentIndex() < kFirstCategory || mPopupCategory->currentText().isEmpty()) {
        TessolMessageBox::warning(this, tr("Choose Category"),
                                  tr("A category needs to be created or chosen before continuing."),
                                  QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}

// Runs for changes made by the user and by code alike, unless signals are blocked. Index -1 and
// the separator change nothing.
void SXChooseCategoryDlg::on_popupCategory_currentIndexChanged(int index) {
    if (index != 0) {
        if (index >= kFirstCategory) mLastChosen = index;
        return;
    }
    addCategory();
}

// Relies on the index differing from the current one, as setCurrentIndex is silent otherwise. That
// holds in addCategory, where entry 0 is current and the index is at least 2.
void SXChooseCategoryDlg::selectAndRecord(int index) {
    // Through the signal: the slot records the entry as the last chosen.
    mPopupCategory->setCurrentIndex(index);
}

void SXChooseCategoryDlg::backToLastChoice() {
    const QSignalBlocker blocker(mPopupCategory);
    // Without an earlier choice the popup goes to -1 rather than staying on entry 0; picking "Add
    // Category..." again would otherwise be no change and would not reach the slot.
    mPopupCategory->setCurrentIndex(
        mLastChosen >= kFirstCategory && mLastChosen < mPopupCategory->count() ? mLastChosen : -1);
}

// Entered from the slot with entry 0 current, so each way out has to move the popup off it,
// through selectAndRecord or backToLastChoice.
void SXChooseCategoryDlg::addCategory() {
    SXCategoryNameDlg ask(this);
    QString name;
    if (!ask.askName(mSuggestedName, &name)) return backToLastChoice();
    // The name dialog refuses a bad name itself; a caller's suggestion that
    // reached here unchecked is refused the same way.
    QString message;
    if (!SXCategoryNameDlg::checkName(name, &message)) {
        TessolMessageBox::warning(this, tr("Choose Category"), message);
        return backToLastChoice();
    }
    // A category of that name in any case is that category: the file
    // system may tell "Sky" from "sky", the list does not.
    for (int i = kFirstCategory; i < mPopupCategory->count(); ++i)
        if (mPopupCategory->itemText(i).compare(name, Qt::CaseInsensitive) == 0) return selectAndRecord(i);
    QDir folder(mKindFolder);
    // An empty path makes QDir stand for the working directory, where the folder would then be
    // made. The existence test is needed because mkpath also succeeds for a folder that is already
    // there.
    if (mKindFolder.isEmpty() || QFileInfo::exists(folder.filePath(name))) {
        // Something of that name is there but not listed: nothing is made.
        return backToLastChoice();
    }
    // mkpath also makes the kind's folder if that is missing. checkName has ruled out separators,
    // so the name adds just one level.
    if (!folder.mkpath(name)) {
        VXLogWithParams(0, "Extras", kVXErrFileWrite, "The category folder %s could not be made.\n",
                        qUtf8Printable(folder.filePath(name)));
        return backToLastChoice();
    }
    // Finds the first category that sorts after the name, which keeps the popup in order if the
    // caller passed a sorted list. With "Fall" at 2 and "Sky" at 3, "Rain" is inserted at 3.
    int at = kFirstCategory;
    while (at < mPopupCategory->count() &&
           !NaturalStringCaseInsensitiveCompareLessThan(name, mPopupCategory->itemText(at)))
        ++at;
    {
        const QSignalBlocker blocker(mPopupCategory);
        mPopupCategory->insertItem(at, name);
    }
    // Also renews mLastChosen, whose old value may be off by one after the insertion.
    selectAndRecord(at);
    // Sent last, when the folder exists and the entry is selected, but while the choice is still
    // open. Picking a category already listed sends nothing.
    emit categoryAdded(mKindName, name);
}

#include "moc_sxcategorydlgs.cpp"
