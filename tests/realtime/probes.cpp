/*
 * Counts heap calls, lock calls and system calls made by a thread between `begin` and `end`. The
 * allocation and pthread functions defined here take the place of the C library's, add to
 * thread-local counters while the thread is measuring, and pass the call on. System calls take
 * another path: `watch` installs a seccomp filter that turns them into SIGSYS, whose handler
 * counts the call and then makes it. Allocations and locks therefore need `begin` alone, while
 * system calls need `watch` first, on the same thread.
 */
#include "probes.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <dlfcn.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

extern "C" {
// glibc's own entry points, linked directly: finding them with dlsym could allocate and so come
// back into the replacements below.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
__thread bool measuring = false;
__thread long allocations = 0;
__thread long locks = 0;
// Shared by the whole process, unlike the thread-local counters beside it, and zeroed by `begin`,
// so one thread at a time may measure system calls.
std::atomic<long> trapped { 0 };
__thread bool watched = false;

// TWNDL_PROBE_STOP=1 stops the process at the first counted allocation, for a debugger to show where it is.
const bool stopatfirst = std::getenv ("TWNDL_PROBE_STOP") != nullptr && std::string (std::getenv ("TWNDL_PROBE_STOP")) != "lock"
                         && std::string (std::getenv ("TWNDL_PROBE_STOP")) != "syscall";

void counted()
{
    if (measuring)
    {
        ++allocations;
        if (stopatfirst)
            __builtin_trap();
    }
}

// TWNDL_PROBE_STOP=lock stops at the first counted lock instead.
const bool stopatlock = std::getenv ("TWNDL_PROBE_STOP") != nullptr && std::string (std::getenv ("TWNDL_PROBE_STOP")) == "lock";

void locked()
{
    if (measuring)
    {
        ++locks;
        if (stopatlock)
            __builtin_trap();
    }
}

// RTLD_NEXT searches the libraries after this one in load order; a plain lookup could find the
// replacement itself and recurse without end.
template <typename F>
F real (const char* name)
{
    return reinterpret_cast<F> (dlsym (RTLD_NEXT, name));
}

using mutexfn = int (*) (pthread_mutex_t*);
using rwfn = int (*) (pthread_rwlock_t*);
using condfn = int (*) (pthread_cond_t*, pthread_mutex_t*);
using spinfn = int (*) (pthread_spinlock_t*);

// Looked up on first use: the lock functions are called long before static initialisers of this file run.
#define REAL(type, name)                              \
    static type fn = nullptr;                         \
    if (fn == nullptr)                                \
        fn = real<type> (name);

} // namespace

// A system call made from one known place: the trap lets calls through from there, so the handler can still
// carry out every call it counts, and the watched thread keeps working (it even ends normally).
extern "C" long probesyscall (long nr, long a1, long a2, long a3, long a4, long a5, long a6);
extern "C" char probesyscallreturn[];
// Moves C arguments to where the kernel expects them: the number goes to rax, the fourth argument
// to r10, and the sixth comes from the stack, above the return address. The order matters, as each
// register is read before it is overwritten.
asm (".text\n"
     ".globl probesyscall\n"
     ".type probesyscall, @function\n"
     "probesyscall:\n"
     "    mov %rdi, %rax\n"
     "    mov %rsi, %rdi\n"
     "    mov %rdx, %rsi\n"
     "    mov %rcx, %rdx\n"
     "    mov %r8, %r10\n"
     "    mov %r9, %r8\n"
     "    mov 8(%rsp), %r9\n"
     "    syscall\n"
     ".globl probesyscallreturn\n"
     "probesyscallreturn:\n"
     "    ret\n");

namespace
{
// TWNDL_PROBE_STOP=syscall stops at the first counted system call.
const bool stopatsyscall = std::getenv ("TWNDL_PROBE_STOP") != nullptr && std::string (std::getenv ("TWNDL_PROBE_STOP")) == "syscall";

void onsyscall (int, siginfo_t* info, void* context)
{
    if (measuring)
    {
        trapped.fetch_add (1);
        if (stopatsyscall)
            __builtin_trap();
    }
    auto& r = static_cast<ucontext_t*> (context)->uc_mcontext.gregs;
    // The kernel has skipped the trapped call, but its arguments are still in the saved registers.
    // The raw result, a negative error number on failure, goes into the saved rax, where the
    // interrupted code looks for it.
    r[REG_RAX] = probesyscall (info->si_syscall, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], r[REG_R9]);
}
} // namespace

extern "C" {
void* malloc (size_t n)
{
    counted();
    return __libc_malloc (n);
}
void* calloc (size_t a, size_t b)
{
    counted();
    return __libc_calloc (a, b);
}
void* realloc (void* p, size_t n)
{
    counted();
    return __libc_realloc (p, n);
}
void* memalign (size_t a, size_t n)
{
    counted();
    return __libc_memalign (a, n);
}
void* aligned_alloc (size_t a, size_t n)
{
    counted();
    return __libc_memalign (a, n);
}
int posix_memalign (void** out, size_t a, size_t n)
{
    counted();
    *out = __libc_memalign (a, n);
    return *out != nullptr ? 0 : ENOMEM;
}
void free (void* p)
{
    // Frees count as allocations, so a malloc and its free within one span give 2; freeing null
    // does no heap work and gives 0.
    if (p != nullptr)
        counted();
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    REAL (mutexfn, "pthread_mutex_lock")
    locked();
    return fn (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    // Counted before the attempt, so a try that fails counts as well.
    REAL (mutexfn, "pthread_mutex_trylock")
    locked();
    return fn (m);
}
int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    REAL (rwfn, "pthread_rwlock_rdlock")
    locked();
    return fn (l);
}
int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    REAL (rwfn, "pthread_rwlock_wrlock")
    locked();
    return fn (l);
}
int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    REAL (condfn, "pthread_cond_wait")
    locked();
    return fn (c, m);
}
int pthread_spin_lock (pthread_spinlock_t* s)
{
    REAL (spinfn, "pthread_spin_lock")
    locked();
    return fn (s);
}
}

namespace probes
{
bool watch()
{
    struct sigaction action {};
    action.sa_sigaction = onsyscall;
    action.sa_flags = SA_SIGINFO;
    // The handler must be in place before the filter, since an unhandled SIGSYS ends the process.
    sigaction (SIGSYS, &action, nullptr);

    // Every call is trapped except those the handler makes itself, returning from the handler, and the end of
    // the thread.
    const auto ip = reinterpret_cast<std::uint64_t> (probesyscallreturn);
    // BPF loads 32 bits at a time, so the return address is compared in two halves. A mismatch in
    // the low half jumps 3 ahead and one in the high half 1 ahead, both landing on the final trap.
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, instruction_pointer)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (std::uint32_t) ip, 0, 3),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, instruction_pointer) + 4),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (std::uint32_t) (ip >> 32), 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    sock_fprog program { (unsigned short) (sizeof (filter) / sizeof (filter[0])), filter };
    // Without this an unprivileged process may not install a filter.
    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    // With no flags the filter binds the calling thread and threads it starts later, and it cannot
    // be removed, so `watch` belongs on a thread made for the measurement.
    watched = syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
    return watched;
}

void begin()
{
    allocations = 0;
    locks = 0;
    trapped = 0;
    measuring = true;
}

counts end()
{
    measuring = false;
    return { allocations, locks, trapped.load() };
}
} // namespace probes
