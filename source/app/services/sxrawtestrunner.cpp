/*
 * Runs a batch decode over a folder tree of photos and records the outcome of each as a JSON
 * object. run drives runTests, which walks the sub-folders with visibleEntries, calls testPhoto
 * for each photo and gathers the entries in mResults before writing them in one go. testPhoto
 * keeps no state of its own, so one photo can be tested without a runner. A failed decode only
 * shows in its entry; the return code speaks of the report file alone.
 */
#include "sxrawtestrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

#include <cstdio>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/effects/VXHistogram.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// File name suffixes of the formats that can be read (lower case).
QSet<QString> readableSuffixes() {
    // Both this set and the lookup in visibleEntries are lower case, so photo.DNG and photo.dng
    // are treated alike.
    QSet<QString> suffixes;
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs())
        if (desc.canRead)
            for (const std::string& ext : desc.extensions)
                suffixes.insert(QString::fromStdString(ext).toLower());
    return suffixes;
}

// The entries of a folder that the runner visits: sub-folders and files of
// readable formats, by name.
QFileInfoList visibleEntries(const QString& folder, const QSet<QString>& suffixes) {
    // The filter does not ask for hidden entries, so those are left out. Folders pass whatever
    // their name; a file is judged by the text after its last dot, so a.b.DNG is looked up as dng.
    QFileInfoList out;
    const QFileInfoList all = QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                         QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : all)
        if (info.isDir() || suffixes.contains(info.suffix().toLower())) out << info;
    return out;
}

