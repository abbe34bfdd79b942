// A preset category of 200 presets, 50 of them naming a user texture of
// their own (a 512 x 512 picture and its small copy), packed as a preset
// package by the export command, against zipping the same tree (the
// package's entries, unpacked once) with libzip directly. Both report the
// package's bytes per second.
//
// QT_QPA_PLATFORM=offscreen ./exportcategorybench
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <memory>

#include "benchsettings.h"
#include "sxundocmdexportpresetcategory.h"
#include "vx/archive/VXUnzip.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Presets 0 to 49 get a texture and 50 to 199 share the plain settings, since the constructor
// tests i < kTextures.
constexpr int kPresets = 200;
constexpr int kTextures = 50;

// Settings with a texture bundle naming a user texture; an empty name gives
// settings without any bundle.
QByteArray textureSettings(const QString& name) {
    // The document lives only for this call; the caller gets the archive of its settings as bytes.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    doc.get()->initializeWithEmptyLayer(VXRectMake(0, 0, 40, 30), 1);
    if (name.isEmpty()) return benchsettings::archiveOf(doc.get());
    VXCoreStackBundle* bundle = nullptr;
    doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleTextures, -1,
                                                  &bundle);
    // Without a bundle, or with one that holds no item to write into, the result is an empty byte
    // array instead of an archive.
    if (!bundle || bundle->stackItemCount() == 0) return {};
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    // The first pair spells out its type so that the element type of the list can be deduced; the
    // bare braces of the second are then converted to it. The values must match what the
    // constructor writes to disk: "Mine" is the folder below both support paths, and name is the
    // picture's file name without ".png".
    for (const auto& [key, value] : {std::pair<const char*, QString>{"TexturizerTextureName", name},
                                     {"TexturizerCategoryName", "Mine"}}) {
        CFRef<CFStringRef> text(VXCFStringCreateFromStd(value.toStdString()));
        item->setParamCFString(key, text.get());
    }
    item->setParamBool("TexturizerUserTexture", true);
    return benchsettings::archiveOf(doc.get());
}

// The store, its category and the user textures, made once.
struct Fixture {
    // The store, the data folder, the exports and the baseline's archives all lie under this
    // folder, which is removed with its content when the fixture is destroyed.
    QTemporaryDir home;
    QString category;
    QString unpacked; // the package's tree, for the baseline
    // Size of the zipped package, not of the files in it. Both benchmarks multiply this one number
    // by their iterations, so their rates differ only by time.
    qint64 packageBytes = 0;

