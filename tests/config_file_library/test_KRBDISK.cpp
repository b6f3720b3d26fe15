#include <gtest/gtest.h>
#include "KRBDISK.h"
TEST(KRBDISK, Builds) { SUCCEED(); }
