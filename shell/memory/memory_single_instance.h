#pragma once

#include <string>
#include <vector>

#include "shell/single_instance.h"

namespace shell {

// Instances in memory: the process stands for the session, so a second claim of the same
// name in it hands over to the first.
class MemorySingleInstance final : public SingleInstance {
public:
    MemorySingleInstance() = default;
    MemorySingleInstance(const MemorySingleInstance&) = delete;
    MemorySingleInstance& operator=(const MemorySingleInstance&) = delete;
    ~MemorySingleInstance() override;

    InstanceClaim claim(const std::string& identifier, const std::vector<std::string>& args) override;

private:
    std::string m_name;
};

}  // namespace shell
