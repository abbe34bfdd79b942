/*
 * Keeps the rows of the albums tree: who owns whom, in which order siblings stand and what a row
 * answers to a view. Single inserts, removals and moves change the child list between the model's
 * begin and end calls, while building and detaching announce nothing. The order comes from the
 * parent's virtual sortChildren, so the same insert and resort code serves names and dates. It is
 * read from the child's item, so setItem has to come before addChild. Album nodes add the publish
 * state behind the badge, date nodes a key taken from their item's search.
 */
#include "bralbumspanemodelnode.h"

#include <algorithm>

#include "bralbumspanemodel.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "sxsettings.h"

namespace {
bool naturalLess(const QString& a, const QString& b) {
    return VXExploreNaturalCompare(a, b) < 0;
}
} // namespace

BRAlbumsPaneModelNode::BRAlbumsPaneModelNode(BRAlbumsPaneModel* model, BRAlbumsPaneModelNode* parent)
    : mModel(model), mParent(parent) {}

BRAlbumsPaneModelNode::~BRAlbumsPaneModelNode() {
    for (BRAlbumsPaneModelNode* child : mChildren) {
        // A child can outlive this node through another reference, such as the model's lookup map,
        // so its plain parent pointer is cleared before the release.
        child->mParent = nullptr;
        child->Release();
    }
    if (mItem) mItem->Release();
}

void BRAlbumsPaneModelNode::setItem(VXExploreBaseItem* item) {
    // The new reference is taken before the old one is dropped, so setting the same item again
    // cannot destroy it in between.
    if (item) item->AddRef();
    if (mItem) mItem->Release();
    mItem = item;
    if (item && mModel)
        mIcon = item->type() == kVXExploreItemSmartAlbum ? mModel->smartAlbumIcon() : mModel->albumIcon();
}

VXExploreKey BRAlbumsPaneModelNode::key() const {
    return mItem ? mItem->key() : VXExploreKey();
}

QString BRAlbumsPaneModelNode::guid() const {
    return mItem ? mItem->guid() : QString();
}

QString BRAlbumsPaneModelNode::name() const {
    return mItem ? mItem->name() : QString();
}

void BRAlbumsPaneModelNode::sortChildren(QList<BRAlbumsPaneModelNode*>& children) const {
    // The sort is stable: children with equal names keep their present order, and one appended by
    // addChild lands behind its namesakes.
    std::stable_sort(children.begin(), children.end(),
                     [](const BRAlbumsPaneModelNode* a, const BRAlbumsPaneModelNode* b) {
                         return naturalLess(a->name(), b->name());
                     });
}

void BRAlbumsPaneModelNode::addChild(BRAlbumsPaneModelNode* child) {
    if (!child) return;
    child->AddRef();
    // Sorting works on a copy because the row must be known, and announced, before mChildren
    // changes. With A and C present, B is appended, sorted to index 1 and announced as row 1.
    QList<BRAlbumsPaneModelNode*> sorted = mChildren;
    sorted.append(child);
    sortChildren(sorted);
    const int r = sorted.indexOf(child);
    if (mModel) mModel->nodeBeginInsert(this, r);
    mChildren = sorted;
    child->mParent = this;
    if (mModel) mModel->nodeEndInsert();
}

void BRAlbumsPaneModelNode::appendBuiltChild(BRAlbumsPaneModelNode* child) {
    if (!child) return;
    child->AddRef();
    // No sorting and no row signals here: the caller supplies display order and must be inside a
    // model reset, or views would miss the new row.
    child->mParent = this;
    mChildren.append(child);
}

void BRAlbumsPaneModelNode::removeChild(BRAlbumsPaneModelNode* child) {
    if (!child) return;
    const int r = mChildren.indexOf(child);
    if (r < 0) return;
    if (mModel) mModel->nodeBeginRemove(this, r);
    const int n = mChildren.removeAll(child);
    // The link is cleared only if it still points here; a child already added under another parent
    // keeps its new one.
    if (child->mParent == this) child->mParent = nullptr;
    if (mModel) mModel->nodeEndRemove();
    // Each list entry held one reference. Releasing comes last because it may delete the child.
    for (int i = 0; i < n; ++i)
        child->Release();
}

