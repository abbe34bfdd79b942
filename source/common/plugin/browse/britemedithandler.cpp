/*
 * Keeps the grid pointer and refuses direct edits of a cell: the setters answer false, rotate
 * answers an error, and the list of target keys is empty, so no edit reaches the grid from here.
 */
#include "britemedithandler.h"

#include "brgridcontrollerbase.h"

// Interface first: bodies not built yet refuse.

BRItemEditHandler::BRItemEditHandler(BRGridControllerBase* grid) : mGrid(grid) {}
BRItemEditHandler::~BRItemEditHandler() = default;
QList<VXExploreKey> BRItemEditHandler::targetKeys(const VXExploreKey&) const { return {}; }
bool BRItemEditHandler::setRating(const VXExploreKey&, int32_t) { return false; }
bool BRItemEditHandler::setColorLabel(const VXExploreKey&, const QString&) { return false; }
bool BRItemEditHandler::setLikeState(const VXExploreKey&, int32_t) { return false; }
VXResult BRItemEditHandler::rotate(const VXExploreKey&, int32_t) { return kVXErrNotSupported; }
