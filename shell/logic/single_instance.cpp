/*
 * Queues the arguments of later launches until a handler is set, then replays them in arrival
 * order.
 */
#include "shell/single_instance.h"

#include <utility>

namespace shell {

void SingleInstance::on_later_start(LaterStartHandler handler)
{
    m_handler = std::move(handler);
    // The queue is taken out before the replay, so no arguments are delivered twice.
    for (const auto& args : std::exchange(m_pending, {}))
        m_handler(args);
}

void SingleInstance::deliver(const std::vector<std::string>& args)
{
    if (m_handler)
        m_handler(args);
    else
        m_pending.push_back(args);
}

}  // namespace shell
