#pragma once

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell {

// The one answer to a page call: a compact JSON text on success, or an error text that the
// page receives unchanged as the rejection.
struct CommandReply {
    bool ok = true;
    std::string body;

    static CommandReply value(const nlohmann::json& json) { return {true, json.dump()}; }
    static CommandReply null() { return {true, "null"}; }
    static CommandReply error(std::string text) { return {false, std::move(text)}; }
};

// One page call on its way to a handler. The window label is the one the shell knows for
// the view the call came from, never one the page sent.
class CommandCall {
public:
    using Responder = std::function<void(CommandReply)>;

    CommandCall(std::string name, nlohmann::json args, std::string window_label, Responder responder)
        : m_name(std::move(name)), m_args(std::move(args)), m_window_label(std::move(window_label)),
          m_responder(std::move(responder))
    {
    }

    const std::string& name() const { return m_name; }
    const nlohmann::json& args() const { return m_args; }
    const std::string& window_label() const { return m_window_label; }
    bool answered() const { return m_answered; }

    // The first reply goes to the page; a call is answered exactly once.
    void respond(CommandReply reply)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_responder(std::move(reply));
    }

private:
    std::string m_name;
    nlohmann::json m_args;
    std::string m_window_label;
    Responder m_responder;
    bool m_answered = false;
};

}  // namespace shell
