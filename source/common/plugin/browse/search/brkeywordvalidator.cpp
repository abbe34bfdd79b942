#include "brkeywordvalidator.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <utility>

BRKeywordValidator::BRKeywordValidator(QAbstractItemModel* model, QObject* parent,
                                       std::function<void()> refresh)
    : QValidator(parent), mModel(model), mRefresh(std::move(refresh)) {
    if (mRefresh && parent) parent->installEventFilter(this);
}

bool BRKeywordValidator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::FocusIn && mRefresh) mRefresh();
    return QValidator::eventFilter(watched, event);
}

QValidator::State BRKeywordValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    for (const QChar c : input)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            refuse();
            return Invalid;
        }
    if (!mModel) return Acceptable;
    // A text the list does not know is looked up once more in a list read
    // again: the catalog may have taken the keyword in since.
    for (int attempt = 0; attempt < (mRefresh ? 2 : 1); ++attempt) {
        if (attempt > 0) mRefresh();
        if (!mModel) return Acceptable;
        bool begins = input.isEmpty();
        for (int row = 0; row < mModel->rowCount(); ++row) {
            const QString entry = mModel->index(row, 0).data().toString();
            if (entry.compare(input, Qt::CaseInsensitive) == 0) return Acceptable;
            begins = begins || entry.startsWith(input, Qt::CaseInsensitive);
        }
        if (begins) return Intermediate;
    }
    refuse();
    return Invalid;
}

void BRKeywordValidator::refuse() const {
    // Only a keystroke is told off: a text set by the program (a stored
    // rule loaded) is validated too, silently.
    auto* edit = qobject_cast<QLineEdit*>(parent());
    if (!edit || !edit->hasFocus()) return;
    QApplication::beep();
    // The field's own style comes back after the flash; a second refusal
    // during the flash keeps the style noted by the first.
    if (!edit->property("brKeywordFlash").toBool()) {
        edit->setProperty("brKeywordFlashSheet", edit->styleSheet());
        edit->setProperty("brKeywordFlash", true);
    }
    edit->setStyleSheet(
        QStringLiteral("background-color: rgba(250, 48, 28, 255); border: 2px solid rgba(65, 65, 65, 255)"));
    QPointer<QLineEdit> guard(edit);
    QTimer::singleShot(kFlashMs, edit, [guard] {
        if (!guard || !guard->property("brKeywordFlash").toBool()) return;
        guard->setProperty("brKeywordFlash", false);
        guard->setStyleSheet(guard->property("brKeywordFlashSheet").toString());
    });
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
