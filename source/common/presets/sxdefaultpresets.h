#pragma once
// Installs the factory presets and sample photos that ship as an archive
// ("DevContent.zip") when the archive is new or has changed since the last
// installation: the archive is unpacked into the folder that holds the
// maker's support folders, then the sample photos are copied into the
// user's Pictures folder without overwriting anything there. The work runs
// on the installer's thread while the GUI thread shows the shared progress.
//
// Only a sandboxed process installs (the main window asks sandboxed()); a
// Linux build is never sandboxed outside Flatpak or Snap, so tests answer
// the question through setSandboxedAnswer.
//
// Safety: every entry name is checked before anything is written; an
// archive holding an absolute name, a ".." component or a link is refused
// whole. A failed unpack is not recorded, so the next start tries again.

#include <QString>
#include <QThread>

#include <functional>

#include "vx/core/VXResult.h"

class SXDefaultPresets : public QThread {
    Q_OBJECT
public:
    // The name of the maker's folder inside the support folder's path.
    static constexpr const char* kMakerFolder = "Varnel";
    static constexpr const char* kArchiveName = "DevContent.zip";

    SXDefaultPresets();

    // Whether the process is sandboxed (the answer given, else the core
    // library's).
    static bool sandboxed();
    static void setSandboxedAnswer(std::function<bool()> answer);

    // Where the archive is looked for, the support folder whose path holds
    // the maker's folder, the samples folder and the Pictures folder. Empty
    // values take the product's own.
    void setArchiveFolder(const QString& folder) { mArchiveFolder = folder; }
    void setSupportFolder(const QString& folder) { mSupportFolder = folder; }
    void setSamplesFolder(const QString& folder) { mSamplesFolder = folder; }
    void setPicturesFolder(const QString& folder) { mPicturesFolder = folder; }
    // Whether the progress dialog is shown (off in tests: the caller then
    // just waits for the thread).
    void setShowProgress(bool on) { mShowProgress = on; }

    // Installs when the archive exists and its time differs from the one
    // last installed. 0 also when there is nothing to do; the unpack's code
    // when it failed (nothing recorded then).
    VXResult installIfChanged();
    QString archivePath() const { return mArchivePath; }
    VXResult result() const { return mResult; }
    // The folder an archive is unpacked into: the support folder cut just
    // before the maker's folder; empty when the path holds no maker folder.
    static QString unpackTarget(const QString& supportFolder);

protected:
    void run() override;

private:
    VXResult unpack(const QString& target);
    void copySamples();

    QString mArchivePath;
    QString mArchiveFolder;
    QString mSupportFolder;
    QString mSamplesFolder;
    QString mPicturesFolder;
    bool mShowProgress = true;
    VXResult mResult = kVXNoErr;
};
