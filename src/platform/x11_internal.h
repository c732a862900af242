// Our own declarations of the Xlib, GLX and XInput 2 types, constants and entry points that the
// X11 backend uses (the system's X and GL headers are never included), and the table that
// bindX11Libraries fills. Only the X11 backend's own files include this.
#pragma once

#include <cstdint>
#include <type_traits>

namespace mirsel::x11 {

// Gives the X11 backend a hand-written copy of the C ABI it needs: handle types, record layouts,
// constant values and function signatures. The backend calls the libraries through pointers held
// in two shared tables, so a table has to be filled before a call goes through it: api holds the
// fixed set, and optionalApi holds extras that may stay null. Events arrive in an XEvent, whose
// type field decides which union member may be read; XInput events go one step further, through
// the cookie's data pointer. No system header is there to compare against, so a wrong field order,
// width or value here compiles and then corrupts data at run time.
struct Display;
struct Visual;
struct GLXFBConfigRec;
struct GLXContextRec;
struct XIMRec;
struct XICRec;

using XID = unsigned long;
using WindowId = XID;
using Atom = unsigned long;
using Colormap = XID;
using Cursor = XID;
using Pixmap = XID;
using Time = unsigned long;
using KeySym = unsigned long;
using VisualID = unsigned long;
using Bool = int;
using Status = int;
using GLXFBConfig = GLXFBConfigRec*;
using GLXContext = GLXContextRec*;
using GLXDrawable = XID;
using XIM = XIMRec*;
using XIC = XICRec*;

// Allocated by Xlib and handed out by glXGetVisualFromFBConfig, so the caller releases it with
// XFree. The visual and depth in it must go to XCreateWindow together, since the server rejects a
// depth that the visual does not support.
struct XVisualInfo {
  Visual* visual;
  VisualID visualid;
  int screen;
  int depth;
  // Takes the name Xlib itself gives this field for C++, where "class" is a keyword; only the
  // position and the type matter to the ABI.
  int c_class;
  unsigned long red_mask, green_mask, blue_mask;
  int colormap_size;
  int bits_per_rgb;
};

// XCreateWindow reads just the fields whose kCW bits are set in its value mask and ignores the
// rest. A field filled in without its bit therefore has no effect, and a bit set without its field
// sends whatever the memory held.
struct XSetWindowAttributes {
  Pixmap background_pixmap;
  unsigned long background_pixel;
  Pixmap border_pixmap;
  unsigned long border_pixel;
  int bit_gravity;
  int win_gravity;
  int backing_store;
  unsigned long backing_planes;
  unsigned long backing_pixel;
  Bool save_under;
  long event_mask;
  long do_not_propagate_mask;
  Bool override_redirect;
  Colormap colormap;
  Cursor cursor;
};

// Passed to the XErrorHandler callback. Errors come back asynchronously, often long after the call
// that caused them; serial tells which request failed, and XSync forces outstanding errors to
// arrive.
struct XErrorEvent {
  int type;
  Display* display;
  XID resourceid;
  unsigned long serial;
  // The three codes are single bytes, as in the protocol: error_code says what went wrong,
  // request_code which major request did, and minor_code which request inside an extension.
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};

// One entry of the array that XISelectEvents takes. The mask belongs to the caller and has one bit
// per event type: type n is bit n % 8 of byte n / 8.
struct XIEventMask {
  int deviceid;
  // Length in bytes, not bits. The touch types 18 to 20 are bits 2 to 4 of byte 2 (value 0x1c), so
  // a mask that covers them needs at least 3 bytes.
  int mask_len;
  unsigned char* mask;
};


// Xlib's event records, as far as the backend reads them (64-bit layouts). Every record starts
// like XAnyEvent; XEvent is the union of all of them, 24 longs.
struct XAnyEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  // Meaningful just for records that have a window in this position. A selection request has its
  // owner here, a configure event the window it was reported to, and a generic event has extension
  // and evtype instead.
  WindowId window;
};

