#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (or OpenGL ES 3.0,
// the phones' profile: WindowOptions::gles, HOGWASH_GLES=1 or the build's default), pointer
// events fed into engine::Input, and resizes fed into engine::Screen. Without a
// display the SDL "offscreen" driver still gives a GL context. A platform that
// never opens a window is the null mode of headless runs.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

struct WindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "Hogwash";
  bool resizable = true;
  bool highDpi = true;
  bool vsync = false;
  // SDL video driver; empty: SDL's choice, or "offscreen" when no display is set.
  std::string videoDriver;
  // OpenGL ES 3.0 instead of desktop OpenGL 3.3 core.
  bool gles = glesByDefault();
  // HOGWASH_GLES=1 (or 0) in the environment, else the build's default (HOGWASH_GLES_DEFAULT).
  static bool glesByDefault();
};

// Turns raw mouse and touch events into the single pointer engine::Input sees:
// the left mouse button, or the first finger down until it lifts. Positions
// arrive top-left based (as windowing systems report them) and leave in
// pixels with the origin bottom-left.
class PointerTracker {
 public:
  // Window size in points, drawable size in pixels (they differ on high-DPI screens).
  void setSizes(int windowW, int windowH, int drawableW, int drawableH);
  void mouseDown(float x, float y);
  void mouseUp(float x, float y);
  void mouseMove(float x, float y);
  // Touch positions are normalised 0..1 across the window.
  void fingerDown(long long finger, float nx, float ny);
  void fingerUp(long long finger, float nx, float ny);
  void fingerMove(long long finger, float nx, float ny);

  Vec2 toPixels(float x, float y) const;  // window points, top-left origin
  Vec2 normalisedToPixels(float nx, float ny) const;

 private:
  int windowW_ = 540, windowH_ = 960, drawW_ = 540, drawH_ = 960;
  bool mouseHeld_ = false;
  bool fingerHeld_ = false;
  long long finger_ = 0;
};

// The folder the running program was started from (with a trailing slash), or empty when
// the system does not say. An installed program finds its data relative to it.
std::string programFolder();

class Platform {
 public:
  Platform();
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Opens the window and its GL context and makes it current. Returns false
  // (with error()) when SDL or the context cannot be created.
  bool openWindow(const WindowOptions& options);
  bool openWindow(int width = 540, int height = 960, const std::string& title = "Hogwash", bool resizable = true,
                  bool highDpi = true);
  void close();

  bool hasWindow() const;
  const std::string& error() const { return error_; }
  std::string videoDriver() const;
  std::string glVersion() const;
  std::string glRenderer() const;
  bool gles() const { return gles_; }  // the open context is OpenGL ES
  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }

  // Reads pending window events into engine::Input and engine::Screen.
  // Returns false once the user asked to quit. In null mode it does nothing.
  bool pumpEvents();
  void swap();
  void setVsync(bool on);
  bool quitRequested() const { return quit_; }
  // Whether the app is away: its window lost the focus or was minimised, or the system sent
  // it to the background. While away the current world is paused (PauseReason::Background).
  bool away() const { return !focused_ || minimised_ || backgrounded_; }
  // While away, waits until an event comes or `seconds` pass, so a paused app draws a few
  // frames a second instead of a full rate nobody sees. Does nothing when not away.
  void idleWhileAway(double seconds);
  // Queues a focus change of the window as the windowing system would send it (a test and
  // debugging aid: the next pumpEvents() handles it like a real one).
  void pushFocusChange(bool focused);
  // Off: the mouse and touches no longer reach the pointer (a replay feeds it instead).
  void setPointerDevices(bool on) { pointerDevices_ = on; }

  // Shows a modal error box over the window (where a display shows it) and
  // waits until it is closed. False when no box could be shown.
  bool showError(const std::string& title, const std::string& text);

  PointerTracker& pointer() { return pointer_; }
  // A tool drawn over the game (a debug overlay) sees each window event first, as a
  // pointer to the SDL_Event; returning true keeps the event from the game.
  void setEventFilter(std::function<bool(const void* sdlEvent)> filter) { eventFilter_ = std::move(filter); }
  // The SDL_Window and SDL_GLContext behind the window, for such a tool's own backend.
  void* nativeWindow() const;
  void* nativeContext() const;
  // The platform that opened the current window, if any.
  static Platform* current();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  PointerTracker pointer_;
  std::string error_;
  std::function<bool(const void*)> eventFilter_;
  int drawW_ = 0, drawH_ = 0;
  bool quit_ = false;
  bool gles_ = false;
  bool focused_ = true, minimised_ = false, backgrounded_ = false;
  int framesAway_ = 0;  // frames pumped since the app went away, for the "app resumed" line
  bool pointerDevices_ = true;
  void refreshSize();
  void windowEvent(int event);
  void applyAway(bool wasAway);
};

}  // namespace engine
