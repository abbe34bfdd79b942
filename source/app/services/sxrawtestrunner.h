#pragma once
// A development harness for the decoding of photos: started with
// "--rawtest=<folder>", it decodes every photo inside the folder's immediate
// subfolders, compares the embedded preview with the full decode by their
// histograms, writes one JSON report into the folder ("RAW_TEST_<date>.json")
// and ends the application. Runs on the GUI thread and blocks it.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "vx/framework/VXQtPath.h"

class SXRawTestRunner {
public:
    // folder: the folder given after "--rawtest=" (taken as a folder when
    // isFolder is set); the report's name is made from `now`.
    SXRawTestRunner(const QString& folder, bool isFolder,
                    const QDateTime& now = QDateTime::currentDateTime());

    // Tests every photo and writes the report. 0 when the report was
    // written; otherwise 1, after a message on stderr and in the log (the
    // results of the decodes themselves are only recorded in the report).
    int runTests();
    // runTests, then ends the application's event loop with its code.
    void run();

    VXQtPath reportPath() const { return mReportPath; }
    const QJsonArray& results() const { return mResults; }
    // The report entry of one photo.
    static QJsonObject testPhoto(const QString& path);

private:
    VXQtPath mRoot;
    VXQtPath mReportPath;
    QJsonArray mResults;
};
