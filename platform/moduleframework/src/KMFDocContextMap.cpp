/*
 * Holds one counted reference for each stored context and releases it on replacement, removal by
 * null, or destruction.
 */
#include "vx/moduleframework/KMFDocContextMap.h"

#include "vx/moduleframework/KMFDoc.h"

KMFDocContextMap::~KMFDocContextMap() {
    for (KMFDocContext* context : std::as_const(mContexts))
        context->Release();
}

void KMFDocContextMap::setContext(const QString& key, KMFDocContext* context) {
    // Taken before the old one is released, so setting the same context again cannot drop its last
    // reference.
    if (context) context->AddRef();
    if (KMFDocContext* old = mContexts.take(key)) old->Release();
    if (context) mContexts.insert(key, context);
}
