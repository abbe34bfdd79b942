#pragma once
// What a drop of files on a browser grid asks for: copy (0) or move (1)
// the source paths into the target folder. The grid builds it from a drop
// and emits it (TessolBrowserController::browserDropSignal); the owner of
// the grid runs the file operation. A value type, registered with Qt's
// meta-type system under "TessolFileOpMsg" so queued connections carry it.

#include <QList>
#include <QMetaType>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class TessolFileOpMsg {
public:
    enum Code : int32_t {
        kCopy = 0,
        kMove = 1,
    };

    TessolFileOpMsg() = default;
    TessolFileOpMsg(int32_t code, const QList<VXQtPath>& sources, const VXQtPath& target)
        : mCode(code), mSources(sources), mTarget(target) {}

    // 0 copy, 1 move.
    int32_t fileOpCode() const { return mCode; }
    QList<VXQtPath> sourcePaths() const { return mSources; }
    VXQtPath targetPath() const { return mTarget; }
    // The catalog key of the target folder, when the drop landed on a cell
    // or the grid's current container (empty otherwise).
    VXExploreKey targetKey() const { return mTargetKey; }
    void setTargetKey(const VXExploreKey& key) { mTargetKey = key; }
    // The catalog keys the drag carried (a drag from a browser grid); empty
    // for files from outside the program.
    QList<VXExploreKey> sourceKeys() const { return mSourceKeys; }
    void setSourceKeys(const QList<VXExploreKey>& keys) { mSourceKeys = keys; }
    bool isEmpty() const { return mSources.isEmpty(); }

    bool operator==(const TessolFileOpMsg& o) const {
        return mCode == o.mCode && mSources == o.mSources && mTarget == o.mTarget &&
               mTargetKey == o.mTargetKey && mSourceKeys == o.mSourceKeys;
    }

    // Registers the type once (thread-safe); the meta-type id.
    static int registerMetaType();

private:
    int32_t mCode = kCopy;
    QList<VXQtPath> mSources;
    VXQtPath mTarget;
    VXExploreKey mTargetKey;
    QList<VXExploreKey> mSourceKeys;
};
Q_DECLARE_METATYPE(TessolFileOpMsg)
