#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace shell {

// Opens addresses with the desktop's default handler and shows files in its file manager:
// the commands of the opener module, "plugin:opener|open_url" and "|reveal_item_in_dir".
class OpenerService final : public Service {
public:
    static std::shared_ptr<OpenerService> create() { return std::make_shared<OpenerService>(); }

    void attach(App& app) override { m_app = &app; }

    // open_url {"url", "with"} and reveal_item_in_dir {"path"}; the opener's other commands
    // are refused with the shell's usual answer.
    bool handle_page_command(CommandCall& call,
                             std::span<const CommandGrant* const> grants) override;

    // Opens any address, unchecked: for the program's own use. Fails before the service is
    // attached, and with the platform's text when the address cannot be opened.
    Outcome open_url(const std::string& uri) const;

    // Shows an existing file or folder, given by its absolute path, selected in the file
    // manager; where the desktop has none that takes the request, opens its folder instead.
    Outcome reveal_item_in_dir(const std::string& path) const;

private:
    CommandReply page_open_url(const CommandCall& call,
                               std::span<const CommandGrant* const> grants) const;
    CommandReply page_reveal_item_in_dir(const CommandCall& call) const;

    App* m_app = nullptr;
};

// The file: address of an absolute path, each byte outside the path characters of an
// address written as %XX.
std::string file_uri(std::string_view absolute_path);

}  // namespace shell
