#pragma once
// What the full-screen preview and its slide show ask of the browse
// controller, the main window and the plug-in manager. The browse
// controller fills it at start-up (its own part, and the main window's
// through the module host); tests fill it with doubles.
//
// Defaults do nothing: they answer false, null or an empty key, so a
// controller without neighbours shows nothing and moves nothing. The
// browse part counts as present only while showDetailView is set (the
// browse controller sets its five operations together).
//
// GUI thread only.

#include <QColor>
#include <QDateTime>

#include <cstdint>
#include <functional>

#include "vx/framework/VXExploreKey.h"

class QWidget;
class VXCoreViewController;

struct BRFullscreenPreviewNeighbours {
    // ---- The browse controller ------------------------------------------------
    // Shows the detail view (the preview that the slide show plays on).
    std::function<void()> showDetailView;
    // Whether the browse selection holds at least one key.
    std::function<bool()> selectionHasKey;
    // Whether the detail-view iterator exists; its current photo; a step to
    // the next photo, wrapping to the first (the new current photo).
    std::function<bool()> hasDetailViewIterator;
    std::function<VXExploreKey()> currentKey;
    std::function<VXExploreKey()> nextKey;

    // ---- The main window (through the module host) ---------------------------
    // The main preview (the core view's widget) and the tool-options area
    // above it; the main window's central widget.
    std::function<QWidget*()> coreView;
    std::function<QWidget*()> previewTopMiddleArea;
    std::function<QWidget*()> centralWidget;
    // The tool-options stack shows its non-destructive editing page.
    std::function<void()> showToolOptionsNDEPage;
    // The window's own full-screen state and switch (not the one that ends
    // the full-screen preview first).
    std::function<bool()> isFullScreen;
    std::function<void()> toggleFullScreen;
    // The main preview's view controller, and deactivating it.
    std::function<VXCoreViewController*()> hostViewController;
    std::function<void(VXCoreViewController*)> deactivateViewController;

    // ---- The plug-in manager and the links ------------------------------------
    // Whether the current module is the browse module.
    std::function<bool()> isBrowseModuleCurrent;
    // Whether a host application handed the photos over (the catalog
    // application, or a run whose conduit host is one of the editors).
    std::function<bool()> hostHandedPhotosOver;

    // ---- Settings and the clock (defaults: the settings, the system clock) ----
    std::function<QColor()> previewBackgroundColor;
    std::function<int32_t()> slideshowDurationInSeconds;
    std::function<int32_t()> slideshowTransition;
    std::function<int64_t()> nowMs;
};
