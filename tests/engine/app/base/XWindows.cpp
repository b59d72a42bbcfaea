#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace KestoTest {

std::vector<bool> WindowsOfProcess(const std::string& displayName, pid_t pid)
{
    std::vector<bool> viewable;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return viewable;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (pidAtom != None && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data && items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, children[i], &attributes);
                viewable.push_back(attributes.map_state == IsViewable);
            }
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return viewable;
}

} // namespace KestoTest
