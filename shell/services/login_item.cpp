#include "shell/services/login_item.h"

namespace shell {

void LoginItemService::attach(App& app)
{
    m_app_name = app.config().identity.product_name;
}

Result<bool> LoginItemService::login_item_enabled() const
{
    return true;
}

Outcome LoginItemService::enable_login_item() const
{
    return Outcome::success();
}

}  // namespace shell
