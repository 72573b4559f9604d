// Byte streams over POSIX files: exact bytes, output in FILE_BLOCK-byte blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "casement/filestream.h"

namespace casement {

struct FileStream {
  int fd = -1;
  bool writing = false;
  bool console = false;  // a terminal: every byte goes at once
  bool failed = false;
  std::size_t count = 0;  // bytes in buf: to write out, or read and not yet taken
  std::size_t taken = 0;  // input bytes of buf already handed out
  unsigned char buf[FILE_BLOCK];
  FileStream* next_open = nullptr;
};

namespace {

// The open streams, so that the process exit writes them out like the runtime's own.
struct OpenStreams {
  FileStream* first = nullptr;
  bool exit_flush_armed = false;
};
OpenStreams open_streams;

std::string trimmed_path(const char* path) {
  std::size_t n = std::strlen(path);
  while (n > 0 && path[n - 1] == ' ') --n;
  return std::string(path, n);
}

// Writes all of the bytes; false on an error or when the system takes nothing.
bool write_all(int fd, const unsigned char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool flush(FileStream* s) {
  if (!s->writing || s->failed || s->count == 0) return !s->failed;
  bool ok = write_all(s->fd, s->buf, s->count);
  s->count = 0;
  if (!ok) s->failed = true;
  return ok;
}

void unlink_open(FileStream* s) {
  for (FileStream** p = &open_streams.first; *p != nullptr; p = &(*p)->next_open) {
    if (*p == s) {
      *p = s->next_open;
      return;
    }
  }
}

// At process exit every stream still open whose writes have not failed is written out.
void flush_at_exit() {
  while (open_streams.first != nullptr) fileclose(open_streams.first);
}

}  // namespace

FileStream* fileopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  int flags;
  if (std::strcmp(mode, "r") == 0) {
    flags = O_RDONLY;
  } else if (std::strcmp(mode, "w") == 0) {
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else {
    return nullptr;
  }
  std::string name = trimmed_path(path);
  if (name.empty()) return nullptr;
  FileStream* s = new (std::nothrow) FileStream;
  if (s == nullptr) return nullptr;
  do {
    s->fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (s->fd < 0 && errno == EINTR);
  if (s->fd < 0) {
    delete s;
    return nullptr;
  }
  // A directory opens for reading on this system but holds no bytes to read; it is
  // refused here, so that the run stops before the output file is created or truncated.
  struct stat st;
  if (!(flags & O_WRONLY) && ::fstat(s->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(s->fd);
    delete s;
    return nullptr;
  }
  s->writing = (flags & O_WRONLY) != 0;
  s->console = ::isatty(s->fd) == 1;
  if (!open_streams.exit_flush_armed) {
    open_streams.exit_flush_armed = std::atexit(flush_at_exit) == 0;
  }
  s->next_open = open_streams.first;
  open_streams.first = s;
  return s;
}

namespace {
// Bytes buffered for reading, reading the next block when none is: false at the end
// of the input or after a read error.
bool fill(FileStream* s) {
  if (s->taken < s->count) return true;
  const std::size_t want = s->console ? 1 : FILE_BLOCK;
  ssize_t got;
  do {
    got = ::read(s->fd, s->buf, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    s->failed = true;
    return false;
  }
  if (got == 0) return false;
  s->count = static_cast<std::size_t>(got);
  s->taken = 0;
  return true;
}
}  // namespace

int filegetc(FileStream* s) {
  if (s == nullptr || s->writing || s->failed) return FILE_END;
  if (!fill(s)) return FILE_END;
  return s->buf[s->taken++];
}

std::size_t fileread(FileStream* s, unsigned char* bytes, std::size_t count) {
  if (s == nullptr || bytes == nullptr || count == 0 || s->writing || s->failed || !fill(s)) return 0;
  const std::size_t n = std::min(count, s->count - s->taken);
  std::memcpy(bytes, s->buf + s->taken, n);
  s->taken += n;
  return n;
}

std::size_t fileroom(const FileStream* s) {
  if (s == nullptr || !s->writing || s->failed || s->console) return 0;
  return FILE_BLOCK - s->count;
}

std::size_t filewrite(FileStream* s, const unsigned char* bytes, std::size_t count) {
  if (bytes == nullptr) return 0;
  const std::size_t n = std::min(count, fileroom(s));
  if (n > 0) std::memcpy(s->buf + s->count, bytes, n);
  if (n > 0) s->count += n;
  return n;
}

int fileputc(int byte, FileStream* s) {
  if (s == nullptr || !s->writing || s->failed) return FILE_END;
  if (s->count == FILE_BLOCK && !flush(s)) return FILE_END;
  s->buf[s->count++] = static_cast<unsigned char>(byte);
  if (s->console && !flush(s)) return FILE_END;
  return byte & 0xFF;
}

int fileerror(const FileStream* s) { return (s != nullptr && s->failed) ? 1 : 0; }

int fileclose(FileStream* s) {
  if (s == nullptr) return -1;
  unlink_open(s);
  bool ok = s->writing ? flush(s) : true;
  if (s->writing && s->failed) ok = false;
  if (::close(s->fd) != 0 && errno != EINTR) ok = false;
  delete s;
  return ok ? 0 : -1;
}

int filesame(const FileStream* s, const char* path) {
  if (s == nullptr || path == nullptr) return 0;
  struct stat mine, other;
  if (::fstat(s->fd, &mine) != 0) return 0;
  std::string name = trimmed_path(path);
  if (name.empty() || ::stat(name.c_str(), &other) != 0) return 0;
  return (mine.st_dev == other.st_dev && mine.st_ino == other.st_ino) ? 1 : 0;
}

}  // namespace casement
