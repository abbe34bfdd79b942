#pragma once
// The Portrait persona's sub-view: a "Portrait" pane for each face retouch
// of the portrait group, under the faces header whose "Find Faces" finds
// the faces of the photo and puts one retouch per face in place of the
// group's (one entry, "Find Faces"); a photo without faces says so and
// changes nothing. A face's "Delete Face" takes its retouch out as one
// step (TXSubViewDeleteFaceCmd). GUI thread only.

#include <QUndoCommand>

#include "pcsubview.h"

class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXCoreStackPanePortraitFaces;

// "Delete Face": one face's retouch out of the portrait group; undo puts
// it back where it was.
class TXSubViewDeleteFaceCmd : public QUndoCommand {
public:
    TXSubViewDeleteFaceCmd(VXCoreStackCtrlr* stack, VXCoreStackBundle* face);
};

class TXSubView : public PCSubView {
public:
    TXSubView();
    VXResult attach(TessolPanes* header, TessolPanes* panes, IVXModuleCtrlr* controller) override;
    VXResult activate() override;
    VXResult insertPane(VXCoreStackBundle* bundle, int index, bool insertNow) override;
    VXResult removePane(VXCoreStackNode* node) override;
    TessolPaneControlsWidget* makeOverallSettingsPane(VXCoreStackPaneCtrlr* panes) override;
    bool populatesFromGroup() const override { return true; }
    bool isPortrait() const override { return true; }
    // Finds the faces and retouches them (what the header's button does):
    // 0 with the status line saying how many; 1026 without a photo; the
    // face finder's codes, said in words on the status line.
    VXResult findFaces();
    VXCoreStackPanePortraitFaces* facesPane() const;
    // Face `index` of the strip deleted as one step; 1005 for no such face.
    VXResult deleteFace(int index);

protected:
    ~TXSubView() override = default;

private:
    // The face strip from the group's retouches, cut from the photo.
    void updateStrip();
    void showFace(int index);

    const void* mStatusStack = nullptr; // the stack the status line speaks of (compared only)
};
