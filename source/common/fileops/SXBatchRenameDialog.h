#pragma once
// The rename of several files at once: the rename widget's pattern (text and
// {token} placeholders, extension case, start number) is expanded for every
// file when the user presses Apply. Each file keeps its folder and its
// extension. With a raw+JPEG resolver the raw file and its JPEG partner
// share one base name and one sequence number.
//
// Apply refuses, with a message and the dialog left open, new names that
// repeat, are not valid names, already exist or cannot be written; on
// success it stores the rules ("BatchSettingsBM": they are shown again at
// the next run, also after a restart) and accepts. The result pairs every
// file with its new path, so the caller pairs by file, not by order.
//
// GUI thread; modal.

#include <QDialog>
#include <QList>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class IQueryToolsForRawPlusJpg;
class QLabel;
class QPushButton;
class SXRenameWidget;
class VXExploreBaseItem;

class SXBatchRenameDialog : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        SXFileOpLocation location;
        VXQtPath newPath;
    };

    // The items are the files to rename; the resolver (not owned) may be null.
    SXBatchRenameDialog(QWidget* parent, const QList<SXFileOpLocation>& items,
                        IQueryToolsForRawPlusJpg* resolver = nullptr);
    ~SXBatchRenameDialog() override;

    // The result of the last successful Apply.
    const QList<Entry>& entries() const { return mEntries; }
    QList<VXQtPath> newPaths() const;
    // The new path of a file (by its path); empty when it has none.
    VXQtPath newPathFor(const VXQtPath& path) const;

    // Makes this dialog the file-operation service's batch renamer (run
    // over the active window).
    static void installAsBatchRenamer();

    SXRenameWidget* renameWidget() const { return mRenameWidget; }
    QPushButton* applyButton() const { return mOkButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

    // The new names of the files for the widget's rules; failed counts the
    // files no name could be made for.
    QList<Entry> computeNewNames(int* failed) const;
    // False (with a message, except for no entries) when the entries may
    // not be applied.
    bool validateNewNames(const QList<Entry>& entries) const;

public slots:
    void onApply();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadStoredRules();
    void refuse(const QString& text) const;

    SXRenameWidget* mRenameWidget = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    VXExploreBaseItem* mSample = nullptr;
    QList<SXFileOpLocation> mItems;
    QList<Entry> mEntries;
    IQueryToolsForRawPlusJpg* mResolver;
};
