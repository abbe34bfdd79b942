#pragma once
// Fills the breadcrumb trail of a browse options bar for the location shown:
// a folder's path, one folder crumb per component (on Linux from the first
// folder below "/"), each crumb with the catalog key of its own folder; an
// album under the chain of albums that hold it (while each is held by
// exactly one); "Search Results" for a search; a folder inside the extras
// under an "Extras" crumb instead of the folders above the extras on disk.
// The manager has no widget: it writes into the bar, whose crumb clicks go
// to the bar's owner (breadcrumbClicked with the crumb's key).
//
// Sources it does not handle (drives, the top levels, cloud sources) fill
// the same bar through reset and addBreadcrumb.
//
// GUI thread only.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class TessolBrowseOptionsBar;
class VXExploreService;

class BRBreadcrumbMgr : public QObject {
    Q_OBJECT
public:
    // Source types of updateBreadcrumbs (the browse view-strategy types).
    static constexpr int32_t kSourceAlbum = 1;
    static constexpr int32_t kSourceFolder = 2;
    static constexpr int32_t kSourceSearch = 3;
    static constexpr int32_t kSourceSmartAlbum = 4;
    // The most albums an album chain climbs (a guard against a cycle in
    // the catalog's album memberships) and the most crumbs a trail holds.
    static constexpr int32_t kMaxDepth = 64;

    // What the owner shows beside the trail: the current item's key (its
    // name becomes a crumb without a key) and a text appended after it.
    // False: nothing to add.
    using SourceCallback = std::function<bool(VXExploreKey* key, QString* text)>;
    // The support folders the extras crumbs look for (false, then true):
    // the asset manager's unless the owner gives its own (the browse
    // chooser does); an empty function restores the asset manager.
    using SupportFolderProvider = std::function<VXQtPath(bool flag)>;
    void setSupportFolderProvider(SupportFolderProvider provider) { mSupportFolders = std::move(provider); }
    VXQtPath supportFolderPath(bool flag) const;
    // Whether a OneDrive folder exists here (the "SkyDrive" crumb then reads
    // "OneDrive"); tests set their own, empty restores the real lookup.
    using OneDriveFinder = std::function<bool()>;
    static void setOneDriveFinder(OneDriveFinder finder);

    // parent: the owner (also the Qt parent; may be null). bar: not owned.
    // catalog: null for the shared catalog service, asked at each use.
    BRBreadcrumbMgr(QObject* parent, TessolBrowseOptionsBar* bar, VXExploreService* catalog = nullptr);
    ~BRBreadcrumbMgr() override;

    // Rebuilds the trail for a source: albums and smart albums their chain,
    // folders their path, a search its one crumb; any other type leaves the
    // bar as it is. A folder that cannot be read leaves the bar unchanged;
    // an album chain that fails is logged (1007 excepted) and leaves the
    // bar empty.
    void updateBreadcrumbs(int32_t sourceType, const VXExploreKey& key);
    // One crumb at the end (the bar emptied first with reset). An empty
    // text adds nothing.
    void addBreadcrumb(bool reset, const VXExploreKey& key, const QString& text);
    // The bar emptied and one crumb with the text and an empty key.
    void setTextBreadcrumb(const QString& text);
    void setSingleBreadcrumb(const QString& text) { setTextBreadcrumb(text); }
    // Asks the source callback for the current item and appends it (its
    // name as a crumb without a key, then its text after the trail).
    void appendSourceBreadcrumb();
    // The crumb of one item given directly (a view strategy that knows its
    // photo): its name, without a key; nothing for a key the catalog cannot
    // read.
    void appendSourceBreadcrumb(const VXExploreKey& item);
    void setSourceCallback(SourceCallback callback) { mSourceCallback = std::move(callback); }
    void reset();
    void back();

    bool isExtras() const { return mExtras; }
    void setExtras(bool extras) { mExtras = extras; }
    // The key of the "Extras" crumb (not a catalog item: its owner turns a
    // click on it into the extras' own root).
    VXExploreKey extrasKey() const { return mExtrasKey; }
    // The text of the Extras crumb.
    static QString extrasRootText();
    TessolBrowseOptionsBar* bar() const { return mBar; }

    // The label of one path component (see the .cpp); public for the
    // browse views that name folders the same way.
    static QString componentLabel(const QString& component, const QString& accumulatedPath,
                                  const QString& shownPath);

public slots:
    void appendDetailViewBreadcrumbText(const QString& text);
    void appendCompareViewBreadcrumbText(const QString& text);

private:
    VXExploreService* catalog() const;
    void albumChain(VXExploreService* catalog, const VXExploreKey& key);
    void folderCrumbs(VXExploreService* catalog, const VXExploreKey& key);
    void pathCrumbs(VXExploreService* catalog, const QString& path);
    void extrasCrumbs(VXExploreService* catalog, const QString& path, const QString& base, bool user);

    TessolBrowseOptionsBar* mBar;
    VXExploreService* mCatalog;
    SourceCallback mSourceCallback;
    SupportFolderProvider mSupportFolders;
    bool mExtras = false;
    VXExploreKey mExtrasKey;
};
