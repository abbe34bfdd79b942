#pragma once
// Private: a picture of the extras laid over the photo (a texture, a sun
// flare): its category and picture lists, a choice from them, quarter
// turns and flips, and Fit to Canvas. The lists follow the bundle; a
// category chosen that lists a picture of the shown name keeps that
// picture but takes the category and its user flag, so bundle and lists
// always agree. A turn or flip is one entry. Fit to Canvas chosen by hand
// stops the bundle's own fitting; while the bundle fits itself, the box
// shows its fitting a moment after a refresh. Queued refreshes die with
// the pane. A new bundle that names no picture shows the first one the
// extras have.

#include <QString>

#include "vx/core/VXResult.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QObject;
class VXCoreStackItem;
class VXCoreStackPane;
class VXCoreStackPaneItemDesc;
class VXEffectsPaneEdit;

class VXEffectsPaneOverlay {
public:
    enum class Kind { kTextures, kSunFlares };
    // The item of `itemClass` carries the "Texturizer..." keys.
    VXEffectsPaneOverlay(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, Kind kind, const char* itemClass);
    void attach(QComboBox* categories, QComboBox* pictures, QCheckBox* fitToCanvas);

    VXCoreStackItem* item() const;
    // The category list from the extras (1026 and nothing changed without
    // them).
    VXResult loadCategories();
    // Both lists and the box from the bundle.
    void refresh();
    // A choice from a bound list; false when `desc` is no list of ours.
    bool choose(VXCoreStackPaneItemDesc* desc, const QString& value);
    // Quarter turn ("TexturizerRotation" + 1, 0 after 3) or a flip, one
    // entry `text`.
    void rotateOrFlip(const char* key, const QString& text);
    // The same on any item's key: a quarter turn (a converted -1 reads as
    // three) or a flip, one entry `text`, the pane refreshed.
    static void turnOrFlip(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, VXCoreStackItem* item,
                           const char* key, bool rotation, const QString& text);
    // The hook of a bound check box: Fit to Canvas by hand ends the
    // bundle's own fitting.
    void checkboxChanged(VXCoreStackPaneItemDesc* desc);
    // The box from the bundle (signals blocked).
    void refreshFitToCanvas();
    // The read of a pane's Fit to Canvas box after a refresh: at once, or
    // 500 ms later while the bundle fits itself, so its own fitting shows.
    // One timer of the pane's serves all its refreshes (restarted), so the
    // many refreshes of a drag leave one pending read, which dies with the
    // pane.
    static void readFitLater(QObject* pane, bool automatic, const std::function<void()>& read);

private:
    VXResult loadPictures(const QString& category, bool user);
    void takeFirstPicture(VXCoreStackItem* it);

    VXCoreStackPane* mPane;
    VXEffectsPaneEdit* mEdit;
    Kind mKind;
    const char* mClass;
    QComboBox* mCategories = nullptr;
    QComboBox* mPictures = nullptr;
    QCheckBox* mFit = nullptr;
};
