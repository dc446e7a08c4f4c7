#pragma once

#include "shell/file_manager.h"

namespace shell::gtk {

// The file manager of the freedesktop.org desktops, reached through its D-Bus interface
// org.freedesktop.FileManager1 on the session bus (Nautilus, Nemo, Dolphin, Thunar, ...).
class FileManager1 final : public FileManager {
public:
    Result<Request> show_item(const std::string& uri) override;
};

}  // namespace shell::gtk
