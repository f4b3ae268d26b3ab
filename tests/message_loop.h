#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>

/** Delivers the messages that are waiting, as a host's event loop does between callbacks. */
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Delivers every message posted so far, and those they post in turn before it returns: a
    marker posted last is delivered after them all.
*/
inline void deliverWaitingMessages()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered]
                                     { *delivered = true; });

    while (! *delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** Runs a host call on a thread other than the message thread and waits for it. */
template <typename Function>
void runOnOtherThread (Function&& function)
{
    std::thread thread (std::forward<Function> (function));
    thread.join();
}

/** The same for a host call that waits for the message thread (JUCE's hosting takes the
    message manager's lock to restore a state): messages are delivered until the call is done.
*/
template <typename Function>
void runOnOtherThreadWhileDispatching (Function&& function)
{
    std::atomic<bool> done { false };
    std::thread thread ([&]
                        {
                            function();
                            done = true; });

    while (! done)
        pumpMessages (5);

    thread.join();
}
