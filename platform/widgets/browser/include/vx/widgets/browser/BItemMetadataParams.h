#pragma once
// What a grid cell shows of a photo's metadata: its rating, like state and
// colour label. The same record carries a metadata edit from the grid (a
// field left at -1 or a null value is unchanged).

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>

// The like state of a photo: 0 neither, 1 disliked, 2 liked.
enum BrowserItemUserFlag : int32_t {
    kBrowserItemUserFlagNone = 0,
    kBrowserItemUserFlagDisliked = 1,
    kBrowserItemUserFlagLiked = 2,
};
Q_DECLARE_METATYPE(BrowserItemUserFlag)

struct BItemMetadataParams {
    // Stars 0 ... 5; -1 unchanged or unknown.
    int32_t rating = -1;
    // A BrowserItemUserFlag; -1 unchanged or unknown.
    int32_t likeState = -1;
    // The colour label's name (a text); null unchanged, an empty text none.
    QVariant value;
    // The label's colour as the catalog names it, and two texts callers
    // may use.
    QString colorText;
    QString text1;
    QString text2;

    bool operator==(const BItemMetadataParams& o) const {
        return rating == o.rating && likeState == o.likeState && value == o.value &&
               colorText == o.colorText && text1 == o.text1 && text2 == o.text2;
    }
    bool operator!=(const BItemMetadataParams& o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(BItemMetadataParams)
