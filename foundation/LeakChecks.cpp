/*
 * Forwards to LeakSanitizer in AddressSanitizer builds.
 */
#include "foundation/LeakChecks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void pauseLeakChecks(bool pause) {
#if defined(__SANITIZE_ADDRESS__)
    // Pauses nest, so each needs one matching resume.
    if (pause)
        __lsan_disable();
    else
        __lsan_enable();
#else
    (void)pause;
#endif
}
