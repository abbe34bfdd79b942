#pragma once
// Questions and actions on the browse module for the functional-test
// scripts (the script global "BRTestingUtils", made by the functional-test
// provider only when the test route runs): where the grid and the detail
// view stand, paging, selecting the first photo, whether the shown photos
// have previews, catalog descriptions of items, catalogued folders, the
// preview disk cache and a stopwatch. Each call asks the browse controller
// of the moment; without the browse module the questions answer false or
// empty and the actions do nothing.
//
// GUI thread (where scripts run).

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "vx/framework/VXQtPath.h"

class BRController;
class BRPlugin;

class BRTestingUtils : public QObject {
    Q_OBJECT
public:
    BRTestingUtils(BRPlugin* plugin, QObject* parent);

    Q_INVOKABLE void startTimer();
    Q_INVOKABLE int timeElapsed() const;
    // On: the controller's disk-cache parameters are made. Off: the grid's
    // preflight workers are stopped first (they read the cache), then the
    // cache and its parameters are released.
    Q_INVOKABLE void useDiskCache(bool on);
    // Empties the browse preview disk caches under the shared progress
    // ("Clearing the Browse Cache...", not cancellable) and waits.
    Q_INVOKABLE void emptyDiskCache();
    Q_INVOKABLE void selectFirstPhoto();
    Q_INVOKABLE void pageDown();
    Q_INVOKABLE void pageUp();
    Q_INVOKABLE bool gridViewAtTop() const;
    Q_INVOKABLE bool gridViewAtEnd() const;
    Q_INVOKABLE bool detailViewAtTop() const;
    Q_INVOKABLE bool detailViewAtEnd() const;
    // Every photo the grid shows has no preview entry yet, or one that
    // hands out a preview; true with nothing shown.
    Q_INVOKABLE bool filesInGridViewHaveLQPreviews() const;
    Q_INVOKABLE bool filesInGridViewHaveHQPreviews() const;
    // The detail view keeps no such states to report: always false.
    Q_INVOKABLE bool isFileInDetailViewHQ() const { return false; }
    Q_INVOKABLE bool isFileInDetailViewFit() const { return false; }
    Q_INVOKABLE bool isFileInDetailViewComposite() const { return false; }
    // The folder is a catalogued folder of its own.
    Q_INVOKABLE bool isFolderFavorited(const VXQtPath& path) const;
    // "type=<n> name=<name> guid=<guid> key=<key> path=<path>" of the
    // catalog item; empty for an empty path or one the catalog cannot read.
    Q_INVOKABLE QString exploreInfoForPath(const VXQtPath& path) const;
    // The detail view's photo while it shows, else the grid's last
    // selected item; empty when there is none.
    Q_INVOKABLE QString exploreInfoForCurrentItem() const;
    Q_INVOKABLE void addFavorite(const VXQtPath& path);
    Q_INVOKABLE void removeFavorite(const VXQtPath& path);
    // The catalog database was damaged at start and recovered.
    Q_INVOKABLE bool startedWithCorruptDb() const;

private:
    BRController* controller() const;
    bool visiblePhotosHavePreviews() const;
    void sendPageKey(int key);

    QPointer<BRPlugin> mPlugin;
    QElapsedTimer mTimer;
};
