#include "shell/gtk/page_bridge.h"

#include <nlohmann/json.hpp>

namespace shell::gtk {

std::string page_bridge_script(const std::string& window_label, const std::string& launch_key)
{
    // Replies come back as the JSON text of {ok, value} or {ok: false, error}: text keeps the
    // key order of objects, and a rejection carries the error text itself.
    return "(() => {\n"
           "  const label = " + nlohmann::json(window_label).dump() + ";\n"
           "  const key = " + nlohmann::json(launch_key).dump() + ";\n"
           "  const post = (message) => window.webkit.messageHandlers." +
           std::string(bridge_message_handler) + ".postMessage(message);\n"
           "  const callbacks = new Map();\n"
           "  let nextCallback = 1;\n"
           "  const bridge = {\n"
           "    windowLabel: label,\n"
           "    async invoke(cmd, args = {}) {\n"
           "      const reply = JSON.parse(await post({ cmd, args, key }));\n"
           "      if (reply && reply.ok) return reply.value;\n"
           "      throw reply ? reply.error : 'no reply';\n"
           "    },\n"
           "    registerCallback(fn) { const id = nextCallback++; callbacks.set(id, fn); return id; },\n"
           "    unregisterCallback(id) { callbacks.delete(id); },\n"
           "    runCallback(id, value) { const fn = callbacks.get(id); if (fn) fn(value); },\n"
           "  };\n"
           "  Object.defineProperty(window, '__PLOVET__', { value: Object.freeze(bridge) });\n"
           "})();\n";
}

}  // namespace shell::gtk
