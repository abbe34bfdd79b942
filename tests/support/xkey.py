#!/usr/bin/env python3
# Clicks an inert spot of the window (so it has the keyboard focus: there is
# no window manager under Xvfb), then presses a key chord through XTest:
#   xkey.py ctrl alt j
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6"); xt = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
d = x11.XOpenDisplay(None)
if not d: sys.exit("no display")
xt.XTestFakeMotionEvent(d, -1, 260, 185, 0); x11.XFlush(d); time.sleep(0.2)
xt.XTestFakeButtonEvent(d, 1, 1, 0); xt.XTestFakeButtonEvent(d, 1, 0, 0); x11.XFlush(d); time.sleep(0.5)
names = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}
codes = [x11.XKeysymToKeycode(d, x11.XStringToKeysym(names.get(k, k).encode())) for k in sys.argv[1:]]
for c in codes: xt.XTestFakeKeyEvent(d, c, 1, 0); x11.XFlush(d); time.sleep(0.05)
for c in reversed(codes): xt.XTestFakeKeyEvent(d, c, 0, 0); x11.XFlush(d); time.sleep(0.05)
