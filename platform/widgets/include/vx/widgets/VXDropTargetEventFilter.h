#pragma once
// An event filter that makes any widget a drop target: it accepts drags of
// local file URLs and of catalog keys (each kind switched on or off) and
// hands a drop on as the list of paths or of keys.

#include <QList>
#include <QObject>
#include <QStringList>

#include "vx/framework/VXExploreKey.h"

class VXDropTargetEventFilter : public QObject {
    Q_OBJECT
public:
    explicit VXDropTargetEventFilter(QObject* parent = nullptr) : QObject(parent) {}

    bool acceptsText = false;
    bool acceptsUrls = true;
    bool acceptsKeys = true;

signals:
    void dropEventUrls(const QStringList& paths);
    void dropEventKeys(const QList<VXExploreKey>& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
