#pragma once
// Private: the colour-look list of the panes whose bundle renders a look
// made of four curves (cross process, vintage). Each entry of the combo
// holds a look's curves (VXCoreStackPaneCurvesData). Highlighting an entry
// in the open list previews it on the filter alone; a list closed without
// a choice puts the bundle's own curves back; a choice stores copies of the
// entry's curves in the bundle as one entry "<name> <look>" (the combo's
// curves are never handed to the bundle themselves).

#include <QList>
#include <QMetaObject>
#include <QString>

class TessolComboBox;
class VXCoreStackBundle;
class VXCoreStackBundleCurveLook;
class VXCoreStackPane;
class VXEffectsPaneEdit;

class VXEffectsPaneCurveLook {
public:
    VXEffectsPaneCurveLook(VXCoreStackPane* pane, VXEffectsPaneEdit* edit) : mPane(pane), mEdit(edit) {}
    ~VXEffectsPaneCurveLook();
    VXEffectsPaneCurveLook(const VXEffectsPaneCurveLook&) = delete;
    VXEffectsPaneCurveLook& operator=(const VXEffectsPaneCurveLook&) = delete;

    // The list (filled already); its closing is watched from here on.
    void attach(TessolComboBox* combo);
    VXCoreStackBundleCurveLook* bundle() const;

    // An entry highlighted in the open list.
    void preview(int index);
    // An entry chosen: one entry `name` with the look's name.
    void choose(int index, const QString& name);
    // The list closed (before a choice is reported).
    void popupHidden();
    // Selects, with its signals blocked, the entry whose curves the bundle
    // holds; -1 when none does. The bundle is left alone.
    int select();
    // select(), and when nothing matched because the bundle is new (its
    // curves all straight) the first look is copied in and shown, with no
    // entry: the list then names the look the filter renders. Curves of
    // their own (a converted document's) are kept and select nothing.
    int selectOrStart();
    // Copies an entry's curves into the bundle, no entry recorded.
    void apply(int index);
    // A rebind: a preview in flight is forgotten.
    void forget() { mPreviewing = false; }
    // The framework loaded settings into `changed` (a style's preview): the
    // filter follows its curve set.
    static void follow(VXCoreStackBundle* changed);

private:
    VXCoreStackPane* mPane;
    VXEffectsPaneEdit* mEdit;
    TessolComboBox* mCombo = nullptr;
    bool mPreviewing = false;
    QList<QMetaObject::Connection> mConnections;
};
