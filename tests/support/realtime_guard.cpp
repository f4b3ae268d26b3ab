/*
 * Puts a counting layer in front of glibc's heap and mutex functions: each C function here reports
 * to a small helper, then hands the call to glibc. The tally is one thread-local record, which the
 * guard's constructor restarts, its destructor switches off and its getters read. The C++
 * operators go through the malloc and free defined here, so they are counted there and not a
 * second time.
 */
#include "realtime_guard.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

extern "C"
{
    // The real work has to go through these names: calling malloc from the malloc below would
    // recurse without end.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    // glibc's own entry points behind pthread_mutex_lock and pthread_mutex_trylock, bound by version
    // because they are not meant for linking.
    int glibcMutexLock (pthread_mutex_t*);
    int glibcMutexTryLock (pthread_mutex_t*);
    __asm__(".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
    __asm__(".symver glibcMutexTryLock, __pthread_mutex_trylock@GLIBC_2.2.5");
}

namespace
{
struct Counts
{
    bool active = false;
    int allocations = 0;
    int frees = 0;
    int locks = 0;
};

// The members have constant initialisers, so no constructor runs when a thread first touches its
// copy, which can happen inside malloc itself.
thread_local Counts counts;

void countAllocation()
{
    if (counts.active)
        ++counts.allocations;
}

void countFree (void* pointer)
{
    // free (nullptr) releases nothing, so it does not count.
    if (counts.active && pointer != nullptr)
        ++counts.frees;
}

void countLock()
{
    if (counts.active)
        ++counts.locks;
}

} // namespace

// The state belongs to the thread, not to the object: a second guard on the same thread would zero
// the first one's counts, and whichever ends first stops the counting for both.
RealtimeGuard::RealtimeGuard() { counts = { true, 0, 0, 0 }; }
RealtimeGuard::~RealtimeGuard() { counts.active = false; }
int RealtimeGuard::allocations() const { return counts.allocations; }
int RealtimeGuard::frees() const { return counts.frees; }
int RealtimeGuard::locks() const { return counts.locks; }

//==============================================================================
extern "C"
{
    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    // Counts as one allocation and no free, even when glibc moves the block and releases the old
    // one.
    void* realloc (void* pointer, size_t size)
    {
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* pointer)
    {
        countFree (pointer);
        __libc_free (pointer);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        countLock();
        return glibcMutexLock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        // The attempt counts even when the mutex is already held and the call comes back without
        // it.
        countLock();
        return glibcMutexTryLock (mutex);
    }
}

//==============================================================================
void* operator new (size_t size)
{
    // A zero size becomes 1 because operator new must not return null, while malloc (0) may.
    if (auto* pointer = malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

void* operator new[] (size_t size) { return operator new (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* pointer) noexcept { free (pointer); }
void operator delete[] (void* pointer) noexcept { free (pointer); }
void operator delete (void* pointer, size_t) noexcept { free (pointer); }
void operator delete[] (void* pointer, size_t) noexcept { free (pointer); }
