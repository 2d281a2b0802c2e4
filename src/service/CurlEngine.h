#pragma once
// The programs' HTTP engine, on libcurl, and the runtime that goes with it outside a window.
#include "base/HttpEngine.h"
#include "base/Runtime.h"

namespace quillon {

// The engine of the programs.
HttpEngine& DefaultHttpEngine();

// A runtime with the system clock, the real HTTP engine and no window.
Runtime DefaultRuntime();

} // namespace quillon
