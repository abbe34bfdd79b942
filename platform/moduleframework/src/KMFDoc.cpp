#include "vx/moduleframework/KMFDoc.h"

// Out of line so the interface's type information lives in one object file.
KMFDoc::~KMFDoc() = default;
