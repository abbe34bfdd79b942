#pragma once
// The browser theme's numbers and switches under their stored names, with
// the values each may hold. The theme's copy and comparison and the
// factory's files go through the one table, so a new field is added once.

#include <cstdint>
#include <vector>

#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace tessol_theme {

inline bool validLabel(int32_t v) {
    return v >= kTessolLabelNone && v <= kTessolLabelVideoDuration && v != 2 && v != 10;
}
inline bool validVisibility(int32_t v) {
    return v == kTessolLabelShowAlways || v == kTessolLabelShowMouseOver;
}
inline bool validSize(int32_t v) {
    return v == 0 || v == 1;
}
inline bool validStyle(int32_t v) {
    return v >= 0 && v <= 16;
}

struct IntField {
    const char* key;
    int32_t TessolBrowserTheme::*member;
    bool (*valid)(int32_t);
};
struct BoolField {
    const char* key;
    bool TessolBrowserTheme::*member;
};

} // namespace tessol_theme

// The tables need the members, which only the class's friends see.
class TessolBrowserThemeFields {
public:
    static const std::vector<tessol_theme::IntField>& ints() {
        using namespace tessol_theme;
        static const std::vector<IntField> fields = {
            {"size", &TessolBrowserTheme::mSize, validSize},
            {"fittingType", &TessolBrowserTheme::mFittingType, validSize},
            {"implementation", &TessolBrowserTheme::mImplementation, validStyle},
            {"leftLabel", &TessolBrowserTheme::mLeftLabel, validLabel},
            {"showLeftLabel", &TessolBrowserTheme::mShowLeftLabel, validVisibility},
            {"rightLabel", &TessolBrowserTheme::mRightLabel, validLabel},
            {"showRightLabel", &TessolBrowserTheme::mShowRightLabel, validVisibility},
            {"bottomLabel", &TessolBrowserTheme::mBottomLabel, validLabel},
            {"showBottomLabel", &TessolBrowserTheme::mShowBottomLabel, validVisibility},
        };
        return fields;
    }
    static const std::vector<tessol_theme::BoolField>& bools() {
        using tessol_theme::BoolField;
        static const std::vector<BoolField> fields = {
            {"showRotateArrows", &TessolBrowserTheme::mShowRotateArrows},
            {"showEditBadges", &TessolBrowserTheme::mShowEditBadges},
            {"showFolderPreviews", &TessolBrowserTheme::mShowFolderPreviews},
            {"debug", &TessolBrowserTheme::mDebug},
        };
        return fields;
    }
    static void setName(TessolBrowserTheme* t, const QString& name) { t->mName = name; }
    static void setFont(TessolBrowserTheme* t, const QFont& font) { t->mTextFont = font; }
};
