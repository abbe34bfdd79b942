// Feeds outside metadata-preset data (presets arrive in packages and in the
// settings database) to the preset store's reader. Checks what must hold
// for any input: reading never crashes; data it takes holds no value the
// catalog would refuse (a rating outside -1 ... 5, a like flag other than
// 0, 2 or 4, a "<Mixed>" marker), and writing it back reads back to the
// same record and the same bytes.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brmetadatapresets.h"
#include "vx/framework/VXExploreItem.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static const std::string seeds[] = {
        "{\n    \"version\": 1,\n    \"headline\": \"Holiday\",\n    \"keywords\": [\"sea\", \"travel\"],\n"
        "    \"hierarchicalKeywords\": [\"Places|Harbour\"],\n    \"rating\": 4,\n    \"userFlag\": 2\n}\n",
        "{\"city\": \"<Mixed>\", \"artists\": [\"Ann\", \"<Mixed>\"], \"rating\": -1}",
        "{\"version\": 2}",
        "[]",
    };
    for (int i = 1; i < *argc; ++i) {
        const QString dir = QString::fromLocal8Bit((*argv)[i]);
        if (dir.startsWith('-') || !QDir(dir).exists()) continue;
        int n = 0;
        for (const std::string& seed : seeds) {
            QFile f(QStringLiteral("%1/seed-%2").arg(dir).arg(n++));
            if (f.open(QIODevice::WriteOnly)) f.write(seed.data(), qint64(seed.size()));
        }
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    VXExploreMetadataProperties m;
    if (BRMetaDataPresets::metadataFromData(bytes, &m) != kVXNoErr) return 0;
    if (m.rating < -1 || m.rating > 5) abort();
    if (m.userFlag != 0 && m.userFlag != 2 && m.userFlag != 4) abort();
    const QString mixed = QString::fromLatin1(VXExploreMetadataProperties::kMixed);
    if (m.headline == mixed || m.locationCity == mixed || m.keywords.contains(mixed) ||
        m.artists.contains(mixed))
        abort();
    const QByteArray written = BRMetaDataPresets::metadataToData(m);
    VXExploreMetadataProperties again;
    if (BRMetaDataPresets::metadataFromData(written, &again) != kVXNoErr || !(again == m)) abort();
    if (BRMetaDataPresets::metadataToData(again) != written) abort();
    return 0;
}
