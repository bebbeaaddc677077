/*
 * Replaces the global new and delete so that a set number of bytes can be allowed, after which
 * allocations fail with std::bad_alloc. While the budget is open, each request is taken from it;
 * delete gives nothing back, so it limits the sum of requests and not the memory in use at once.
 */
#include "budget.h"

#include <cstdlib>
#include <new>

namespace {

bool budgetopen = false;
std::size_t budgetleft = 0;

void *allocate(std::size_t size) {
    if (budgetopen) {
        // Tested before subtracting, as the unsigned remainder would wrap. With 40 left, a request
        // for 50 throws and the 40 remain.
        if (size > budgetleft)
            throw std::bad_alloc();
        budgetleft -= size;
    }
    // malloc(0) may return null, but new must not, so an empty request gets one byte.
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void *allocatenothrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace

// Opening again replaces whatever was left.
void openbudget(std::size_t bytes) {
    budgetleft = bytes;
    budgetopen = true;
}

void closebudget() {
    budgetopen = false;
}

// Every form that pairs with plain delete, so that all of them meet in one
// allocator; the aligned forms are left to the runtime as a matched set.
void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return allocatenothrow(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return allocatenothrow(size);
}
void operator delete(void *block) noexcept {
    std::free(block);
}
void operator delete[](void *block) noexcept {
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept {
    std::free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept {
    std::free(block);
}
