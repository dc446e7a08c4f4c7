#pragma once

#include <string>
#include <vector>

#include "shell/file_manager.h"

namespace shell {

// A file manager kept in memory: records what it was asked to show.
class MemoryFileManager final : public FileManager {
public:
    Result<Request> show_item(const std::string& uri) override
    {
        if (!fail_with.empty())
            return Error{fail_with};
        if (!present)
            return Request::Absent;
        shown.push_back(uri);
        return Request::Sent;
    }

    bool present = true;
    std::string fail_with;
    std::vector<std::string> shown;
};

}  // namespace shell
