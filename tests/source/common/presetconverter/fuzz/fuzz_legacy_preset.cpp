// Any bytes as a ".VXEffects" file: read, and every layer converted into
// bundles (no store is touched). Nothing may crash or leak.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VXPresetConverter.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/framework/VXCoreStackNode.h"

namespace {
// Seeds written into the corpus folder: a current file of several filters
// with blending options, a first-generation black and white, and a layer
// of wrong value kinds.
const char* const kSeeds[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>layerList</key><array>"
    "<dict><key>filterType</key><string>filterBlackWhite</string><key>whites</key><integer>32</integer>"
    "<key>tonerPreset</key><dict><key>balance</key><integer>40</integer></dict><key>blendingOptions</key>"
    "<dict><key>strength</key><integer>75</integer><key>blendMode</key><integer>1836411936</integer></dict></"
    "dict>"
    "<dict><key>filterType</key><string>filterBorders</string><key>borderFile</key><string>Instant</string></"
    "dict>"
    "<dict><key>filterType</key><string>filterGlow</string><key>mode</key><integer>1935897198</integer></"
    "dict>"
    "</array></dict></plist>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist version=\"1.0\"><dict><key>layerList</key><array>"
    "<dict><key>filterType</key><string>filterBlackWhite</string><key>blackWhiteVersion</key><integer>5</"
    "integer>"
    "<key>colorFilter</key><integer>40</integer><key>tonerColor</key><dict><key>red</key><integer>200</"
    "integer>"
    "</dict></dict></array></dict></plist>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>layerList</key><array>"
    "<dict><key>filterType</key><string>filterColorEnhancer</string><key>hue</key><array><string>x</string>"
    "</array><key>bugMasks</key><array><dict/></array></dict><string>no "
    "layer</string></array></dict></plist>",
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The first folder argument is the corpus: it gets the seeds.
    for (int i = 1; i < *argc; ++i) {
        const QString arg = QString::fromLocal8Bit((*argv)[i]);
        if (arg.startsWith(QLatin1Char('-')) || !QFileInfo(arg).isDir()) continue;
        for (size_t s = 0; s < sizeof(kSeeds) / sizeof(kSeeds[0]); ++s) {
            QFile f(QDir(arg).filePath(QStringLiteral("seed-%1.VXEffects").arg(s)));
            if (f.open(QIODevice::WriteOnly)) f.write(kSeeds[s]);
        }
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz-legacy-%1.VXEffects").arg(getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    VXPresetConverter converter;
    CFArrayRef layers = converter.readLayerList(path);
    if (layers) {
        std::vector<VXCoreStackBundle*> bundles;
        converter.convertLayers(layers, &bundles);
        for (VXCoreStackBundle* b : bundles)
            b->Release();
        CFRelease(layers);
    }
    return 0;
}
