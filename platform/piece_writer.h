// A second thread that writes the output's pieces while the pass fills the
// next one. There is at most one; it makes no console line and runs no undo:
// it only writes, and the thread that started it learns of a failed write
// when it hands the next piece or stops it, and then gives the outfile up
// itself. The console events and termination signals are never handled on
// it, and a handler that puts the outfile back first waits until a write the
// writer is inside has returned, and keeps it from starting another.
#pragma once

#include <cstdint>

namespace vop {

// How many CPUs the process may run on (at least 1): those it is pinned to
// where the system tells, else those online, else 1.
int usable_cpu_count();

// What the program built for the fault-injection tests was told of the
// writer (its fault plan's writer item): to use it wherever it can be
// started, short outputs and one CPU too, or never. The shipped program
// always does as the run's plan says.
enum class writer_choice { as_planned, always, never };
writer_choice told_writer_choice();

// What the writer does with each piece: false when it could not be written
// (the writer then writes nothing more).
using piece_write = bool (*)(const std::uint8_t* piece, std::int64_t length);

// Starts the writer. False when no thread could be started: the caller then
// writes its pieces itself.
bool start_piece_writer(piece_write write);

// Hands the piece to the writer once the piece handed before it is written;
// the caller may then reuse that one, and must leave this one untouched until
// the next hand or the stop. False, with nothing handed, when a piece handed
// before could not be written.
bool hand_to_piece_writer(const std::uint8_t* piece, std::int64_t length);

// Waits until every piece handed is written and ends the writer: false when
// one could not be written.
bool stop_piece_writer();

}  // namespace vop
