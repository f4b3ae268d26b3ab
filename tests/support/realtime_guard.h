#pragma once

/** Counts heap calls and mutex locks made by the current thread while a guard is alive.

    The test binary that links realtime_guard.cpp replaces malloc, free and their relatives,
    the global operator new and delete, and the pthread mutex functions for the whole process;
    each replacement counts the call when the calling thread holds a RealtimeGuard.
*/
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    int allocations() const;
    int frees() const;
    int locks() const;

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;
};
