#pragma once
// What the folders pane tells the browse controller about a chosen source:
// the source row's folder, its kind and its catalog identifier.

#include <QMetaType>
#include <QString>

#include "vx/framework/VXQtPath.h"

struct BRPhotoSource {
    // Kinds of source, from the source row's node type.
    enum Type : int32_t {
        kNone = 0,
        kCatalogedFolder = 1,
        kCloudService = 2,
        kDrive = 3,
        kNimbrelRoot = 5,
        kNimbrelNode = 6,
        kFavorite = 7,
    };

    VXQtPath path;
    int32_t type = kNone;
    QString keyText;

    BRPhotoSource() = default;
    BRPhotoSource(const VXQtPath& p, int32_t t, const QString& k) : path(p), type(t), keyText(k) {}
    bool isEmpty() const { return path.isEmpty() && keyText.isEmpty(); }
    bool operator==(const BRPhotoSource& o) const {
        return path == o.path && type == o.type && keyText == o.keyText;
    }

    // The source kind of a node type (low four bits); 0 for rows that are
    // no source.
    static int32_t typeForNodeType(int nodeType) {
        switch (nodeType & 0xF) {
        case 3:
            return kCatalogedFolder;
        case 5:
            return kFavorite;
        case 6:
            return kDrive;
        case 7:
            return kCloudService;
        case 10:
            return kNimbrelRoot;
        case 11:
            return kNimbrelNode;
        default:
            return kNone;
        }
    }
};
Q_DECLARE_METATYPE(BRPhotoSource)
