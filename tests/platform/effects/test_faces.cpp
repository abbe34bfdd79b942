// Face finding on real portraits (OpenCV's documentation sample photos,
// tests/fixtures/faces) against rectangles marked by hand, and on made
// photos without faces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

// The path hangs off the SCALORA_SOURCE_DIR environment variable. When that is not set, "." stands
// in, so the test then has to run from the root of the source tree or the photos will not open.
std::string fixture(const std::string& name) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/tests/fixtures/faces/" + name;
}

struct Marked {
    float x, y, width, height;
};

struct FaceCase {
    const char* file;
    std::vector<Marked> faces; // left to right, by hand
    // The open eyes' centres of the first face (by hand), when the eye
    // cascade must find them (the drawn landmark dots of the four faces
    // cover theirs).
    std::vector<VXEffectsFacePoint> eyes;
};

// A face is found when its centre lies within a quarter of the marked
// face's width of the marked centre and its width within 40 % of it.
bool matches(const VXEffectsFace& f, const Marked& m) {
    // Centres are compared rather than corners, so a box that is somewhat larger or smaller around
    // the same face still counts. For the 90 wide face at (84, 48) the marked centre is (129,
    // 103): the found centre must lie less than 22.5 pixels away and the found width must be
    // between 54 and 126. The height has no width-like limit of its own; it only enters through
    // the centre.
    const float dx = (f.x + f.width / 2) - (m.x + m.width / 2);
    const float dy = (f.y + f.height / 2) - (m.y + m.height / 2);
    return std::hypot(dx, dy) < m.width * 0.25f && std::abs(f.width - m.width) < m.width * 0.4f;
}

bool inside(const VXEffectsFacePoint& p, const VXEffectsFace& f) {
    return p.x >= f.x && p.x <= f.x + f.width && p.y >= f.y && p.y <= f.y + f.height;
}

} // namespace

TEST(VXEffectsFaces, FindsTheMarkedFacesOfRealPortraits) {
    const FaceCase cases[] = {
        {"portrait_man.jpg", {{84, 48, 90, 110}}, {{96, 91}, {136, 92}}},
        {"four_faces.jpg", {{15, 10, 65, 75}, {20, 107, 55, 78}, {120, 10, 60, 75}, {115, 110, 65, 75}}, {}},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Declared inside the loop, so a document lives for one photo. The image below is got from
        // it and is not released here, which means the document has to outlast the last use of
        // that image.
        VXDocOwner doc;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(fixture(c.file).c_str(), nullptr, nullptr, doc.out()),
                  kVXNoErr);
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
        ASSERT_NE(image, nullptr);
        std::vector<VXEffectsFace> faces;
        ASSERT_EQ(VXEffectsFindFaces(image, &faces), kVXNoErr);
        // The count is asserted, not just expected, because faces[0] is read further down: both
        // cases mark at least one face, so equal counts make that index valid.
        ASSERT_EQ(faces.size(), c.faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            SCOPED_TRACE(i);
            const VXEffectsFace& f = faces[i];
            bool found = false;
            for (const Marked& m : c.faces)
                found = found || matches(f, m);
            EXPECT_TRUE(found) << f.x << "," << f.y << " " << f.width << "x" << f.height;
            // Eyes and mouth lie in their face, left before right, eyes
            // above the mouth.
            for (const VXEffectsFacePoint& p : {f.leftEye, f.rightEye, f.mouthLeft, f.mouthRight})
                EXPECT_TRUE(inside(p, f)) << p.x << "," << p.y;
            // Left and right are the viewer's: the left eye is the one with the smaller x,
            // whatever side it is for the person shown.
            EXPECT_LT(f.leftEye.x, f.rightEye.x);
            EXPECT_LT(f.mouthLeft.x, f.mouthRight.x);
            // y grows downwards, so the lower of the two eyes must still have a smaller y than the
            // higher corner of the mouth. This holds for tilted faces too, as long as the features
            // do not overlap in height.
            EXPECT_LT(std::max(f.leftEye.y, f.rightEye.y), std::min(f.mouthLeft.y, f.mouthRight.y));
            // The cheeks' colour is a skin's: red above green above blue.
            EXPECT_GT(f.skinColor[0], f.skinColor[2]);
        }
        if (!c.eyes.empty()) {
            ASSERT_TRUE(faces[0].eyesFound);
            EXPECT_LT(std::hypot(faces[0].leftEye.x - c.eyes[0].x, faces[0].leftEye.y - c.eyes[0].y), 8.0f);
            EXPECT_LT(std::hypot(faces[0].rightEye.x - c.eyes[1].x, faces[0].rightEye.y - c.eyes[1].y), 8.0f);
        }
        if (faces.size() > 1)
            for (size_t i = 1; i < faces.size(); ++i)
                EXPECT_LE(faces[i - 1].x, faces[i].x) << "left to right";
    }
}

