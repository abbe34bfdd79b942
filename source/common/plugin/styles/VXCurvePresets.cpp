/*
 * Makes the compiled-in effect presets available and reads two things from them: a preset's
 * swatch, kept in a cache, and its four curves, built new on each call. Both readers register the
 * resources first, so callers need no set-up call of their own.
 */
#include "VXCurvePresets.h"

#include <QFile>
#include <QHash>

#include "CXFilterData.h"
#include "vx/core/VXBezierCurve.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"

// Outside any namespace: the resource's init function is a global one.
static void initEffectPresetResources() {
    Q_INIT_RESOURCE(effectpresets);
}

void VXEffectPresetResourcesInit() {
    static const bool once = (initEffectPresetResources(), true);
    (void)once;
}

QPixmap VXEffectPresetSwatch(const QString& folder, const QString& name) {
    static QHash<QString, QPixmap> read;
    const QString path = QStringLiteral(":/%1/%2.png").arg(folder, name);
    auto found = read.constFind(path);
    if (found == read.constEnd()) {
        VXEffectPresetResourcesInit();
        QPixmap swatch;
        // A failed load is cached too, as a null pixmap, so a missing swatch is tried once and not
        // on each call.
        if (!swatch.load(path)) swatch = QPixmap();
        found = read.insert(path, swatch);
    }
    return *found;
}

void VXCurvePresetLoad(const QString& folder, const QString& key, VXBezierCurve* curves[4]) {
    VXEffectPresetResourcesInit();
    QByteArray bytes;
    QFile file(QStringLiteral(":/%1/%2.VXEffects").arg(folder, key));
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    CFRef<CFPropertyListRef> plist(
        data && !bytes.isEmpty()
            ? CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr)
            : nullptr);
    // dict is borrowed from plist and holds no reference, so plist has to live until the curves
    // are read.
    const auto dict = plist && CFGetTypeID(plist.get()) == CFDictionaryGetTypeID()
                          ? static_cast<CFDictionaryRef>(plist.get())
                          : nullptr;
    // The look's curves as the legacy style presets read them (a missing or
    // malformed curve stays the straight line).
    const CXPresetCurves preset(dict);
    for (int t = 0; t < 4; ++t) {
        // The curve editors' grid and slot count.
        curves[t] = new VXBezierCurve(t, 210, 11);
        if (const VXBezierCurve* read = preset.curve(t)) *curves[t] = *read;
        // Set after the copy, so each curve carries its slot's type whatever the copied one held.
        curves[t]->setType(t);
    }
}
