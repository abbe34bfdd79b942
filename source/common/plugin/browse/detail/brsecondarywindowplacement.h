#pragma once
// Where the second browse window goes when no stored geometry places it: a
// pure function of the screens' available rectangles and the screen the
// main window occupies, so that the rule is tested from a table. GUI-free.

#include <QList>
#include <QPoint>
#include <QRect>

#include <Qt>

namespace BRSecondaryPlacement {

// The screen the window goes to: the first one other than the occupied
// screen; screen 0 with one screen (or none other).
int targetScreen(int screenCount, int occupiedScreen);

// The window's new top-left corner: the target screen's available centre
// minus the window's own centre (a never-shown window, at the origin, is
// centred there). Without screens the window stays where it is.
QPoint placedTopLeft(const QList<QRect>& availableScreens, int occupiedScreen, const QRect& windowGeometry);

// Whether a restored geometry can be reached: its title strip (the top 24
// pixels, at least 48 wide) lies on one of the screens. A geometry stored
// under another screen layout may lie entirely off the screens that exist.
bool isReachable(const QList<QRect>& availableScreens, const QRect& windowGeometry);

// The window state a stored value stands for: only maximised and full
// screen are kept (unknown bits, minimised and active are dropped).
Qt::WindowStates sanitizedState(int storedValue);

} // namespace BRSecondaryPlacement
