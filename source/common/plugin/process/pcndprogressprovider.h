#pragma once
// The edit module's progress for the long photo commands it starts or
// hands to the filmstrip (settings pasted or reset on many photos, photo
// versions): the shared modal progress over the host's main window. A new
// one is made at every activation. Reference counted; GUI thread.

#include "sxndprogressprovider.h"

class PCController;

class PCNDProgressProvider : public SXNDProgressProvider {
public:
    explicit PCNDProgressProvider(PCController* controller);
    // A new provider for the controller (one reference for the caller).
    static PCNDProgressProvider* newProgressProvider(PCController* controller);

protected:
    ~PCNDProgressProvider() override = default;
    QWidget* progressParent() const override;

private:
    PCController* mController = nullptr; // not owned
};
