#pragma once
// The resize feature's texts: the words of its fields and the message for
// each result code the resize controller shows. Built once, translated when
// first asked, kept for the life of the process. GUI thread only.

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>

class MXStrings : public QObject {
    Q_OBJECT

public:
    // The text for a result code, or "Unknown error occurred '<code>'.".
    static QString messageForCode(int32_t code);

private:
    MXStrings();
    QHash<int32_t, QString> mTexts;
};
