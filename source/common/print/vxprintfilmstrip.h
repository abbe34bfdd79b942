#pragma once
// The print dialog's filmstrip: one cell per print item along the bottom
// edge, each with a check mark (checked items are printed). Opening a cell
// makes its photo the current item (the watermark pane's picture, the page
// that Print One prints); the strip keeps exactly one cell selected.
//
// VXPrintFilmstrip owns the strip's scene and its controller;
// VXPrintFilmstripController lays the cells out, keeps the selection and
// hands check-mark edits to the leader's edit handler;
// VXPrintFilmstripLeader answers the strip's questions about keys (which
// photos, in which order, their names, paths and pictures);
// VXPrintItemEditHandler turns a check-mark edit into marking or unmarking
// print items.

#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QGraphicsView>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QGraphicsScene;
class QGraphicsView;
class VXPrintController;
class VXPrintFilmstripController;

// The dialog's pair of mark functions.
struct VXPrintMarkFunctions {
    // Whether the key's print item is marked (false for an empty key or a
    // key without item).
    std::function<bool(const VXExploreKey&)> isMarked;
    // Marks or unmarks the items of the keys; the preview refreshes.
    std::function<void(const QList<VXExploreKey>&, bool)> setMarked;
};

// Check-mark edits of the strip's cells.
class VXPrintItemEditHandler {
public:
    explicit VXPrintItemEditHandler(const VXPrintMarkFunctions& functions) : mMarkFunctions(functions) {}
    // Marks the keys' items as checked says; 0.
    VXResult applyMetadata(const QList<VXExploreKey>& keys, bool checked);

private:
    const VXPrintMarkFunctions& mMarkFunctions;
};

// What the strip shows: the keys of the print items, in print order.
class VXPrintFilmstripLeader {
public:
    // Told when the keys change (all cells) and when a key's picture
    // arrived (that cell).
    struct Listener {
        std::function<void()> resultViewChanged;
        std::function<void(const VXExploreKey&)> imageArrived;
    };

    VXPrintFilmstripLeader(const VXPrintMarkFunctions& functions, VXPrintController* controller);
    ~VXPrintFilmstripLeader();

    QList<VXExploreKey> resultView() const { return mResultView; }
    void setResultView(const QList<VXExploreKey>& keys);
    QString labelForItem(const VXExploreKey& key) const;
    QString getObjectPathByID(const VXExploreKey& key) const;
    // The cell's picture at most size x size; a null image while it is not
    // available (*available false for a file that cannot be read).
    QImage imageForItem(const VXExploreKey& key, int size, bool* available);
    void setListener(const Listener& listener) { mListener = listener; }
    void setOpenKey(std::function<void(const VXExploreKey&)> openKey) { mOpenKey = std::move(openKey); }
    void openKey(const VXExploreKey& key);
    VXPrintItemEditHandler* editHandler() { return &mEditHandler; }
    void clearCache();
    // How many pictures were read from their files.
    int imageLoads() const { return mImageLoads; }

private:
    Listener mListener;
    QList<VXExploreKey> mResultView;
    VXPrintController* mController;
    std::function<void(const VXExploreKey&)> mOpenKey;
    VXPrintItemEditHandler mEditHandler;
    mutable QMutex mMutex;
    std::map<VXExploreKey, QImage> mImages;
    std::map<VXExploreKey, bool> mUnavailable;
    int mImageLoads = 0;
};

// One cell: the picture, the name and the check mark.
class VXPrintFilmstripCell : public QGraphicsObject {
    Q_OBJECT
public:
    VXPrintFilmstripCell(VXPrintFilmstripController* controller, const VXExploreKey& key, const QSizeF& size);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    VXExploreKey key() const { return mKey; }
    QRectF checkRect() const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    VXPrintFilmstripController* mController;
    VXExploreKey mKey;
    QSizeF mSize;
};

class VXPrintFilmstripController : public QObject {
    Q_OBJECT
public:
    VXPrintFilmstripController(QGraphicsView* view, QGraphicsScene* scene,
                               const VXPrintMarkFunctions& functions);
    ~VXPrintFilmstripController() override;

    void setLeader(VXPrintFilmstripLeader* leader);
    VXPrintFilmstripLeader* leader() const { return mLeader; }
    // The selection-change policy: a change that adds `n` keys is allowed
    // only when the strip then holds exactly one selected key.
    bool allowsSelectionChange(int n) const { return n + int(mSelection.size()) == 1; }
    // Replaces the selection (one key, or none).
    void setSelection(const QList<VXExploreKey>& keys);
    QList<VXExploreKey> selectionKeys() const { return mSelection; }
    bool isMarked(const VXExploreKey& key) const;
    // A click on a cell: its check mark, or the cell itself (selects and
    // opens it).
    void toggleMark(const VXExploreKey& key);
    void clickCell(const VXExploreKey& key);
    // A right click opens no menu.
    void rightClickSlot(const QPoint&) {}
    void shiftRightClickSlot(const QPoint&) {}
    void stopTimers() {}
    void rebuild();
    VXPrintFilmstripCell* cell(const VXExploreKey& key) const;
    QList<VXPrintFilmstripCell*> cells() const { return mCells; }
    void clearImageCache();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGraphicsView* mView;
    QGraphicsScene* mScene;
    const VXPrintMarkFunctions& mMarkFunctions;
    VXPrintFilmstripLeader* mLeader = nullptr;
    QList<VXExploreKey> mSelection;
    QList<VXPrintFilmstripCell*> mCells;
};

class VXPrintFilmstrip : public QObject {
    Q_OBJECT
public:
    VXPrintFilmstrip(const VXPrintMarkFunctions& functions, QGraphicsView* view, QObject* parent);
    ~VXPrintFilmstrip() override;

    void setLeader(VXPrintFilmstripLeader* leader);
    void setVisible(bool visible);
    void selectKey(const VXExploreKey& key);
    VXPrintFilmstripController* controller() const { return mFilmstripController; }
    QGraphicsView* view() const { return mView; }

private:
    QPointer<QGraphicsView> mView;
    QGraphicsScene* mModel = nullptr;
    VXPrintFilmstripController* mFilmstripController = nullptr;
};
