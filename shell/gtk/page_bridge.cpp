#include "shell/gtk/page_bridge.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "shell/gtk/asset_scheme.h"
#include "shell/page_request.h"

namespace shell::gtk {

bool is_own_page(const char* uri)
{
    return uri && std::strncmp(uri, page_origin, std::strlen(page_origin)) == 0;
}

std::string page_bridge_script(const std::string& window_label, const std::string& launch_key)
{
    // A call goes out as one JSON text, so the native side can measure it before reading it,
    // and a call that cannot be written, or is too large to be read, settles here. Replies come back as the JSON text of
    // {ok, value} or {ok: false, error}: text keeps the key order of objects, and a rejection
    // carries the error text itself.
    return "(() => {\n"
           "  const label = " + nlohmann::json(window_label).dump() + ";\n"
           "  const key = " + nlohmann::json(launch_key).dump() + ";\n"
           "  const limit = " + std::to_string(page_request_size_limit) + ";\n"
           "  const oversized = " + nlohmann::json(oversized_page_request().text).dump() + ";\n"
           "  const post = (message) => window.webkit.messageHandlers." +
           std::string(bridge_message_handler) + ".postMessage(message);\n"
           "  const depthLimit = " + std::to_string(page_request_depth_limit) + ";\n"
           "  // Deep values are caught before JSON.stringify, which takes seconds to give up on them.\n"
           "  const tooDeep = (value, depth) => {\n"
           "    if (value === null || typeof value !== 'object') return false;\n"
           "    if (depth > depthLimit) return true;\n"
           "    for (const k in value) if (tooDeep(value[k], depth + 1)) return true;\n"
           "    return false;\n"
           "  };\n"
           "  const describe = (value) => { try { return String(value); } catch { return typeof value; } };\n"
           "  const callbacks = new Map();\n"
           "  let nextCallback = 1;\n"
           "  const bridge = {\n"
           "    windowLabel: label,\n"
           "    async invoke(cmd, args = {}) {\n"
           "      const call = { cmd, args, key };\n"
           "      let message;\n"
           "      try {\n"
           "        if (tooDeep(call, 1)) throw `its arguments are nested deeper than ${depthLimit} levels`;\n"
           "        message = JSON.stringify(call);\n"
           "      } catch (error) { throw `Command ${describe(cmd)} cannot be sent: ${describe(error)}`; }\n"
           "      if (message.length > limit) throw oversized;\n"
           "      const text = await post(message);\n"
           "      if (typeof text !== 'string') throw `Command ${describe(cmd)} got no answer`;\n"
           "      const reply = JSON.parse(text);\n"
           "      if (reply.ok) return reply.value;\n"
           "      throw reply.error;\n"
           "    },\n"
           "    registerCallback(fn) { const id = nextCallback++; callbacks.set(id, fn); return id; },\n"
           "    unregisterCallback(id) { callbacks.delete(id); },\n"
           "    runCallback(id, value) { const fn = callbacks.get(id); if (fn) fn(value); },\n"
           "  };\n"
           "  Object.defineProperty(window, '__PLOVET__', { value: Object.freeze(bridge) });\n"
           "})();\n";
}

}  // namespace shell::gtk
