#pragma once
// The thumbnail grid of an import source, as the import dialog places it in
// its layout: createForSource makes the camera browser for a device and the
// volume browser for a card or folder. The view holds the graphics view it
// draws into (not owned), the source manager (one reference) and the
// dialog (not owned); open shows a source, close ends its reading.

#include <QObject>

#include "brimportcontrollers.h"
#include "vx/core/VXResult.h"

class BRImportPtpController;
class BRImportPtpModelAdaptor;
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
    // Ends the reading, deletes the browser and closes the source.
    void close();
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
    // Shows the new browser (the import grids' cell style) over the model.
    void show(BRImportPtpController* controller);

    TessolGraphicsView* mView;
    IBRImportSourceManager* mManager;
    IBRImportDialogController* mDialog;
    TessolBrowserController* mController = nullptr;
    BRImportPtpModelAdaptor* mModel = nullptr; // owned
};
