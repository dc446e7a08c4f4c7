#pragma once

#include <string>

#include "shell/result.h"

namespace shell {

// The desktop's file manager: the platform facility under the opener's reveal_item_in_dir.
class FileManager {
public:
    enum class Request {
        Sent,    // a file manager took the request to show the item
        Absent,  // this desktop runs no file manager that takes such requests
    };

    virtual ~FileManager() = default;

    // Asks the file manager to show the item at `uri` (a file: address) selected in its
    // folder. An error means a file manager is there but could not be asked.
    virtual Result<Request> show_item(const std::string& uri) = 0;
};

}  // namespace shell
