#!/usr/bin/env python3
"""Small X11 helper for the shell suite (no window manager runs under Xvfb).

  x11.py state TITLE   prints "viewable", "hidden" or "missing" for the top-level window with that title
  x11.py close TITLE   asks that window to close the way a window manager's close button does (WM_DELETE_WINDOW)
  x11.py unfocus       gives the input focus to the root window, so a later present() is a real focus gain
  x11.py focused TITLE prints "focused" when the input focus is in that window, else "unfocused"
  x11.py click TITLE   a real left click (XTEST) in the middle of the topmost shown window with that title
"""
import ctypes
import ctypes.util
import sys

xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
xlib.XInternAtom.restype = Atom
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
xlib.XQueryTree.restype = ctypes.c_int
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window can vanish between listing it and asking about it (a shell just killed): Xlib's default handler
# would end this tool on that BadWindow. Errors are ignored; the calls' own results say the window is gone.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = ERROR_HANDLER(lambda _display, _event: 0)
xlib.XSetErrorHandler(_ignore_errors)

IS_VIEWABLE = 2
CLIENT_MESSAGE = 33


def windows(display, title):
    """The top-level windows with that title, bottom first (the order X stacks them), with their attributes."""
    root = xlib.XDefaultRootWindow(display)
    root_ret, parent, count = Window(), Window(), ctypes.c_uint()
    children = ctypes.POINTER(Window)()
    if not xlib.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children),
                           ctypes.byref(count)):
        return []
    found = []
    for i in range(count.value):
        name = ctypes.c_char_p()
        if xlib.XFetchName(display, children[i], ctypes.byref(name)) and name.value is not None:
            if name.value.decode("utf-8", "replace") == title:
                attrs = XWindowAttributes()
                if xlib.XGetWindowAttributes(display, children[i], ctypes.byref(attrs)):
                    found.append((children[i], attrs))
    if children:
        xlib.XFree(children)
    return found


def find(display, title):
    # The tray's fallback status icon carries the same title; the main window is the large one.
    found = max(windows(display, title), key=lambda w: w[1].width * w[1].height, default=None)
    return found[0] if found else None


def top_level_of(display, window):
    root = xlib.XDefaultRootWindow(display)
    while window not in (0, 1, root):
        root_ret, parent, count = Window(), Window(), ctypes.c_uint()
        children = ctypes.POINTER(Window)()
        if not xlib.XQueryTree(display, window, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children),
                               ctypes.byref(count)):
            return None
        if children:
            xlib.XFree(children)
        if parent.value == root:
            return window
        window = parent.value
    return None


def main():
    display = xlib.XOpenDisplay(None)
    if not display:
        print("no display", file=sys.stderr)
        return 2
    command = sys.argv[1]
    if command == "unfocus":
        xlib.XSetInputFocus(display, xlib.XDefaultRootWindow(display), 1, 0)
        xlib.XSync(display, 0)
        return 0
    if command == "click":
        shown = [w for w in windows(display, sys.argv[2]) if w[1].map_state == IS_VIEWABLE]
        if not shown:
            return 1
        attrs = shown[-1][1]
        xtst.XTestFakeMotionEvent(display, -1, attrs.x + attrs.width // 2, attrs.y + attrs.height // 2, 0)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        xlib.XSync(display, 0)
        return 0
    window = find(display, sys.argv[2])
    if command == "focused":
        focus, revert = Window(), ctypes.c_int()
        xlib.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        inside = window is not None and top_level_of(display, focus.value) == window
        print("focused" if inside else "unfocused")
        return 0
    if command == "state":
        attrs = XWindowAttributes()
        if window is None or not xlib.XGetWindowAttributes(display, window, ctypes.byref(attrs)):
            print("missing")
        else:
            print("viewable" if attrs.map_state == IS_VIEWABLE else "hidden")
        return 0
    if command == "close":
        if window is None:
            return 1
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XSync(display, 0)
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
