/*
 * Both special members are defaulted; all behaviour comes from the base handler.
 */
#include "vxstandaloneitemedithandler.h"

VXStandaloneItemEditHandler::VXStandaloneItemEditHandler() = default;

VXStandaloneItemEditHandler::~VXStandaloneItemEditHandler() = default;
