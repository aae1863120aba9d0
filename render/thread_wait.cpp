#include "render/thread_wait.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace caloria {

#ifdef _WIN32

// WaitOnAddress compares the bytes at the address; the atomic must be exactly
// the plain word.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

namespace {

using WaitOnAddressFunction = BOOL(WINAPI*)(volatile VOID* address, PVOID compare, SIZE_T size, DWORD milliseconds);
using WakeByAddressFunction = VOID(WINAPI*)(PVOID address);

struct AddressFunctions {
    WaitOnAddressFunction wait = nullptr;
    WakeByAddressFunction wake = nullptr;
};

template <typename Function>
Function procedure(HMODULE module, const char* name) {
    // The usual way to a system procedure of known signature.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

AddressFunctions findAddressFunctions() {
    // kernelbase is in every process from Windows 7 on and exports both from
    // Windows 8 on; the API set names where they officially live. Only the
    // system folder is searched, never the program's or the current folder.
    HMODULE module = GetModuleHandleW(L"kernelbase.dll");
    AddressFunctions found;
    if (module != nullptr) {
        found = {procedure<WaitOnAddressFunction>(module, "WaitOnAddress"),
                 procedure<WakeByAddressFunction>(module, "WakeByAddressSingle")};
    }
    if (found.wait == nullptr || found.wake == nullptr) {
        module = LoadLibraryExW(L"api-ms-win-core-synch-l1-2-0.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return {};
        found = {procedure<WaitOnAddressFunction>(module, "WaitOnAddress"),
                 procedure<WakeByAddressFunction>(module, "WakeByAddressSingle")};
    }
    if (found.wait == nullptr || found.wake == nullptr) return {};
    return found;
}

// Found once, before any thread of the program waits (the first use is on the
// thread that starts the others), and read without a lock after that.
AddressFunctions& addressFunctions() {
    static AddressFunctions functions = findAddressFunctions();
    return functions;
}

// The condition variable's way: one lock and one condition variable for every
// word. The waiter checks the word under the lock; the waker takes the lock
// after its store, so it either comes before the check (which then sees the
// change) or finds the waiter asleep. Threads waiting on other words may wake
// too and go back to sleep, so every sleeper is woken.
SRWLOCK fallbackLock = SRWLOCK_INIT;
CONDITION_VARIABLE fallbackChanged = CONDITION_VARIABLE_INIT;

void waitOnConditionVariable(const std::atomic<uint32_t>& word, uint32_t expected) {
    AcquireSRWLockExclusive(&fallbackLock);
    while (word.load(std::memory_order_seq_cst) == expected) {
        SleepConditionVariableSRW(&fallbackChanged, &fallbackLock, INFINITE, 0);
    }
    ReleaseSRWLockExclusive(&fallbackLock);
}

void wakeOnConditionVariable() {
    AcquireSRWLockExclusive(&fallbackLock);
    ReleaseSRWLockExclusive(&fallbackLock);
    WakeAllConditionVariable(&fallbackChanged);
}

AddressFunctions savedForTesting;

}  // namespace

WindowsWait windowsWait() {
    return addressFunctions().wait != nullptr ? WindowsWait::Address : WindowsWait::ConditionVariable;
}

void setWindowsWaitForTesting(WindowsWait wait) {
    AddressFunctions& functions = addressFunctions();
    if (wait == WindowsWait::ConditionVariable) {
        if (functions.wait != nullptr) savedForTesting = functions;
        functions = {};
    } else if (functions.wait == nullptr) {
        functions = savedForTesting.wait != nullptr ? savedForTesting : findAddressFunctions();
    }
}

void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected) {
    const AddressFunctions& functions = addressFunctions();
    if (functions.wait == nullptr) {
        waitOnConditionVariable(word, expected);
        return;
    }
    // WaitOnAddress may return without a wake (or on a wake meant for an
    // earlier value): the word is read again each time.
    while (word.load(std::memory_order_seq_cst) == expected) {
        functions.wait(const_cast<std::atomic<uint32_t>*>(&word), &expected, sizeof expected, INFINITE);
    }
}

void wakeOne(std::atomic<uint32_t>& word) {
    const AddressFunctions& functions = addressFunctions();
    if (functions.wake == nullptr) {
        wakeOnConditionVariable();
        return;
    }
    functions.wake(&word);
}

#else

void waitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected) {
    word.wait(expected, std::memory_order_seq_cst);
}

void wakeOne(std::atomic<uint32_t>& word) {
    word.notify_one();
}

#endif

}  // namespace caloria
