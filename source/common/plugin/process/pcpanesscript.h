#pragma once
// The edit module's settings panes for the test route ("PCPanes"): the
// panes a persona shows, a named control of a pane driven as the user
// drives it (live slider steps and the release, a label's double-click and
// hold, a combo's highlight and choice, clicks), a one-shot tool session
// answered with synthetic points, a bundle's parameters, the undo texts and
// a picture of a pane. Panes are named by their class (the object name of
// the pane's root widget, "VXCoreStackPaneColorTone"). GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class PCPlugin;
class QWidget;
class VXCoreStackPane;

class PCPanesScript : public QObject {
    Q_OBJECT
public:
    PCPanesScript(PCPlugin* plugin, QObject* parent);

    // "PaneClass:BundleClass" of each pane the persona's tab shows
    // ("Develop", "Effects", "Local" ...), in their order.
    Q_INVOKABLE QStringList shownPanes(const QString& tab) const;
    // Every text the panes of the persona tab at `tab` (0 Develop, 1 Effects,
    // ... in the tab bar's order; -1 the whole column: the layers, the
    // tabs, every tab's panes) hold for the user, shown or folded away:
    // the labels, buttons, group titles, tab names and combo-box items, one
    // "where|text" row each, where a path of object names and child
    // positions that does not depend on the language; for a check that a
    // language shows no English left.
    Q_INVOKABLE QStringList paneTexts(int tab) const;
    // The persona tabs' names, in the tab bar's order.
    Q_INVOKABLE QStringList tabNames() const;
    // A slider's live steps, then the release at the last one; false for an
    // unknown pane or control or no steps.
    Q_INVOKABLE bool slide(const QString& pane, const QString& control, const QVariantList& steps);
    // The same with keys held ("Alt"; the panes that read the keyboard's
    // modifiers, the noise reduction's, see them held); unless `release` is
    // false the keys are let go and the slider released at the last step.
    Q_INVOKABLE bool slideHolding(const QString& pane, const QString& control, const QVariantList& steps,
                                  const QString& keys, bool release);
    // A value typed into the slider's field (no live steps).
    Q_INVOKABLE bool typeValue(const QString& pane, const QString& control, double value);
    Q_INVOKABLE bool doubleClickLabel(const QString& pane, const QString& control);
    // Press (true) or release (false) of a slider's label.
    Q_INVOKABLE bool holdLabel(const QString& pane, const QString& control, bool press);
    // The popup opens, the entries are highlighted in turn; `choose` picks
    // the last one, else the popup closes without a choice.
    Q_INVOKABLE bool comboHighlight(const QString& pane, const QString& control, const QVariantList& indices,
                                    bool choose);
    Q_INVOKABLE bool click(const QString& pane, const QString& control);
    // A click on a button of the shown tab's header ("addButton",
    // "findFacesButton" ...).
    Q_INVOKABLE bool clickHeader(const QString& control);
    // The context menu of face `index` of the portrait strip: its entries'
    // texts, and one run by its text (false for no such face or entry).
    Q_INVOKABLE QStringList faceMenu(int index) const;
    Q_INVOKABLE bool runFaceMenu(int index, const QString& text);
    Q_INVOKABLE int faceCount() const;
    // The Portrait tab's face buttons: checked (a face being retouched) or
    // not, a click on one, and a search for faces as the tab's first showing
    // starts it.
    Q_INVOKABLE QVariantList facesChecked() const;
    Q_INVOKABLE bool clickFace(int index);
    Q_INVOKABLE int findFaces();
    // The text of a label or button of the shown tab's header
    // ("facesStatusLabel" ...); empty for none.
    Q_INVOKABLE QString headerText(const QString& control) const;
    // A point session (the grey pick): the points (x, y fractions of the
    // photo, pairs) as moves, then the release at the last one unless
    // `release` is false.
    Q_INVOKABLE bool pickPoints(const QVariantList& xy, bool release);
    // The tool controller ends the one-shot session (Escape, another tool).
    Q_INVOKABLE bool endToolSession();
    // A dropper session: colours under the pointer ("#rrggbb") as moves,
    // then the pick at the last one unless `release` is false.
    Q_INVOKABLE bool pickColors(const QStringList& colors, bool release);
    // A drag with the magic dropper (a pane's target-brightness session):
    // the press found the colour range `range` (-1: a colour too grey to
    // classify, refused), then the pointer's x positions in image pixels at
    // 100 % as moves, the anchor at the first, then the release unless
    // `release` is false.
    Q_INVOKABLE bool dragMagicDropper(int range, const QVariantList& xs, bool release);
    // The colour dialog of a pane's swatch: its colour moved through the
    // colours ("#rrggbb"), then accepted at the last one or cancelled (the
    // swatch's colour from before comes back first, as the dialog does).
    Q_INVOKABLE bool pickerColors(const QString& pane, const QString& control, const QStringList& colors,
                                  bool accept);
    // A drag on a pane's curves editor: each step's points of the channel's
    // curve (0 composite, 1 red, 2 green, 3 blue; x, y pairs on the 210-unit
    // grid, y down), then the release at the last step.
    Q_INVOKABLE bool dragCurve(const QString& pane, const QString& control, int channel,
                               const QVariantList& steps);
    // A channel chosen from the curves editor's list.
    // The pane's styles menu (the curves pane's pop-up menu, else its
    // "More" button's) opened, the styles named in `hovered` hovered in
    // turn, then `chosen` taken, or the menu closed without a choice when
    // it is empty. False when the pane has no such menu or names a style it
    // does not list.
    Q_INVOKABLE bool styleMenu(const QString& pane, const QStringList& hovered, const QString& chosen);
    Q_INVOKABLE bool chooseCurveChannel(const QString& pane, const QString& control, int channel);
    // A click made once the current request has returned, for a button that
    // runs a dialog in a loop of its own (a pane's Import...).
    Q_INVOKABLE bool clickLater(const QString& pane, const QString& control);
    // The develop-slider shortcut of a name ("Exposure", "Tint" ...).
    Q_INVOKABLE bool activateDevelopSlider(const QString& name);
    // A control's state: "value=... enabled=0|1 visible=0|1 checked=0|1
    // text=...".
    Q_INVOKABLE QString controlState(const QString& pane, const QString& control) const;
    // How a button's text sits in it: "advance=<the text's width in the
    // button's font> room=<the width the button leaves its text>
    // shown=<the button's width the panes' column shows>";
    // "none" for no such button.
    Q_INVOKABLE QString textFit(const QString& pane, const QString& control) const;
    // A parameter of the first bundle of the class ("AutoTone",
    // "AutoColor", "AutoToneFade" and "IsRaw" are the colour-tone bundle's
    // own, "CropEnabled", "CropX", "CropY", "CropWidth", "CropHeight" and
    // "CropAngle" the crop bundle's; anything else the first stack item
    // that has the key). NaN for none.
    Q_INVOKABLE double bundleValue(const QString& bundleClass, const QString& key) const;
    // A list parameter of the first bundle of the class (a face's box, an
    // eye's centre, a colour range's values by index); empty for none.
    Q_INVOKABLE QVariantList bundleValues(const QString& bundleClass, const QString& key) const;
    // The texts of the undo stack's entries, oldest first, up to the
    // current index.
    Q_INVOKABLE QStringList undoTexts() const;
    Q_INVOKABLE bool grabPane(const QString& pane, const QString& path) const;
    // "name min max value" of each slider the pane shows enabled, in the
    // units its field shows (a stepped slider's first and last steps).
    Q_INVOKABLE QStringList sliders(const QString& pane) const;
    // "name count current" of each list, and the name of each check box,
    // the pane shows enabled.
    Q_INVOKABLE QStringList combos(const QString& pane) const;
    Q_INVOKABLE QStringList checkBoxes(const QString& pane) const;
    // The entries' texts of a pane's list, in order.
    Q_INVOKABLE QStringList comboItems(const QString& pane, const QString& control) const;
    // The tab's scroll area scrolled so the pane's control shows.
    Q_INVOKABLE bool showControl(const QString& pane, const QString& control);

private:
    VXCoreStackPane* findPane(const QString& name) const;
    QWidget* findControl(const QString& pane, const QString& control) const;

    PCPlugin* mPlugin = nullptr;
};
