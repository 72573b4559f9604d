/// @file
/// Byte streams on files, the layer's file service.
#pragma once
#include <cstddef>

namespace casement {

/// A byte stream on a file. Input is read in blocks of FILE_BLOCK bytes; output is
/// collected in a FILE_BLOCK-byte buffer that is written out when it is full and the
/// next byte arrives, and at close. A stream on a terminal is unbuffered. Bytes pass
/// as they are: no line-end translation, 0x1A is an ordinary byte.
struct FileStream;

constexpr std::size_t FILE_BLOCK = 1024;  ///< bytes read and written at a time
constexpr int FILE_END = -1;  ///< end of input, or a failure (see fileerror)

/// Opens path, trailing blanks ignored: mode "r" an existing file for reading, mode "w"
/// a new or truncated file for writing. Null on failure or for any other mode.
FileStream* fileopen(const char* path, const char* mode);
/// The next byte 0..255, or FILE_END at the end of the input or after a read error.
int filegetc(FileStream* stream);
/// Appends one byte; returns it, or FILE_END when writing out a block failed.
int fileputc(int byte, FileStream* stream);
/// Block forms of the two: fileread hands out up to count of the bytes filegetc would
/// give next (reading a block only when none is buffered), 0 where it would give
/// FILE_END. fileroom is how many bytes fileputc would take before it writes anything
/// out (0 for a terminal, a failed stream, or a full buffer), and filewrite appends up
/// to that many and returns how many it took.
std::size_t fileread(FileStream* stream, unsigned char* bytes, std::size_t count);
/// How many bytes fileputc would take before it writes anything out (see fileread).
std::size_t fileroom(const FileStream* stream);
/// Appends up to fileroom bytes; how many it took (see fileread).
std::size_t filewrite(FileStream* stream, const unsigned char* bytes, std::size_t count);
/// 1 once a read or a write of the stream has failed, else 0.
int fileerror(const FileStream* stream);
/// Writes out what is buffered and closes the stream: 0, or -1 when a write or the
/// close failed (or an earlier write had failed).
int fileclose(FileStream* stream);
/// 1 when path (trailing blanks ignored, links followed) names the stream's own file.
int filesame(const FileStream* stream, const char* path);
/// Bytes of an output stream that have reached its file so far (buffered ones not
/// counted). Async-signal-safe.
unsigned long long filewritten(const FileStream* stream);

/// A platform hook for input that can keep the program waiting (a pipe, a FIFO, a
/// terminal, a device; not a file on a disk): when a read of such a stream finds
/// nothing to read yet, waiting() is called before the wait, and again each time the
/// wait has lasted the milliseconds it returned or a signal has interrupted it, until
/// it returns -1 (nothing left to do: the read waits as long as it takes). The
/// terminal platform draws the screen's pending changes there, so that what was shown
/// before the wait reaches the display while the program waits.
struct FileWaitHooks {
  int (*waiting)() = nullptr;  ///< milliseconds to wait before asking again, or -1; null: none
};
extern FileWaitHooks filewait_hooks;  ///< The hook of reads that wait (set by the terminal platform).

/// For a signal handler that is about to end the process: writes out, with write(2)
/// alone, what every open output stream holds buffered, and returns 1. When the signal
/// came while a stream operation was changing a buffer or the list of streams, nothing
/// is done and 0 is returned: the handler must return at once, and the signal is
/// raised again as soon as the operation allows it. A pipe or terminal that does not
/// take the bytes is given up to a second.
int filesignalflush(int signal);

}  // namespace casement
