/*
 * Finds faces in an 8-bit image with OpenCV's Haar cascades and fills in, for each one, its box,
 * eye points, mouth corners and skin colour, all positions in the pixels of the image handed in.
 * An image object is first turned into an 8-bit matrix and passed to the pixel search, which looks
 * for faces on a copy that may be shrunk, then goes back to the full-size pixels of each face for
 * eyes and mouth. Three pixel scales are therefore in play, and points are carried from the
 * 160-wide face copy to the searched copy and from there to the photo. The cascade folder is
 * shared by all threads behind a mutex, while the loaded detectors belong to one thread each.
 * Cancelling or failing leaves the caller's list empty.
 */
#include "vx/effects/VXEffectsFaces.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/effects/VXMatFromImage.h"

namespace {

// The width the face is brought to for the eye and smile cascades.
constexpr int kFeatureSide = 160;

// Guards folderValue(); hold it for every read or write of that string. As a function-local static
// it is built on first use, so it is ready even for a call made during static initialisation.
std::mutex& folderLock() {
    static std::mutex m;
    return m;
}
std::string& folderValue() {
    static std::string f = "/usr/share/opencv4/haarcascades";
    return f;
}

// One thread's detectors, read once for the folder they came from
// (a detector is not safe to share between threads running it).
struct Cascades {
    // The cache key: a request for another folder makes this set stale.
    std::string folder;
    // Becomes true after all five files are read, so a partly filled set is not taken for a usable
    // one.
    bool loaded = false;
    cv::CascadeClassifier frontal, frontalAlt, profile, eye, smile;
};

// Gives the calling thread's own detectors, loading them when the folder differs from the cached
// one. The pointer belongs to the thread-local cache: do not delete it, pass it to another thread,
// or keep it past a later call that loads a different folder. On failure *out is not written.
VXResult cascadesFor(const std::string& folder, Cascades** out) {
    thread_local std::unique_ptr<Cascades> cache;
    if (cache && cache->loaded && cache->folder == folder) {
        *out = cache.get();
        return kVXNoErr;
    }
    // The new set is built aside and replaces the cache after every file has loaded, so a bad
    // folder leaves the previous detectors in place.
    auto made = std::make_unique<Cascades>();
    made->folder = folder;
    const struct {
        cv::CascadeClassifier* target;
        const char* file;
    } files[] = {{&made->frontal, "haarcascade_frontalface_alt2.xml"},
                 {&made->frontalAlt, "haarcascade_frontalface_default.xml"},
                 {&made->profile, "haarcascade_profileface.xml"},
                 {&made->eye, "haarcascade_eye.xml"},
                 {&made->smile, "haarcascade_smile.xml"}};
    try {
        for (const auto& f : files)
            if (!f.target->load(folder + "/" + f.file)) {
                VXLogMessage("Face finding: cannot read the cascade %s/%s (package opencv-data)",
                             folder.c_str(), f.file);
                return VX_LOG_EVENT(kVXErrNotFound);
            }
    } catch (const std::exception& e) {
        VXLogMessage("Face finding: the cascades in %s cannot be read: %s", folder.c_str(), e.what());
        return VX_LOG_EVENT(kVXErrNotFound);
    }
    made->loaded = true;
    cache = std::move(made);
    *out = cache.get();
    return kVXNoErr;
}

// The shared area as a part of the smaller box, not of the union. A 40 by 40 box wholly inside a
// 100 by 100 one gives 1.0, where a union measure would give 0.16 and count two faces. Boxes that
// do not meet return early, which also keeps a zero area out of the division.
float overlap(const cv::Rect& a, const cv::Rect& b) {
    const int area = (a & b).area();
    if (area <= 0) return 0;
    return float(area) / float(std::min(a.area(), b.area()));
}

// The median colour of the pixels of `rect` (clipped) in an RGB copy.
bool medianColor(const cv::Mat& rgb, cv::Rect rect, float out[3]) {
    rect &= cv::Rect(0, 0, rgb.cols, rgb.rows);
    // Nothing is left after clipping: out stays unwritten, so the caller must look at the result
    // before reading it.
    if (rect.area() <= 0) return false;
    for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> v;
        v.reserve(size_t(rect.area()));
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const uint8_t* row = rgb.ptr<uint8_t>(y);
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                v.push_back(row[x * 3 + c]);
        }
        // A partial sort is enough to put the middle value in place. For an even count it is the
        // upper of the two middle ones: of 4 values, the third smallest. A few highlights or hairs
        // hardly move it, as they would a mean.
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        out[c] = float(v[v.size() / 2]) / 255.0f;
    }
    return true;
}

// A detection in the pixels of the searched copy, not of the photo.
struct Found {
    cv::Rect rect;
    bool profile = false;
};

