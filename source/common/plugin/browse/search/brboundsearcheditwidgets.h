#pragma once
// Keeps the browse module's search text boxes (the filter pane's own text
// field, then the options bar's search field) showing one text, and starts
// the filter pane's text search when the user types in any of them.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class BRFilterPane;
class QLineEdit;

class BRBoundSearchEditWidgets : public QObject {
    Q_OBJECT
public:
    // The pane is not owned; it owns this object.
    explicit BRBoundSearchEditWidgets(BRFilterPane* pane);

    // Binds an edit (not owned) unless it is bound already or null.
    void addEdit(QLineEdit* edit);
    QList<QLineEdit*> edits() const;
    // The first bound edit's text (empty when none is bound).
    QString text() const;
    // Shows a text in every bound edit, signals blocked.
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

public slots:
    void textChangedSlot(const QString& text);

private:
    BRFilterPane* mPane;
    QList<QPointer<QLineEdit>> mEdits;
};
