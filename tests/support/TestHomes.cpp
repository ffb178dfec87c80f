// Compiled into every test program: before any test runs, the journals and the trash of the runs under test
// are sent to the build's own test tree, never to the user's home, whatever environment the runner passes on
// (ctest hands the tests only the first variable of a discovered list).
#include <cstdlib>

namespace {

const bool kHomesSet = [] {
    setenv("XDG_STATE_HOME", FOPA_TEST_HOME "/state", 1);
    setenv("XDG_DATA_HOME", FOPA_TEST_HOME "/data", 1);
    setenv("FOPA_BUILD_DIR", FOPA_TEST_BUILD_DIR, 1);
    return true;
}();

}  // namespace
