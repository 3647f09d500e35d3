#include "Client/AgentView/AvCharData.h"

#include <gtest/gtest.h>

namespace {
}  // namespace
