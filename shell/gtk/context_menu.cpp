/*
 * Filters a web view's context menu down to text-editing items, removing the rest in place and
 * reporting which kinds stayed.
 */
#include "shell/gtk/context_menu.h"

#include <algorithm>
#include <utility>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

// The only stock actions that may stay, each with the name reported for it.
const std::pair<WebKitContextMenuAction, const char*> text_actions[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "paste"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "select-all"},
};

const char* action_name(WebKitContextMenuAction action)
{
    for (const auto& [known, name] : text_actions)
        if (known == action)
            return name;
    return nullptr;
}

}  // namespace

std::vector<std::string> keep_text_items(WebKitContextMenu* menu, WebKitHitTestResult* hit)
{
    const bool editable = webkit_hit_test_result_context_is_editable(hit);
    const bool selection = webkit_hit_test_result_context_is_selection(hit);
    std::vector<std::string> kept;
    // Navigation, reload, inspection and input-method items never belong to the program's pages.
    const GListPtr items(g_list_copy(webkit_context_menu_get_items(menu)));
    for (GList* it = items.get(); it; it = it->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(it->data);
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        const char* name = action_name(action);
        // Editable fields keep all four actions; a selection outside one keeps only Copy.
        const bool wanted = name && (editable || (selection && action == WEBKIT_CONTEXT_MENU_ACTION_COPY));
        // A later item with an already kept action is removed, so each name appears once.
        if (wanted && std::find(kept.begin(), kept.end(), name) == kept.end())
            kept.push_back(name);
        else
            webkit_context_menu_remove(menu, item);
    }
    return kept;
}

}  // namespace shell::gtk
