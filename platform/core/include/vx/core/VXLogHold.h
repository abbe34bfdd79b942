#pragma once
// Holding back the log lines of work done on one thread so that another
// thread writes them later, in the order of the work: work split over
// threads then logs exactly as it would on one.

#include <string>
#include <vector>

// While a hold lives, the entries its thread writes (VXLogWrite and all that
// writes through it) are kept in it, in order, instead of written. Holds
// nest; the innermost one keeps.
class VXLogHold {
public:
    VXLogHold();
    ~VXLogHold();
    VXLogHold(const VXLogHold&) = delete;
    VXLogHold& operator=(const VXLogHold&) = delete;
    // The entries kept so far (their text, without the time); the hold goes
    // on keeping.
    std::vector<std::string> take();

private:
    std::vector<std::string> mEntries;
    std::vector<std::string>* mOuter;
};

// Writes entries a hold kept, in their order, each as VXLogWrite writes it.
void VXLogWriteHeld(const std::vector<std::string>& entries);
