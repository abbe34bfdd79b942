#pragma once
// Private: the manual values an automatic switch replaces. Switching the
// automatic setting on remembers the named parameters of one stack item;
// switching it off by hand writes them back. A change the user makes while
// it is on leaves it, and the remembered values are then simply kept or
// forgotten by the pane: restore() is only for the switch itself.

#include <QByteArray>
#include <QList>
#include <vector>

class VXCoreStackItem;

class VXEffectsPaneAutoMemory {
public:
    // The parameters (float) remembered, in order.
    explicit VXEffectsPaneAutoMemory(QList<QByteArray> keys) : mKeys(std::move(keys)) {}

    bool isHeld() const { return mHeld; }
    const QList<QByteArray>& keys() const { return mKeys; }
    // Remembers the item's current values (replacing any held ones).
    void remember(const VXCoreStackItem* item);
    // Writes the held values back and lets go of them; false when nothing
    // was held (the item is left alone).
    bool restore(VXCoreStackItem* item);
    void forget() { mHeld = false; }
    float value(int index) const { return index >= 0 && size_t(index) < mValues.size() ? mValues[index] : 0; }

private:
    QList<QByteArray> mKeys;
    std::vector<float> mValues;
    bool mHeld = false;
};
