/*
 * Hands the parent on to TessolMaskingBugOptionsBar and adds no behaviour of its own.
 */
#include "vx/moduleframework/KMFMaskBugOptionsBar.h"

KMFMaskBugOptionsBar::KMFMaskBugOptionsBar(QWidget* parent) : TessolMaskingBugOptionsBar(parent) {}

KMFMaskBugOptionsBar::~KMFMaskBugOptionsBar() = default;
