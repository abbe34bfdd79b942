#pragma once
// The copy member of the file operations: each group's files (the chosen
// photo and the sidecars that travel with it) are copied into the group's
// destination folder under names no file there has yet ("<base> 2.<ext>",
// "<base> 3.<ext>", ...), the sidecars following their photo's new base
// name. The result groups hold the same items with the destination paths
// that were written.
//
// Runs on a worker under the shared modal progress (runWithProgress) or
// directly (perform) when the caller already works off the GUI thread.

#include <QString>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"

class QWidget;

class SXFileOpCopy {
public:
    explicit SXFileOpCopy(const SXFileOpItemGroups& groups) : mGroups(groups) {}

    int32_t kind() const { return kSXFileOpCopy; }
    // Copies every group; 0 when all were copied. A group that fails is
    // left out of the results (its files already copied are removed) and
    // the first failure's code is returned; the other groups still go.
    VXResult perform();
    // perform on a worker thread under the shared modal progress.
    VXResult runWithProgress(QWidget* parent);
    const SXFileOpItemGroups& resultItemGroups() const { return mResults; }

    // A name in the folder that is neither on disk nor in `taken`.
    static QString uniqueBaseName(const QString& folder, const QString& baseName, const QStringList& suffixes,
                                  const QStringList& taken);

private:
    VXResult copyGroup(const SXFileOpItemGroup& group, QStringList& taken);

    SXFileOpItemGroups mGroups;
    SXFileOpItemGroups mResults;
};
