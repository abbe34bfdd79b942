/*
 * Keeps the image and crop scenes, the resolution and the derived inches and byte count in step
 * while a resize is set up. Methods that change a scale work on copies of the scenes, pass them
 * through sizeCheck and store them when the size is allowed, so a refused change leaves the old
 * scenes in place. Inches and bytes are then refreshed from the scene that was judged.
 * applyParameters turns one parameter block into a series of such steps, width before height.
 */
#include "mx_model.h"

namespace mxps {

MXModel::~MXModel() {
    delete documentModel;
    documentModel = nullptr;
}

// Both limits are inclusive and apply to the rounded pixel extents. maxDimension starts at 0,
// which refuses every scene, so it must be set before a resize can succeed.
bool MXModel::sizeCheck(const MXScene& s) const {
    int32_t w = s.pixelWidth(), h = s.pixelHeight();
    return w >= 4 && w <= maxDimension && h >= 4 && h <= maxDimension;
}

void MXModel::recomputeDerived(const MXScene& s) {
    // A resolution of 0 would divide by zero; the document's own value is
    // replaced by 72 when the model is set up, this only guards the rest.
    double res = resolution > 0 ? resolution : 72.0;
    // With scale 2, width 300 and resolution 300 the result is 2 inches; scaled pixels are
    // counted, not document pixels.
    widthInches = double(s.scaleX * s.width) / res;
    heightInches = double(s.scaleY * s.height) / res;
    float bytes = float(double(s.scaleX * s.width) * double(s.scaleY * s.height) * bytesPerPixel);
    targetBytes = double(RoundHalf(double(bytes)));
}

// Turns the value into a factor f against the height H. Without a crop, or for percent, f becomes
// the image scene's new vertical scale; with a crop, f multiplies the scales both scenes already
// have. For a crop 600 pixels high at resolution 300, 1 inch gives f = 1 * 300 / 600 = 0.5.
VXResult MXModel::setHeightInUnit(double value, int32_t unit) {
    const bool useImage = cropScene.isEmpty() || unit == kMXUnitPercent;
    const MXScene& docImage = documentModel ? documentModel->imageScene : imageScene;
    double H =
        useImage ? double(docImage.scaleY * docImage.height) : double(cropScene.scaleY * cropScene.height);
    // A height of 0 leaves f at 0 for units other than percent, and the resulting zero extent is
    // then refused by sizeCheck.
    double f = 0;
    if (H > 0 || unit == kMXUnitPercent) {
        switch (unit) {
        case kMXUnitPixels:
            f = value / H;
            break;
        case kMXUnitPercent:
            f = value / 100.0;
            break;
        case kMXUnitInches:
            f = value * resolution / H;
            break;
        case kMXUnitMillimetres:
            f = value * resolution / (H * 25.4);
            break;
        case kMXUnitCentimetres:
            f = value * resolution / (H * 2.54);
            break;
        case kMXUnitPoints:
            f = value * resolution / (H * 72);
            break;
        case kMXUnitPicas:
            f = value * resolution / (H * 6);
            break;
        default:
            f = 0;
            break;
        }
    }
    if (useImage) {
        MXScene s = imageScene;
        s.scaleY = float(f);
        if (constrainProportions) s.scaleX = float(f);
        if (!sizeCheck(s)) return kVXErrSizeRefused;
        imageScene = s;
        recomputeDerived(imageScene);
        return 0;
    }
    MXScene c = cropScene, i = imageScene;
    c.scaleY = float(c.scaleY * f);
    i.scaleY = float(i.scaleY * f);
    if (constrainProportions) {
        c.scaleX = float(c.scaleX * f);
        i.scaleX = float(i.scaleX * f);
    }
    // The crop is what will be output, so its size is the one tested; the image scene takes the
    // same factor untested.
    if (!sizeCheck(c)) return kVXErrSizeRefused;
    cropScene = c;
    imageScene = i;
    recomputeDerived(cropScene);
    return 0;
}

// Keeps the printed size and changes the pixel count: going from 300 to 150 gives r = 0.5 and
// halves the scales of both scenes. A new resolution must lie within 1 to 4000.
VXResult MXModel::changeResolution(double p) {
    if (!(resolution > 0)) return kVXErrSizeRefused;
    float r = float(p / resolution);
    MXScene i = imageScene, c = cropScene;
    i.scaleX *= r;
    i.scaleY *= r;
    c.scaleX *= r;
    c.scaleY *= r;
    const MXScene& ref = cropScene.isEmpty() ? i : c;
    if (!sizeCheck(ref) || p > 4000 || p < 1) return kVXErrSizeRefused;
    imageScene = i;
    cropScene = c;
    resolution = p;
    // recomputeDerived is needed here for targetBytes. It also rewrites the inches, so they are
    // saved and put back to keep rounding in r from shifting them.
    double wi = widthInches, hi = heightInches;
    recomputeDerived(referenceScene());
    widthInches = wi;
    heightInches = hi;
    return 0;
}

void MXModel::setConstrainProportions(bool on) {
    if (constrainProportions == on) return;
    constrainProportions = on;
    if (!on) return;
    const MXModel* doc = documentModel ? documentModel : this;
    const MXScene& ref = doc->referenceScene();
    double a = ref.height > 0 ? double(ref.width) / double(ref.height) : 0.0;
    // Reshapes the scene itself, not its scales, to the document's aspect ratio, deriving width
    // from height unless the scene is wider than high. With a ratio of 1.5, a 300 by 400 scene
    // becomes 600 by 400.
    if (imageScene.width <= imageScene.height)
        imageScene.width = float(imageScene.height * a);
    else if (a > 0)
        imageScene.height = float(imageScene.width / a);
    double res = resolution > 0 ? resolution : 72.0;
    widthInches = double(imageScene.scaleX * imageScene.width) / res;
    heightInches = double(imageScene.scaleY * imageScene.height) / res;
    targetBytes = double(imageScene.scaleX * imageScene.width) *
                  double(imageScene.scaleY * imageScene.height) * bytesPerPixel;
}

// documentModel is left out because each model deletes its own; a copied pointer would be deleted
// twice.
void MXModel::copySettings(const MXModel* other) {
    if (!other) return;
    bytesPerPixel = other->bytesPerPixel;
    widthInches = other->widthInches;
    heightInches = other->heightInches;
    resolution = other->resolution;
    targetBytes = other->targetBytes;
    maxDimension = other->maxDimension;
    constrainProportions = other->constrainProportions;
    lockCrop = other->lockCrop;
    units = other->units;
    docResUnits = other->docResUnits;
    scaleMode = other->scaleMode;
    imageScene = other->imageScene;
    cropScene = other->cropScene;
}

// Returns 0 even when a size is refused, so a caller has to look at the scenes to see what took
// effect.
VXResult MXModel::applyParameters(const MXEngineParameters& p) {
    if (!p.valid) return 0;
    if (p.scaleBy == 2) {
        scaleMode = 2;
        MXScene s = imageScene;
        s.scaleX = p.horizMag;
        if (constrainProportions) s.scaleY = p.horizMag;
        if (sizeCheck(s)) {
            imageScene = s;
            recomputeDerived(imageScene);
        }
        // Starts again from the stored scene, so the horizontal step survives if this one is
        // refused. With constrained proportions the later step wins: magnifications 2 and 3 end as
        // 3 on both axes.
        s = imageScene;
        s.scaleY = p.vertMag;
        if (constrainProportions) s.scaleX = p.vertMag;
        if (sizeCheck(s)) {
            imageScene = s;
            recomputeDerived(imageScene);
        }
    } else if (p.scaleBy == 4) {
        scaleMode = 4;
        if (!(resolution > 0) || p.resolution <= 0) return 0;
        // Going from 300 to 150 gives d = 50 percent and f = 0.5. setHeightInUnit handles percent
        // on the image scene, even when a crop is set.
        double d = double(p.resolution) / resolution * 100.0;
        float f = float(d / 100.0);
        MXScene s = imageScene;
        s.scaleX = f;
        if (constrainProportions) s.scaleY = f;
        if (sizeCheck(s)) imageScene = s;
        setHeightInUnit(d, kMXUnitPercent);
        resolution = p.resolution;
    } else if (p.scaleBy == 3) {
        scaleMode = 3;
        setConstrainProportions(p.constrain);
        const MXScene& docImage = documentModel ? documentModel->imageScene : imageScene;
        if (cropScene.isEmpty()) {
            double base = double(docImage.scaleX * docImage.width);
            if (base > 0) {
                float f = float(p.widthPixels / base);
                MXScene s = imageScene;
                s.scaleX = f;
                if (constrainProportions) s.scaleY = f;
                if (sizeCheck(s)) {
                    imageScene = s;
                    recomputeDerived(imageScene);
                }
            }
        } else {
            // The crop's current scaled width is the base, so f is relative: 800 pixels to 400
            // gives 0.5, applied to both scenes to keep them aligned.
            double base = double(cropScene.scaleX * cropScene.width);
            if (base > 0) {
                float f = float(p.widthPixels / base);
                MXScene c = cropScene, i = imageScene;
                c.scaleX *= f;
                i.scaleX *= f;
                if (constrainProportions) {
                    c.scaleY *= f;
                    i.scaleY *= f;
                }
                if (sizeCheck(c)) {
                    cropScene = c;
                    imageScene = i;
                    recomputeDerived(cropScene);
                }
            }
        }
        // Runs after the width step and measures the crop as that step left it. A constrained 800
        // by 600 crop set to 400 wide is already 300 high, so a height of 300 gives a factor of 1.
        setHeightInUnit(p.heightPixels, kMXUnitPixels);
    }
    return 0;
}

} // namespace mxps
