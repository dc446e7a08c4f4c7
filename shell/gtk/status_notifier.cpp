#include "shell/gtk/status_notifier.h"

namespace shell::gtk {

Outcome StatusNotifierItems::create(const StatusItemSpec&, MenuListener)
{
    return Error{"status items are not available yet"};
}

}  // namespace shell::gtk
