#pragma once
// Alignment of photos of one scene on each other: layers of a document,
// focus stacks, exposure brackets. The aligner maximises OpenCV's enhanced
// correlation coefficient (ECC) coarse to fine over a grey image pyramid, so
// frames of different exposure or focus align as well as equal ones (the
// coefficient is insensitive to gain and offset).
//
// Threads: any thread; calls share nothing. OpenCV stays inside the source.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// The aligner's parameters, five values in this order.
struct VXImageAlignParams {
    // The motion model searched: 0 translation, 1 rotation and translation
    // (rigid), 2 affine, 3 homography (perspective; focus breathing).
    int32_t motionType = 1;
    // Pyramid levels searched coarse to fine (1: the working size only).
    int32_t pyramidLevels = 4;
    // Iterations a level at most, and the change in the coefficient that ends
    // a level's search earlier.
    int32_t iterations = 50;
    double epsilon = 0.001;
    // The finest working size as a reduction of the inputs: 2, 4, 8 ... work
    // on a half, a quarter, an eighth; 0 or below chooses a reduction that
    // keeps the longer side near 1600 pixels (1 works at full size).
    int32_t depth = -1;
};

// A plane transform as a row-major 3 x 3 matrix. It maps a pixel position of
// the image it belongs to (in that image's own coordinates, pixel centres at
// .5) onto the position in the reference image that shows the same point: warping
// each image by its transform lays it over the reference.
using VXLumoraTransform = std::array<double, 9>;
constexpr VXLumoraTransform kVXLumoraIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Aligns every image on one reference. `*referenceIndex` below 0 picks the
// middle image (the smallest largest displacement in a sequence) and answers
// which; otherwise that image is the reference. The answers are one transform
// and one score a image, in input order. The score is 1 minus the
// correlation reached, 0 for the reference: below 0.1 is a close match,
// 0.7 and above most likely another scene; an image the search could not
// align keeps the identity and scores 1. Images may differ in size and
// format (8 or 16 bits, grey or colour; transparency is ignored).
// 1005 for no images, a null image or bad parameters; 1007 when `cancel` turns
// true (checked between levels and images); 1002 when memory runs out.
VXResult VXLumoraAlignImages(const VXImageAlignParams& params, const std::vector<VXImageRef>& images,
                             int32_t* referenceIndex, std::vector<VXLumoraTransform>* transforms,
                             std::vector<float>* scores, const std::atomic<bool>* cancel = nullptr);

// Maps a point through a transform (homogeneous division included).
void VXLumoraTransformPoint(const VXLumoraTransform& t, double x, double y, double* outX, double* outY);
