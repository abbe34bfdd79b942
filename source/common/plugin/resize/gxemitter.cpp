/*
 * Creates the hub on the first call; later calls return it.
 */
#include "gxemitter.h"

GXEmitter* GXEmitter::instance() {
    static GXEmitter* hub = new GXEmitter();
    return hub;
}

#include "moc_gxemitter.cpp"
