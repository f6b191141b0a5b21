// The piece writer, over the thread each backend gives it. The pieces pass
// through one slot: the pass hands a piece once the writer has finished the
// one before, so the pass fills one buffer while the writer writes the other.
//
// Each side waits for the other once per piece. Putting a thread to sleep and
// waking it again costs tens of microseconds on some systems (virtual
// machines most of all), as much as the pass saves on a piece, so a side
// that has to wait first spins for a while, and only then sleeps.
#include "platform/piece_writer.h"

#include <atomic>

#include "platform/backend_common.h"

namespace vop {
namespace {

struct writer_state {
  piece_write write = nullptr;
  // The piece in the slot, valid once handed has counted it.
  const std::uint8_t* piece = nullptr;
  std::int64_t length = 0;
  std::atomic<std::uint64_t> handed{0};  // pieces handed so far
  std::atomic<std::uint64_t> done{0};    // pieces the writer is through with
  std::atomic<bool> failed{false};
  std::atomic<bool> stopping{false};
  // Threads asleep on the lock's condition (or about to be).
  std::atomic<int> sleepers{0};
};

writer_state writer;

// Where the writer stands with respect to the system: between writes, inside
// one, or kept out for good (stop_writer_writes). Lock-free, so that a signal
// handler may close it.
enum gate_state : int { gate_open, gate_in_write, gate_closed };

std::atomic<int> writer_gate{gate_open};
static_assert(std::atomic<int>::is_always_lock_free);

thread_local bool on_writer_thread = false;

bool write_through_gate(const std::uint8_t* piece, std::int64_t length) {
  int expected = gate_open;
  if (!writer_gate.compare_exchange_strong(expected, gate_in_write)) return false;
  const bool written = writer.write(piece, length);
  expected = gate_in_write;
  writer_gate.compare_exchange_strong(expected, gate_open);
  return written;
}

// About a tenth of a millisecond of spinning: longer than a wake-up costs,
// shorter than most pieces take.
constexpr int spins_before_sleep = 4096;

template <typename Ready>
void wait_for(Ready ready) {
  for (int spin = 0; spin < spins_before_sleep; ++spin) {
    if (ready()) return;
    writer_relax();
  }
  writer_lock();
  writer.sleepers.fetch_add(1);
  while (!ready()) writer_wait();
  writer.sleepers.fetch_sub(1);
  writer_unlock();
}

// After a change the other side may be asleep on: it wakes up. A sleeper
// counts itself before it looks once more, so either it sees the change or
// this sees it.
void wake_other_side() {
  if (writer.sleepers.load() == 0) return;
  writer_lock();
  writer_wake_all();
  writer_unlock();
}

bool writer_idle() { return writer.done.load() == writer.handed.load(); }

void write_pieces() {
  on_writer_thread = true;
  for (;;) {
    wait_for([] { return !writer_idle() || writer.stopping.load(); });
    if (writer_idle()) return;
    // Only this thread sets failed: after a failure it writes nothing more.
    if (!writer.failed.load() && !write_through_gate(writer.piece, writer.length)) writer.failed.store(true);
    writer.done.fetch_add(1);
    wake_other_side();
  }
}

}  // namespace

void stop_writer_writes() {
  if (on_writer_thread) return;
  for (;;) {
    int expected = gate_open;
    if (writer_gate.compare_exchange_strong(expected, gate_closed) || expected == gate_closed) return;
    writer_nap();
  }
}

bool start_piece_writer(piece_write write) {
  writer_gate.store(gate_open);
  writer.write = write;
  writer.handed.store(0);
  writer.done.store(0);
  writer.failed.store(false);
  writer.stopping.store(false);
  writer.sleepers.store(0);
  return writer_start(write_pieces);
}

bool hand_to_piece_writer(const std::uint8_t* piece, std::int64_t length) {
  wait_for(writer_idle);
  if (writer.failed.load()) return false;
  writer.piece = piece;
  writer.length = length;
  writer.handed.fetch_add(1);
  wake_other_side();
  return true;
}

bool stop_piece_writer() {
  wait_for(writer_idle);
  writer.stopping.store(true);
  wake_other_side();
  writer_join();
  return !writer.failed.load();
}

}  // namespace vop
