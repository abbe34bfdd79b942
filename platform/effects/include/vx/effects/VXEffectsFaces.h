#pragma once
// Face finding: the faces of a photo, found with OpenCV's classical cascade
// detectors (Debian's "opencv-data" cascades: frontal faces, profiles
// looking either way, eyes and smiles). The photo is searched on a grey
// copy whose long side is near 1,000 pixels (a second frontal cascade and
// the profiles only when the first frontal cascade finds nobody); the
// results are in the photo's own pixel coordinates. Overlapping detections are merged, detections
// smaller than a small share of the photo are dropped.
//
// Per face: the rectangle; the two eye centres, from the eye cascade in the
// face's upper half when it finds two eyes apart (open, visible eyes), else
// placed from the face's proportions; the two mouth corners, from the smile
// cascade in the face's lower third when it answers (a smiling mouth), else
// placed from the eye line and the face's proportions; a skin colour, the
// median of the two cheeks. What is estimated rather than found says so in
// the face's flags.
//
// Any thread: each thread keeps its own detectors.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsFacePoint {
    float x = 0, y = 0;
};

struct VXEffectsFace {
    // The face's rectangle in photo pixels.
    float x = 0, y = 0, width = 0, height = 0;
    // From the photo's point of view: the left eye is the one further left
    // in the picture.
    VXEffectsFacePoint leftEye, rightEye;
    VXEffectsFacePoint mouthLeft, mouthRight;
    bool eyesFound = false;  // both eyes found by their cascade
    bool mouthFound = false; // the smile cascade answered
    bool profile = false;    // found by a profile cascade
    // The cheeks' colour, encoded 0 ... 1 (the photo's own profile).
    float skinColor[3] = {192.0f / 255.0f, 100.0f / 255.0f, 57.0f / 255.0f};
};

struct VXEffectsFaceOptions {
    // The long side of the searched copy (a photo smaller than this is
    // searched as it is).
    int32_t searchSide = 1000;
    // Faces whose side is under this share of the photo's short side are
    // dropped.
    float minFaceShare = 0.05f;
    // Also search profiles (looking left and right) where no frontal face
    // is found.
    bool profiles = true;
};

// Where the cascades are read from: "/usr/share/opencv4/haarcascades"
// unless set (tests, another install). Any thread.
std::string VXEffectsFaceCascadeFolder();
void VXEffectsSetFaceCascadeFolder(const std::string& folder);

// The faces of an RGB or grey image (8 or 16 bits), left to right. 0 with
// an empty list for a photo without faces; 1005 for a null or empty image;
// 1016 when the cascade files cannot be read (the folder named in the
// log); 1007 when `progress` (0 ... 1, may be empty) answers false; 1002
// when the image's copy cannot be held. Logged where found.
VXResult VXEffectsFindFaces(VXImageRef image, std::vector<VXEffectsFace>* faces,
                            const VXEffectsFaceOptions& options = {},
                            const std::function<bool(float)>& progress = {});

// The same over interleaved 8-bit samples (1 grey, 3 RGB or 4 RGBA
// channels), `stride` bytes a row: what the image form calls.
VXResult VXEffectsFindFacesInPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
                                    size_t stride, std::vector<VXEffectsFace>* faces,
                                    const VXEffectsFaceOptions& options = {},
                                    const std::function<bool(float)>& progress = {});
