#pragma once
// The edit module's tools for the test route ("SXTools"): a tool chosen by
// its palette index, pointer drags and keys on the photo given in image
// pixels at 100 % (converted to the view's points as shown), the current
// tool's observable state as JSON, the undo stack's texts with undo and
// redo, and a picture of the view. The other tool groups extend it with
// their own fields in toolState. GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class PCPlugin;
class QAbstractButton;
class PCToolController;

class PCToolsScript : public QObject {
    Q_OBJECT
public:
    PCToolsScript(PCPlugin* plugin, QObject* parent);

    // As a click on the tool's button does; false without a palette.
    Q_INVOKABLE bool selectTool(int index);
    Q_INVOKABLE int currentTool() const;
    // The current tool's four-character code ("P2cr" ...), "" without one.
    Q_INVOKABLE QString currentToolCode() const;
    // A move to the first point, a press there, moves through the others
    // and a release at the last (x, y pairs in image pixels at 100 %).
    // Modifiers: "shift", "alt", "ctrl" joined by '+'. False for fewer than
    // one point or no view.
    Q_INVOKABLE bool drag(const QVariantList& points, const QString& modifiers);
    // The same with a pen: tablet press, moves and release at the points,
    // one pressure (0 ... 1) a point (the last repeats), pointer "pen" or
    // "eraser". False without a view or points.
    Q_INVOKABLE bool tablet(const QVariantList& points, const QVariantList& pressures,
                            const QString& pointer);
    // A key (Qt::Key value) pressed, and released unless `release` is false.
    Q_INVOKABLE bool key(int key, const QString& modifiers, bool release);
    // The current tool's fields: {"code", "index"} and, for the crop tool,
    // "cropRect" [x, y, w, h], "angle", "orientation", "grabCode",
    // "rotating", "locked", "preset" and the bundle's committed "stackRect"
    // and "stackAngle".
    Q_INVOKABLE QString toolState() const;
    // The target layer's transform: {"layer", "scaleX", "scaleY",
    // "rotation", "flipH", "flipV", "dx", "dy"}; "" without a layer. The
    // transform tool's toolState adds "pending" and its "frame" corners.
    Q_INVOKABLE QString layerOrientation() const;
    // Clicks a button of the current tool's own bar by object name (the
    // transform tool's "mApplyButton" ...); false when there is none or it
    // is disabled.
    Q_INVOKABLE bool clickBarButton(const QString& objectName);
    // Whether the keyboard goes to the view.
    Q_INVOKABLE bool viewHasFocus() const;
    // Whether that button (or check box) is checked; false without one.
    Q_INVOKABLE bool barChecked(const QString& objectName) const;
    // The text tool's boxes, bottom first: [{"id", "frame" [x, y, w, h] in
    // image pixels at 100 %, "z", "html", "text" (plain)}], and its
    // "state" and "current" id: {"state", "current", "boxes"}.
    Q_INVOKABLE QString textBoxes() const;
    // The quick mask tool's state: {"canApply", "canReset", "canFinish",
    // "keep", "drop" (strokes since the last apply), "appliedKeep",
    // "appliedDrop", "mask" (one is built), "busy", "result" (the last
    // build's or refine's code)}; empty without the tool.
    Q_INVOKABLE QString quickMaskState() const;
    // Types into the text tool's open editor (replacing its selection);
    // false when no edit is open.
    Q_INVOKABLE bool typeText(const QString& text);
    // Ends the open edit as Ctrl+Return or Escape does.
    Q_INVOKABLE bool acceptEdit();
    Q_INVOKABLE bool cancelEdit();
    // A pointer move without a button at (x, y) in image pixels at 100 %
    // (what the tool shows under the pointer).
    Q_INVOKABLE bool hoverAt(double x, double y);
    // The target adjustment's mask bugs: [{"shape", "centerX", "centerY",
    // "top", "bottom", "radius", "rotation", "feather", "opacity",
    // "inverted", "selected"}], places and sizes as parts of the photo.
    Q_INVOKABLE QString bugModels() const;
    // The target adjustment's line masks: [{"id", "closed", "corners" [[x,
    // y] ...], "curves" [[index, x, y] ...], "invert", "paintIn",
    // "opacity" (percent), "feather", "selected"}] in image pixels at 100 %,
    // and the line-mask tool's "state" and outline: {"state", "outline"
    // [[x, y] ...], "outlineClosed", "lines"}.
    Q_INVOKABLE QString lineMasks() const;
    // The current tool's context menu at (x, y) in image pixels at 100 %
    // (the line-mask tool's, or the text tool's on the box there): its
    // entries ("text|reason" for one that is off, the text tool's), and
    // one run by its text (false when not offered there or off).
    Q_INVOKABLE QStringList contextMenuEntries(double x, double y) const;
    // The healing brush's strokes, oldest first: [{"destination" [x, y],
    // "source" [x, y] (the first dab's centres, layer pixels; null for a
    // stroke filled from its edge), "radius",
    // "opacity" (0 ... 1), "feather" (0 ... 1), "mode", "selected"}].
    Q_INVOKABLE QString healStrokes() const;
    // True while the target photo's heal strokes are being healed for the
    // view; false once the view has rendered them.
    Q_INVOKABLE bool healsPending() const;
    // The target photo's retouch bundles (blemish, clone and erase strokes),
    // oldest first: [{"kind" ("blemish", "clone" or "erase"), "name" (the
    // bundle's), "destination" [x, y] (the first dab's centre, layer pixels
    // at 100 %), "source" [x, y] (null for an erase or a heal without one),
    // "radius", "dabs" (how many), "opacity" (0 ... 1), "feather", "order",
    // "enabled"}].
    Q_INVOKABLE QString retouchBundles() const;
    // The face tool's floating panel and placements: {"part" ("face",
    // "eyes", "mouth" or "" when nothing is being placed), "visible",
    // "message" (what the panel says, "" when hidden), "position" [x, y]
    // (the panel's top left in its parent), "pending" [[x, y] ...] (clicks
    // waiting for their pair), "placed" [[x, y] ...] and "faceBox" [x, y,
    // w, h]} in image pixels at 100 %; "" without a face tool.
    Q_INVOKABLE QString hudState() const;
    // As the bar's size slider of the tool index does (view points); false
    // without a palette.
    Q_INVOKABLE bool setBrushSize(int index, int size);
    Q_INVOKABLE bool triggerContextEntry(double x, double y, const QString& text);
    // Picks entry `index` of a list of the current tool's bar by object name
    // (the mask-bug bar's "mBugPresetComboBox" ...), as the user does; false
    // when there is none, it is disabled or the entry does not exist.
    Q_INVOKABLE bool chooseBarItem(const QString& objectName, int index);
    // Types `value` into a number field of the current tool's bar by object
    // name (the text bar's "mLineSpacingSpin" ...) and confirms it, as the
    // user does; false when there is none or it is disabled.
    Q_INVOKABLE bool setBarValue(const QString& objectName, double value);
    // Oldest first, up to the current index.
    Q_INVOKABLE QStringList undoTexts() const;
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool redo();
    // A double-click on the palette button of the tool index (the brushes'
    // whole-mask road); false when the palette has no such button.
    Q_INVOKABLE bool doubleClickToolButton(int index);
    // Whether the palette's button of the tool index is enabled (false
    // without one).
    Q_INVOKABLE bool toolButtonEnabled(int index) const;
    // The target bundle's mask at 100 % as an 8-bit grey PNG (what the
    // brushes work on); without a target that takes a mask, the target
    // layer's own mask as the layer shows it; false without either.
    Q_INVOKABLE bool saveMaskImage(const QString& path) const;
    // The view widget as shown, as a PNG.
    Q_INVOKABLE bool grabView(const QString& path) const;
    // Saves the picture the navigator pane was last given as a PNG.
    Q_INVOKABLE bool saveNavigatorImage(const QString& path) const;

private:
    QAbstractButton* barButton(const QString& objectName) const;
    PCToolController* palette() const;
    bool sendToView(QEvent* event) const;

    PCPlugin* mPlugin = nullptr;
};
