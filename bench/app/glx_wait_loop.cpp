// The peer of the program's idle cost: the smallest OpenGL window that does nothing when nothing
// happens. One GLX window of 1500 x 900, cleared and presented on Expose and resize only, and an
// XNextEvent loop that sleeps in the X connection in between; the window manager's close message
// ends it.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "glx_wait_loop: no display\n");
    return 1;
  }
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
  XVisualInfo* vi = glXChooseVisual(d, DefaultScreen(d), attributes);
  if (!vi) {
    std::fprintf(stderr, "glx_wait_loop: no visual\n");
    return 1;
  }
  Window root = RootWindow(d, vi->screen);
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(d, root, vi->visual, AllocNone);
  wa.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask | PointerMotionMask;
  Window w = XCreateWindow(d, root, 0, 0, 1500, 900, 0, vi->depth, InputOutput, vi->visual,
                           CWColormap | CWEventMask, &wa);
  XStoreName(d, w, "GLX wait loop");
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &deleteWindow, 1);
  GLXContext context = glXCreateContext(d, vi, nullptr, True);
  XMapWindow(d, w);
  glXMakeCurrent(d, w, context);
  for (bool running = true; running;) {
    XEvent e;
    XNextEvent(d, &e);
    bool draw = false;
    if (e.type == Expose && e.xexpose.count == 0) draw = true;
    if (e.type == ConfigureNotify) {
      glViewport(0, 0, e.xconfigure.width, e.xconfigure.height);
      draw = true;
    }
    if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) running = false;
    if (draw) {
      glClearColor(233 / 255.0f, 235 / 255.0f, 239 / 255.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glXSwapBuffers(d, w);
    }
  }
  glXMakeCurrent(d, None, nullptr);
  glXDestroyContext(d, context);
  XDestroyWindow(d, w);
  XFree(vi);
  XCloseDisplay(d);
  return 0;
}