// Detections of all the face cascades, merged: a detection mostly inside
// one kept before (frontal first) is the same face.
std::vector<Found> detectFaces(Cascades& c, const cv::Mat& grey, int minSide, bool profiles) {
    std::vector<Found> kept;
    // The first box kept wins, so the order of the add calls sets the priority. Boxes from one
    // pass are also checked against each other.
    auto add = [&](const std::vector<cv::Rect>& rects, bool profile) {
        for (const cv::Rect& r : rects) {
            bool same = false;
            for (Found& k : kept)
                if (overlap(k.rect, r) > 0.5f) {
                    same = true;
                    break;
                }
            if (!same) kept.push_back({r, profile});
        }
    };
    const cv::Size minSize(minSide, minSide);
    std::vector<cv::Rect> rects;
    c.frontal.detectMultiScale(grey, rects, 1.1, 4, cv::CASCADE_SCALE_IMAGE, minSize);
    add(rects, false);
    // A photo where the first cascade finds nobody is searched further:
    // the default frontal cascade (looser: it confirms only with more
    // neighbours) and the profiles. A photo of frontal faces costs one
    // search.
    if (!kept.empty()) return kept;
    rects.clear();
    c.frontalAlt.detectMultiScale(grey, rects, 1.1, 8, cv::CASCADE_SCALE_IMAGE, minSize);
    add(rects, false);
    // These passes run even if the second frontal cascade found somebody; a profile box over a
    // kept frontal one is dropped, and that face stays marked as frontal.
    if (profiles) {
        rects.clear();
        c.profile.detectMultiScale(grey, rects, 1.1, 6, cv::CASCADE_SCALE_IMAGE, minSize);
        add(rects, true);
        // The cascade knows faces looking one way: the mirrored copy gives
        // the others.
        cv::Mat flipped;
        cv::flip(grey, flipped, 1);
        rects.clear();
        c.profile.detectMultiScale(flipped, rects, 1.1, 6, cv::CASCADE_SCALE_IMAGE, minSize);
        // Mirrors the box back: in a copy 640 wide, a box at x 100 and 80 wide belongs at 640 -
        // 100 - 80 = 460.
        for (cv::Rect& r : rects)
            r.x = grey.cols - r.x - r.width;
        add(rects, true);
    }
    return kept;
}

} // namespace

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// folder.
std::string VXEffectsFaceCascadeFolder() {
    std::lock_guard<std::mutex> guard(folderLock());
    return folderValue();
}

// An empty folder brings back the default. The path is not checked here; a wrong one shows up as
// kVXErrNotFound at the next search. Each thread reloads when it next searches, and a search
// already running keeps its detectors.
void VXEffectsSetFaceCascadeFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(folderLock());
    folderValue() = folder.empty() ? std::string("/usr/share/opencv4/haarcascades") : folder;
}

VXResult VXEffectsFindFacesInPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
                                    size_t stride, std::vector<VXEffectsFace>* faces,
                                    const VXEffectsFaceOptions& options,
                                    const std::function<bool(float)>& progress) {
    if (!faces) return VX_LOG_EVENT(kVXErrBadArgument);
    // Cleared before the other checks, so an early error does not leave faces from a previous
    // search.
    faces->clear();
    if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4) ||
        stride < size_t(width) * size_t(channels))
        return VX_LOG_EVENT(kVXErrBadArgument);
    Cascades* cascades = nullptr;
    if (VXResult err = cascadesFor(VXEffectsFaceCascadeFolder(), &cascades)) return err;
    if (progress && !progress(0.0f)) return kVXErrCancelled;
    try {
        // A header over the caller's pixels, without a copy: they must stay alive for the whole
        // call, and nothing here may write through it.
        const cv::Mat source(height, width, CV_8UC(channels), const_cast<uint8_t*>(pixels), stride);
        const int longSide = std::max(width, height);
        // The copy is only ever shrunk. With a searchSide of 1000, a 4000 by 3000 photo gets scale
        // 0.25 and is searched at 1000 by 750; a searchSide of zero or less turns shrinking off.
        const double scale = options.searchSide > 0 && longSide > options.searchSide
                                 ? double(options.searchSide) / longSide
                                 : 1.0;
        cv::Mat small;
        if (scale < 1.0)
            cv::resize(source, small, cv::Size(), scale, scale, cv::INTER_AREA);
        else
            small = source;
        cv::Mat rgb, grey;
        if (channels == 1) {
            grey = small;
            cv::cvtColor(small, rgb, cv::COLOR_GRAY2RGB);
        } else {
            if (channels == 4)
                cv::cvtColor(small, rgb, cv::COLOR_RGBA2RGB);
            else
                rgb = small;
            cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        }
        // Needs a matrix of its own: for an unshrunk one-channel image, grey still points at the
        // caller's pixels.
        cv::Mat equalized;
        cv::equalizeHist(grey, equalized);
        // The share is taken of the copy's shorter side, with a floor of 20 pixels: 750 with a
        // share of 0.1 gives 75.
        const int minSide = std::max(20, int(std::min(grey.cols, grey.rows) * options.minFaceShare));
        std::vector<Found> found = detectFaces(*cascades, equalized, minSide, options.profiles);
        if (progress && !progress(0.6f)) return kVXErrCancelled;

        // Faces are reported left to right, then top to bottom, whichever cascade found them.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.rect.x != b.rect.x ? a.rect.x < b.rect.x : a.rect.y < b.rect.y;
        });
        // From the searched copy to the photo: 4 for a scale of 0.25.
        const float back = float(1.0 / scale);
        for (size_t i = 0; i < found.size(); ++i) {
            const cv::Rect r = found[i].rect;
            VXEffectsFace face;
            face.profile = found[i].profile;
            face.x = r.x * back;
            face.y = r.y * back;
            face.width = r.width * back;
            face.height = r.height * back;

            // The eyes and the mouth are searched on the face at a size
            // their cascades know (trained at about 20 pixels a feature):
            // the face cut from the photo itself and brought to
            // kFeatureSide pixels wide.
            const cv::Rect full =
                cv::Rect(int(r.x * back), int(r.y * back), int(r.width * back), int(r.height * back)) &
                cv::Rect(0, 0, width, height);
            cv::Mat faceGrey;
            {
                cv::Mat cut = source(full), grey1;
                if (channels == 1)
                    grey1 = cut;
                else
                    cv::cvtColor(cut, grey1, channels == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
                // The height follows the cut's proportions, so one factor can later map both axes.
                cv::resize(grey1, faceGrey, cv::Size(kFeatureSide, kFeatureSide * full.height / full.width),
                           0, 0, full.width > kFeatureSide ? cv::INTER_AREA : cv::INTER_CUBIC);
                cv::equalizeHist(faceGrey, faceGrey);
            }
            // From the face copy's pixels to the searched copy's.
            const float toSmall = float(r.width) / float(kFeatureSide);
            auto mapped = [&](float fx, float fy) {
                return cv::Point2f(r.x + fx * toSmall, r.y + fy * toSmall);
            };
            const int fw = faceGrey.cols, fh = faceGrey.rows;

            // Eyes: the upper half of the face, two found apart, the
            // biggest pair.
            const cv::Rect upper(0, fh / 8, fw, fh / 2 - fh / 8);
            std::vector<cv::Rect> eyes;
            cascades->eye.detectMultiScale(faceGrey(upper), eyes, 1.1, 3, cv::CASCADE_SCALE_IMAGE,
                                           cv::Size(fw / 10, fw / 10), cv::Size(fw / 3, fw / 3));
            std::sort(eyes.begin(), eyes.end(),
                      [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
            // Typical eye places, kept when no pair passes below; the face then still gets eye
            // points, but eyesFound is not set.
            cv::Point2f left = mapped(fw * 0.3f, fh * 0.38f);
            cv::Point2f right = mapped(fw * 0.7f, fh * 0.38f);
            for (size_t a = 0; a < eyes.size() && !face.eyesFound; ++a)
                for (size_t b = a + 1; b < eyes.size() && !face.eyesFound; ++b) {
                    // Detections are relative to the strip, so its top is added to y; x needs
                    // nothing, as the strip starts at column 0.
                    const cv::Point2f ca(eyes[a].x + eyes[a].width / 2.0f,
                                         upper.y + eyes[a].y + eyes[a].height / 2.0f);
                    const cv::Point2f cb(eyes[b].x + eyes[b].width / 2.0f,
                                         upper.y + eyes[b].y + eyes[b].height / 2.0f);
                    // Two eyes stand side by side, a fair part of the face
                    // apart, on either side of its middle.
                    if (std::abs(ca.x - cb.x) < fw * 0.2f) continue;
                    // For a 160 by 160 face copy, the centres must be at least 32 pixels apart
                    // across and differ by at most 24 in height.
                    if (std::abs(ca.y - cb.y) > fh * 0.15f) continue;
                    // Centres at 50 and 110 stand on both sides of column 80 and pass; 90 and 130
                    // do not.
                    if (std::min(ca.x, cb.x) > fw * 0.5f || std::max(ca.x, cb.x) < fw * 0.5f) continue;
                    // Left and right are as seen in the image, not the person's own.
                    const cv::Point2f l = ca.x < cb.x ? ca : cb, rr = ca.x < cb.x ? cb : ca;
                    left = mapped(l.x, l.y);
                    right = mapped(rr.x, rr.y);
                    face.eyesFound = true;
                }
            face.leftEye = {left.x * back, left.y * back};
            face.rightEye = {right.x * back, right.y * back};

            // The mouth: the smile cascade in the lower third, else the
            // corners placed below the eyes (a mouth is about as wide as
            // the eyes are apart, and lies 0.4 face heights below them).
            const cv::Rect lower(fw / 6, fh * 2 / 3, fw - fw / 3, fh - fh * 2 / 3);
            std::vector<cv::Rect> smiles;
            // It asks for 20 neighbours where the eyes ask for 3, so weak hits give way to the
            // estimate below.
            cascades->smile.detectMultiScale(faceGrey(lower), smiles, 1.1, 20, cv::CASCADE_SCALE_IMAGE,
                                             cv::Size(fw / 4, fw / 8));
            std::sort(smiles.begin(), smiles.end(),
                      [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
            cv::Point2f mouthLeft, mouthRight;
            if (!smiles.empty()) {
                // The biggest box is taken, and its left and right edges at half height serve as
                // the mouth corners.
                const cv::Rect m = smiles[0];
                const float y = float(lower.y + m.y + m.height / 2.0f);
                mouthLeft = mapped(float(lower.x + m.x), y);
                mouthRight = mapped(float(lower.x + m.x + m.width), y);
                face.mouthFound = true;
            } else {
                const cv::Point2f middle = (left + right) * 0.5f;
                // The floor of 0.3 face widths keeps the mouth from shrinking when the eyes are
                // close. With the default eyes of a face 100 wide, apart is 40 and the corners lie
                // 18 to each side of the middle.
                const float apart = std::max(right.x - left.x, r.width * 0.3f);
                const float drop = r.height * 0.4f;
                mouthLeft = {middle.x - apart * 0.45f, middle.y + drop};
                mouthRight = {middle.x + apart * 0.45f, middle.y + drop};
            }
            face.mouthLeft = {mouthLeft.x * back, mouthLeft.y * back};
            face.mouthRight = {mouthRight.x * back, mouthRight.y * back};

            // The skin: the two cheeks, between the eyes' height and the
            // mouth's, outside the nose.
            const int cheekW = std::max(2, r.width / 8), cheekH = std::max(2, r.height / 8);
            const int cheekY = r.y + int(r.height * 0.55);
            float a[3], b[3];
            const bool hasA = medianColor(rgb, cv::Rect(r.x + r.width / 5, cheekY, cheekW, cheekH), a);
            const bool hasB =
                medianColor(rgb, cv::Rect(r.x + r.width * 4 / 5 - cheekW, cheekY, cheekW, cheekH), b);
            // One cheek is enough if the other is clipped away; with neither, skinColor keeps the
            // value it was created with.
            for (int c = 0; c < 3; ++c) {
                if (hasA && hasB)
                    face.skinColor[c] = (a[c] + b[c]) * 0.5f;
                else if (hasA)
                    face.skinColor[c] = a[c];
                else if (hasB)
                    face.skinColor[c] = b[c];
            }
            faces->push_back(face);
            // The faces share the last 0.4: two of them report 0.8 and 1.0. With no face found,
            // 0.6 is the last report.
            if (progress && !progress(0.6f + 0.4f * float(i + 1) / float(found.size()))) {
                faces->clear();
                return kVXErrCancelled;
            }
        }
    } catch (const std::exception& e) {
        VXLogMessage("Face finding failed: %s", e.what());
        // Drops the faces finished before the exception, so the caller gets a full list or none.
        // Every exception returns the same code; the logged text tells the cause apart.
        faces->clear();
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    return kVXNoErr;
}

VXResult VXEffectsFindFaces(VXImageRef image, std::vector<VXEffectsFace>* faces,
                            const VXEffectsFaceOptions& options, const std::function<bool(float)>& progress) {
    if (!faces) return VX_LOG_EVENT(kVXErrBadArgument);
    faces->clear();
    if (!image) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t planes = VXImageGetNumPlanes(image);
    if (planes < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    cv::Mat matrix;
    // With three or more planes the last index is 2, which leaves out a fourth such as alpha; with
    // one or two it is 0.
    const int32_t last = planes >= 3 ? 2 : 0;
    // 65535 / 257 is exactly 255, so the full 16-bit range maps onto 8 bits. The factor is used
    // only if the matrix is not 8-bit already.
    const double scale = VXImageGetDepth(image) == 16 ? 1.0 / 257.0 : 1.0;
    if (VXResult err = MatFromImage(image, &matrix, 1.0, last)) return err;
    try {
        if (matrix.depth() != CV_8U) matrix.convertTo(matrix, CV_8UC(matrix.channels()), scale);
    } catch (const std::exception&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // matrix owns or holds the pixels until this call returns, and step[0] passes its true row
    // length in bytes, padding included.
    return VXEffectsFindFacesInPixels(matrix.data, matrix.cols, matrix.rows, matrix.channels(),
                                      matrix.step[0], faces, options, progress);
}
