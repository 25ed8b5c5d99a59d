#pragma once

namespace korvalen::engine {

// Per thread, as callers of the engine expect: a failure on one thread never shows on another.
void SetLastError(unsigned long code);
unsigned long LastError();

}  // namespace korvalen::engine
