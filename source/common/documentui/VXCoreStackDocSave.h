#pragma once
// Writes an edit-stack document as an image file: the stack is rendered at
// 100 % (PSD and PSB keep one layer per stack layer, every other type gets
// the flattened image) and written with the document library through a
// temporary file beside the target, so a failed save leaves the old file as
// it was. File type, JPEG quality, density, depth and colour profile are the
// caller's choice; the metadata is the document's own.
//
// GUI thread (the stack's controllers are GUI-thread objects).

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXColorProfile.h"

class QWidget;
class VXCoreStackDocCtrlr;

class VXCoreStackDocSave : public CBaseCore {
public:
    VXCoreStackDocSave() = default;

    void setFileType(int32_t type) { mFileType = type; }
    int32_t fileType() const { return mFileType; }
    // 1 ... 100; anything else is refused by save (a dismissed quality
    // dialog answers -1 and must not turn into a written file).
    void setQuality(int32_t quality) { mQuality = quality; }
    int32_t quality() const { return mQuality; }
    // The document library's density unit (1 per inch, 2 per centimetre)
    // and the horizontal resolution in that unit; the vertical one is the
    // same.
    void setDensityUnit(int32_t unit) { mDensityUnit = unit; }
    int32_t densityUnit() const { return mDensityUnit; }
    void setResolution(double resolution) { mResolution = resolution; }
    double resolution() const { return mResolution; }
    // 8 or 16 bits per sample in the file (8 for JPEG whatever is set).
    void setBitDepth(int32_t depth) { mBitDepth = depth; }
    int32_t bitDepth() const { return mBitDepth; }
    // The profile the pixels are converted to and embedded (retained); null
    // keeps the stack's own.
    void setColorProfile(VXColorProfileRef profile);
    VXColorProfileRef colorProfile() const { return mProfile.get(); }

    // Renders `doc` and writes it at `path`. `parent` is the widget a caller
    // would show messages on (none are shown here). 1005 for a null document
    // or an empty path, 1007 for a quality outside 1 ... 100 on JPEG (nothing
    // written), the renderer's or writer's failure otherwise (logged there).
    VXResult save(QWidget* parent, const QString& path, VXCoreStackDocCtrlr* doc, VXProgress* progress);

protected:
    ~VXCoreStackDocSave() override = default;

private:
    int32_t mFileType = 4;
    int32_t mQuality = 90;
    int32_t mDensityUnit = 1;
    double mResolution = 72.0;
    int32_t mBitDepth = 16;
    VXColorProfileOwner mProfile;
};
using VXCoreStackDocSaveOwner = VXHandle<VXCoreStackDocSave*, VXCoreRelease<VXCoreStackDocSave>>;
