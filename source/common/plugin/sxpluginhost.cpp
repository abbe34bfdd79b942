// The plug-in manager's calls on the module host, in one place. Without a
// host (before startupPlugins, or in a manager that was given none) they do
// nothing.

#include "sxpluginmgr.h"
#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolModuleButton.h"

void SXPluginMgr::hostSetPreviewMode(int mode) {
    // Mode 1: the preview shows the edited image.
    if (mHost) mHost->setPreviewMode(mode == 1);
}

void SXPluginMgr::hostSetDisplayMode(uint32_t code, bool flag) {
    if (mHost) mHost->setDisplayMode(static_cast<VXPreviewDisplayMode>(code), flag);
}

void SXPluginMgr::hostSetViewMode(int view, bool filmstripAllowed) {
    if (mHost) mHost->setViewMode(static_cast<KMFViewIndex>(view), filmstripAllowed);
}

void SXPluginMgr::hostResetTools() {
    // The tool manager resets its tools when the next module attaches to
    // the document; there is nothing to reset without one.
}

void SXPluginMgr::hostAttachView(SXPluginDoc* doc) {
    if (doc) doc->attachView(mWindow->viewWidget(), mHost ? mHost->coreViewController() : nullptr);
}

void SXPluginMgr::hostAddModuleButton(TessolModuleButton* button, int area, int position) {
    if (!mHost || !button) return;
    if (!button->text().isEmpty())
        button->setToolButtonStyle(mHost->toolWellButtonLabelsVisible() ? Qt::ToolButtonTextUnderIcon
                                                                        : Qt::ToolButtonIconOnly);
    mHost->addModuleButton(button, area, position);
}

void SXPluginMgr::hostRefreshToolWellLabels() {
    if (mHost) mHost->setToolWellButtonLabelsVisible(mHost->toolWellButtonLabelsVisible());
}
