#include "pcemitter.h"

PCEmitter::PCEmitter() : QObject(nullptr) {}

PCEmitter::~PCEmitter() {
    disconnect(this, nullptr, nullptr, nullptr);
}

#include "moc_pcemitter.cpp"
