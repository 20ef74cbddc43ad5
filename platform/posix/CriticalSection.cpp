/*
 * Provides the recursive lock behind CriticalSection on a pthread mutex, and the LockedObject
 * constructor and destructor that create and delete one lock per object. Each enter needs its own
 * leave on the same thread; the mutex becomes free for others only at the last one.
 */
#include "foundation/System.h"

#include <pthread.h>

namespace {

// Recursive, so code that already holds the lock may call code that takes it again.
class PosixCriticalSection : public CriticalSection {
public:
    PosixCriticalSection() {
        pthread_mutexattr_init(&attribute);
        // The type must be set before pthread_mutex_init reads the attribute; a default mutex may
        // deadlock when its owner locks it again.
        pthread_mutexattr_settype(&attribute, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex, &attribute);
    }
    ~PosixCriticalSection() override {
        pthread_mutex_destroy(&mutex);
        pthread_mutexattr_destroy(&attribute);
    }
    PosixCriticalSection(const PosixCriticalSection&) = delete;
    PosixCriticalSection& operator=(const PosixCriticalSection&) = delete;

    void enter() override { pthread_mutex_lock(&mutex); }
    void leave() override { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex;
    pthread_mutexattr_t attribute;
};

} // namespace

CriticalSection* createCriticalSection() {
    return new PosixCriticalSection();
}

LockedObject::LockedObject() : criticalSection(createCriticalSection()) {}

LockedObject::~LockedObject() {
    delete criticalSection;
}
