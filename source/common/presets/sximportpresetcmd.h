#pragma once
// Imports preset files into the preset service: raw presets, raw resize
// presets, browse filter presets and legacy effects presets (".VXEffects").
// The user picks files when none were given and chooses a category for the
// raw presets and one for the resize presets; the import runs on the
// command's own thread under the shared modal progress, which it polls
// between files (a cancel stops before the next file and still reports what
// was imported); a report says how many presets came in and how many files
// failed.
//
// Never pushed onto an undo stack: build it, set the mode, call redo once,
// destroy it. The categories are chosen in the widget library's category
// chooser over the preset store's category tree. Dialogs go through the
// dialog seam: value kinds "preset-files" (a QStringList of paths) and the
// chooser's "preset-category-select" (the chosen category's identifier
// among choices, names in choiceTexts, the dialog's title in title).
//
// A ".VXEffects" file is converted by the legacy preset converter into an
// edit preset of the chosen category named after the file (replacing one of
// that name); it counts as one imported preset, or one error.

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUndoCommand>

#include <atomic>
#include <functional>

#include "vx/core/VXResult.h"

class VXNDService;

class SXImportPresetCmd : public QUndoCommand, public QThread {
    // Its texts are translated in its own context (QThread's tr() would look
    // them up under "QThread", where no translation is).
    Q_DECLARE_TR_FUNCTIONS(SXImportPresetCmd)

public:
    enum Mode : int32_t { kModeRaw = 0, kModeResize = 1, kModeBoth = 2 };

    explicit SXImportPresetCmd(const QStringList& paths = QStringList());
    ~SXImportPresetCmd() override;

    void setMode(int32_t mode) { mMode = mode; }
    // Whether the progress and the report are shown (tests turn both off and
    // read the counts).
    void setInteractive(bool on) { mInteractive = on; }
    // What "Show Log" of the report does (the module's host opens the log).
    void setShowLogHandler(std::function<void()> handler) { mShowLog = std::move(handler); }
    // Asked before each file on the worker (tests stand for the progress's
    // cancel button).
    void setCancelQuery(std::function<bool()> query) { mCancelQuery = std::move(query); }

    void redo() override;
    void undo() override;

    VXResult result() const { return mResult; }
    int importedCount() const { return mImported; }
    int errorCount() const { return mErrors; }
    QString fileFilter() const { return mFileFilter; }
    QString reportText() const;

    // Import Presets as the menus run it: the user picks the files (the
    // preset import's file dialog), they are imported at once (not
    // undoable) in the mode, and showLog is behind the report's "Show Log"
    // (may be empty). The command's result.
    static VXResult importChosenFiles(int32_t mode, std::function<void()> showLog);

    // "12.3 MB" in the current locale.
    static QString formatMegabytes(qint64 bytes);

protected:
    void run() override;

private:
    VXResult importFiles();
    void sortPaths();
    bool chooseCategory(bool resize, QString* id, QString* name);
    void importIntoCategory(const QStringList& paths, const QString& categoryID, const QString& categoryName);
    bool cancelled() const;
    void showReport();

    QString mFileFilter;
    VXNDService* mService = nullptr;
    VXResult mResult = kVXNoErr;
    int mImported = 0;
    int mErrors = 0;
    // Why files were left out before any was read (no category to take
    // them, none chosen), in words for the report.
    QStringList mNotTaken;
    QStringList mPaths;
    QString mPresetCategoryID;
    QString mPresetCategoryName;
    QStringList mRawPaths;
    QStringList mFilterPaths;
    QString mResizeCategoryID;
    QString mResizeCategoryName;
    QStringList mResizePaths;
    int32_t mMode = kModeBoth;
    bool mInteractive = true;
    std::function<void()> mShowLog;
    std::function<bool()> mCancelQuery;
};
