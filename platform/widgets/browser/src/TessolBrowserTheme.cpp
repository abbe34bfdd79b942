/*
 * Creates, copies and compares browser themes. Copying and comparing walk shared tables of member
 * pointers for the integer and boolean fields, so a field added to a table is covered by both
 * without further code. The creating functions return a new object that the caller owns.
 */
#include "vx/widgets/browser/TessolBrowserTheme.h"

#include "TessolBrowserThemeFields.h"

using tessol_theme::BoolField;
using tessol_theme::IntField;

TessolBrowserTheme* TessolBrowserTheme::createDefaultTheme() {
    return new TessolBrowserTheme();
}

TessolBrowserTheme* TessolBrowserTheme::createPresetBrowserDefaultTheme() {
    auto* theme = new TessolBrowserTheme();
    theme->setBottomLabel(kTessolLabelFilename);
    theme->setShowBottomLabel(kTessolLabelShowAlways);
    return theme;
}

TessolBrowserTheme* TessolBrowserTheme::copy() const {
    auto* t = new TessolBrowserTheme();
    t->mName = mName;
    t->mSubTheme = mSubTheme;
    for (const IntField& f : TessolBrowserThemeFields::ints())
        t->*f.member = this->*f.member;
    for (const BoolField& f : TessolBrowserThemeFields::bools())
        t->*f.member = this->*f.member;
    // The name, sub-theme, font and colours are not in the tables: a new member of that kind needs
    // a line here and another in operator==, or copies would lose it or differences go unnoticed.
    t->mTextFont = mTextFont;
    t->mSelectedColor = mSelectedColor;
    t->mSuperSelectedColor = mSuperSelectedColor;
    return t;
}

bool TessolBrowserTheme::operator==(const TessolBrowserTheme& o) const {
    for (const IntField& f : TessolBrowserThemeFields::ints())
        if (this->*f.member != o.*f.member) return false;
    for (const BoolField& f : TessolBrowserThemeFields::bools())
        if (this->*f.member != o.*f.member) return false;
    return mName == o.mName && mSubTheme == o.mSubTheme && mTextFont == o.mTextFont &&
           mSelectedColor == o.mSelectedColor && mSuperSelectedColor == o.mSuperSelectedColor;
}