    // The steps build on each other: the service exists before the category is saved, the
    // category's UUID is known before the presets refer to it, and all presets are stored before
    // the export whose tree becomes the baseline.
    Fixture() {
        // Set before anything else, so that a lookup of the user's data folder through this
        // variable ends in the temporary home and not in the real one.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(home.filePath("store/db"), true));
        params->setUserPresetFileLocation(VXQtPath(home.filePath("store/user"), true));
        VXNDService::initialize(params);
        params->Release();
        VXProductRef product = VXProductGetProduct(kVXProductChromix, nullptr);
        VXCoreFilterCreative::setAssetProduct(product);
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setName("Web");
        c.get()->setUsage(1);
        c.get()->setType(VXNDPresetCategory::kUserCategoryType);
        VXNDService::sharedInstance()->saveCategory(c.get(), QString());
        // This UUID is the link between the parts: the presets carry it as their category and
        // exportOnce hands it to the command.
        category = c.get()->getUUID();
        // The path asked for with 8 takes the 512 x 512 pictures and the one with 7 their 128 x
        // 128 copies, under the same file name in both.
        const QString large = QString::fromStdString(VXProductGetSupportPath(product, 1, 8)) + "/Mine";
        const QString small = QString::fromStdString(VXProductGetSupportPath(product, 1, 7)) + "/Mine";
        QDir().mkpath(large);
        QDir().mkpath(small);
        // The fixed seed gives the same pixels in each run of the program, so package sizes stay
        // comparable between runs.
        QRandomGenerator noise(7);
        const QByteArray plain = textureSettings(QString());
        for (int i = 0; i < kPresets; ++i) {
            QByteArray settings = plain;
            if (i < kTextures) {
                const QString name = QStringLiteral("Paper %1").arg(i);
                QImage image(512, 512, QImage::Format_RGB32);
                for (int y = 0; y < image.height(); ++y) {
                    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
                    // Each colour channel is 0x80 plus six random bits, so it lies between 0x80
                    // and 0xbf; a random byte 0xff gives 0x3f | 0x80 = 0xbf. Noise hardly
                    // compresses: 18 random bits a pixel leave a picture at about 590 kB even as
                    // PNG, which gives the package real weight.
                    for (int x = 0; x < image.width(); ++x)
                        row[x] = 0xff000000u | (noise.generate() & 0x3f3f3fu) | 0x808080u;
                }
                image.save(large + "/" + name + ".png");
                image.scaled(128, 128).save(small + "/" + name + ".png");
                settings = textureSettings(name);
            }
            VXNDPresetOwner p(new VXNDPresetWrapper(settings, 1));
            p.get()->setName(QStringLiteral("Look %1").arg(i));
            p.get()->setCategoryIDs({category});
            VXNDService::sharedInstance()->savePreset(p.get(), false, QString());
        }
        // One package, unpacked: the tree the baseline zips.
        const QString zip = exportOnce(home.filePath("first/Web"));
        packageBytes = QFileInfo(zip).size();
        unpacked = home.filePath("unpacked");
        VXUnzipRef unzip = VXUnzipCreate();
        if (VXUnzipOpen(unzip, zip.toStdString()) == kVXNoErr &&
            VXUnzipSetFirstFileCurrent(unzip) == kVXNoErr) {
            do {
                const QString name = QString::fromStdString(VXUnzipGetCurrentFileNameCopy(unzip));
                const QString target = unpacked + "/" + name;
                if (name.endsWith('/')) {
                    QDir().mkpath(target);
                    // In a do-while loop, continue jumps to the condition, which moves on to the
                    // next entry, so a folder entry is not visited again.
                    continue;
                }
                // Made for each file as well, so extraction does not depend on a folder entry
                // coming before the files inside it.
                QDir().mkpath(QFileInfo(target).absolutePath());
                VXUnzipExtractCurrentFile(unzip, QFile::encodeName(target).toStdString());
            } while (VXUnzipSetNextFileCurrent(unzip) == kVXNoErr);
        }
        VXUnzipRelease(unzip);
    }
    // Calls redo() directly, without an undo stack, and returns the path the command reports,
    // which may differ from the one passed in. BM_ExportCategory takes an empty result as a failed
    // export.
    QString exportOnce(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        SXUndoCmdExportPresetCategory command(nullptr, category, path);
        command.setShowsOutcome(false);
        command.redo();
        return command.zipPath();
    }
};

// Built on the first call, which comes from inside a benchmark, after main has created the
// application and before that benchmark's timed loop. Later calls return the same object.
Fixture& fixture() {
    static std::unique_ptr<Fixture> made(new Fixture);
    return *made;
}

void BM_ExportCategory(benchmark::State& state) {
    Fixture& f = fixture();
    int run = 0;
    for (auto _ : state) {
        // Each iteration exports into a folder of its own, runs/0, runs/1 and so on, so it never
        // meets an earlier package.
        const QString path = f.home.filePath(QStringLiteral("runs/%1/Web").arg(run++));
        const QString zip = f.exportOnce(path);
        if (zip.isEmpty()) state.SkipWithError("the export failed");
        state.PauseTiming();
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.packageBytes);
    state.counters["package_MB"] = double(f.packageBytes) / 1e6;
}
// The export runs on the command's own thread: wall time.
BENCHMARK(BM_ExportCategory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same tree into a ZIP with libzip: every folder entry, then every
// file deflated, as the package holds them.
void BM_ZipSameTreeWithLibzip(benchmark::State& state) {
    Fixture& f = fixture();
    // The tree is listed before the timed loop, so walking it costs the baseline nothing. Paths
    // are kept relative to the root because they become the entry names.
    QStringList folders, files;
    QDirIterator it(f.unpacked, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        (it.fileInfo().isDir() ? folders : files) << QDir(f.unpacked).relativeFilePath(path);
    }
    int run = 0;
    for (auto _ : state) {
        const QString out = f.home.filePath(QStringLiteral("libzip-%1.zip").arg(run++));
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(out).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const QString& folder : folders)
            zip_dir_add(archive, (folder + '/').toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        for (const QString& file : files) {
            zip_source_t* source =
                zip_source_file(archive, QFile::encodeName(f.unpacked + '/' + file).constData(), 0, -1);
            zip_file_add(archive, file.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        }
        // libzip reads the source files, deflates them and writes the archive in zip_close; the
        // calls above only queue entries. The close therefore has to stay inside the timed part.
        if (zip_close(archive) != 0) state.SkipWithError("libzip failed");
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.packageBytes);
}
BENCHMARK(BM_ZipSameTreeWithLibzip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so the default must be set before
    // that; a value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
