// Status: a success, or an error message that copies and moves with it.
#include <gtest/gtest.h>

#include <utility>

#include "core/Result.h"

using velmor::MakeError;
using velmor::Status;

TEST(Status, SuccessAndErrorCopyAndMoveWithTheirMessage) {
    const Status success;
    EXPECT_TRUE(success.ok());
    EXPECT_EQ(success.error().message, "");

    Status failed = MakeError("wanted 4 bytes");
    EXPECT_FALSE(failed);
    // A copy owns its own message: replacing the original leaves it as it was.
    Status copy = failed;
    failed = success;
    EXPECT_TRUE(failed.ok());
    ASSERT_FALSE(copy.ok());
    EXPECT_EQ(copy.error().message, "wanted 4 bytes");

    Status moved = std::move(copy);
    EXPECT_EQ(moved.error().message, "wanted 4 bytes");
    copy = moved;
    EXPECT_EQ(copy.error().message, "wanted 4 bytes");
    // Taking the error out of a success gives an empty one, as TRY may.
    EXPECT_EQ(Status().error().message, "");
    EXPECT_EQ(std::move(moved).error().message, "wanted 4 bytes");
}
