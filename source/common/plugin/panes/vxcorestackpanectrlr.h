#pragma once
// The pane controller of one group of an edit stack: it keeps the panes of
// the group's bundles in step with the bundles (create, bind, reuse, order,
// select, move, drop), shows them wrapped in a pane list, and is the entry
// point for adding and deleting filters through the undoable bundle
// commands. Its registry holds one pane description per bundle class, which
// the filter picker lists.
//
// Owners register each class once per binding, call clearPanes when the
// module lets go of its document; the destructor releases whatever the
// owner left. GUI thread only; no locks.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/core/VXResult.h"

class IVXModuleCtrlr;
class KMFUndoStack;
class TessolPane;
class TessolPanes;
class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXCoreStackGroup;
class VXCoreStackNode;
class VXCoreStackPane;
struct VXCoreStackPaneBindInfo;

class VXCoreStackPaneInfo {
public:
    using Factory = std::function<VXCoreStackPane*()>;
    virtual ~VXCoreStackPaneInfo() = default;

    // A new pane (one reference for the caller), or null.
    VXCoreStackPane* createPane() const { return factory ? factory() : nullptr; }
    // A unique class takes one pane at most.
    bool canCreatePane() const { return !unique || paneCount <= 0; }

    Factory factory;
    QString name;
    QString description;
    QStringList keywords;
    QString thumbnailCopyright;
    QString classID;
    int32_t paneCount = 0;
    bool unique = false;
    bool moveable = false;
    bool hidden = false;
    bool selectable = false;
    bool listed = true;
};

class VXCoreStackPaneCtrlr : public QObject, public CBaseCore {
    Q_OBJECT
public:
    VXCoreStackPaneCtrlr();

    // Registers the pane factory of a class; a class registered already
    // keeps (and answers) its first registration.
    VXCoreStackPaneInfo* registerPane(const QString& classID, VXCoreStackPaneInfo::Factory factory,
                                      bool moveable, bool selectable);
    VXCoreStackPaneInfo* paneInfoForClassID(const QString& classID) const;
    const std::map<QString, VXCoreStackPaneInfo*>& paneInfos() const { return mPaneInfos; }

    VXResult createPaneForBundle(VXCoreStackBundle* bundle, int32_t index, bool addToPaneList);
    VXResult rebindPane(VXCoreStackPane* pane, VXCoreStackBundle* bundle);
    VXResult rebindPaneAtIndex(int32_t index, VXCoreStackBundle* bundle);
    VXResult rebindPanesToBundles();
    void rebindPanes(IVXModuleCtrlr* moduleCtrlr);
    void refreshPaneForBundle(VXCoreStackBundle* bundle);
    VXResult removePane(VXCoreStackBundle* bundle);
    void clearPanes();
    void attachPanes();
    void detachPanes();
    void selectPane(VXCoreStackBundle* bundle);
    void setPaneSelected(VXCoreStackBundle* bundle, bool selected);
    void ensureSelectedPane();
    void setSelectionVisible(bool visible);
    VXCoreStackPane* selectedPane() const;
    VXCoreStackPane* paneWithClassID(const QString& classID) const;
    bool findPaneForNode(const VXCoreStackNode* node, int32_t* position) const;
    VXCoreStackPane* controlsWidgetWithPaneID(const QString& paneID) const;
    int32_t paneCount() const { return int32_t(mPanes.size()); }
    VXCoreStackPane* paneAtIndex(int32_t index) const;
    bool arePanesMoveable() const;
    VXResult addBundle(const QString& classID, VXCoreStackGroup* group, VXCoreStackBundle* bundle);
    VXResult deleteBundle(VXCoreStackBundle* bundle);
    VXResult movePane(VXCoreStackBundle* bundle, int32_t index);
    void updateHeaderThumbnails();
    void setForceNewlyCreatedPanelOpen(bool on) { mForceNewlyCreatedPanelOpen = on; }

    // Fields the owner writes at each binding.
    VXCoreStackCtrlr* stackCtrlr = nullptr;
    KMFUndoStack* undoStack = nullptr;
    QString groupID;
    TessolPanes* paneList = nullptr;
    bool ordered = false;
    bool autoSelect = false;
    QString pluginID;
    IVXModuleCtrlr* moduleCtrlr() const { return mModuleCtrlr; }

public slots:
    void moveBundle(int32_t from, int32_t to);

protected:
    ~VXCoreStackPaneCtrlr() override;

private:
    bool fillBindInfo(VXCoreStackBundle* bundle, VXCoreStackPaneInfo* info,
                      VXCoreStackPaneBindInfo* bind) const;
    TessolPane* wrapperOf(VXCoreStackPane* pane) const;
    TessolPane* wrapPane(VXCoreStackPane* pane);
    void releasePane(VXCoreStackPane* pane);
    void deletePaneInfos();
    void watchPane(VXCoreStackPane* pane);
    void forgetPane(QObject* pane);

    bool mForceNewlyCreatedPanelOpen = false;
    std::map<QString, VXCoreStackPaneInfo*> mPaneInfos;
    std::vector<VXCoreStackPane*> mPanes; // one reference each
    // A pane deleted by its widget parent (a pane list destroyed first)
    // leaves the list instead of being released twice.
    std::map<QObject*, QString> mWatched;
    IVXModuleCtrlr* mModuleCtrlr = nullptr;
    // The bundle addBundle made last, until its pane is made (retained).
    VXCoreStackBundleOwner mJustAdded;
};
