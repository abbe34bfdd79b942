#pragma once
// The widget library's tree view: the base of the frame's trees (folders,
// albums, the asset pickers). It draws in the frame's look: no focus frame
// and no alternating rows; subclasses add their own measuring and drops.

#include <QTreeView>

class TessolTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TessolTreeView(QWidget* parent = nullptr);
};
