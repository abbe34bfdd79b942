// Embed Metadata over a catalogued folder of N real JPEGs (default 100,
// 1600 x 1200, each with catalog metadata of its own: a title, a
// description, a rating, two keywords):
//  - BREmbedMetaData over all of them, on its thread under the shared
//    progress, as browse runs it (the catalog read of each photo, its XMP
//    packet, the in-place merge into the file);
//  - Exiv2 alone writing the same packets into the same files (open, read,
//    set the XMP packet, write), as the floor;
//  - Exiv2 writing them into a copy beside each file that is flushed to the
//    disk and renamed over it: the floor with the command's safety.
//
//   brembedbench [--photos 100] [--runs 5]
//
// Prints medians in milliseconds, their ratio and the peak resident size.

#include <exiv2/exiv2.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brembedmetadata.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = std::max(1, benchstats::argValue(args, "--photos", 100));
    const int runs = std::max(1, benchstats::argValue(args, "--runs", 5));
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    Exiv2::XmpParser::initialize();

    QTemporaryDir dir;
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    const QString source = dir.path() + "/source.jpg";
    if (!benchphoto::writeJpeg(source, 1600, 1200)) return 1;
    // Copies, not links: every file is written to.
    for (int i = 0; i < photos; ++i)
        if (!QFile::copy(source, QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 4, 10, QChar('0'))))
            return 1;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;
    VXExploreKey folderKey;
    int added = 0;
    qint64 catalogueMs = 0;
    if (!benchcatalog::catalogFolder(catalog, folder, &folderKey, &added, &catalogueMs)) return 1;

    QList<VXExploreKey> keys;
    std::vector<std::string> paths, packets;
    for (int i = 0; i < photos; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 4, 10, QChar('0'));
        VXExploreKey key;
        if (catalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return 1;
        VXExplorePhoto* photo = nullptr;
        if (catalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) return 1;
        VXExploreMetadataProperties m = photo->metadata();
        m.title = QStringLiteral("Frame %1").arg(i);
        m.description = QStringLiteral("Harbour at dawn");
        m.rating = i % 5 + 1;
        m.setHierarchicalKeywords({"Places|Harbour", i % 2 ? "Boats" : "Sea"}, true);
        m.setKeywords(m.hierarchicalKeywords, true);
        photo->setMetadata(m);
        const VXResult err = catalog->update(photo, kVXExploreWriteProperties, QStringLiteral("bench"));
        photo->Release();
        if (err) return 1;
        keys.append(key);
        paths.push_back(QFile::encodeName(path).toStdString());
        packets.push_back(VXExploreMetadataCreateXMPPacket(m));
    }
    std::printf("catalogued %d photos in %lld ms\n", added, (long long)catalogueMs);

    VXResult result = kVXNoErr;
    const double command = benchstats::medianTime(runs, [&] {
        BREmbedMetaData embed(keys);
        result = embed.execute();
    });
    if (result) {
        std::printf("the command failed: %d\n", int(result));
        return 1;
    }
    bool failed = false;
    const double direct = benchstats::medianTime(runs, [&] {
        for (size_t i = 0; i < paths.size(); ++i) {
            try {
                auto image = Exiv2::ImageFactory::open(paths[i]);
                image->readMetadata();
                Exiv2::XmpData xmp = image->xmpData();
                Exiv2::XmpData packet;
                if (Exiv2::XmpParser::decode(packet, packets[i]) != 0) failed = true;
                for (const Exiv2::Xmpdatum& d : packet)
                    xmp[d.key()] = d.value();
                image->setXmpData(xmp);
                image->writeMetadata();
            } catch (const Exiv2::Error&) {
                failed = true;
            }
        }
    });
    // The same through a copy beside the file, flushed to the disk and
    // renamed over it: the safety the command's writer gives.
    const double safe = benchstats::medianTime(runs, [&] {
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string temp = paths[i] + ".bench-temp";
            QFile::remove(QString::fromStdString(temp));
            if (!QFile::copy(QString::fromStdString(paths[i]), QString::fromStdString(temp))) failed = true;
            try {
                auto image = Exiv2::ImageFactory::open(temp);
                image->readMetadata();
                Exiv2::XmpData xmp = image->xmpData();
                Exiv2::XmpData packet;
                if (Exiv2::XmpParser::decode(packet, packets[i]) != 0) failed = true;
                for (const Exiv2::Xmpdatum& d : packet)
                    xmp[d.key()] = d.value();
                image->setXmpData(xmp);
                image->writeMetadata();
            } catch (const Exiv2::Error&) {
                failed = true;
            }
            const int fd = ::open(temp.c_str(), O_RDONLY);
            if (fd < 0 || ::fsync(fd) != 0) failed = true;
            if (fd >= 0) ::close(fd);
            if (std::rename(temp.c_str(), paths[i].c_str()) != 0) failed = true;
        }
    });
    if (failed) {
        std::printf("Exiv2 failed on a file\n");
        return 1;
    }
    std::printf(
        "embed %d JPEGs: command %.1f ms, Exiv2 in place %.1f ms (ratio %.2f), Exiv2 on a flushed copy "
        "%.1f ms (ratio %.2f); peak %ld KiB\n",
        photos, command * 1000, direct * 1000, direct > 0 ? command / direct : 0.0, safe * 1000,
        safe > 0 ? command / safe : 0.0, benchstats::peakKiB());
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
