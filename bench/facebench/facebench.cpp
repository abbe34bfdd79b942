// Face finding on a 24-megapixel photo (6000 x 4000):
//   facebench [--runs N]
// makes a photo of a portrait-sized head (a drawn oval face with eyes and a
// mouth would find nothing: the photo is OpenCV's sample portrait from
// tests/fixtures/faces scaled up and placed on a textured background) and
// prints the time of VXEffectsFindFacesInPixels (search, eyes, mouth and
// skin) against the bare frontal search of OpenCV on the same downscaled
// grey copy (resize, grey, equalize, detectMultiScale; goal: at most 1.2x
// for the search itself, the features cost on top of it).

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchstats.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/effects/VXMatFromImage.h"
#include "vx/imageformats/VXImageFormat.h"

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 5);
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/tests/fixtures/faces/portrait_man.jpg";
    VXDocOwner doc;
    cv::Mat face;
    if (VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, doc.out()) != kVXNoErr ||
        MatFromImage(VXDocGetCompositeOrFirstLayerImage(doc.get()), &face, 1.0, 2) != kVXNoErr) {
        std::fprintf(stderr, "facebench: cannot read %s (set SCALORA_SOURCE_DIR)\n", path.c_str());
        return 1;
    }
    cv::Mat photo(4000, 6000, CV_8UC3);
    cv::randu(photo, cv::Scalar(20, 20, 20), cv::Scalar(90, 90, 90));
    cv::Mat big;
    cv::resize(face, big, cv::Size(3000, 3000), 0, 0, cv::INTER_CUBIC);
    big.copyTo(photo(cv::Rect(1500, 500, 3000, 3000)));

    std::vector<VXEffectsFace> faces;
    const double ours = benchstats::medianTime(runs, [&] {
        VXEffectsFindFacesInPixels(photo.data, photo.cols, photo.rows, 3, photo.step[0], &faces);
    });
    const size_t found = faces.size();
    VXEffectsFaceOptions frontalOnly;
    frontalOnly.profiles = false;
    const double oursFrontal = benchstats::medianTime(runs, [&] {
        VXEffectsFindFacesInPixels(photo.data, photo.cols, photo.rows, 3, photo.step[0], &faces, frontalOnly);
    });

    cv::CascadeClassifier cascade(VXEffectsFaceCascadeFolder() + "/haarcascade_frontalface_alt2.xml");
    std::vector<cv::Rect> rects;
    const double bare = benchstats::medianTime(runs, [&] {
        cv::Mat small, grey;
        const double s = 1000.0 / 6000.0;
        cv::resize(photo, small, cv::Size(), s, s, cv::INTER_AREA);
        cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
        cv::equalizeHist(grey, grey);
        cascade.detectMultiScale(grey, rects, 1.1, 4, cv::CASCADE_SCALE_IMAGE, cv::Size(33, 33));
    });
    std::printf("face finding, 6000 x 4000, %d runs (medians)\n", runs);
    std::printf("  ours, all cascades:      %8.1f ms  (%zu face%s)\n", ours * 1e3, found,
                found == 1 ? "" : "s");
    std::printf("  ours, frontal only:      %8.1f ms\n", oursFrontal * 1e3);
    std::printf("  bare detectMultiScale:   %8.1f ms  (%zu face%s)\n", bare * 1e3, rects.size(),
                rects.size() == 1 ? "" : "s");
    std::printf("  ratio (all / bare):      %8.2fx\n", ours / bare);
    std::printf("  ratio (frontal / bare):  %8.2fx\n", oursFrontal / bare);
    return 0;
}