// A physical key, not a character: keycode becomes a KeySym or text through the lookup functions,
// which take state into account. The input method should see the event through XFilterEvent first,
// and an event it consumes must not be handled again.
struct XKeyEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId window, root, subwindow;
  Time time;
  // x and y are relative to window, x_root and y_root to the root window's origin; the same holds
  // for the button and motion records.
  int x, y, x_root, y_root;
  // The modifiers and buttons as they were just before this event, so a press of Shift itself
  // arrives without kShiftMask set.
  unsigned int state;
  unsigned int keycode;
  Bool same_screen;
};

struct XButtonEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId window, root, subwindow;
  Time time;
  int x, y, x_root, y_root;
  unsigned int state;
  // The core protocol has no wheel events: by convention buttons 4 and 5 are vertical scrolling
  // and 6 and 7 horizontal, each step being a press followed by a release.
  unsigned int button;
  Bool same_screen;
};

struct XMotionEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId window, root, subwindow;
  Time time;
  int x, y, x_root, y_root;
  unsigned int state;
  // A char between two 4-byte fields: the compiler pads it to keep same_screen aligned, as it does
  // in Xlib's own record.
  char is_hint;
  Bool same_screen;
};

struct XConfigureEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  // event is the window the notification was selected on and window the one that changed; they are
  // equal when a window listens to its own structure events.
  WindowId event, window;
  // For a window that a window manager has reparented, x and y in a server-generated event are
  // relative to the parent frame. Window managers send synthetic events, with send_event set, that
  // carry root coordinates.
  int x, y, width, height, border_width;
  WindowId above;
  Bool override_redirect;
};

struct XExposeEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId window;
  int x, y, width, height;
  int count;  // how many more Expose events of the same series follow
};

struct XClientMessageEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId window;
  Atom message_type;
  int format;
  // Each element is a C long, 8 bytes on 64-bit, though just 32 bits travel over the wire. Read
  // values by index, not by byte offset.
  long l[5];  // the data as format-32 words (C long each)
};

// Sent to the current owner of a selection when another client wants its contents. The owner
// stores the data in property on the requestor's window and then answers with an XSelectionEvent.
struct XSelectionRequestEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId owner, requestor;
  Atom selection, target, property;
  Time time;
};

// The answer to XConvertSelection. A property of kNone means the owner refused or there was no
// owner; otherwise the data waits in that property on the requestor's window.
struct XSelectionEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId requestor;
  Atom selection, target, property;
  Time time;
};

struct XPropertyEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  WindowId window;
  Atom atom;
  Time time;
  // kPropertyNewValue when the property was written, 1 when it was deleted. A client sees
  // notifications for its own deletions too, so code waiting for new data has to test this.
  int state;
};

// XNextEvent delivers these without their payload. XGetEventData must succeed before data may be
// read, and XFreeEventData releases it afterwards; the pointer is dead from then on.
struct XGenericEventCookie {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  int extension;
  // The event type inside the extension, such as kXI_TouchBegin. It means something only after
  // extension has been compared with the opcode, because other extensions number their events from
  // the same range.
  int evtype;
  unsigned int cookie;
  void* data;
};

// The leading fields of XInput 2's device event (the rest is not read).
struct XIDeviceEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  int extension;
  int evtype;
  Time time;
  // For touch events detail is the touch id, which stays the same from begin through update to end
  // and so tells fingers apart.
  int deviceid, sourceid, detail;
  WindowId root, event, child;
  // Doubles, because XInput 2 reports positions with sub-pixel precision; the core records round
  // to whole pixels.
  double root_x, root_y, event_x, event_y;
  int flags;
};

// XNextEvent writes a whole event whatever its type, so the buffer passed to it must be this union
// and never a single record. The table declares event parameters as void*, so the compiler would
// not object to a smaller object.
union XEvent {
  int type;
  XAnyEvent xany;
  XKeyEvent xkey;
  XButtonEvent xbutton;
  XMotionEvent xmotion;
  XConfigureEvent xconfigure;
  XExposeEvent xexpose;
  XClientMessageEvent xclient;
  XSelectionRequestEvent xselectionrequest;
  XSelectionEvent xselection;
  XPropertyEvent xproperty;
  XGenericEventCookie xcookie;
  long pad[24];
};
// Fails the build if an added record outgrows pad, which sets the 192 bytes that Xlib uses on
// 64-bit.
static_assert(sizeof(XEvent) == 24 * sizeof(long));

