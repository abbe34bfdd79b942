#pragma once
// The thumbnail grid of an import source, as the import dialog places it in
// its layout: createForSource makes the camera browser for a device and the
// volume browser for a card or folder. The view holds the graphics view it
// draws into (not owned), the source manager (one reference) and the
// dialog (not owned); open shows a source, close ends its reading.

#include <QObject>

#include "brimportcontrollers.h"
#include "vx/core/VXResult.h"

class BRImportSource;
class IBRImportSourceManager;
class TessolBrowserController;
class TessolGraphicsView;

class BRImportGridView : public QObject {
    Q_OBJECT
public:
    BRImportGridView(TessolGraphicsView* view, IBRImportSourceManager* manager,
                     IBRImportDialogController* dialog);
    ~BRImportGridView() override;

    // The browser for the source's kind (null for an unknown kind).
    static BRImportGridView* createForSource(const BRImportSource* source, TessolGraphicsView* view,
                                             IBRImportSourceManager* manager,
                                             IBRImportDialogController* dialog);

    virtual VXResult open(const BRImportSource* source) = 0;
    virtual void close() = 0;
    // The browser of the open source (null when none).
    TessolBrowserController* controller() const { return mController; }
    IVXImportController* importController() const;
    TessolGraphicsView* graphicsView() const { return mView; }

    // The grid's column count: the last the user chose in the dialog.
    static int32_t savedColumnCount();

public slots:
    // The volume browser's grid has its first items.
    virtual void onGridViewItemsInitialized() {}

protected:
    TessolGraphicsView* mView;
    IBRImportSourceManager* mManager;
    IBRImportDialogController* mDialog;
    TessolBrowserController* mController = nullptr;
};
