#include "Client/Char/Cli/CharCliMarker.h"

#include <gtest/gtest.h>
