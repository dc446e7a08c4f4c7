#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/platform.h"

namespace shell::gtk {

// Reads a script message from the page of window `id` as a page call, hands it to `events`
// and answers it through `reply` before returning, a refusal included.
void answer_page_message(PlatformEvents& events, WindowId id, const std::string& label, WebKitWebView* web_view,
                         JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace shell::gtk
