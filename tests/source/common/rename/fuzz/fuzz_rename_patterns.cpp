// Feeds outside patterns (they arrive in presets from other machines) to
// the rename engine's two expansions and to the token box's loader, over an
// item whose metadata is outside text as well. Checks what must hold for
// any input: a name never exceeds its limit or ends inside a surrogate
// pair, a folder path never starts at the root or climbs, and the token box
// gives back the pattern it loaded.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SXRenameEngine.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolTokenBox.h"

namespace {

// One line of printable text: what a pattern field can hold, so the box
// must hand it back unchanged.
bool oneLineOfText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c.unicode() == TessolTokenBox::kChipCharacter ||
            c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            return false;
    return true;
}

} // namespace

// Seeds, built in: patterns of each kind, written into the first corpus
// folder named on the command line so the fuzzer starts inside the syntax.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    using namespace std::string_literals;
    static const std::string seeds[] = {
        "\xfa{filename}_{seq_nnn}"s,
        "\x10(Trip {iptc_city})/{date_YYYY}{nosuchkey}{date_MM}"s,
        "\xff{iptc_title} {exposure} {rating}\0../x/({guid})"s,
        "\x05{ date_MM } {} {{seq_n}}\0\xc3\xa9\xf0\x9f\x93\xb7"s,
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
    if (size < 2) return 0;
    // First byte: the name limit; the rest: pattern, then after a NUL the
    // metadata text every field of the item gives.
    const int32_t maxLength = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int cut = bytes.indexOf('\0');
    const QString pattern = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString value = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    VXExploreBaseItem* item = VXExploreBaseItem::create(kVXExploreItemPhoto);
    item->setPath(VXQtPath("/photos/" + value + "/IMG_0001.jpg"));
    VXExploreMetadataProperties m;
    m.title = m.headline = m.make = m.gps = m.iso = m.shutterSpeed = m.apertureString = value;
    m.artists = m.keywords = QStringList{value, value};
    m.rating = int32_t(size % 9) - 2;
    m.focusDistanceMetres = double(size) / 7.0;
    item->setMetadata(m);
    SXRenameEngine::RenameEngineContext context;
    context.setItem(item);
    context.maxLength = maxLength;
    item->Release();

    SXRenameEngine engine;
    engine.sequenceNumber = int32_t(size) - 100;
    QString name;
    if (engine.makeName(pattern, &name, context) == kVXNoErr) {
        if (name.size() > maxLength) abort();
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate()) abort();
    }
    VXQtPath path;
    engine.makePath(pattern, &path, context);
    const QString p = path.toString();
    if (p.startsWith('/') || p.split('/').contains("..") || p.split('/').contains(".")) abort();

    TessolTokenBox box;
    box.setDisplayNameLookup(&SXRenameEngine::tokenDisplayName);
    box.setParsedText(pattern);
    if (oneLineOfText(pattern) && box.getParsedText() != pattern) abort();
    return 0;
}
