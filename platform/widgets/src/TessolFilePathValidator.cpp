/*
 * Rejects text that holds a control character, a character from a fixed list or one added at run
 * time; empty text is accepted. Since both slashes are in the fixed list, it suits a single file
 * name and not a whole path.
 */
#include "vx/widgets/TessolFilePathValidator.h"

TessolFilePathValidator::TessolFilePathValidator(QObject* parent) : QValidator(parent) {}

const QStringList& TessolFilePathValidator::invalidCharacterList() {
    static const QStringList list = {"/", "\\", ":", "*", "?", "\"", "<", ">", "|"};
    return list;
}

QStringList TessolFilePathValidator::invalidCharacters() const {
    QStringList list = invalidCharacterList();
    for (const QChar c : mExtraInvalid)
        if (!list.contains(QString(c))) list.append(QString(c));
    return list;
}

void TessolFilePathValidator::addInvalidCharacter(QChar c) {
    if (!mExtraInvalid.contains(c)) mExtraInvalid.append(c);
}

// Control characters are refused here though invalidCharacters() does not list them. The added
// characters are not looked at; validate() tests those itself.
bool TessolFilePathValidator::isInvalidCharacter(QChar c) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    for (const QString& s : invalidCharacterList())
        if (s.at(0) == c) return true;
    return false;
}

QValidator::State TessolFilePathValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    for (const QChar c : input)
        if (isInvalidCharacter(c) || mExtraInvalid.contains(c)) return Invalid;
    return Acceptable;
}

#include "vx/widgets/moc_TessolFilePathValidator.cpp"
