#pragma once
// The validator of a keyword criterion's text field: only a keyword of the
// completion model, or the beginning of one, can be typed (case aside). A
// keystroke that makes the text neither is refused with a beep and a short
// red flash of the field; so is a line break, a tab or another control
// character (the catalog keeps a photo's keywords one per line), whatever
// the model holds. On fix-up a text that names an entry of the model in
// another case takes the entry's spelling. Without a model only control
// characters are refused.
//
// The catalog's keywords change while a field lives (photos catalogued
// after the filter pane was first shown): with a refresh given, the field
// reads them again each time it takes the focus and before it refuses a
// keystroke, so a keyword the catalog holds is never refused for a stale
// list.

#include <QPointer>
#include <QValidator>

#include <functional>

class QAbstractItemModel;
class QEvent;

class BRKeywordValidator : public QValidator {
    Q_OBJECT
public:
    // How long a refused keystroke flashes the field.
    static constexpr int kFlashMs = 40;

    // The model is not owned; it may go before the validator. The parent is
    // the line edit validated (flashed when a keystroke is refused).
    explicit BRKeywordValidator(QAbstractItemModel* model, QObject* parent = nullptr,
                                std::function<void()> refresh = {});

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuse() const;

    QPointer<QAbstractItemModel> mModel;
    std::function<void()> mRefresh;
};
