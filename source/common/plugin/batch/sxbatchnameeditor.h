#pragma once
// The editors of file-name rules: SXBatchNameEditor is the row that edits one
// part (a type chooser, a text field or a date-format chooser, and buttons to
// add a row after it or remove it), in two forms (0: plain controls with
// text buttons; 1: the widget library's controls with icon buttons first).
// SXRenameFileRuleContainer stacks rows in order, owns the list of rows and
// keeps a preview of the resulting name. It builds no controls of its own:
// the form set up on it provides a QFrame named "frameNameEditor" for the
// rows and a QLabel named "labelFileNamePreview" for the preview.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include "sxbatchnamerule.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

class SXBatchNameEditor : public QWidget {
    Q_OBJECT
public:
    SXBatchNameEditor(QWidget* parent, int style);
    ~SXBatchNameEditor() override;

    // Copies the part into the row's own part and shows it.
    void setRule(SXBatchNameRule* rule);
    // The row's own part (borrowed).
    SXBatchNameRule* rule() const { return mRule; }
    int currentType() const;
    int typeAt(int index) const;
    void setDateEntryEnabled(bool enabled);
    void setAddEnabled(bool enabled);
    int style() const { return mStyle; }

signals:
    void insertAfterNameEditor(SXBatchNameEditor* editor);
    void removeNameEditor(SXBatchNameEditor* editor);
    void ruleChanged();

private slots:
    void on_btnAdd_clicked();
    void on_btnRemove_clicked();
    void on_comboBoxType_currentIndexChanged(int index);
    void on_lineEditText_textEdited(const QString& text);
    void onCurrentIndexChanged(const QString& text);

private:
    void setupFormA();
    void setupFormB();

    SXBatchNameRule* mRule = nullptr; // retained
    QComboBox* mTypeBox = nullptr;
    QLineEdit* mText = nullptr;
    QComboBox* mDateBox = nullptr;
    int mStyle = 0;
};

class SXRenameFileRuleContainer : public QWidget {
    Q_OBJECT
public:
    explicit SXRenameFileRuleContainer(QWidget* parent = nullptr);
    ~SXRenameFileRuleContainer() override;

    // A new row at the index (negative: at the end); null without the frame.
    SXBatchNameEditor* addEditor(int index);
    void removeEditorAt(int index, bool emitChanged);
    void clearEditors();
    // One row per part (copies), or one new row when the list is empty;
    // existing rows stay.
    void setRules(const QList<SXBatchNameRule*>& rules);
    void setRulesFromDictionaries(CFArrayRef dictionaries);
    // The rows' own parts in row order, each retained for the caller.
    QList<SXBatchNameRule*> rules() const;
    // Clones of the rows' parts, each owned by the caller.
    QList<SXBatchNameRule*> ruleCopies() const;
    QList<SXBatchNameRule*> rulesArray() const { return rules(); }
    static bool hasCurrentNameRule(const QList<SXBatchNameRule*>& rules);
    int indexOfEditor(SXBatchNameEditor* editor) const;
    int editorCount() const { return int(mEditors.size()); }
    void setPath(const QString& path);
    QString path() const { return mPath; }
    // The preview last shown (unelided).
    QString previewText() const { return mPreview; }
    void setEditorStyle(int style) { mStyle = style; }

public slots:
    void insertAfterNameEditor(SXBatchNameEditor* editor);
    void removeNameEditor(SXBatchNameEditor* editor);
    void ruleChanged();

signals:
    void ruleCountChanged(int count);
    void changed();

private:
    QFrame* frame() const;
    void showLabelText(const QString& text);

    QString mPath;
    QList<SXBatchNameEditor*> mEditors;
    QString mLabelName = QStringLiteral("labelFileNamePreview");
    QString mFrameName = QStringLiteral("frameNameEditor");
    int mStyle = 0;
    QString mPreview;
};
