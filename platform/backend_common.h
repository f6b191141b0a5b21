// What the POSIX and the Win32 backends share. Nothing outside platform/
// includes this header.
#pragma once

#include <cstdint>

namespace vop {

// One read or write request moves at most this many bytes; larger transfers
// are split (both systems cap a single transfer near here anyway, and the
// Win32 calls take a 32-bit count).
inline constexpr std::int64_t largest_transfer = std::int64_t{1} << 30;

inline std::int64_t transfer_size(std::int64_t remaining) {
  return remaining < largest_transfer ? remaining : largest_transfer;
}

// Where the memory blocks come from; each backend supplies these. The pool
// serves small blocks; larger ones are taken from the system's virtual
// memory by themselves, zero-filled by the system.
void* pool_take(std::int64_t bytes, bool zero_filled);
// Resizes a pool allocation, keeping its content; nullptr leaves it as it was.
void* pool_resize(void* base, std::int64_t bytes);
void pool_release(void* base);
// At least bytes of zero-filled memory; length tells how much was taken.
void* system_take(std::int64_t bytes, std::int64_t& length);
// Resizes memory taken by system_take in place or by moving its pages,
// keeping the content and zero-filling the growth; nullptr (the memory left
// as it was) when only a new allocation and a copy can do it.
void* system_resize(void* base, std::int64_t old_length, std::int64_t bytes, std::int64_t& length);
void system_release(void* base, std::int64_t length);
// Address space for at least bytes, set aside without memory behind it;
// length tells how much. system_use then makes [from, to) of it usable,
// false when memory is exhausted. system_release gives the whole back.
void* system_reserve(std::int64_t bytes, std::int64_t& length);
bool system_use(void* base, std::int64_t from, std::int64_t to);

// Whether the exception being handled (inside a terminate handler) is memory
// exhaustion: a failed allocation, or one too large to be made at all.
bool uncaught_exception_is_memory_exhaustion();

// The thread of the piece writer (piece_writer.cpp), from each backend: one
// lock with one condition to wait on, and the thread itself, started with
// the console events and termination signals kept off it.
void writer_lock();
void writer_unlock();
// Waits, with the lock released meanwhile, until writer_wake_all is called.
void writer_wait();
void writer_wake_all();
// A hint to the processor that this thread is spinning on a value another
// thread is to change.
void writer_relax();
bool writer_start(void (*body)());
void writer_join();
// A pause of about a millisecond; async-signal-safe.
void writer_nap();
// Keeps the piece writer from the system for good, once a write it is
// inside has returned: before a fatal message, which must follow every byte
// the run wrote and come alone, and (POSIX) before a handler puts the
// outfile back. Does nothing on the writer's own thread. Async-signal-safe.
void stop_writer_writes();

}  // namespace vop
