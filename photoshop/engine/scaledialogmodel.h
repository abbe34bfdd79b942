#pragma once
// The engine filter's resize model: the scenes and limits of MXModel plus
// the gallery-wrap settings, pushing grain, sharpening, texture and wrap
// settings into the filter's data source. Filled from the host document,
// then the run's parameters, then an optional preference file.

#include <string>

#include "mx_model.h"
#include "vx/corefoundation/CFBase.h"

namespace mxps {

class MXPSFilterRecordDataSource;

class ScaleDialogModel : public MXModel {
public:
    ~ScaleDialogModel() override;

    VXResult applyParameters(const MXEngineParameters& p) override;
    void setGalleryWrapEnabled(bool on);
    // Throws MXException 4045 when the target has no size.
    double galleryWrapThicknessPixels() const;
    VXResult setGalleryWrapThicknessPixels(double pixels);

    VXResult loadPreferences(CFDictionaryRef dictionary);
    VXResult loadPreferencesData(const uint8_t* bytes, size_t length);
    VXResult loadPreferencesFile(const std::string& path);

    MXPSFilterRecordDataSource* dataSource = nullptr; // not owned
    int32_t galleryWrapUnits = 2;
    double galleryWrapThicknessInches = 2.0;
    bool galleryWrapOnNewLayer = false;

private:
    void applyMethodAndOverlay(int32_t method, float r, float g, float b, float a);
};

} // namespace mxps
