#include "shell/memory/memory_single_instance.h"

#include <map>
#include <utility>

namespace shell {

namespace {

// The names claimed so far in this process, which stands for the session.
std::map<std::string, MemorySingleInstance*>& claimed()
{
    static std::map<std::string, MemorySingleInstance*> names;
    return names;
}

}  // namespace

MemorySingleInstance::~MemorySingleInstance()
{
    if (!m_name.empty())
        claimed().erase(m_name);
}

InstanceClaim MemorySingleInstance::claim(const std::string& identifier, const std::vector<std::string>& args)
{
    auto [entry, inserted] = claimed().try_emplace(identifier, this);
    if (inserted) {
        m_name = identifier;
        return {InstanceClaim::Kind::First, {}};
    }
    entry->second->deliver(args);
    return {InstanceClaim::Kind::HandedOver, {}};
}

void MemorySingleInstance::on_later_start(LaterStartHandler handler)
{
    m_handler = std::move(handler);
    for (const auto& args : std::exchange(m_pending, {}))
        m_handler(args);
}

void MemorySingleInstance::deliver(const std::vector<std::string>& args)
{
    if (m_handler)
        m_handler(args);
    else
        m_pending.push_back(args);
}

std::unique_ptr<SingleInstance> create_single_instance()
{
    return std::make_unique<MemorySingleInstance>();
}

}  // namespace shell
