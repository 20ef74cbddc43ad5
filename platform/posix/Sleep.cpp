#include "foundation/System.h"

#include <cerrno>
#include <ctime>

void sleepCurrentThread(int milliseconds) {
    if (milliseconds <= 0)
        return;
    timespec remaining{milliseconds / 1000, long(milliseconds % 1000) * 1000000};
    // A signal cuts the sleep short; sleep the rest.
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}
