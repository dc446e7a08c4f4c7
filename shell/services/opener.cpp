#include "shell/services/opener.h"

namespace shell {

Outcome OpenerService::open_url(const std::string& uri) const
{
    if (!m_app)
        return Error{"the opener is not attached to an application"};
    return m_app->platform().open_uri(uri);
}

}  // namespace shell
