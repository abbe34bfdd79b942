/*
 * Works from its arguments alone and keeps no state between calls; placedTopLeft takes its screen
 * from targetScreen, and the two checks on restored values stand by themselves.
 */
#include "brsecondarywindowplacement.h"

namespace BRSecondaryPlacement {

int targetScreen(int screenCount, int occupiedScreen) {
    if (screenCount < 2) return 0;
    int target = 0;
    // With two screens and screen 0 occupied the loop steps once and gives 1; an occupied index of
    // 1 or -1 gives 0 at once.
    while (target == occupiedScreen) {
        ++target;
        if (target >= screenCount) return 0;
    }
    return target;
}

QPoint placedTopLeft(const QList<QRect>& availableScreens, int occupiedScreen, const QRect& windowGeometry) {
    if (availableScreens.isEmpty()) return windowGeometry.topLeft();
    const int target = targetScreen(int(availableScreens.size()), occupiedScreen);
    const QRect screen = availableScreens.at(target);
    // The window's own offset from its centre, as the move places the frame.
    const QPoint offset = windowGeometry.center() - windowGeometry.topLeft();
    return screen.center() - offset;
}

bool isReachable(const QList<QRect>& availableScreens, const QRect& windowGeometry) {
    if (!windowGeometry.isValid()) return false;
    const QRect titleStrip(windowGeometry.left(), windowGeometry.top(), windowGeometry.width(), 24);
    for (const QRect& screen : availableScreens) {
        const QRect overlap = screen.intersected(titleStrip);
        // The 48 pixels must lie on a single screen: a strip starting at x 1900 on a screen
        // spanning 0 to 1919 overlaps it by 20 and does not count.
        if (overlap.width() >= 48 && overlap.height() > 0) return true;
    }
    return false;
}

Qt::WindowStates sanitizedState(int storedValue) {
    Qt::WindowStates state;
    if (storedValue & Qt::WindowMaximized) state |= Qt::WindowMaximized;
    if (storedValue & Qt::WindowFullScreen) state |= Qt::WindowFullScreen;
    return state;
}

} // namespace BRSecondaryPlacement
