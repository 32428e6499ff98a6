#include "tests/support/TestEnvironment.h"

#include "platform/foundation/RunLoop.h"

namespace lumaro::testing {

void TestEnvironment::SetUp() {
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    loop.setVirtualTime(true);
}

void TestEnvironment::TearDown() {}

}  // namespace lumaro::testing
