#pragma once

#include "shell/app.h"

namespace shell {

// System-wide keyboard shortcuts. Still an empty shell of itself: registration and key
// delivery come with the X11 key grabs.
class GlobalShortcutService final : public Service {
public:
    static std::shared_ptr<GlobalShortcutService> create() { return std::make_shared<GlobalShortcutService>(); }
};

}  // namespace shell
