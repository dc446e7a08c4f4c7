#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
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

// Where a call's one reply goes. It may own what it answers through (the engine's reply
// handle), so it is moved, never copied: no copy can answer a second time.
class Responder {
public:
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Responder> && std::invocable<F&, CommandReply>)
    Responder(F function) : m_function(std::make_unique<Holder<F>>(std::move(function)))
    {
    }

    void operator()(CommandReply reply) const { m_function->call(std::move(reply)); }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual void call(CommandReply reply) = 0;
    };
    template <class F>
    struct Holder final : Callable {
        explicit Holder(F f) : function(std::move(f)) {}
        void call(CommandReply reply) override { function(std::move(reply)); }
        F function;
    };
    std::unique_ptr<Callable> m_function;
};

// One page call on its way to a handler. The window label is the one the shell knows for
// the view the call came from, never one the page sent. Move-only, like its responder.
class CommandCall {
public:
    CommandCall(std::string name, nlohmann::json args, std::string window_label, Responder responder)
        : m_name(std::move(name)), m_args(std::move(args)), m_window_label(std::move(window_label)),
          m_responder(std::move(responder))
    {
    }
    CommandCall(CommandCall&&) = default;
    CommandCall& operator=(CommandCall&&) = default;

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
