/*
 * Passes a message to the installed handler, or writes it to stderr as a line when none is set.
 */
#include "foundation/System.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex handlerMutex;
MessageDialogHandler handler;

} // namespace

void setMessageDialogHandler(MessageDialogHandler newHandler) {
    std::lock_guard<std::mutex> guard(handlerMutex);
    handler = std::move(newHandler);
}

void showMessageDialog(const std::string& message) {
    MessageDialogHandler current;
    {
        std::lock_guard<std::mutex> guard(handlerMutex);
        // Calling the copy after the lock is released lets a handler install another without
        // deadlocking.
        current = handler;
    }
    if (current) {
        current(message);
        return;
    }
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
