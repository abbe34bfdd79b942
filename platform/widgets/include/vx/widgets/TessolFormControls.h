#pragma once
// Controls of the forms that edit texts (the metadata pane): a multi-line
// text field that reports the end of an edit as a line edit does, the
// headings of a form's groups, a list view for completer popups, and the
// validator of GPS coordinate texts.

#include <QListView>
#include <QPlainTextEdit>
#include <QValidator>

#include "vx/widgets/TessolControls.h"

// A multi-line text field. editingFinished() is emitted when the field
// loses the focus and, while Enter is not accepted as text, on Return or
// Enter (the field keeps its text and the focus). With Enter accepted,
// Return starts a new line and Ctrl+Return ends the edit. Tab moves the
// focus on. Border style 1 draws a frame, 0 none.
class TessolTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TessolTextEdit(QWidget* parent = nullptr);
    void setAcceptEnterKey(bool accept) { mAcceptEnter = accept; }
    bool acceptEnterKey() const { return mAcceptEnter; }
    void setBorderStyle(int style);
    int borderStyle() const { return mBorderStyle; }

signals:
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool mAcceptEnter = false;
    int mBorderStyle = 0;
};

// The heading of a group of rows in a form ("Contact:").
class TessolGroupLabel : public TessolLabel {
    Q_OBJECT
public:
    explicit TessolGroupLabel(QWidget* parent = nullptr);
};

// A list view; made non-transparent it draws the base colour behind its
// rows (a completer's popup over other widgets).
class TessolListView : public QListView {
    Q_OBJECT
public:
    explicit TessolListView(QWidget* parent = nullptr);
    void setTransparent(bool transparent);
    bool isTransparent() const { return mTransparent; }

private:
    bool mTransparent = true;
};

// GPS coordinate text: degrees, minutes and seconds, degrees and decimal
// minutes, or decimal degrees, latitude first, or nothing at all (the
// field is cleared). As a QValidator it never refuses a keystroke
// (unfinished text is Intermediate), so a field using it can still be left
// with text the caller then reports.
class TessolGPSValidator : public QValidator {
    Q_OBJECT
public:
    explicit TessolGPSValidator(QObject* parent = nullptr);
    // True for acceptable coordinate text or blank text.
    bool validate(const QString& text) const;
    State validate(QString& text, int& position) const override;
};
