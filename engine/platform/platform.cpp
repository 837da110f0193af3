/*
 * Opens an SDL2 window with an OpenGL context and turns SDL's events into pointer input, screen
 * sizes and the pause state of the current world. Opening first closes what was open, then starts
 * SDL, creates the window and context and checks what the driver gave; a failure stores its
 * message and returns false. From then on pumpEvents() drains the event queue, and the focus,
 * minimised and background flags together decide whether the app is away. The world is told only
 * when that combined answer changes.
 */
#include "engine/platform/platform.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "engine/core/camera.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// Set at the end of a successful open and cleared by close() only if it still points at the
// closing object, so closing an older platform leaves a newer one current.
Platform* g_current = nullptr;
const char* profileName(bool gles) { return gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }
}  // namespace

bool WindowOptions::glesByDefault() {
  // A non-empty variable wins over the build's default: "0" picks desktop OpenGL, other text such
  // as "1" picks ES. An empty one counts as unset.
  if (const char* v = std::getenv("HOGWASH_GLES"); v && *v) return std::string(v) != "0";
#ifdef HOGWASH_GLES_DEFAULT
  return true;
#else
  return false;
#endif
}

struct Platform::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdlStarted = false;
};

std::string programFolder() {
  // SDL returns a string the caller must free, or null, from which no std::string may be built.
  // SDL_free accepts null.
  char* base = SDL_GetBasePath();
  std::string folder = base ? base : "";
  SDL_free(base);
  return folder;
}

Platform::Platform() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Platform::~Platform() { close(); }

Platform* Platform::current() { return g_current; }

bool Platform::openWindow(int width, int height, const std::string& title, bool resizable, bool highDpi) {
  WindowOptions o;
  o.width = width;
  o.height = height;
  o.title = title;
  o.resizable = resizable;
  o.highDpi = highDpi;
  return openWindow(o);
}

bool Platform::openWindow(const WindowOptions& o) {
  // Reopening on the same object must first release the old window and context and balance the
  // earlier SDL start.
  close();
  error_.clear();
  quit_ = false;
  focused_ = true, minimised_ = backgrounded_ = false;
  std::string driver = o.videoDriver;
  // Offscreen is chosen only if neither the caller nor the environment names a driver or a
  // display. The hint has to be set before the video system starts, since SDL picks its driver
  // then.
  if (driver.empty() && !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    driver = "offscreen";
  if (!driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("cannot start the video system: ") + SDL_GetError();
    return false;
  }
  // Set only after a successful start: SDL counts starts of a subsystem, so close() must quit
  // exactly once for each.
  impl_->sdlStarted = true;

  gles_ = o.gles;
  // SDL reads these attributes when it creates the window and context, so they must come first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  impl_->window =
      SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!impl_->window) {
    error_ = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  impl_->context = SDL_GL_CreateContext(impl_->window);
  if (!impl_->context) {
    error_ = std::string("cannot create an ") + profileName(gles_) + " context: " + SDL_GetError();
    close();
    return false;
  }
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  // Epoxy needs a current context to answer, hence the call above. The first test is true when the
  // kind is wrong (desktop while ES was asked for, or the reverse); versions are ten times the
  // major plus the minor, so 3.3 is 33.
  if (epoxy_is_desktop_gl() == gles_ || epoxy_gl_version() < (gles_ ? 30 : 33)) {
    // The message is built before close(), because glVersion() returns an empty string once the
    // context is gone.
    error_ = std::string(profileName(gles_)) + " is not available (got " + glVersion() + ")";
    close();
    return false;
  }
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  g_current = this;
  refreshSize();
  Log::info("window: " + std::to_string(drawW_) + "x" + std::to_string(drawH_) + " on " + videoDriver() + ", " +
            glRenderer() + ", GL " + glVersion());
  return true;
}

// May be called at any time and repeatedly, as each handle is nulled after release. The context
// goes before its window, and SDL last. error_ is left alone, so a failed open can clean up
// through here and still report its reason.
void Platform::close() {
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_->context = nullptr;
  impl_->window = nullptr;
  if (impl_->sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  impl_->sdlStarted = false;
  if (g_current == this) g_current = nullptr;
  drawW_ = drawH_ = 0;
}

bool Platform::hasWindow() const { return impl_->window != nullptr; }

bool Platform::showError(const std::string& title, const std::string& text) {
  if (videoDriver() == "offscreen") return false;  // nobody would see it
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), impl_->window) == 0;
}

