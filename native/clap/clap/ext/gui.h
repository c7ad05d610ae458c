#pragma once

#include "../plugin.h"

// The plug-in's own window, embedded into a host window or floating above it.

static CLAP_CONSTEXPR const char CLAP_EXT_GUI[] = "clap.gui";

// Window APIs. A clap_window names its API and holds the matching native handle.
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WIN32[] = "win32";   // uses the win32 handle
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_COCOA[] = "cocoa";   // uses the NSView pointer
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_X11[] = "x11";       // uses the X11 window id
static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WAYLAND[] = "wayland"; // floating only

#ifdef __cplusplus
extern "C" {
#endif

typedef void *clap_hwnd;
typedef void *clap_nsview;
typedef unsigned long clap_xwnd; // 4 bytes on Windows, 8 on 64-bit Unix

// A window reference: the api string says which member of the union is meant.
typedef struct clap_window {
   const char *api; // one of CLAP_WINDOW_API_*
   union {
      clap_nsview cocoa;
      clap_xwnd x11;
      clap_hwnd win32;
      void *uikit;
      void *ptr; // for anything defined outside of CLAP
   };
} clap_window_t;

// Information to improve window resizing when initiated by the host or window manager.
typedef struct clap_gui_resize_hints {
   bool can_resize_horizontally;
   bool can_resize_vertically;

   // Only meaningful if both directions can be resized.
   bool preserve_aspect_ratio;
   uint32_t aspect_ratio_width;
   uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

// Sizes are in physical pixels on Windows and Linux, in logical pixels on macOS.
typedef struct clap_plugin_gui {
   // Returns true if the requested GUI API is supported, embedded or floating.
   // [main-thread]
   bool(CLAP_ABI *is_api_supported)(const clap_plugin_t *plugin, const char *api, bool is_floating);

   // Returns the plug-in's preferred API, if it has one. The host may ignore it.
   // [main-thread]
   bool(CLAP_ABI *get_preferred_api)(const clap_plugin_t *plugin,
                                     const char **api,
                                     bool *is_floating);

   // Creates and allocates all resources needed for the GUI. If is_floating is true, the
   // window is not managed by the host.
   // [main-thread]
   bool(CLAP_ABI *create)(const clap_plugin_t *plugin, const char *api, bool is_floating);

   // Frees all resources associated with the GUI.
   // [main-thread]
   void(CLAP_ABI *destroy)(const clap_plugin_t *plugin);

   // Sets the absolute GUI scaling factor, overriding any OS info. Returns false if the
   // plug-in uses the OS's own factor.
   // [main-thread]
   bool(CLAP_ABI *set_scale)(const clap_plugin_t *plugin, double scale);

   // Gets the current size of the plug-in UI.
   // [main-thread]
   bool(CLAP_ABI *get_size)(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height);

   // Returns true if the window is resizeable (mouse drag).
   // [main-thread & !floating]
   bool(CLAP_ABI *can_resize)(const clap_plugin_t *plugin);

   // Returns true if the plug-in can provide hints on how to resize the window.
   // [main-thread & !floating]
   bool(CLAP_ABI *get_resize_hints)(const clap_plugin_t *plugin, clap_gui_resize_hints_t *hints);

   // Turns the given size into the nearest size the plug-in can take.
   // [main-thread & !floating]
   bool(CLAP_ABI *adjust_size)(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height);

   // Sets the window size.
   // [main-thread & !floating]
   bool(CLAP_ABI *set_size)(const clap_plugin_t *plugin, uint32_t width, uint32_t height);

   // Embeds the plug-in window into the given window.
   // [main-thread & !floating]
   bool(CLAP_ABI *set_parent)(const clap_plugin_t *plugin, const clap_window_t *window);

   // Sets the window that a floating window stays above.
   // [main-thread & floating]
   bool(CLAP_ABI *set_transient)(const clap_plugin_t *plugin, const clap_window_t *window);

   // Suggests a window title for a floating window.
   // [main-thread & floating]
   void(CLAP_ABI *suggest_title)(const clap_plugin_t *plugin, const char *title);

   // Shows the window.
   // [main-thread]
   bool(CLAP_ABI *show)(const clap_plugin_t *plugin);

   // Hides the window; this does not free the resources.
   // [main-thread]
   bool(CLAP_ABI *hide)(const clap_plugin_t *plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
   // The plug-in's resize hints changed.
   // [thread-safe & !floating]
   void(CLAP_ABI *resize_hints_changed)(const clap_host_t *host);

   // Asks the host to resize the client area to width, height; returns true if the new
   // size is accepted, false otherwise.
   // [thread-safe & !floating]
   bool(CLAP_ABI *request_resize)(const clap_host_t *host, uint32_t width, uint32_t height);

   // Asks the host to show or hide the plug-in window; returns true if the request is
   // accepted.
   // [thread-safe]
   bool(CLAP_ABI *request_show)(const clap_host_t *host);
   bool(CLAP_ABI *request_hide)(const clap_host_t *host);

   // The floating window has been closed, or the connection to the GUI was lost. If
   // was_destroyed is true, the host must call clap_plugin_gui->destroy() to acknowledge.
   // [thread-safe]
   void(CLAP_ABI *closed)(const clap_host_t *host, bool was_destroyed);
} clap_host_gui_t;

#ifdef __cplusplus
}
#endif
