#pragma once

#include <string>

#include "shell/app.h"

namespace shell {

// Opens addresses with the desktop's default handler. Nothing of the program calls it yet.
class OpenerService final : public Service {
public:
    static std::shared_ptr<OpenerService> create() { return std::make_shared<OpenerService>(); }

    void attach(App& app) override { m_app = &app; }

    // Fails before the service is attached, and with the platform's text when the address
    // cannot be opened.
    Outcome open_url(const std::string& uri) const;

private:
    App* m_app = nullptr;
};

}  // namespace shell