void BRAlbumsPaneModelNode::resortChild(BRAlbumsPaneModelNode* child) {
    const int from = mChildren.indexOf(child);
    if (from < 0) return;
    QList<BRAlbumsPaneModelNode*> sorted = mChildren;
    sortChildren(sorted);
    const int to = sorted.indexOf(child);
    // Qt refuses a move of a row onto itself, so an unchanged position is stored without signals.
    if (to == from) {
        mChildren = sorted;
        return;
    }
    // beginMoveRows names the row the child goes before, in the old list.
    const bool moving = mModel && mModel->nodeBeginMove(this, from, to > from ? to + 1 : to);
    // The order is stored even when no move was announced; the end call is made only for a begin
    // that was accepted. A move from row 0 to final row 2 is announced with destination 3, one
    // from 2 to 0 with 0.
    mChildren = sorted;
    if (moving) mModel->nodeEndMove();
}

BRAlbumsPaneModelNode* BRAlbumsPaneModelNode::childAt(int row) const {
    return row >= 0 && row < mChildren.size() ? mChildren.at(row) : nullptr;
}

int BRAlbumsPaneModelNode::rowOfChild(const BRAlbumsPaneModelNode* child) const {
    return mChildren.indexOf(const_cast<BRAlbumsPaneModelNode*>(child));
}

int BRAlbumsPaneModelNode::row() const {
    // A node without a parent, such as the root, answers -1, as does one its parent doesn't list.
    return mParent ? mParent->rowOfChild(this) : -1;
}

QList<VXExploreKey> BRAlbumsPaneModelNode::childKeys() const {
    QList<VXExploreKey> keys;
    for (const BRAlbumsPaneModelNode* child : mChildren)
        keys.append(child->key());
    return keys;
}

void BRAlbumsPaneModelNode::detachChildren() {
    // The list is emptied first, so the destructor finds nothing to release a second time.
    const QList<BRAlbumsPaneModelNode*> children = std::exchange(mChildren, {});
    for (BRAlbumsPaneModelNode* child : children) {
        // Descending before the release unlinks the deeper levels even when the child itself
        // survives through another reference.
        child->detachChildren();
        child->mParent = nullptr;
        child->Release();
    }
}

// ---------------------------------------------------------------- album node

BRAlbumsPaneModelAlbumNode::BRAlbumsPaneModelAlbumNode(BRAlbumsPaneModel* model,
                                                       BRAlbumsPaneModelNode* parent)
    : BRAlbumsPaneModelNode(model, parent) {}

Qt::ItemFlags BRAlbumsPaneModelAlbumNode::flags() const {
    if (!mItem) return Qt::NoItemFlags;
    if (mItem->type() == kVXExploreItemStaticAlbum)
        return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

bool BRAlbumsPaneModelAlbumNode::isNotDateAlbum() const {
    // Date albums get nodes of their own; an album node never is one.
    return true;
}

QVariant BRAlbumsPaneModelAlbumNode::data(int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return mItem ? QVariant(mItem->name()) : QVariant();
    case Qt::DecorationRole:
        return mIcon;
    case Qt::ToolTipRole:
        return mItem ? QVariant(mItem->name()) : QVariant();
    case kRoleAnimating:
        return isAnimating();
    case kRoleKind:
        // A node without an item gives an invalid value, distinct from 0 for an item of another
        // type.
        if (!mItem) return QVariant();
        return mItem->type() == kVXExploreItemStaticAlbum  ? 1
               : mItem->type() == kVXExploreItemSmartAlbum ? 2
                                                           : 0;
    case kRoleChildCount:
        return int(mChildren.size());
    case 7225:
        return badge();
    case 7227:
        return hasHoverBadge();
    case 7228:
        return hoverBadge();
    default:
        return QVariant();
    }
}

int32_t BRAlbumsPaneModelAlbumNode::itemType() const {
    return mItem ? int32_t(mItem->type()) : 0;
}

void BRAlbumsPaneModelAlbumNode::setPublished(bool published) {
    mPublished = published;
    // Unpublishing resets syncing, alternate badge and animation together; publishing leaves them
    // as they are.
    if (!published) {
        mAlternateBadge = false;
        mSyncing = false;
        stopAnimation();
    }
}

void BRAlbumsPaneModelAlbumNode::setAlternateBadge(bool alternate) {
    // Ignored while unpublished, so the alternate flag is only ever set on a published album.
    if (mPublished) mAlternateBadge = alternate;
}

void BRAlbumsPaneModelAlbumNode::startAnimation() {
    mAnimating = true;
    mAnimationFrame = 7;
}

