#pragma once
// The framework's mask-bug option bar: the widget library's bar, which a
// module's adapter derives from to reach its mask-bug tool.

#include "vx/widgets/TessolToolOptionsBars.h"

class KMFMaskBugOptionsBar : public TessolMaskingBugOptionsBar {
    Q_OBJECT
public:
    explicit KMFMaskBugOptionsBar(QWidget* parent = nullptr);
    ~KMFMaskBugOptionsBar() override;
};
