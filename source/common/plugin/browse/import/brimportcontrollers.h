#pragma once
// The faces the import browsers and the import dialog show each other.
//
// IVXImportController: what the dialog asks of any import browser (the
// camera browser, the volume browser). IBRImportControllerEditHandler: what
// a grid cell's check box reaches through the dialog's item edit handler.
// IBRImportDialogController: what the browsers ask of the dialog (declared
// here, implemented by the dialog). All on the GUI thread.

#include <QList>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"

class IVXImportController {
public:
    virtual ~IVXImportController() = default;
    virtual int32_t checkedCount() = 0;
    virtual void checkAll() = 0;
    virtual void checkNone() = 0;
    virtual void setDoNotImportDuplicates(bool exclude) = 0;
    // Ends the reading: no callback of the browser runs afterwards.
    virtual void stopLoading() = 0;
    virtual void setIncludeSubfolders(bool include) = 0;
};

class IBRImportControllerEditHandler {
public:
    virtual ~IBRImportControllerEditHandler() = default;
    // The user clicked a cell's check box: the selection when it holds the
    // key, else the key alone, takes the state.
    virtual void setItemChecked(const VXExploreKey& key, bool checked) = 0;
};

class IBRImportDialogController {
public:
    virtual ~IBRImportDialogController() = default;
    // The items or their marks changed (the dialog recounts).
    virtual void itemsChanged() = 0;
    // The read of the source failed (the code) or was cancelled (1007):
    // the dialog says so and drops the source.
    virtual void cancelLoad(VXResult result) = 0;
    virtual bool doNotImportDuplicates() = 0;
    virtual bool includeSubfolders() = 0;
};

// The item edit handler of the import grids: a cell's check box reaches the
// browser's IBRImportControllerEditHandler; the grids offer no other edit
// (answered 1025 by the base).
class BRImportDlgItemEditHandler : public TessolBrowserItemEditHandler {
public:
    explicit BRImportDlgItemEditHandler(IBRImportControllerEditHandler* handler) : mHandler(handler) {}
    VXResult setItemsChecked(const QList<VXExploreKey>& keys, bool checked) override {
        if (!mHandler || keys.isEmpty()) return kVXErrBadArgument;
        // The keys are the selection holding the cell, or the cell: any of
        // them resolves the same way.
        mHandler->setItemChecked(keys.first(), checked);
        return kVXNoErr;
    }
    void clearHandler() { mHandler = nullptr; }

protected:
    ~BRImportDlgItemEditHandler() override = default;

private:
    IBRImportControllerEditHandler* mHandler;
};
