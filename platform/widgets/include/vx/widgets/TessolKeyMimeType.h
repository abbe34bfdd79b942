#pragma once
// The clipboard and drag format that carries catalog keys between the
// program's own views: MIME type kTessolMimeTypeId, its data a JSON array of
// keys, each in its variant text form ("origin:type:guid:value", which keeps
// the key's origin and item type). Data from outside is parsed, never
// trusted: entries that are not keys are dropped. A payload that is not such
// an array is read as one catalog key's text (the form the folders pane
// wrote before), so older drags still name their folder.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "vx/framework/VXExploreKey.h"

class TessolKeyMimeType {
public:
    static constexpr const char* kTessolMimeTypeId = "application/x-scalora-catalog-keys";

    // Empty keys are left out.
    static QByteArray constructMimePayload(const QList<VXExploreKey>& keys) {
        QJsonArray array;
        for (const VXExploreKey& key : keys)
            if (key.isValid()) array.append(key.toVariant().toString());
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }

    static QList<VXExploreKey> parseMimePayload(const QByteArray& payload) {
        QList<VXExploreKey> keys;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
        if (error.error == QJsonParseError::NoError && doc.isArray()) {
            for (const QJsonValue& value : doc.array()) {
                if (!value.isString()) continue;
                const VXExploreKey key = VXExploreKey::fromVariant(value.toString());
                if (key.isValid()) keys.append(key);
            }
            return keys;
        }
        const QString text = QString::fromUtf8(payload).trimmed();
        if (!text.isEmpty() && !text.contains(QLatin1Char('\n'))) keys.append(VXExploreKey(text));
        return keys;
    }
};
