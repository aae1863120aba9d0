#pragma once
// Every allocation through operator new of the program that links
// allocation_counter.cpp is counted, so that a test can show that a step
// allocates nothing. Only the test programs that ask for it link it.

namespace caloria::test {

// Allocations so far, from every thread.
long long allocationCount();

}  // namespace caloria::test
