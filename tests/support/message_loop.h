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

/** Delivers every message posted so far, and those they post in turn, in rounds: each round
    ends with a marker posted after the messages that the last round's posted. (One marker is not
    enough: a message posted while the queue is delivered may come after it, and the dispatch
    loop may stop right after the marker. On Windows JUCE delivers the queue in batches, and a
    message posted during a batch always waits for the next.) The window's longest chain takes
    two rounds: a pick in the popup posts its action, which triggers the update that sets the beat.
*/
inline void deliverWaitingMessages()
{
    constexpr int rounds = 3; // the window's longest chain and one more

    for (int round = 0; round < rounds; ++round)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered]
                                         { *delivered = true; });

        while (! *delivered)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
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
