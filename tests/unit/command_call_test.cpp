/*
 * Checks that CommandCall is move-only and answers at most once, and that whatever its responder
 * captured is released once the call is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/command.h"

namespace {

using shell::CommandCall;
using shell::CommandReply;

// A compile-time check that a CommandCall cannot be copied.
static_assert(!std::is_copy_constructible_v<CommandCall>, "a copied call could answer twice");

TEST(CommandCall, a_moved_call_answers_once_and_lets_go_of_what_its_responder_holds)
{
    auto handle = std::make_shared<int>(0);  // stands in for the engine's reply handle
    std::vector<std::string> replies;
    {
        CommandCall first("list_ports", nullptr, "main",
                          [move_only = std::make_unique<int>(1), handle, &replies](CommandReply reply) {
                              replies.push_back(reply.body);
                          });
        // Two owners: the local handle and the copy captured by the responder.
        EXPECT_EQ(handle.use_count(), 2);
        CommandCall moved(std::move(first));
        // Only the first reply is delivered; the later error is dropped.
        moved.respond(CommandReply::null());
        moved.respond(CommandReply::error("late"));
        EXPECT_TRUE(moved.answered());
    }
    EXPECT_EQ(replies, std::vector<std::string>{"null"});
    // Back to one owner after the block, so the responder's captures were released.
    EXPECT_EQ(handle.use_count(), 1);
}

}  // namespace
