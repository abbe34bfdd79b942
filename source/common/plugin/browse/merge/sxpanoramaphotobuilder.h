#pragma once
// How the panorama reads its raw photos with one white balance. A camera
// set to automatic white balance picks a light for each frame, so the raw
// tiles of one panorama come out of their own as-shot balance in as many
// colours; the stitched photo would show the seams. The photo whose
// exposure is the reference gives the light (its edited Kelvin balance, else
// its as-shot light moved by its relative temperature and tint), and every
// raw photo renders with its edit settings rewritten to that Kelvin light:
// the develop stage adapts from each photo's own as-shot light to the
// common one, so the same grey is the same grey in every tile.
//
// The settings are the edit stack's archive (an XML property list): the
// colour-tone bundle ("ClassID" "PCBundleColorTone") holds the raw-decode
// item ("ClassID" "VXCoreFilterRAWDecodeStage2") whose "Params" carry the
// white balance. A photo without saved settings renders with a new stack's.
// Nothing is stored: the rewritten settings serve this render only.
//
// Any thread (one builder per photo load).

#include <QByteArray>
#include <QString>

#include "SXPhotoBuilder.h"
#include "brstackmergeio.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFDictionary.h"

class SXPanoramaPhotoBuilder : public SXPhotoBuilder {
public:
    // How deep the settings search goes into nested dictionaries and
    // arrays: an archive is a few levels deep, a deeper one is refused.
    static constexpr int32_t kMaxSearchDepth = 64;

    // The common light in Kelvin and tint (-150 ... 150); a temperature of
    // 0 (after construction) applies none.
    void setKelvinWhiteBalance(float temperature, float tint) {
        mTemperature = temperature;
        mTint = tint;
    }
    float temperature() const { return mTemperature; }
    float tint() const { return mTint; }

    // The settings the photo renders with under the common light: its saved
    // edit settings, or a new stack's, with the Kelvin balance written in.
    // Empty (and 0) when the builder has no light, the photo is not raw or
    // its file gives no as-shot light to adapt from: it renders as it is.
    VXResult makeSettings(const BRStackMergePhoto& photo, QByteArray* outSettings) const;

    // The reference photo's light (both 0 when it gives none: not raw, no
    // camera matrix). 0 also then; the settings service's code when its
    // settings cannot be read.
    static VXResult referenceWhiteBalance(const BRStackMergePhoto& photo, float* temperature, float* tint);
    // The white balance settings hold: true with the Kelvin pair when the
    // raw-decode item uses Kelvin; false otherwise, with the relative
    // temperature and tint when it has them (untouched when it does not, or
    // there is no item, or the data is no settings archive).
    static bool readKelvinWhiteBalance(const QByteArray& settings, float* temperature, float* tint);
    // Writes the Kelvin balance into the settings' colour-tone bundle (and
    // the as-shot light the photo's pixels carry, when above 0, which the
    // develop stage adapts from). False, the settings untouched, when they
    // do not read or hold no colour-tone bundle with a raw-decode item.
    static bool applyKelvinWhiteBalance(QByteArray* settings, float temperature, float tint,
                                        float asShotKelvin = 0, float asShotTint = 0);
    // Depth first: `root` itself when its value for `key` is the string
    // `text`, else each value in turn (arrays element by element,
    // dictionaries recursively), the first match winning; null for a root
    // that is no dictionary and beneath kMaxSearchDepth levels.
    static CFDictionaryRef findDictionary(CFTypeRef root, const char* key, const char* text);
    // A raw file's as-shot light from its header; false when it has none.
    static bool asShotWhiteBalance(const QString& path, float* kelvin, float* tint);
    // The settings of a new stack: a colour-tone bundle and nothing more.
    static VXResult defaultSettings(QByteArray* outSettings);

private:
    float mTemperature = 0;
    float mTint = 0;
};
