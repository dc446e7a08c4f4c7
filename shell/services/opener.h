#pragma once

#include "shell/app.h"

namespace shell {

// Opens addresses with the desktop's default handler. Nothing of the program calls it yet.
class OpenerService final : public Service {
public:
    static std::shared_ptr<OpenerService> create() { return std::make_shared<OpenerService>(); }
};

}  // namespace shell
