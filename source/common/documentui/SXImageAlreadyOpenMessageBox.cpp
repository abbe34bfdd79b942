/*
 * Sets up a three-way question and lets the caller ask afterwards which button ended it. The
 * buttons are kept as members because the answer is found by comparing pointers.
 */
#include "SXImageAlreadyOpenMessageBox.h"

#include <QPushButton>

#include "sxhostconfig.h"

SXImageAlreadyOpenMessageBox::SXImageAlreadyOpenMessageBox(QWidget* parent) : TessolMessageBox(parent) {
    setWindowTitle(SXHostConfig::sharedInstance()->displayName());
    setText(
        tr("An photo is already open. Do you want to add your selected photo as new layers, or do you want "
           "to create a new photo?"));
    mAddButton = addButton(tr("Add"), QMessageBox::AcceptRole);
    mCancelButton = addButton(tr("Cancel"), QMessageBox::RejectRole);
    mNewButton = addButton(tr("New"), QMessageBox::ActionRole);
    setDefaultButton(mAddButton);
    // Escape counts as a click on Cancel, so addClicked() and newClicked() are then both false,
    // which callers must treat as "do nothing".
    setEscapeButton(mCancelButton);
}

bool SXImageAlreadyOpenMessageBox::addClicked() const {
    return clickedButton() == mAddButton;
}

bool SXImageAlreadyOpenMessageBox::newClicked() const {
    return clickedButton() == mNewButton;
}

#include "moc_SXImageAlreadyOpenMessageBox.cpp"
