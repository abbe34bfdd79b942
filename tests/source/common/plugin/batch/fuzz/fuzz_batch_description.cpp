// Feeds outside batch descriptions (they arrive as files and presets) to
// the batch's XML property-list reader. Checks what must hold for any
// input: reading never fails, a description written back reads back to the
// same bytes, the output folder never leaves the destination, and a name
// the rules give is one plain file name (or the file fails).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sxbatchentry.h"
#include "sxbatchfolderprocessor.h"
#include "sxbatchparams.h"

// libFuzzer calls this once before the first input. It writes the seeds into the corpus folder, so
// mutation starts from descriptions that already have the right structure rather than from random
// bytes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Static, so the application object exists for all the inputs that follow and not just during
    // this call.
    static QCoreApplication app(*argc, *argv);
    using namespace std::string_literals;
    static const std::string seeds[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>file_type</key><integer>2</integer><key>dest</key><integer>0</integer>"
        "<key>dest_path</key><dict><key>path</key><string>/out</string><key>folder</key><true/></dict>"
        "<key>put_in_subfolder</key><integer>1</integer><key>subfolder_name</key><string>../web</string>"
        "<key>name_rules</key><array><dict><key>type</key><integer>1</integer></dict>"
        "<dict><key>type</key><integer>2</integer><key>text</key><string>/x:</string></dict>"
        "<dict><key>type</key><integer>3</integer><key>text</key><string>007</string>"
        "<key>serial_number</key><integer>2147483647</integer></dict>"
        "<dict><key>type</key><integer>4</integer><key>text</key><string>YYYYMMDD</string></dict></array>"
        "<key>steps</key><array><dict><key>plugin_id</key><string>com.tessolsoftware.kmf.growixplugin</"
        "string>"
        "<key>preset_data</key><data>AAEC</data><key>edit_step</key><integer>1</integer></dict></array>"
        "</dict></plist>"s,
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>quality</key><real>1e300</real>"
        "<key>name_rules</key><array><string>x</string></array><key>steps</key><integer>3</integer></dict></plist>"s,
    };
    // The first argument that is an existing folder and not an option gets the seeds. If there is
    // none, or a file cannot be opened, fuzzing goes on without them.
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
    auto* params = new SXBatchParams;
    // Reading must return kVXNoErr even for bytes that are no property list at all, so another
    // result here counts as a finding.
    if (params->fromXMLData(bytes) != kVXNoErr) abort();

    QByteArray written;
    if (params->toXMLData(&written) != kVXNoErr) abort();
    auto* again = new SXBatchParams;
    if (again->fromXMLData(written) != kVXNoErr) abort();
    QByteArray rewritten;
    // The two written forms are compared, not the first one with the input: an input may hold
    // unknown keys or other spacing that writing does not keep. From the first writing on, the
    // bytes must no longer change.
    if (again->toXMLData(&rewritten) != kVXNoErr || rewritten != written) abort();
    again->Release();

    // The check applies when the photos go to another folder and a path to it was read. Otherwise
    // there is no destination to stay inside.
    if (params->destMode == 0 && !params->destPath.isEmpty()) {
        const QString dest = QDir::cleanPath(params->destPath.toString());
        // cleanPath resolves "..", so "/out/../web" becomes "/web" and is caught below instead of
        // passing for its "/out" prefix.
        const QString out = QDir::cleanPath(params->outputFolder().toString());
        // The added slash keeps "/outside" from counting as below "/out". For "/" it is left off,
        // since "//" would match no cleaned path.
        if (out != dest && !out.startsWith(dest == "/" ? dest : dest + "/")) abort();
    }

    // The entries exist in memory alone; outputName gets a parent folder and a file name without a
    // photo on disk.
    auto* folder = new SXBatchEntry;
    folder->kind = SXBatchEntry::kFolder;
    folder->path = VXQtPath("/in", true);
    auto* file = new SXBatchEntry;
    file->baseName = "IMG_0001";
    file->extension = "jpg";
    folder->addChild(file);
    SXBatchFolderProcessor processor;
    // The same processor and params serve three calls, so a later name is also checked after
    // whatever the earlier ones changed.
    for (int i = 0; i < 3; ++i) {
        QString name;
        int32_t type = 0;
        // An error is a valid outcome for rules that give no usable name. What follows holds for
        // names that were accepted.
        if (processor.outputName(params, file, VXExploreKey(), &name, &type) != kVXNoErr) continue;
        // Refusing a leading dot covers ".", ".." and hidden files in one test.
        if (name.isEmpty() || name.startsWith('.') || name.contains('/') || name.contains(QChar(0))) abort();
        if (type == 0) abort();
    }
    // Gives up the references held here, the child's before its parent's. Without these calls,
    // each input would leak its objects over a long run.
    file->Release();
    folder->Release();
    params->Release();
    return 0;
}
