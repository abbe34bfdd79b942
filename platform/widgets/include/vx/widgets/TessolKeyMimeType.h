#pragma once
// The clipboard and drag format that carries catalog keys between the
// program's own views: MIME type kTessolMimeTypeId, its data a JSON array of
// keys, each in its variant text form ("origin:type:guid:value", which keeps
// the key's origin and item type). Data from outside is parsed, never
// trusted: entries that are not keys are dropped. A payload that is not such
// an array is read as one catalog key's text (the form the folders pane
// wrote before), so older drags still name their folder.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "vx/framework/VXExploreKey.h"

// Keyword paths dragged from a keyword list (levels joined by "|") travel as
// kTessolKeywordMimeTypeId: the paths as consecutive QDataStream strings,
// no count in front.
constexpr const char* kTessolKeywordMimeTypeId = "application/x-scalora-keyword-paths";

class TessolKeyMimeType {
public:
    static constexpr const char* kTessolMimeTypeId = "application/x-scalora-catalog-keys";

    // The most paths read back: any program can offer the type.
    static constexpr int kMaxKeywordPaths = 10000;

    static QByteArray constructMimeKeywordsPayload(const QStringList& paths) {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        for (const QString& path : paths)
            out << path;
        return payload;
    }

    // Stops at the first string that does not read whole; checking what the
    // paths say is the receiver's.
    static QStringList parseMimeKeywordsPayload(const QByteArray& payload) {
        QStringList paths;
        QDataStream in(payload);
        while (!in.atEnd() && paths.size() < kMaxKeywordPaths) {
            QString path;
            in >> path;
            if (in.status() != QDataStream::Ok) break;
            paths << path;
        }
        return paths;
    }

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