void BRAlbumsPaneModelAlbumNode::advanceAnimation() {
    if (!mAnimating) return;
    // Frames run from 7 to 14: the step from 14 reaches 15 and wraps to 7. badge returns the frame
    // itself, so this range stays apart from its fixed values 0, 1 and 4.
    if (++mAnimationFrame >= 15) mAnimationFrame = 7;
}

void BRAlbumsPaneModelAlbumNode::stopAnimation() {
    mAnimating = false;
    mAnimationFrame = 0;
}

int32_t BRAlbumsPaneModelAlbumNode::badge() const {
    // Animation wins over syncing, and syncing over the plain published state.
    if (mAnimating) return mAnimationFrame;
    if (mSyncing) return mAlternateBadge ? 4 : 1;
    return mPublished ? 1 : 0;
}

int32_t BRAlbumsPaneModelAlbumNode::hoverBadge() const {
    if (mAnimating) return mSyncing ? 3 : 2;
    return mPublished ? 3 : 0;
}

bool BRAlbumsPaneModelAlbumNode::isStaticAlbum() const {
    return mItem && mItem->type() == kVXExploreItemStaticAlbum;
}

// ---------------------------------------------------------------- date album node

BRAlbumsPaneModelDateAlbumNode::BRAlbumsPaneModelDateAlbumNode(BRAlbumsPaneModel* model,
                                                               BRAlbumsPaneModelNode* parent, int32_t level)
    : BRAlbumsPaneModelNode(model, parent), mLevel(level) {}

int32_t BRAlbumsPaneModelDateAlbumNode::dateKeyOfItem(VXExploreBaseItem* item, int32_t level) {
    if (!item || item->type() != kVXExploreItemSmartAlbum || level <= 1) return 0;
    VXExploreSearchNode* node = static_cast<VXExploreSmartAlbum*>(item)->searchNode();
    if (!node) return 0;
    // The range was written in local time; read in the catalog's UTC its
    // first day would be the day before east of UTC.
    const QDate first = node->getLeftParams().getCaptureDateStart().toLocalTime().date();
    node->Release();
    if (!first.isValid()) return 0;
    // Parts a level doesn't use stay 0. For 5 March 2021 a year gives 132448256, a month 132449024
    // and a day 132449029, so comparing keys compares dates.
    const int32_t year = first.year() * 65536;
    if (level == 2) return year;
    if (level == 3) return year + first.month() * 256;
    return year + first.month() * 256 + first.day();
}

void BRAlbumsPaneModelDateAlbumNode::setItem(VXExploreBaseItem* item) {
    BRAlbumsPaneModelNode::setItem(item);
    // The key depends on the level fixed at construction; a null item leaves the previous key in
    // place.
    if (item) mDateKey = dateKeyOfItem(item, mLevel);
}

Qt::ItemFlags BRAlbumsPaneModelDateAlbumNode::flags() const {
    // Chosen, never dragged or dropped on.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant BRAlbumsPaneModelDateAlbumNode::data(int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return mItem ? QVariant(mItem->name()) : QVariant();
    case Qt::DecorationRole:
        return mIcon;
    case kRoleKind:
        return 3;
    case kRoleChildCount:
        return int(mChildren.size());
    default:
        return QVariant();
    }
}

void BRAlbumsPaneModelDateAlbumNode::rememberSelection() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    settings->setLastDateAlbumExploreKey(key());
    settings->setLastDateAlbumDateKey(mDateKey);
}

void BRAlbumsPaneModelDateAlbumNode::sortChildren(QList<BRAlbumsPaneModelNode*>& children) const {
    // Under Date the years stand newest first; months and days in order.
    auto keyOf = [](const BRAlbumsPaneModelNode* n) {
        auto* d = dynamic_cast<const BRAlbumsPaneModelDateAlbumNode*>(n);
        // A child that is no date node counts as 0, which puts it last under Date and first
        // elsewhere.
        return d ? d->dateKey() : 0;
    };
    // mLevel is the parent's level here, so 1 means that the children being sorted are years.
    const bool newestFirst = mLevel <= 1;
    std::stable_sort(children.begin(), children.end(),
                     [&](const BRAlbumsPaneModelNode* a, const BRAlbumsPaneModelNode* b) {
                         return newestFirst ? keyOf(a) > keyOf(b) : keyOf(a) < keyOf(b);
                     });
}