// Protocol event codes, compared with XEvent::type. They start at 2 because 0 and 1 mark errors
// and replies on the wire.
inline constexpr int kKeyPress = 2, kKeyRelease = 3, kButtonPress = 4, kButtonRelease = 5, kMotionNotify = 6,
                     kLeaveNotify = 8, kFocusIn = 9, kFocusOut = 10, kExpose = 12, kConfigureNotify = 22, kPropertyNotify = 28,
                     kSelectionRequest = 30, kSelectionNotify = 31, kClientMessage = 33, kGenericEvent = 35;
// Bits to test with & and not ==, since state also carries lock keys and held buttons: 0x05 is
// Shift plus Control. Mod1 and Mod4 are Alt and Super by convention, not by protocol.
inline constexpr unsigned kShiftMask = 0x01, kControlMask = 0x04, kMod1Mask = 0x08, kMod4Mask = 0x40;
// The two Xutf8LookupString statuses in which the buffer holds text. Other results give a KeySym
// alone, nothing at all, or a buffer that was too small.
inline constexpr Status kXLookupChars = 2, kXLookupBoth = 4;
inline constexpr int kPropertyNewValue = 0;
// Both zeros are the same number in different roles: kNone is "no atom", while kAnyPropertyType
// tells XGetWindowProperty to accept whatever type it finds.
inline constexpr Atom kNone = 0, kAnyPropertyType = 0, kXA_CARDINAL = 6;
inline constexpr Time kCurrentTime = 0;
// Used together as the mask when a client message goes to the root window, which is how a window
// manager receives requests from programs.
inline constexpr long kSubstructureNotifyMask = 1L << 19, kSubstructureRedirectMask = 1L << 20;

using XErrorHandler = int (*)(Display*, XErrorEvent*);

// Xlib and GLX constants.
inline constexpr int kFalse = 0, kTrue = 1;
inline constexpr unsigned kInputOutput = 1;
// Leaves the colormap without preallocated cells; TrueColor visuals accept no other value.
inline constexpr int kAllocNone = 0;
inline constexpr int kPropModeReplace = 0;
inline constexpr Atom kXA_ATOM = 4, kXA_STRING = 31;
// Each bit has the position of its field in XSetWindowAttributes. Border pixel and colormap matter
// most: a window whose visual differs from its parent's fails with BadMatch if they are left at
// their defaults.
inline constexpr unsigned long kCWBackPixel = 1UL << 1, kCWBorderPixel = 1UL << 3, kCWEventMask = 1UL << 11,
                               kCWColormap = 1UL << 13;
// KeyPress, KeyRelease, ButtonPress, ButtonRelease, LeaveWindow, PointerMotion, Exposure,
// StructureNotify, FocusChange, PropertyChange.
inline constexpr long kWindowEventMask = 0x62806f;
// OR-ed into one input style, 0x0408, under which the program draws neither the composition text
// nor the status area itself.
inline constexpr long kXIMPreeditNothing = 0x0008, kXIMStatusNothing = 0x0400;
inline constexpr int kXIAllMasterDevices = 1;
inline constexpr int kXI_TouchBegin = 18, kXI_TouchUpdate = 19, kXI_TouchEnd = 20;

// Keys of the attribute list for glXChooseFBConfig: a flat int array of key and value pairs that
// must end in 0, or GLX reads past its end.
inline constexpr int GLX_DOUBLEBUFFER = 5, GLX_RED_SIZE = 8, GLX_GREEN_SIZE = 9, GLX_BLUE_SIZE = 10,
                     GLX_ALPHA_SIZE = 11, GLX_DEPTH_SIZE = 12, GLX_STENCIL_SIZE = 13;
inline constexpr int GLX_DRAWABLE_TYPE = 0x8010, GLX_RENDER_TYPE = 0x8011, GLX_X_RENDERABLE = 0x8012,
                     GLX_RGBA_TYPE = 0x8014;
