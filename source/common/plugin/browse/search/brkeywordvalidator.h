#pragma once
// The validator of a keyword criterion's text field. A keyword cannot hold
// a line break, a tab or another control character (the catalog keeps a
// photo's keywords one per line), so such text is refused as it is typed or
// pasted. On fix-up a text that names an entry of the completion model in
// another case takes the entry's spelling.

#include <QPointer>
#include <QValidator>

class QAbstractItemModel;

class BRKeywordValidator : public QValidator {
    Q_OBJECT
public:
    // The model is not owned; it may go before the validator.
    explicit BRKeywordValidator(QAbstractItemModel* model, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QPointer<QAbstractItemModel> mModel;
};
