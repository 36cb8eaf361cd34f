// Runs an outside program with its standard handles on pipes and collects what it writes, as
// the server's PHP runner needs: the program gets exactly one argument, never through a shell.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace platform {

// How the read loop over the child's output ended.
enum class PipeEnd {
  kEndOfFile,  // the child closed its output (it ended), or it could not be started
  kReadError,  // a read failed for another reason; the output read so far is kept
};

struct PipedProcessOutput {
  std::string output;  // every byte of the child's standard output and error, in order
  PipeEnd end = PipeEnd::kEndOfFile;
  int readError = 0;  // errno of the failed read when end is kReadError
};

// The largest piece that one read of the child's output takes.
inline constexpr std::size_t kPipeReadPiece = 16;

// Starts `program` with `argument` as its only argument (an argument beginning with "-" gets
// "./" in front, so that it is always taken as a path), in the folder `workDir` when that is
// not empty, with this process's environment and the open-file limit the process was given.
// The child's standard output and error share one pipe and its standard input is an empty
// pipe; it inherits no other descriptor. Reads until the output ends and returns then: it
// never waits for a child that goes on running after it closed its output. The child is
// reaped before the return when it has ended, else by the one reaper of all such children
// (see running_children.h). A child that cannot be started yields an empty output that ends
// with kEndOfFile.
PipedProcessOutput RunPipedProcess(const std::string& program, const std::string& argument,
                                   const std::string& workDir);

// The argument as the child gets it.
std::string ChildArgument(const std::string& argument);

// The read loop: calls `readPiece` for at most kPipeReadPiece bytes until it answers 0 (end of
// file) or fails with an error other than EINTR, and collects the bytes. `readPiece` has the
// contract of read(2).
using PieceReader = std::function<ssize_t(char* buffer, std::size_t capacity)>;
PipedProcessOutput ReadAllPieces(const PieceReader& readPiece);

}  // namespace platform
