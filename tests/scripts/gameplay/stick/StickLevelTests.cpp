#include "PlayerRun.h"
#include <gtest/gtest.h>
namespace Velto { namespace {
TEST(StickLevelTests, Placeholder) {}
}}
