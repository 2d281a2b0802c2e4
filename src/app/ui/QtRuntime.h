#pragma once
// The core's runtime inside a window program: pending window events run while requests wait.
#include "base/Runtime.h"

namespace quillon {

Runtime WindowRuntime();

} // namespace quillon