// The message goes through "%s" and not as the format itself, because a path in it may contain
// percent signs.
void fail(const QString& message) {
    VXLogWithParams(kVXLogError, "SXRawTestRunner", kVXErrFileWrite, "%s", qUtf8Printable(message));
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

// The report name is fixed here and not in runTests, so reportPath is valid before the run. It is
// exact to the minute: a start at 14:07 gives a name ending in _1407.json, and a second run in
// that minute replaces the first report.
SXRawTestRunner::SXRawTestRunner(const QString& folder, bool isFolder, const QDateTime& now)
    : mRoot(folder, isFolder),
      mReportPath(
          VXQtPath(folder, isFolder)
              .append(
                  QStringLiteral("RAW_TEST_%1.json").arg(now.toString(QStringLiteral("MM-dd-yyyy_hhmm"))))) {}

// The entry grows in stages and is returned early when a stage fails, so readers of the report
// must expect the later keys to be absent. The error codes, Metadata_available and
// Image_reference_valid are present for each photo.
QJsonObject SXRawTestRunner::testPhoto(const QString& path) {
    QJsonObject entry;
    entry.insert(QStringLiteral("Filename"), QFileInfo(path).fileName());
    // The encoded name needs its own variable: the three decoder calls below use pointers into it.
    const QByteArray file = QFile::encodeName(path);

    VXImageFormatOptionsRef fullOptions = nullptr, previewOptions = nullptr;
    VXImageFormatOptionsCreate(&fullOptions);
    VXImageFormatOptionsCreate(&previewOptions);
    VXImageFormatOptionsSetThreadCount(fullOptions, VXProcessGetNumProcessors());
    VXImageFormatOptionsSetPreviewTypes(previewOptions, kVXPreviewTypeEmbeddedOnly);

    VXDocOwner full, preview, reference;
    entry.insert(QStringLiteral("Error_Code_Full_run"),
                 VXImageFormatCreateDocFromFile(file.constData(), fullOptions, nullptr, full.out()));
    entry.insert(QStringLiteral("Error_Code_Fifty_pct"),
                 VXImageFormatGetPreviews(file.constData(), 512, 0, nullptr, preview.out()));
    // The result code is not recorded; a failure shows as an empty reference and so as
    // Image_reference_valid 0.
    VXImageFormatGetPreviews2(file.constData(), previewOptions, reference.out());
    // Released before the first early return, so the exits below have no options to clean up.
    VXImageFormatOptionsRelease(fullOptions);
    VXImageFormatOptionsRelease(previewOptions);

    entry.insert(QStringLiteral("Metadata_available"), preview ? 1 : 0);
    if (preview) {
        // Make and model are read from the small preview, not from the full decode, so they can be
        // reported even when the full decode failed.
        if (VXMetaDataRef md = VXDocGetMetaData(preview)) {
            const std::string make = VXMetaDataGetMakeCopy(md), model = VXMetaDataGetModelCopy(md);
            if (!make.empty()) entry.insert(QStringLiteral("Make"), QString::fromStdString(make));
            if (!model.empty()) entry.insert(QStringLiteral("Model"), QString::fromStdString(model));
        }
    }
    const bool referenceValid = reference && full;
    entry.insert(QStringLiteral("Image_reference_valid"), referenceValid ? 1 : 0);
    if (!referenceValid) return entry;

    VXImageRef a = VXDocGetBestPreview(reference);
    VXImageRef b = VXDocGetBestPreview(full);
    std::vector<std::vector<double>> ha, hb;
    // The order matters: the histograms are only made once both images are known to exist.
    const bool valid =
        a && b && MakeHistogram(a, 256, &ha) == kVXNoErr && MakeHistogram(b, 256, &hb) == kVXNoErr;
    entry.insert(QStringLiteral("Preview_valid"), valid ? 1 : 0);
    if (!valid) return entry;
    // Red, green and blue are the first three planes; a grey image has one.
    auto channel = [](const std::vector<std::vector<double>>& h, size_t i) -> const std::vector<double>& {
        // With one plane, index 2 becomes min(2, 0) = 0, so a grey image is compared three times
        // with the same plane; with three planes each index stands for itself.
        return h[std::min(i, h.size() - 1)];
    };
    const char* const names[] = {"Histogram_value_Red", "Histogram_value_Green", "Histogram_value_Blue"};
    for (size_t i = 0; i < 3; ++i)
        entry.insert(QLatin1String(names[i]), VXCompareHistogramsCorrelation(channel(ha, i), channel(hb, i)));
    return entry;
}

int SXRawTestRunner::runTests() {
    const QString reportPath = mReportPath.toString();
    QSaveFile report(reportPath);
    // The run goes on without a report file (its failure is told at the end).
    const bool opened = report.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Kept now, since the message is only given after all photos have been decoded.
    const QString openError = report.errorString();

    // Cleared so that a second run on the same object does not add to the first one's entries.
    mResults = QJsonArray();
    const QSet<QString> suffixes = readableSuffixes();
    for (const QFileInfo& entry : visibleEntries(mRoot.toString(), suffixes)) {
        if (!entry.isDir()) continue; // photos directly in the folder are not tested
        for (const QFileInfo& photo : visibleEntries(entry.filePath(), suffixes)) {
            if (photo.isDir()) continue; // nor are deeper folders searched
            mResults.append(testPhoto(photo.filePath()));
        }
    }

    if (!opened) {
        fail(QStringLiteral("RAW test: the report %1 cannot be written: %2").arg(reportPath, openError));
        return 1;
    }
    const QByteArray text = QJsonDocument(mResults).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and puts it in place on commit. If the write falls
    // short, commit is not called and an earlier report of that name stays as it was.
    if (report.write(text) != text.size() || !report.commit()) {
        fail(QStringLiteral("RAW test: the report %1 cannot be written: %2")
                 .arg(reportPath, report.errorString()));
        return 1;
    }
    VXLogWithParams(kVXLogInfo, "SXRawTestRunner", 0, "RAW test: %d photos, report %s", int(mResults.size()),
                    qUtf8Printable(reportPath));
    return 0;
}

// Call this from inside a running event loop: before exec neither of the two calls has a loop to
// end.
void SXRawTestRunner::run() {
    const int code = runTests();
    QCoreApplication::quit();
    QCoreApplication::exit(code);
}
