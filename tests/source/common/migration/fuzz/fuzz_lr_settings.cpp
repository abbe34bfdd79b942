// Any bytes as the body the catalog application sends with "send_meta": read
// into its dictionaries and every develop setting migrated onto a fresh edit
// stack, which is then archived (no cache, catalog or store is touched).
// Nothing may crash, hang or leak.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sxlrmigrationcachemgr.h"
#include "sxmigrationstackfactory.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackCtrlr.h"

namespace {
// Seeds written into the corpus folder: typical settings of a colour photo,
// a black-and-white one with curves given as texts, and values of the wrong
// kinds (NaN, huge sizes, odd curves, a crop of a zero-sized photo), and heal
// and clone spots.
const char* const kSeeds[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>crs</key><dict>"
    "<key>Saturation</key><string>40</string><key>IncrementalTemperature</key><string>30</string>"
    "<key>EnableColorAdjustments</key><string>true</string><key>HueAdjustmentOrange</key><string>30</string>"
    "<key>EnableDetail</key><string>true</string><key>Sharpness</key><string>40</string>"
    "<key>ToneCurveName2012</key><string>Custom</string><key>ToneCurvePV2012</key><array><string>0</string>"
    "<string>0</string><string>128</string><string>150</string><string>255</string><string>255</string></"
    "array>"
    "<key>PostCropVignetteAmount</key><string>-30</string><key>GrainAmount</key><string>20</string>"
    "<key>isCropped</key><true/><key>CropLeft</key><string>0.1</string><key>CropRight</key><string>0.9</"
    "string>"
    "<key>CropTop</key><string>0.1</string><key>CropBottom</key><string>0.9</string>"
    "<key>pixelWidth</key><string>1200</string><key>pixelHeight</key><string>800</string>"
    "</dict><key>xmp</key><dict><key>orientation</key><string>6</string></dict></dict></plist>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>crs</key><dict>"
    "<key>ConvertToGrayscale</key><string>true</string><key>GrayMixerRed</key><string>-20</string>"
    "<key>EnableSplitToning</key><string>True</string><key>SplitToningHighlightHue</key><string>40</string>"
    "<key>SplitToningHighlightSaturation</key><string>30</string><key>ToneCurveName2012</key><string>x</"
    "string>"
    "<key>ToneCurvePV2012Red</key><string>0, 20, 255, 255</string></dict></dict></plist>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>crs</key><dict>"
    "<key>Saturation</key><string>nan</string><key>Dehaze</key><real>1e300</real>"
    "<key>ToneCurveName2012</key><string>Custom</string><key>ToneCurvePV2012</key><array><integer>0</integer>"
    "<integer>3</integer><integer>255</integer></array><key>isCropped</key><string>true</string>"
    "<key>pixelWidth</key><string>2147483647</string><key>pixelHeight</key><string>0</string>"
    "<key>PostCropVignetteStyle</key><dict/><key>GrainSize</key><array/></dict>"
    "<key>xmp</key><dict><key>orientation</key><string>7</string></dict></dict></plist>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>crs</key><dict>"
    "<key>RetouchAreas</key><array><dict><key>SpotType</key><string>heal</string><key>Opacity</key>"
    "<string>1</string><key>Feather</key><string>0.5</string><key>SourceX</key><string>0.4</string>"
    "<key>OffsetY</key><string>0.5</string><key>Masks</key><array><dict><key>X</key><string>0.2</string>"
    "<key>Y</key><string>0.3</string><key>SizeY</key><string>0.02</string></dict></array></dict>"
    "<dict><key>SpotType</key><string>clone</string><key>Opacity</key><string>0.8</string><key>Feather</key>"
    "<string>nan</string><key>SourceX</key><string>0.6</string><key>OffsetY</key><string>0.5</string>"
    "<key>Masks</key><array><dict><key>Radius</key><string>0.01</string><key>Dabs</key><array>"
    "<string>d 0.5 0.5</string><string>d 0.5</string></array></dict></array></dict></array></dict>"
    "<key>exif</key><dict><key>dimensions</key><string>1200 x 800</string></dict>"
    "<key>xmp</key><dict><key>orientation</key><string>8</string></dict></dict></plist>",
};
} // namespace

// libFuzzer calls this once, before it reads the corpus folders, so seeds written here already
// take part in the same run. argc and argv are only read, which leaves the command line whole for
// libFuzzer's own use.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const QString arg = QString::fromLocal8Bit((*argv)[i]);
        // Options such as -runs=100 start with a dash, and a single input file given to be
        // replayed is not a folder; both are passed over. A path that does not exist is no folder
        // either, so no folder is made for it.
        if (arg.startsWith(QLatin1Char('-')) || !QFileInfo(arg).isDir()) continue;
        for (size_t s = 0; s < sizeof(kSeeds) / sizeof(kSeeds[0]); ++s) {
            // The names are fixed, seed-0.plist to seed-3.plist for the four seeds, and opening
            // for writing truncates, so a repeated run replaces its seeds instead of piling up
            // copies.
            QFile f(QDir(arg).filePath(QStringLiteral("seed-%1.plist").arg(s)));
            // The write stops at the terminating zero, which suits seeds that are plain text. A
            // folder that cannot be written just gets no seeds, and fuzzing goes on from what is
            // there.
            if (f.open(QIODevice::WriteOnly)) f.write(kSeeds[s]);
        }
        // Only the first folder gets seeds: it is the one libFuzzer adds its own finds to, while
        // further folders are only read.
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input has no terminating zero, so its size must go along with the pointer. The
    // unique_ptr owns the returned object and frees it on every way out, including the early
    // return below.
    std::unique_ptr<SXLrMetadata> metadata(
        SXLrMigrationCacheMgr::metadataFromBody(QByteArray(reinterpret_cast<const char*>(data), int(size))));
    // Null means there are no dictionaries to migrate. That is a normal end for an input, so it
    // returns 0 like the full path does.
    if (!metadata) return 0;
    (void)metadata->orientation();
    (void)metadata->temperature();
    (void)metadata->tint();
    // A new stack for each input keeps settings of one input from reaching the next, so a finding
    // can be replayed from its single file.
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // The braces give the struct defined starting values; leftovers from the call stack would make
    // the same input behave differently between runs.
    VXRAWPARAMETERS match{};
    // No picture goes with the settings: QImage() is a null image and QSize() is invalid at -1 x
    // -1, so the migration has to cope without pixels or a size.
    SXMigrationStackFactory::createStack(stack.get(), metadata.get(), &match, false, QImage(), QSize());
    // Starts as null so that the check after the call can tell whether an archive was handed out.
    CFDataRef archive = nullptr;
    stack.get()->createArchive(nullptr, archive);
    // CFRelease must not be given null, hence the check. Without the release every archived input
    // would be reported as a leak.
    if (archive) CFRelease(archive);
    return 0;
}
