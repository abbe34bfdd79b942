#pragma once
// The text tool's editor in place: a frameless rich-text editor laid over
// a text box on the photo. Escape cancels; Ctrl+Return, or the focus going
// elsewhere (a click outside the box), accepts. Each ends the edit once:
// editAccepted or editCanceled goes out, then the editor no longer reacts
// until beginEditing is called again.
//
// GUI thread only.

#include <QTextEdit>

#include <functional>

class QMenu;

class TessolTextToolEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TessolTextToolEdit(QWidget* parent = nullptr);
    // Starts an edit: shows the editor, takes the focus and selects all
    // text when `selectAll` (a new box), else puts the caret at the end.
    void beginEditing(bool selectAll);
    bool isEditing() const { return mEditing; }
    // Ends the edit as the user would (the signal goes out).
    void accept();
    void cancel();
    // The focus going to a widget for which this answers true (a bar of
    // the editor's own) does not end the edit.
    void setKeepsEditingFor(std::function<bool(QWidget*)> keeps) { mKeeps = std::move(keeps); }
    // The menu a right click shows (not owned; none: the editor's own).
    void setTextContextMenu(QMenu* menu) { mMenu = menu; }

    // Format setters: on the selection, or on what is typed next without
    // one.
    void setFontFamilyOfSelection(const QString& family);
    void setFontPointSizeOfSelection(double size);
    void setBoldOfSelection(bool on);
    void setItalicOfSelection(bool on);
    void setUnderlineOfSelection(bool on);
    void setColorOfSelection(const QColor& color);
    void setAlignmentOfParagraphs(Qt::Alignment alignment);
    // Line height of the selected paragraphs (or the caret's), as a factor
    // of the font's own (1 single).
    void setLineSpacingOfParagraphs(double factor);

signals:
    void editAccepted();
    void editCanceled();
    // The text or its format changed while editing.
    void editChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void finish(bool accepted);
    void merge(const QTextCharFormat& format);

    bool mEditing = false;
    QMenu* mMenu = nullptr;
    std::function<bool(QWidget*)> mKeeps;
};
