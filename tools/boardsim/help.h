// What boardsim's --help says after its options: the calls, what each of
// their words means, and the items that take or give a block.
#pragma once

namespace boardsim {

extern const char* const kCallSyntax;

}  // namespace boardsim
