/*
 * Checks the early-return helpers for base::Result and base::Outcome. PLOVET_TRY_ASSIGN either
 * moves a successful value into a new or existing variable, or returns the failing Error from the
 * enclosing function. PLOVET_TRY does the same for an Outcome. number and check log each call into
 * a steps list, and sum chains them, so the test sees both the returned error and which steps ran.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace {

using base::Error;
using base::ErrorKind;
using base::Outcome;
using base::Result;

// Returns a unique_ptr, which cannot be copied, so the assign helper has to move the value out. A
// negative value fails with kind Invalid.
Result<std::unique_ptr<int>> number(int value, std::vector<std::string>& steps)
{
    steps.push_back("number " + std::to_string(value));
    if (value < 0)
        return Error{"negative", ErrorKind::Invalid};
    return std::make_unique<int>(value);
}

Outcome check(bool ok, std::vector<std::string>& steps)
{
    steps.push_back("check");
    // Both branches of the conditional must have the same type, so the failing branch builds an
    // Outcome from the Error explicitly.
    return ok ? Outcome::success() : Outcome(Error{"refused", ErrorKind::Refused});
}

// Takes each step's value, or stops at the first that fails and gives its Error.
Result<int> sum(int a, bool checked, int b, std::vector<std::string>& steps)
{
    PLOVET_TRY_ASSIGN(std::unique_ptr<int> first, number(a, steps));
    PLOVET_TRY(check(checked, steps));
    // Declared before the call so that the helper's form that assigns into an existing variable is
    // exercised too.
    std::unique_ptr<int> second;
    PLOVET_TRY_ASSIGN(second, number(b, steps));
    return *first + *second;
}

TEST(TryHelpers, a_failed_step_gives_its_error_unchanged_and_no_later_step_runs)
{
    struct Case {
        const char* what;
        int a;
        bool checked;
        int b;
        std::vector<std::string> steps;
        std::string error;  // empty: the sum is 5
        // Defaults to Failed on the success row, where the kind is never checked.
        ErrorKind kind = ErrorKind::Failed;
    };
    // Each failing row lists the steps up to and including the one that failed, so a step run
    // after a failure would show up as an extra entry. For example, a = -1 stops at "number -1"
    // before check runs.
    const Case cases[] = {
        {"all succeed", 2, true, 3, {"number 2", "check", "number 3"}, ""},
        {"first value fails", -1, true, 3, {"number -1"}, "negative", ErrorKind::Invalid},
        {"outcome fails", 2, false, 3, {"number 2", "check"}, "refused", ErrorKind::Refused},
        {"value into a variable fails", 2, true, -3, {"number 2", "check", "number -3"}, "negative",
         ErrorKind::Invalid},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        Result<int> result = sum(c.a, c.checked, c.b, steps);
        EXPECT_EQ(steps, c.steps) << c.what;
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << c.what;
            // The only success row adds 2 and 3.
            EXPECT_EQ(result.value(), 5) << c.what;
        } else {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_EQ(result.error().text, c.error) << c.what;
            EXPECT_EQ(result.error().kind, c.kind) << c.what;
        }
    }
}

}  // namespace
