#include "vx/widgets/browser/TessolFileOpMsg.h"

int TessolFileOpMsg::registerMetaType() {
    // A function-local static runs once, also when threads race to it.
    static const int id = qRegisterMetaType<TessolFileOpMsg>("TessolFileOpMsg");
    return id;
}
