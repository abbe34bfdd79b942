#pragma once
// Brings files into a category of extras: every source file is read,
// checked for what its kind needs and written into the category's folder
// (and, for kinds with small copies, a copy no larger than 512 x 512 under
// the same name in the category's "Small" folder). Brush files (".abr")
// become one grey TIFF per sampled brush. A file that fails leaves nothing
// of itself behind and the others go on; what failed is logged with its
// file and counted.
//
// Files are written as temporaries in a private folder inside the target
// folder and only put in place under a name that is free in both the
// standard and the small folder; nothing already there is ever replaced or
// removed, and nothing is written outside the category's folders.
//
// A task of the Extras Manager's import queue: Run works on the queue's
// worker thread; the callbacks are called from there.

#include <QString>
#include <QStringList>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/core/VXTaskQueue.h"
#include "vx/moduleframework/KMFAssetMgr.h"

class KMFAssetCategory;

class SXAssetImportJob : public CBaseTask {
public:
    enum Kind : int32_t {
        kKindImage = 1,       // textures, backgrounds, sun flares, skies: a JPEG
        kKindTransparent = 2, // borders, watermark logos: a PNG with transparency
        kKindCopy = 3,        // presets and colour tables: the file as it is
        kKindBrushes = 4,     // brush shapes: grey TIFFs, one per brush
    };
    // The longest side of a small copy.
    static constexpr int kSmallSize = 512;

    SXAssetImportJob();

    void setKind(int32_t kind) { mKind = kind; }
    int32_t kind() const { return mKind; }
    // Borders need a transparency channel; watermark logos may go without.
    void setTransparencyNotRequired(bool notRequired) { mTransparencyNotRequired = notRequired; }
    void setSources(const QStringList& files) { mSources = files; }
    // The category the extras go into (one reference kept); its standard
    // type and user flag go with the messages.
    void setTarget(KMFAssetCategory* category);
    // The folder of the standard files and, for kinds with small copies,
    // the folder of the small copies (empty: none are made).
    void setDestinations(const QString& standardFolder, const QString& smallFolder = QString());

    // Told the title ("(2 of 5) name") and the file's number before each
    // file; the import stops before the next file once it answers true.
    void setProgress(std::function<void(const QString& title, int done, int total)> progress,
                     std::function<bool()> cancelled = {});
    // Told of every extra written (a message of kind 1).
    void setMessageSink(std::function<void(const KMFAssetMessage&)> sink) { mSink = std::move(sink); }
    // Called with Finished's result (the import's end).
    void setFinish(std::function<void()> finish) { mFinish = std::move(finish); }

    VXResult Run() override;
    void Finished(VXResult result) override;

    int filesDone() const { return mFilesDone; }
    int failures() const { return mFailures; }
    // Every extra written (standard files) and every failure's words
    // ("name: why"), in order.
    QStringList written() const { return mWritten; }
    QStringList errors() const { return mErrors; }
    QStringList titles() const { return mTitles; }

    // A name free in both folders for a file of that base name and
    // extension (with its dot): "base.ext", else "base 2.ext", "base
    // 3.ext"... The path in the standard folder.
    static QString createDstImagePath(const QString& standardFolder, const QString& smallFolder,
                                      const QString& baseName, const QString& extension);

protected:
    ~SXAssetImportJob() override;

private:
    VXResult importFile(const QString& source, QString* why);
    VXResult importImage(const QString& source, QString* why);
    VXResult importCopy(const QString& source, QString* why);
    VXResult importBrushes(const QString& source, QString* why);
    void wrote(const QString& path);
    bool folderIsTarget(const QString& folder) const;

    int32_t mKind = kKindImage;
    bool mTransparencyNotRequired = false;
    QStringList mSources;
    KMFAssetCategory* mTarget = nullptr;
    int32_t mStandardType = 0;
    bool mUser = true;
    QString mStandardFolder;
    QString mSmallFolder;
    std::function<void(const QString&, int, int)> mProgress;
    std::function<bool()> mCancelled;
    std::function<void(const KMFAssetMessage&)> mSink;
    std::function<void()> mFinish;
    int mFilesDone = 0;
    int mFailures = 0;
    QStringList mWritten;
    QStringList mErrors;
    QStringList mTitles;
};