// Equal values for different keys: the first belongs to GLX_DRAWABLE_TYPE, the second to
// GLX_RENDER_TYPE. GLX_RGBA_TYPE is neither; it is the render type argument of
// glXCreateNewContext.
inline constexpr int GLX_WINDOW_BIT = 1, GLX_RGBA_BIT = 1;
inline constexpr int GLX_CONTEXT_MAJOR_VERSION_ARB = 0x2091, GLX_CONTEXT_MINOR_VERSION_ARB = 0x2092,
                     GLX_CONTEXT_PROFILE_MASK_ARB = 0x9126, GLX_CONTEXT_CORE_PROFILE_BIT_ARB = 1;

using GlxCreateContextAttribsARB = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using GlxSwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
using XIQueryVersionFn = Status (*)(Display*, int*, int*);
using XISelectEventsFn = Status (*)(Display*, WindowId, XIEventMask*, int);

// The entry points in the order they are resolved: library (X for libX11, G for libGL), name, type.
#define MIRSEL_X11_ENTRY_POINTS(E)                                                                      \
  E(X, XSetLocaleModifiers, char* (*)(const char*))                                                    \
  E(X, XOpenDisplay, Display* (*)(const char*))                                                         \
  E(X, XDefaultScreen, int (*)(Display*))                                                               \
  E(X, XResourceManagerString, char* (*)(Display*))                                                     \
  E(X, XRootWindow, WindowId (*)(Display*, int))                                                        \
  E(X, XDefaultVisual, Visual* (*)(Display*, int))                                                      \
  E(X, XDefaultDepth, int (*)(Display*, int))                                                           \
  E(G, glXChooseFBConfig, GLXFBConfig* (*)(Display*, int, const int*, int*))                           \
  E(X, XCloseDisplay, int (*)(Display*))                                                                \
  E(G, glXGetVisualFromFBConfig, XVisualInfo* (*)(Display*, GLXFBConfig))                              \
  E(X, XFree, int (*)(void*))                                                                           \
  E(X, XCreateColormap, Colormap (*)(Display*, WindowId, Visual*, int))                                 \
  E(X, XCreateWindow,                                                                                   \
    WindowId (*)(Display*, WindowId, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,   \
                 unsigned long, XSetWindowAttributes*))                                                 \
  E(X, XStoreName, int (*)(Display*, WindowId, const char*))                                            \
  E(X, XChangeProperty, int (*)(Display*, WindowId, Atom, Atom, int, int, const unsigned char*, int))   \
  E(X, XInternAtom, Atom (*)(Display*, const char*, Bool))                                              \
  E(X, XSetWMProtocols, Status (*)(Display*, WindowId, Atom*, int))                                     \
  E(X, XMapWindow, int (*)(Display*, WindowId))                                                         \
  E(X, XDestroyWindow, int (*)(Display*, WindowId))                                                     \
  E(X, XSync, int (*)(Display*, Bool))                                                                  \
  E(X, XSetErrorHandler, XErrorHandler (*)(XErrorHandler))                                              \
  E(G, glXGetProcAddressARB, void (*(*)(const unsigned char*))())                                       \
  E(G, glXCreateNewContext, GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool))               \
  E(G, glXMakeCurrent, Bool (*)(Display*, GLXDrawable, GLXContext))                                     \
  E(G, glXDestroyContext, void (*)(Display*, GLXContext))                                               \
  E(X, XOpenIM, XIM (*)(Display*, void*, char*, char*))                                                 \
  E(X, XCreateIC, XIC (*)(XIM, ...))                                                                    \
  E(X, XSetICFocus, void (*)(XIC))                                                                      \
  E(X, XQueryExtension, Bool (*)(Display*, const char*, int*, int*, int*))                              \
  E(X, XFlush, int (*)(Display*))                                                                       \
  E(X, XPending, int (*)(Display*))                                                                     \
  E(X, XConnectionNumber, int (*)(Display*))                                                            \
  E(X, XNextEvent, int (*)(Display*, void*))                                                            \
  E(X, XFilterEvent, Bool (*)(void*, WindowId))                                                         \
  E(X, XGetEventData, Bool (*)(Display*, void*))                                                        \
  E(X, XFreeEventData, void (*)(Display*, void*))                                                       \
  E(X, XkbKeycodeToKeysym, KeySym (*)(Display*, unsigned char, int, int))                               \
  E(X, Xutf8LookupString, int (*)(XIC, void*, char*, int, KeySym*, Status*))                           \
  E(X, XLookupString, int (*)(void*, char*, int, KeySym*, void*))                                       \
  E(X, XSendEvent, Status (*)(Display*, WindowId, Bool, long, void*))                                   \
  E(X, XResetScreenSaver, int (*)(Display*))                                                            \
  E(X, XMapRaised, int (*)(Display*, WindowId))                                                         \
  E(G, glXSwapBuffers, void (*)(Display*, GLXDrawable))                                                 \
  E(X, XDestroyIC, void (*)(XIC))                                                                       \
  E(X, XUndefineCursor, int (*)(Display*, WindowId))                                                    \
  E(X, XCreateFontCursor, Cursor (*)(Display*, unsigned))                                               \
  E(X, XDefineCursor, int (*)(Display*, WindowId, Cursor))                                              \
  E(X, XSetSelectionOwner, int (*)(Display*, Atom, WindowId, Time))                                     \
  E(X, XGetSelectionOwner, WindowId (*)(Display*, Atom))                                                \
  E(X, XDeleteProperty, int (*)(Display*, WindowId, Atom))                                              \
  E(X, XConvertSelection, int (*)(Display*, Atom, Atom, Atom, WindowId, Time))                          \
  E(X, XGetWindowProperty,                                                                              \
    int (*)(Display*, WindowId, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*, \
            unsigned char**))                                                                           \
  E(X, XSetTransientForHint, int (*)(Display*, WindowId, WindowId))                                     \
  E(X, XGetAtomName, char* (*)(Display*, Atom))

