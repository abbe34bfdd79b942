#include "pcemitter.h"

PCEmitter::PCEmitter() : VXCoreStackPaneEmitter(nullptr) {
    // The hub's signals name the colour and point types by their edit-module
    // names; panes that connect by text spell them QColor and QPointF. Known
    // by both names, either spelling finds the signal.
    static const bool registered = [] {
        qRegisterMetaType<QColor>("VXColor");
        qRegisterMetaType<QPointF>("VXPointF");
        return true;
    }();
    (void)registered;
}

PCEmitter::~PCEmitter() {
    disconnect(this, nullptr, nullptr, nullptr);
}

#include "moc_pcemitter.cpp"
