// A small X11 helper for the program tests: finds the top-level window with a given title, tells
// whether it is mapped, and asks it to close the way a window manager does (WM_DELETE_WINDOW).
//   lark_xwindow state <title>   prints "viewable", "unmapped" or "missing"
//   lark_xwindow close <title>   exits 1 when no such window exists
//   lark_xwindow resize <title> <width> <height>   exits 1 when no such window exists
//   lark_xwindow hint <title>    prints the state the window asks to be mapped in: "iconic",
//                                "normal" or "none" (what a window manager follows)
//   lark_xwindow focused <title> prints "yes" when the keyboard focus is in that window, else "no"
//   lark_xwindow unfocus <title> moves the keyboard focus away, to the root window
//   lark_xwindow count <title>   prints how many windows have that title
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

Window find(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find(d, children[i], title);
  if (children) XFree(children);
  return found;
}

int count(Display* d, Window w, const std::string& title) {
  int n = 0;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    n += title == name ? 1 : 0;
    XFree(name);
  }
  Window root, parent, *children = nullptr;
  unsigned k = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &k)) return n;
  for (unsigned i = 0; i < k; ++i) n += count(d, children[i], title);
  if (children) XFree(children);
  return n;
}

// True when `inner` is `outer` or lies inside it.
bool within(Display* d, Window inner, Window outer) {
  while (inner != 0 && inner != PointerRoot) {
    if (inner == outer) return true;
    Window root, parent, *children = nullptr;
    unsigned k = 0;
    if (!XQueryTree(d, inner, &root, &parent, &children, &k)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    inner = parent;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  Window w = find(d, DefaultRootWindow(d), argv[2]);
  const std::string what = argv[1];
  if (what == "state") {
    if (!w) {
      std::puts("missing");
    } else {
      XWindowAttributes a{};
      XGetWindowAttributes(d, w, &a);
      std::puts(a.map_state == IsViewable ? "viewable" : "unmapped");
    }
    XCloseDisplay(d);
    return 0;
  }
  if (what == "focused") {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    std::puts(w && within(d, focus, w) ? "yes" : "no");
    XCloseDisplay(d);
    return 0;
  }
  if (what == "unfocus") {
    XSetInputFocus(d, DefaultRootWindow(d), RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
  }
  if (what == "count") {
    std::printf("%d\n", count(d, DefaultRootWindow(d), argv[2]));
    XCloseDisplay(d);
    return 0;
  }
  if (what == "hint") {
    XWMHints* hints = w ? XGetWMHints(d, w) : nullptr;
    if (hints == nullptr || !(hints->flags & StateHint)) {
      std::puts("none");
    } else {
      std::puts(hints->initial_state == IconicState ? "iconic" : "normal");
    }
    if (hints) XFree(hints);
    XCloseDisplay(d);
    return 0;
  }
  if (what == "close") {
    if (!w) return 1;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return 0;
  }
  if (what == "resize" && argc == 5) {
    if (!w) return 1;
    XResizeWindow(d, w, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
    XFlush(d);
    XCloseDisplay(d);
    return 0;
  }
  return 2;
}
