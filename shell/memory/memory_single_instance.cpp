/*
 * Stands in for session-wide single instance with a process-wide map from each identifier to the
 * instance that claimed it first.
 */
#include "shell/memory/memory_single_instance.h"

#include <map>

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
    // Only a first claimant holds a name, so only its destruction frees the name for a later
    // claim.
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
    // Hands the arguments to the first claimant, which queues or delivers them.
    entry->second->deliver(args);
    return {InstanceClaim::Kind::HandedOver, {}};
}

std::unique_ptr<SingleInstance> create_single_instance()
{
    return std::make_unique<MemorySingleInstance>();
}

}  // namespace shell
