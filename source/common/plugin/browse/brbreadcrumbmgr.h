#pragma once
// Keeps a browse options bar's breadcrumb trail in step with the location
// shown: for a folder, the folders from its catalogued root down to it. In
// extras mode the trail starts at the virtual Extras root (a crumb with an
// empty key) and goes through the extras folder, named as the Extras root
// names it ("My Extras"), instead of the folders above it on disk.
//
// GUI thread only.

#include <QObject>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class TessolBrowseOptionsBar;
class VXExploreService;

class BRBreadcrumbMgr : public QObject {
    Q_OBJECT
public:
    // Source types of updateBreadcrumbs.
    static constexpr int32_t kSourceFolder = 2;
    // The most crumbs a trail holds (a guard against a broken parent chain).
    static constexpr int32_t kMaxDepth = 64;

    // catalog: null for the shared catalog service.
    BRBreadcrumbMgr(QObject* parent, TessolBrowseOptionsBar* bar, VXExploreService* catalog = nullptr);
    ~BRBreadcrumbMgr() override;

    // Rebuilds the trail for the key. Only folders (kSourceFolder) have a
    // trail; other sources show their own name alone. The catalog's failure
    // is logged and returned (the trail is then the key's crumb alone, or
    // empty).
    VXResult updateBreadcrumbs(int32_t sourceType, const VXExploreKey& key);
    // One crumb with the text and an empty key.
    void setSingleBreadcrumb(const QString& text);
    // Trails a source builds crumb by crumb (the cloud-sync views): the bar
    // emptied, then crumbs appended, the root first.
    void clearBreadcrumbs();
    void addBreadcrumb(const QString& text, const VXExploreKey& key);
    // Appends the photo of the key (the one the detail view shows) by its
    // name; nothing for a key the catalog cannot read.
    void appendSourceBreadcrumb(const VXExploreKey& photo);

    VXExploreKey currentKey() const { return mCurrentKey; }
    bool isExtras() const { return mExtras; }
    void setExtras(bool extras) { mExtras = extras; }
    // The text of the Extras root's crumb.
    static QString extrasRootText();

private:
    TessolBrowseOptionsBar* mBar;
    VXExploreService* mCatalog;
    VXExploreKey mCurrentKey;
    bool mExtras = false;
};
