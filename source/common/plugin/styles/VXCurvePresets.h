#pragma once
// The stock curve looks compiled into the program: one preset file per look,
// ":/<folder>/<key>.VXEffects", an XML property list holding the four curves
// "curveComposite", "curveRed", "curveGreen" and "curveBlue" in the curve's
// preset form. The curve panes list them; the shipped styles of the
// cross-process look are made of them.

#include <QPixmap>
#include <QString>

class VXBezierCurve;

// The stock presets of the effect panes' lists (VXEffectPresets.inc) as
// resources: ":/<folder>/<name>.VXEffects", the preset as a property list,
// and ":/<folder>/<name>.png", its 14 x 12 swatch. Makes them available
// (once; any later call does nothing).
void VXEffectPresetResourcesInit();
// The swatch of a stock preset (":/<folder>/<name>.png", read once); null
// when the resource is missing or unreadable. GUI thread.
QPixmap VXEffectPresetSwatch(const QString& folder, const QString& name);

// The four curves of a look (composite, red, green, blue), new, one
// reference each for the caller. A missing or broken file gives identities.
void VXCurvePresetLoad(const QString& folder, const QString& key, VXBezierCurve* curves[4]);
