#pragma once
// The one list of characters a file or folder name may not hold, and the
// validator of the name fields built on it. The rename engine cleans token
// values with the same list, so a name the engine makes always passes the
// fields of the rename dialogs.

#include <QStringList>
#include <QValidator>

class TessolFilePathValidator : public QValidator {
    Q_OBJECT
public:
    explicit TessolFilePathValidator(QObject* parent = nullptr);

    // Characters the target file systems refuse in a name: both path
    // separators and those Windows and SMB shares refuse (: * ? " < > |).
    // A name is also refused for control characters (below U+0020, U+007F).
    // This validator's list: the common one and the characters added to it.
    QStringList invalidCharacters() const;
    // Refuses one more character in this validator's field (a name field
    // that gives a character a meaning of its own, such as the "*" that
    // marks a modified style).
    void addInvalidCharacter(QChar c);
    static const QStringList& invalidCharacterList();
    // True for a character no name may hold (an invalid character or a
    // control character).
    static bool isInvalidCharacter(QChar c);

    // Invalid as soon as the text holds one refused character: the field
    // keeps its previous text, so nothing refused can be typed or pasted.
    State validate(QString& input, int& pos) const override;

private:
    QString mExtraInvalid;
};