// Has one pointer for each row of the entry point list, named after the function, so a new
// function needs a row there and no edit here. A pointer is null until it is bound, and calling it
// before that crashes.
struct Api {
// type_identity_t allows a function pointer type to be written in front of the name, which plain
// declarator syntax does not. The type is taken as variadic arguments because its parameter list
// contains commas that the preprocessor would split on.
#define MIRSEL_X11_FIELD(lib, name, ...) std::type_identity_t<__VA_ARGS__> name = nullptr;
  MIRSEL_X11_ENTRY_POINTS(MIRSEL_X11_FIELD)
#undef MIRSEL_X11_FIELD
};

// Filled by bindX11Libraries.
extern Api api;

// The number of entry points from each library.
inline constexpr int kX11EntryPoints = 46, kGlxEntryPoints = 7;


// Entry points outside the fixed table, each looked up once when first needed; a missing library
// or name only turns its feature off (all null).
struct OptionalApi {
  // libX11: the largest request the server takes, in 4-byte units.
  long (*XExtendedMaxRequestSize)(Display*) = nullptr;
  // The limit without the big-requests extension, in 4-byte units as well; it serves as the
  // fallback when the extended size is unavailable or 0.
  long (*XMaxRequestSize)(Display*) = nullptr;
  // libXi: touch input.
  XIQueryVersionFn XIQueryVersion = nullptr;
  // Touch needs this pointer and XIQueryVersion both, as the client has to announce its XInput
  // version before it selects events.
  XISelectEventsFn XISelectEvents = nullptr;
  // libXss: screensaver suspension.
  Bool (*XScreenSaverQueryExtension)(Display*, int*, int*) = nullptr;
  // Suspensions are counted per client, so each call with kTrue needs a matching one with kFalse.
  void (*XScreenSaverSuspend)(Display*, Bool) = nullptr;
};
// Shared by the whole backend. Test each pointer before calling it, even after its bind function
// has run, because a failed lookup leaves it null.
extern OptionalApi optionalApi;

// Looks the libX11 request-size names up in the bound libX11 (once).
void bindRequestSizes();
// Opens "libXi.so.6" and resolves XIQueryVersion and XISelectEvents (once per process).
void bindXInput();
// Opens "libXss.so.1" (no other name) and resolves its two names (once per process).
void bindXss();

// The XInput opcode once XInput 2.2 is found on the server; -1 means no touch input.
extern int xiOpcode;

}  // namespace mirsel::x11
