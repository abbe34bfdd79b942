/*
 * Builds the messages about layer-list changes and sends them through the docModel signal. A
 * notify function fills one message on its stack and emits it by reference, so directly connected
 * receivers have run by the time it returns. An insertion is announced by a single call that emits
 * twice, while a removal takes two calls that the sender places around the actual change.
 */
#include "SXEmitter.h"

SXDocModelMsg::SXDocModelMsg(int32_t kind, int32_t docId, int32_t firstRow, int32_t value, int32_t rowCount)
    : kind(kind), docId(docId), firstRow(firstRow), value(value), rowCount(rowCount) {}

void SXDocModelMsg::set(int32_t k, int32_t d, int32_t first, int32_t v, int32_t count) {
    kind = k;
    docId = d;
    firstRow = first;
    value = v;
    rowCount = count;
}

SXEmitter* SXEmitter::instance() {
    // Never destroyed: receivers may still be connected while the process
    // ends.
    static SXEmitter* hub = new SXEmitter;
    return hub;
}

void SXEmitter::registerMetaTypes() {
    qRegisterMetaType<SXDocModelMsg>("SXDocModelMsg");
    qRegisterMetaType<SXUpdateMsg>("SXUpdateMsg");
    qRegisterMetaType<SXScrollingControlsOption>("SXScrollingControlsOption");
    qRegisterMetaType<VXOrientation>("VXOrientation");
    qRegisterMetaType<KMFDrawMsg>("KMFDrawMsg");
}

SXEmitter::SXEmitter(QObject* parent) : QObject(parent) {}

SXEmitter::~SXEmitter() {
    disconnect();
}

void SXEmitter::notifyLayersInserted(int32_t docId, int32_t firstRow, int32_t rowCount, bool flag) {
    SXDocModelMsg msg(kSXDocModelRowsWillBeInserted, docId, firstRow, 0, rowCount);
    emit docModel(msg);
    // One message object serves both notices, so they agree on document, first row and count; the
    // flag is still false in the first.
    msg.kind = kSXDocModelRowsInserted;
    msg.flag = flag;
    emit docModel(msg);
}

void SXEmitter::notifyLayersWillBeRemoved(int32_t docId, int32_t firstRow, int32_t rowCount) {
    SXDocModelMsg msg(kSXDocModelRowsWillBeRemoved, docId, firstRow, 0, rowCount);
    emit docModel(msg);
}

void SXEmitter::notifyLayersRemoved(int32_t docId, int32_t firstRow, int32_t rowCount) {
    SXDocModelMsg msg(kSXDocModelRowsRemoved, docId, firstRow, 0, rowCount);
    emit docModel(msg);
}

void SXEmitter::notifyLayerList(int32_t docId, const QList<int32_t>& rows) {
    // The count comes from the list: rows 4, 5 and 9 give rowCount 3, with firstRow left at 0.
    SXDocModelMsg msg(kSXDocModelLayerList, docId, 0, 0, int32_t(rows.size()));
    msg.rows = rows;
    emit docModel(msg);
}

#include "moc_SXEmitter.cpp"
