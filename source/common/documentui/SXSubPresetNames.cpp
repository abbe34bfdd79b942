/*
 * Builds two tables from English name to translated name when the single instance is made, and
 * answers lookups from them afterwards. Keys must match exactly, case and spaces included.
 */
#include "SXSubPresetNames.h"

SXSubPresetNames* SXSubPresetNames::instance() {
    // The static pointer is set once, on the first call; the object is not deleted, so pointers to
    // it stay valid until the program ends.
    static SXSubPresetNames* names = new SXSubPresetNames();
    return names;
}

SXSubPresetNames::SXSubPresetNames() {
    // Listed with tr() so the translation tools find every name.
    const QString tones[][2] = {
        {QStringLiteral("Black & White"), tr("Black & White")},
        {QStringLiteral("Blue"), tr("Blue")},
        {QStringLiteral("Cooling"), tr("Cooling")},
        {QStringLiteral("Cyan"), tr("Cyan")},
        {QStringLiteral("Darken"), tr("Darken")},
        {QStringLiteral("Green"), tr("Green")},
        {QStringLiteral("Lighten"), tr("Lighten")},
        {QStringLiteral("Magenta"), tr("Magenta")},
        {QStringLiteral("Orange"), tr("Orange")},
        {QStringLiteral("Red"), tr("Red")},
        {QStringLiteral("Sepia"), tr("Sepia")},
        {QStringLiteral("Tobacco"), tr("Tobacco")},
        {QStringLiteral("Violet"), tr("Violet")},
        {QStringLiteral("Warming"), tr("Warming")},
        {QStringLiteral("Yellow"), tr("Yellow")},
    };
    // Stores the text tr() gave at construction, so a translator installed after the first
    // instance() call does not change these names.
    for (const auto& t : tones)
        mColorTones.insert(t[0], t[1]);
    const QString vignettes[][2] = {
        {QStringLiteral("None"), tr("None")},
        {QStringLiteral("Vignette"), tr("Vignette")},
        {QStringLiteral("Strong Vignette"), tr("Strong Vignette")},
        {QStringLiteral("Linear Top"), tr("Linear Top")},
        {QStringLiteral("Linear Bottom"), tr("Linear Bottom")},
        {QStringLiteral("Linear Left"), tr("Linear Left")},
        {QStringLiteral("Linear Right"), tr("Linear Right")},
    };
    for (const auto& v : vignettes)
        mVignettes.insert(v[0], v[1]);
}

#include "moc_SXSubPresetNames.cpp"
