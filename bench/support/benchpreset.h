#pragma once
// The resize module's batch preset that fits a photo into a box of the given
// size (bicubic, no sharpening, tiling or gallery wrap), in the module's own
// property-list form, as the batch and plug-in benchmarks apply it.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace benchpreset {

inline QByteArray fitPreset(int32_t width, int32_t height) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict>"
               "<key>Dynamic</key><integer>1</integer>"
               "<key>WidthPref</key><real>%1</real><key>HeightPref</key><real>%2</real>"
               "<key>UnitsPref</key><integer>0</integer><key>DocResUnitsPref</key><integer>0</integer>"
               "<key>ResolutionPref</key><real>300</real><key>ResizeToFit</key><integer>1</integer>"
               "<key>Algorithm</key><integer>0</integer><key>BiasYPref</key><integer>3</integer>"
               "<key>ThresholdPref</key><integer>25</integer><key>Smoothness</key><integer>0</integer>"
               "<key>SharpeningEnabledPref</key><integer>0</integer>"
               "<key>TilingEnabled</key><integer>0</integer>"
               "<key>GalleryWrapEnabled</key><integer>0</integer>"
               "</dict></plist>\n")
        .arg(width)
        .arg(height)
        .toUtf8();
}

} // namespace benchpreset
