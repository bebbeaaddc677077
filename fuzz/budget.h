// A memory budget for one fuzz input.
//
// While a budget is open, every allocation through operator new draws on it,
// and one that would overspend it fails with std::bad_alloc, as it would on a
// machine whose memory runs out. The planner reports that failure (main
// catches std::bad_alloc), so a fuzz target may treat it as a clean refusal;
// without the budget a six-digit car count would exhaust the fuzzer's memory.
#pragma once

#include <cstddef>

void openbudget(std::size_t bytes);
void closebudget();