TEST(VXEffectsFaces, MadePhotosWithoutFacesHaveNone) {
    const int w = 320, h = 240;
    // One tightly packed buffer of 320 x 240 x 3 bytes serves the three photos in turn. Each fill
    // writes every byte, so nothing of the photo before is left in it.
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    struct Made {
        const char* name;
        void (*fill)(std::vector<uint8_t>&, int, int);
    };
    const Made made[] = {
        {"flat grey", [](std::vector<uint8_t>& p, int, int) { std::fill(p.begin(), p.end(), uint8_t(128)); }},
        {"sky over a field",
         [](std::vector<uint8_t>& p, int w, int h) {
             for (int y = 0; y < h; ++y)
                 for (int x = 0; x < w; ++x) {
                     uint8_t* q = &p[(size_t(y) * w + x) * 3];
                     // The horizon is not a straight line: (x % 40) / 8 runs from 0 to 4, so it
                     // steps between rows 120 and 124.
                     const bool sky = y < h / 2 + (x % 40) / 8;
                     q[0] = sky ? uint8_t(90 + y / 4) : uint8_t(60 + (x * 7 + y * 3) % 30);
                     q[1] = sky ? uint8_t(140 + y / 4) : uint8_t(120 + (x * 5 + y * 11) % 40);
                     q[2] = sky ? uint8_t(220) : uint8_t(40);
                 }
         }},
        {"noise",
         [](std::vector<uint8_t>& p, int, int) {
             // A fixed start value and wrapping unsigned arithmetic give the same noise on each
             // run, so a face found in it would be found again.
             uint32_t s = 12345;
             for (uint8_t& v : p) {
                 s = s * 1664525u + 1013904223u;
                 v = uint8_t(s >> 24);
             }
         }},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        m.fill(pixels, w, h);
        // The list starts with one entry on purpose: it can only be empty afterwards if the call
        // clears what the caller passed in.
        std::vector<VXEffectsFace> faces(1);
        ASSERT_EQ(VXEffectsFindFacesInPixels(pixels.data(), w, h, 3, size_t(w) * 3, &faces), kVXNoErr);
        EXPECT_TRUE(faces.empty());
    }
}

TEST(VXEffectsFaces, BadInputMissingCascadesAndCancel) {
    std::vector<uint8_t> pixels(64 * 64 * 3, 100);
    std::vector<VXEffectsFace> faces;
    struct Bad {
        const uint8_t* data;
        int32_t w, h, channels;
        size_t stride;
    };
    // Each row breaks one argument and keeps the others usable: no pixels, no width, two channels,
    // and a stride of 100 bytes where a row of 64 RGB pixels needs 192.
    const Bad bad[] = {{nullptr, 64, 64, 3, 192},
                       {pixels.data(), 0, 64, 3, 192},
                       {pixels.data(), 64, 64, 2, 192},
                       {pixels.data(), 64, 64, 3, 100}};
    for (const Bad& b : bad)
        EXPECT_EQ(VXEffectsFindFacesInPixels(b.data, b.w, b.h, b.channels, b.stride, &faces),
                  kVXErrBadArgument);
    EXPECT_EQ(VXEffectsFindFaces(nullptr, &faces), kVXErrBadArgument);

    EXPECT_EQ(
        VXEffectsFindFacesInPixels(pixels.data(), 64, 64, 3, 192, &faces, {}, [](float) { return false; }),
        kVXErrCancelled);

    // The cascade folder is shared by later calls, so it is saved here and put back below. The
    // checks in between are EXPECT, which carry on after a failure, so the folder is restored even
    // then. The last call shows that a failed lookup is not remembered once the folder is right
    // again.
    const std::string kept = VXEffectsFaceCascadeFolder();
    VXEffectsSetFaceCascadeFolder("/nonexistent/cascades");
    EXPECT_EQ(VXEffectsFindFacesInPixels(pixels.data(), 64, 64, 3, 192, &faces), kVXErrNotFound);
    VXEffectsSetFaceCascadeFolder(kept);
    EXPECT_EQ(VXEffectsFindFacesInPixels(pixels.data(), 64, 64, 3, 192, &faces), kVXNoErr);
}
