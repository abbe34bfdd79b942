/*
 * Decides for the widgets it watches which drags are welcome and turns drops of keys or local
 * files into signals. The three accepts flags control the kinds, and keys win over URLs when a
 * drop carries both.
 */
#include "vx/widgets/VXDropTargetEventFilter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "vx/widgets/TessolKeyMimeType.h"

namespace {
bool hasKeys(const QMimeData* mime) {
    return mime && mime->hasFormat(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId));
}
} // namespace

bool VXDropTargetEventFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast also holds for DragEnter, because QDragEnterEvent derives from QDragMoveEvent.
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QMimeData* mime = e->mimeData();
        if ((acceptsKeys && hasKeys(mime)) || (acceptsUrls && mime && mime->hasUrls()) ||
            (acceptsText && mime && mime->hasText())) {
            e->acceptProposedAction();
            return true;
        }
        // A refused drag is consumed as well, so the watched widget does not get to accept it on
        // its own.
        e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QMimeData* mime = e->mimeData();
        if (acceptsKeys && hasKeys(mime)) {
            const QList<VXExploreKey> keys = TessolKeyMimeType::parseMimePayload(
                mime->data(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId)));
            e->acceptProposedAction();
            // A payload without keys is still accepted and consumed, but no signal goes out.
            if (!keys.isEmpty()) emit dropEventKeys(keys);
            return true;
        }
        if (acceptsUrls && mime && mime->hasUrls()) {
            QStringList paths;
            for (const QUrl& u : mime->urls())
                if (u.isLocalFile()) paths << u.toLocalFile();
            e->acceptProposedAction();
            if (!paths.isEmpty()) emit dropEventUrls(paths);
            return true;
        }
        // Text drops, like those of no enabled kind, go on to the watched widget, which handles
        // them itself.
        return false;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
