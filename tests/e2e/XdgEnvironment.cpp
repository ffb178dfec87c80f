/*
 * Registers the XdgHomes environment, which GoogleTest sets up before the tests.
 */
#include "tests/support/XdgHomes.h"

namespace {

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new fopa::test::XdgHomes);

}  // namespace
