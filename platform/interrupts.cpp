/*
 * Installs a handler for the signals that end a program and puts the earlier actions back on
 * destruction. The constructor saves what setSignalAction returns for each signal, and the
 * destructor hands it to restoreSignalAction. Signal actions belong to the whole process, so
 * nested InterruptHandler objects must go in reverse order of creation.
 */
#include "interrupts.h"

#include <csignal>
#include <iterator>

namespace platform
{
namespace
{
// The signals that end a program early (Windows has no SIGHUP).
#ifdef SIGHUP
constexpr int interruptSignals[] = { SIGINT, SIGTERM, SIGHUP };
#else
constexpr int interruptSignals[] = { SIGINT, SIGTERM };
#endif

#ifdef _WIN32
using SignalAction = void (*) (int);

// std::signal reveals the old action only by replacing it, so an ignored signal is noticed
// afterwards and set back to ignored.
SignalAction setSignalAction (int signalNumber, SignalAction action)
{
    const auto previous = std::signal (signalNumber, action);

    if (previous == SIG_IGN)
        std::signal (signalNumber, SIG_IGN);

    return previous;
}

void restoreSignalAction (int signalNumber, SignalAction previous) { std::signal (signalNumber, previous); }
#else
using SignalAction = struct sigaction;

/** Sets what a signal does, unless it is ignored (as nohup leaves SIGHUP): that stays. Returns
    what it did before.
*/
SignalAction setSignalAction (int signalNumber, void (*handler) (int))
{
    // A null new action only queries the current one, so an ignored signal is left untouched
    // throughout.
    SignalAction previous {};
    ::sigaction (signalNumber, nullptr, &previous);

    if (previous.sa_handler != SIG_IGN)
    {
        // The flags stay zero, without SA_RESTART, so a blocking call that the handler interrupts
        // can fail with EINTR and its caller must be ready to retry.
        SignalAction action {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }

    return previous;
}

void restoreSignalAction (int signalNumber, const SignalAction& previous) { ::sigaction (signalNumber, &previous, nullptr); }
#endif
} // namespace

// Defined here so that the header needs no signal types.
struct InterruptHandler::Previous
{
    SignalAction interrupts[std::size (interruptSignals)] {};
#ifdef SIGXFSZ
    SignalAction fileSize {};
#endif
};

InterruptHandler::InterruptHandler (void (*handler) (int)) : previous (std::make_unique<Previous>())
{
    for (std::size_t i = 0; i < std::size (interruptSignals); ++i)
        previous->interrupts[i] = setSignalAction (interruptSignals[i], handler);

#ifdef SIGXFSZ
    // The default action of SIGXFSZ ends the process; with it ignored, the write returns an error
    // that can be reported.
    previous->fileSize = setSignalAction (SIGXFSZ, SIG_IGN);
#endif
}

InterruptHandler::~InterruptHandler()
{
    for (std::size_t i = 0; i < std::size (interruptSignals); ++i)
        restoreSignalAction (interruptSignals[i], previous->interrupts[i]);

#ifdef SIGXFSZ
    restoreSignalAction (SIGXFSZ, previous->fileSize);
#endif
}
} // namespace platform
