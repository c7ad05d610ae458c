#pragma once

#include "../plugin.h"

// Context menus shared between host and plug-in: either side can add items to a menu the
// other side shows.

static CLAP_CONSTEXPR const char CLAP_EXT_CONTEXT_MENU[] = "clap.context-menu/1";
static CLAP_CONSTEXPR const char CLAP_EXT_CONTEXT_MENU_COMPAT[] = "clap.context-menu.draft/0";

#ifdef __cplusplus
extern "C" {
#endif

// What the menu is about.
enum {
   CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL = 0,
   CLAP_CONTEXT_MENU_TARGET_KIND_PARAM = 1,
};

typedef struct clap_context_menu_target {
   uint32_t kind;
   clap_id id;
} clap_context_menu_target_t;

enum {
   // Adds a clickable menu entry; data: const clap_context_menu_entry_t*
   CLAP_CONTEXT_MENU_ITEM_ENTRY,

   // Adds a clickable menu entry which will feature both a checkmark and a label;
   // data: const clap_context_menu_check_entry_t*
   CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY,

   // Adds a separator line; data: null
   CLAP_CONTEXT_MENU_ITEM_SEPARATOR,

   // Starts and ends a sub menu; data: const clap_context_menu_submenu_t*, then null
   CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU,
   CLAP_CONTEXT_MENU_ITEM_END_SUBMENU,

   // Adds a title entry; data: const clap_context_menu_item_title_t*
   CLAP_CONTEXT_MENU_ITEM_TITLE,
};
typedef uint32_t clap_context_menu_item_kind_t;

typedef struct clap_context_menu_entry {
   // text to be displayed
   const char *label;

   // if false, the menu entry is greyed out and not clickable
   bool is_enabled;
   clap_id action_id;
} clap_context_menu_entry_t;

typedef struct clap_context_menu_check_entry {
   // text to be displayed
   const char *label;

   // if false, the menu entry is greyed out and not clickable
   bool is_enabled;

   // if true, the menu entry will be displayed as checked
   bool is_checked;
   clap_id action_id;
} clap_context_menu_check_entry_t;

typedef struct clap_context_menu_item_title {
   // text to be displayed
   const char *title;

   // if false, the menu entry is greyed out
   bool is_enabled;
} clap_context_menu_item_title_t;

typedef struct clap_context_menu_submenu {
   // text to be displayed
   const char *label;

   // if false, the menu entry is greyed out and won't show the submenu
   bool is_enabled;
} clap_context_menu_submenu_t;

// Builds a menu: the side that owns the menu hands this to the other side.
typedef struct clap_context_menu_builder {
   void *ctx;

   // Adds an entry to the menu; item_data's type is given by item_kind.
   bool(CLAP_ABI *add_item)(const struct clap_context_menu_builder *builder,
                            clap_context_menu_item_kind_t item_kind,
                            const void *item_data);

   // Returns true if the menu can show items of this kind.
   bool(CLAP_ABI *supports)(const struct clap_context_menu_builder *builder,
                            clap_context_menu_item_kind_t item_kind);
} clap_context_menu_builder_t;

typedef struct clap_plugin_context_menu {
   // Inserts the plug-in's menu items into the menu builder; target null means global.
   // [main-thread]
   bool(CLAP_ABI *populate)(const clap_plugin_t *plugin,
                            const clap_context_menu_target_t *target,
                            const clap_context_menu_builder_t *builder);

   // Performs the given action, which was previously provided to the host by populate.
   // [main-thread]
   bool(CLAP_ABI *perform)(const clap_plugin_t *plugin,
                           const clap_context_menu_target_t *target,
                           clap_id action_id);
} clap_plugin_context_menu_t;

typedef struct clap_host_context_menu {
   // Inserts the host's menu items into the menu builder; target null means global.
   // [main-thread]
   bool(CLAP_ABI *populate)(const clap_host_t *host,
                            const clap_context_menu_target_t *target,
                            const clap_context_menu_builder_t *builder);

   // Performs the given action, which was previously provided to the plug-in by populate.
   // [main-thread]
   bool(CLAP_ABI *perform)(const clap_host_t *host,
                           const clap_context_menu_target_t *target,
                           clap_id action_id);

   // Returns true if the host can display a popup menu for the plug-in.
   // [main-thread]
   bool(CLAP_ABI *can_popup)(const clap_host_t *host);

   // Shows the host popup menu for a given parameter, at a position in the plug-in window.
   // [main-thread]
   bool(CLAP_ABI *popup)(const clap_host_t *host,
                         const clap_context_menu_target_t *target,
                         int32_t screen_index,
                         int32_t x,
                         int32_t y);
} clap_host_context_menu_t;

#ifdef __cplusplus
}
#endif
