#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// What became of a start that asked to be the one instance of the program in its session.
struct InstanceClaim {
    enum class Kind {
        First,       // this process is the instance now; later starts come to it
        HandedOver,  // another process is; it was handed this start's arguments
        NoSession,   // no session to ask in: the program runs on its own
    };
    Kind kind = Kind::NoSession;
    std::string unanswered;  // HandedOver only: why the running instance did not answer, if it did not
};

// The one running instance of the program in a user session, known by a name of its own.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    // Tries to become the instance known as `identifier` (a reverse-DNS name). When another
    // process already is, hands it `args` and gives HandedOver; nothing else of this process
    // is touched. Called once, before anything is shown.
    virtual InstanceClaim claim(const std::string& identifier, const std::vector<std::string>& args) = 0;

    // After First: called on the main thread with the arguments of each later start, also
    // of those that came before the handler was set.
    using LaterStartHandler = std::function<void(const std::vector<std::string>& args)>;
    void on_later_start(LaterStartHandler handler);

protected:
    // A later start came, with these arguments.
    void deliver(const std::vector<std::string>& args);

private:
    LaterStartHandler m_handler;
    std::vector<std::vector<std::string>> m_pending;
};

// Defined by the one platform implementation linked in, as create_platform is: the session
// bus for the program, a registry in memory for the tests.
std::unique_ptr<SingleInstance> create_single_instance();

}  // namespace shell
