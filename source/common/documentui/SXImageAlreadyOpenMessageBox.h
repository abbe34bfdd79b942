#pragma once
// The question whether a photo is added to the open photo as layers or
// opened as a new photo: "Add" (the default), "Cancel" (the escape button)
// and "New".

#include "vx/widgets/TessolMessageBox.h"

class QPushButton;

class SXImageAlreadyOpenMessageBox : public TessolMessageBox {
    Q_OBJECT
public:
    explicit SXImageAlreadyOpenMessageBox(QWidget* parent = nullptr);

    bool addClicked() const;
    bool newClicked() const;

private:
    QPushButton* mAddButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mNewButton = nullptr;
};
