/*
 * Implements the integer atomics with compiler built-ins, all sequentially consistent; increment
 * and decrement return the value after the change, not the one before it.
 */
#include "foundation/System.h"

bool atomicCompareAndSwap(volatile int* address, int expected, int newValue) {
    return __atomic_compare_exchange_n(address, &expected, newValue, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}

int atomicIncrement(volatile int* address) {
    return __atomic_add_fetch(address, 1, __ATOMIC_SEQ_CST);
}

int atomicDecrement(volatile int* address) {
    return __atomic_sub_fetch(address, 1, __ATOMIC_SEQ_CST);
}
