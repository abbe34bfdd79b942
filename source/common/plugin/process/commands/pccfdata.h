#pragma once
// Settings archives travel as QByteArray in the module and as CFData in the
// edit stack: the two copies of one another.

#include <QByteArray>

#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFRef.h"

namespace pccfdata {

inline CFRef<CFDataRef> dataOf(const QByteArray& bytes) {
    return CFRef<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
}

inline QByteArray bytesOf(CFDataRef data) {
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

} // namespace pccfdata
