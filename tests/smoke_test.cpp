#include <gtest/gtest.h>
#include "company.h"
TEST(Smoke, Builds) { EXPECT_EQ(1, 1); }
