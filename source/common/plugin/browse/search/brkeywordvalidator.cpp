#include "brkeywordvalidator.h"

#include <QAbstractItemModel>

BRKeywordValidator::BRKeywordValidator(QAbstractItemModel* model, QObject* parent)
    : QValidator(parent), mModel(model) {}

QValidator::State BRKeywordValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    for (const QChar c : input)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return Invalid;
    return Acceptable;
}

void BRKeywordValidator::fixup(QString& input) const {
    const QString wanted = input.trimmed();
    if (!mModel || wanted.isEmpty()) return;
    for (int row = 0; row < mModel->rowCount(); ++row) {
        const QString entry = mModel->index(row, 0).data().toString();
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            input = entry;
            return;
        }
    }
}

#include "moc_brkeywordvalidator.cpp"
