#pragma once
// The translated display names of the built-in sub-presets (colour tones
// and vignette shapes), looked up by their English names. One instance,
// made on first use and kept.

#include <QMap>
#include <QObject>
#include <QString>

class SXSubPresetNames : public QObject {
    Q_OBJECT
public:
    static SXSubPresetNames* instance();
    // The display name, or an empty text for a name not in the table.
    QString colorToneName(const QString& englishName) const { return mColorTones.value(englishName); }
    QString vignetteName(const QString& englishName) const { return mVignettes.value(englishName); }

private:
    SXSubPresetNames();
    QMap<QString, QString> mColorTones;
    QMap<QString, QString> mVignettes;
};
