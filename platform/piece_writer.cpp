// The piece writer, over the thread each backend gives it. The pieces pass
// through one slot: the pass hands a piece once the writer has finished the
// one before, so the pass fills one buffer while the writer writes the other.
#include "platform/piece_writer.h"

#include "platform/backend_common.h"

namespace vop {
namespace {

struct writer_state {
  piece_write write = nullptr;
  const std::uint8_t* piece = nullptr;  // the piece waiting in the slot
  std::int64_t length = 0;
  bool waiting = false;  // a piece is in the slot
  bool writing = false;  // the writer has taken one and is not done with it
  bool failed = false;
  bool stopping = false;
};

writer_state writer;

void write_pieces() {
  writer_lock();
  for (;;) {
    while (!writer.waiting && !writer.stopping) writer_wait();
    if (!writer.waiting) break;
    const std::uint8_t* piece = writer.piece;
    const std::int64_t length = writer.length;
    writer.waiting = false;
    writer.writing = true;
    writer_unlock();
    // Only this thread sets failed, so it reads it without the lock.
    const bool written = !writer.failed && writer_write(writer.write, piece, length);
    writer_lock();
    writer.writing = false;
    if (!written) writer.failed = true;
    writer_wake_all();
  }
  writer_unlock();
}

// Waits, holding the lock, until the writer has nothing in hand.
void wait_until_idle() {
  while (writer.waiting || writer.writing) writer_wait();
}

}  // namespace

bool start_piece_writer(piece_write write) {
  writer = writer_state{};
  writer.write = write;
  return writer_start(write_pieces);
}

bool hand_to_piece_writer(const std::uint8_t* piece, std::int64_t length) {
  writer_lock();
  wait_until_idle();
  const bool handed = !writer.failed;
  if (handed) {
    writer.piece = piece;
    writer.length = length;
    writer.waiting = true;
    writer_wake_all();
  }
  writer_unlock();
  return handed;
}

bool stop_piece_writer() {
  writer_lock();
  wait_until_idle();
  writer.stopping = true;
  writer_wake_all();
  const bool written = !writer.failed;
  writer_unlock();
  writer_join();
  return written;
}

}  // namespace vop
