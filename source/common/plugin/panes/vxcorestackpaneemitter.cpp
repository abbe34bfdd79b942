/*
 * Passes the parent to QObject, which then owns the emitter.
 */
#include "vxcorestackpaneemitter.h"

VXCoreStackPaneEmitter::VXCoreStackPaneEmitter(QObject* parent) : QObject(parent) {}
