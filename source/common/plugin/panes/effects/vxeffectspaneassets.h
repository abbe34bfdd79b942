#pragma once
// Private: the extras lists of the asset panes (borders, colour tables): a
// category list (stock categories, then the user's own under a heading) and
// the list of the chosen category's assets, bound to three parameters of the
// pane's first filter (category, asset name, user flag), and the Import
// button that opens the extras manager.
//
// A category chosen writes the category, its user flag and the asset: the
// new list's entry of the name shown before when it has one, else its first
// (so the bundle always names an asset of the category it names). When the assets change, the bundle keeps
// its asset when it is still there (written again without an undo step), else takes the first asset as one
// undo step. Names from documents and styles are only looked up, never used as paths here.

#include <QObject>
#include <QString>
#include <functional>

#include "vx/core/VXResult.h"

class QComboBox;
class QAbstractButton;
class VXCoreStackItem;
class VXCoreStackPane;
class VXEffectsPaneEdit;

class VXEffectsPaneAssets : public QObject {
    Q_OBJECT
public:
    struct Kind {
        const char* itemClass;
        const char* categoryKey;
        const char* nameKey;
        const char* userKey;
        VXResult (VXCoreStackPane::*loadCategories)(QComboBox*);
        VXResult (VXCoreStackPane::*loadItems)(const QString&, bool, QComboBox*);
        VXResult (VXCoreStackPane::*reload)(QString&, QString&, bool&);
        int importRequest; // the extras manager's request code
        const char* undoName;
    };

    VXEffectsPaneAssets(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, const Kind& kind);
    ~VXEffectsPaneAssets() override;
    void attach(QComboBox* categories, QComboBox* items, QAbstractButton* import);
    // Joins the asset manager's signals (once) and fills the category list.
    void setUp();
    // A category the list holds, chosen: the writes above. False (nothing
    // written) for a text the list does not hold.
    bool categoryChosen(const QString& text);
    // The asset list for the bundle's category, its asset selected (none
    // when no entry carries it); a category the list lacks (a new filter's
    // empty one) shows the first category and its assets. Quiet.
    void refresh();
    // An asset of the list chosen: its name written, with the category shown
    // and its user flag (a new filter's first pick names both).
    bool nameChosen(const QString& name);
    // A filter the user just added starts with the first asset of the first
    // category that has one (the first factory table or border), so that it
    // changes the picture at once; written as part of the step that added
    // it. Nothing for a filter that names an asset, or without assets.
    void startWithFirstAsset();
    // The choice of `category` (`user`: the user's own) for the extras
    // lists of any pane: `items` reloaded for it by `load` with its signals
    // blocked, then the item's category, user flag and name written: the
    // entry of the name shown before when the new list has one, else its
    // first. An empty list clears the name, or with `keepWhenEmpty` leaves
    // name and list as they were.
    // The entry of an extras list (its data the file names) that a stored
    // name picks: the file name itself, else the first whose name without
    // its suffix is the stored one (filters find a picture either way);
    // -1 for none or an empty name.
    static int findName(const QComboBox* items, const QString& name);
    static void takeCategory(VXCoreStackItem* item, const QString& category, bool user, QComboBox* items,
                             const char* categoryKey, const char* nameKey, const char* userKey,
                             const std::function<void(const QString&, bool)>& load, bool keepWhenEmpty);
    VXCoreStackItem* item() const;

public slots:
    void assetsChanged();
    void assetsDlgClosed();
    void importClicked();

private:
    void write(const QString& category, const QString& name, bool user);
    void disconnectManager();

    VXCoreStackPane* mPane;
    VXEffectsPaneEdit* mEdit;
    Kind mKind;
    QComboBox* mCategories = nullptr;
    QComboBox* mItems = nullptr;
    QAbstractButton* mImport = nullptr;
    QObject* mManager = nullptr; // joined
};