std::string Platform::videoDriver() const {
  // Without a started video system there is no driver to ask about, and the answer is an empty
  // string.
  const char* d = impl_->sdlStarted ? SDL_GetCurrentVideoDriver() : nullptr;
  return d ? d : "";
}
std::string Platform::glVersion() const {
  if (!impl_->context) return "";
  auto* s = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return s ? s : "";
}
std::string Platform::glRenderer() const {
  if (!impl_->context) return "";
  auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return s ? s : "";
}

void Platform::refreshSize() {
  if (!impl_->window) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  SDL_GL_GetDrawableSize(impl_->window, &drawW_, &drawH_);
  // If either drawable side is not positive, the window's size stands in for both, so one pixel
  // then equals one point.
  if (drawW_ <= 0 || drawH_ <= 0) drawW_ = ww, drawH_ = wh;
  pointer_.setSizes(ww, wh, drawW_, drawH_);
  Screen::setSize(drawW_, drawH_);
}

namespace {
bool isPointerEvent(Uint32 type) {
  return type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEMOTION ||
         type == SDL_FINGERDOWN || type == SDL_FINGERUP || type == SDL_FINGERMOTION;
}
}  // namespace

bool Platform::pumpEvents() {
  if (!impl_->window) return !quit_;
  // Counted before polling, so the pump that sees the app leave is not included. If focus is lost
  // in pump 1 and returns in pump 3, pumps 2 and 3 count and the log says 2 frames.
  if (away()) ++framesAway_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The filter comes before the pointer switch, so a tool still gets mouse and touch events
    // while the game's pointer is fed by something else. Returning true drops the event entirely,
    // even a quit or focus change.
    if (eventFilter_ && eventFilter_(&e)) continue;
    if (!pointerDevices_ && isPointerEvent(e.type)) continue;
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        windowEvent(e.window.event);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND: {
        // The old answer must be taken before the flag changes, since applyAway() compares it with
        // the new one.
        const bool wasAway = away();
        backgrounded_ = e.type == SDL_APP_WILLENTERBACKGROUND;
        applyAway(wasAway);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        // Touches also arrive as synthesised mouse events; the finger path handles them.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          pointer_.mouseDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          pointer_.mouseUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          pointer_.mouseMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_FINGERDOWN:
        // Skips touches SDL makes up from the mouse, which the mouse cases already handle;
        // otherwise one click would arrive twice.
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) pointer_.fingerDown(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERUP:
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) pointer_.fingerUp(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERMOTION:
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) pointer_.fingerMove(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      default:
        break;
    }
  }
  return !quit_;
}

void* Platform::nativeWindow() const { return impl_->window; }
void* Platform::nativeContext() const { return impl_->context; }

void Platform::windowEvent(int event) {
  const bool wasAway = away();
  switch (event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      // One resize can send both events; refreshing twice is harmless because the sizes are read
      // afresh from SDL.
      refreshSize();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimised_ = false;
      break;
    default:
      break;
  }
  applyAway(wasAway);
}

// The app's pause is the world's: the same one a full-screen ad holds, under its own reason.
void Platform::applyAway(bool wasAway) {
  // Causes may overlap: losing focus and then being minimised pauses once, and restoring the
  // window without focus keeps the app away. Only the last cause to clear resumes the world.
  const bool nowAway = away();
  if (nowAway == wasAway) return;
  if (nowAway)
    Log::info("app paused");
  else
    Log::info("app resumed after " + std::to_string(framesAway_) + " frames away");
  framesAway_ = 0;
  if (World* w = World::currentOrNull()) w->setPaused(nowAway, PauseReason::Background);
}

void Platform::idleWhileAway(double seconds) {
  if (!impl_->window || !away()) return;
  // SDL's own wait returns at once on the end-of-poll marker it queues itself, so look for
  // any other event in short sleeps.
  const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
  // The body runs at least once, so even zero seconds pumps and, with nothing queued, sleeps 10
  // ms. SDL_HasEvents leaves what it finds in the queue for the next pumpEvents().
  do {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) || SDL_HasEvents(SDL_POLLSENTINEL + 1, SDL_LASTEVENT))
      return;
    SDL_Delay(10);
  } while (SDL_GetTicks64() < until);
}

void Platform::pushFocusChange(bool focused) {
  if (!impl_->window) return;
  // Zeroed first so that the fields not set below hold no stray values.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(impl_->window);
  e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

void Platform::swap() {
  if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

void Platform::setVsync(bool on) {
  // The interval belongs to the current context, so nothing is done, or remembered, without one.
  if (impl_->context) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

}  // namespace engine
