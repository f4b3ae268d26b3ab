#include "quit_signals.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t quitRequested = 0;

extern "C" void requestQuit (int)
{
    quitRequested = 1;
}

constexpr int pollsPerSecond = 20;
} // namespace

QuitSignals::QuitSignals (std::function<void()> onSignal)
    : callback (std::move (onSignal))
{
    std::signal (SIGTERM, requestQuit);
    std::signal (SIGINT, requestQuit);
    startTimerHz (pollsPerSecond);
}

QuitSignals::~QuitSignals()
{
    stopTimer();
    std::signal (SIGTERM, SIG_DFL);
    std::signal (SIGINT, SIG_DFL);
}

// A signal handler may only set a flag; the message thread looks at it.
void QuitSignals::timerCallback()
{
    if (quitRequested != 0)
    {
        quitRequested = 0;
        callback();
    }
}
