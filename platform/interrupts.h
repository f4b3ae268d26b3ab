#pragma once

#include <memory>

namespace platform
{
/** While alive, the signals that interrupt a program (Ctrl+C, a termination request and, where
    the system has it, a closed terminal) call the handler, except those that were ignored when it
    began (as nohup leaves the hang-up); and writing past a file-size limit fails the write
    (EFBIG) instead of ending the process. What they did before comes back when it goes.
*/
class InterruptHandler
{
public:
    explicit InterruptHandler (void (*handler) (int));
    ~InterruptHandler();

    InterruptHandler (const InterruptHandler&) = delete;
    InterruptHandler& operator= (const InterruptHandler&) = delete;

private:
    struct Previous;
    std::unique_ptr<Previous> previous;
};
} // namespace platform
