#pragma once

// The system layer: everything the rest of the system asks of the operating system, besides
// files and folders. Implemented in platform/posix.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

class CriticalSection {
public:
    virtual ~CriticalSection() = default;
    virtual void enter() = 0;
    virtual void leave() = 0;
};
CriticalSection* createCriticalSection();

// A base for classes that guard their own state.
class LockedObject {
public:
    LockedObject();
    virtual ~LockedObject();
    LockedObject(const LockedObject&) = delete;
    LockedObject& operator=(const LockedObject&) = delete;
    void lock() { criticalSection->enter(); }
    void unlock() { criticalSection->leave(); }

private:
    CriticalSection* criticalSection;
};

// Scoped enter/leave.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : cs(cs) { cs.enter(); }
    ~CriticalSectionLock() { cs.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& cs;
};

class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    virtual int64_t getElapsed() = 0; // milliseconds since construction or the last reset
    virtual void reset() = 0;
};
IntervalTimer* createIntervalTimer();

// The clock behind every IntervalTimer, in microseconds; tests may replace it (null restores
// CLOCK_MONOTONIC).
using MicrosecondClock = int64_t (*)();
void setMicrosecondClock(MicrosecondClock clock);
int64_t currentMicroseconds();

// Atomics on 32-bit words shared between threads, sequentially consistent.
bool atomicCompareAndSwap(volatile int* address, int expected, int newValue);
int atomicIncrement(volatile int* address); // returns the new value
int atomicDecrement(volatile int* address); // returns the new value

void sleepCurrentThread(int milliseconds);

// The plug-in bundle: a folder holding Contents/Info.plist and Contents/Resources/.
// The module instance is the bundle's root folder path, as a C string owned by the caller for
// the life of the process (null: none registered).
void registerModuleInstance(void* bundle);
void* getModuleInstance();
// The registered bundle, or else the main program's bundle: the folder that holds the running
// executable. getBundle hands it out as the module instance does (a C string).
void* getBundle();
std::string getBundlePath();
std::string getResourcePath(const std::string& name);
std::istream* createResourceStream(const std::string& name); // throws EResource

// Info.plist values of the bundle with the given identifier; empty when missing.
std::string getInfoPlistString(const std::string& bundleIdentifier, const std::string& key);
// The value of a top-level string key in <bundle>/Contents/Info.plist of the bundle at that
// folder; empty when the file, the key or a string value is missing.
std::string readInfoPlistString(const std::string& bundlePath, const std::string& key);
std::string getHelpBookName(const std::string& bundleIdentifier);
int registerHelpBook(const std::string& bundleIdentifier); // 0, or -43 when not found
void openHelpFile(const std::string& helpBookName);
void openWebPage(const std::string& address);

// Message boxes go through a handler that the GUI installs; the default writes standard error.
using MessageDialogHandler = std::function<void(const std::string& message)>;
void setMessageDialogHandler(MessageDialogHandler handler);
void showMessageDialog(const std::string& message);

// User-interface constants.
float getDefaultGammaCorrection();
int getDoubleClickInterval();
int doubleClickIntervalFromTicks(int ticks); // a double-click time in 1/60 s ticks, in milliseconds
int getDoubleClickDistance();
int getQuellmarkId();
