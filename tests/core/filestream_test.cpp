// The file streams: exact bytes, 1024-byte output blocks, failures reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "casement/filestream.h"
#include "fixture.h"

namespace casement {
namespace {

namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch;
  const fs::path& dir = scratch.dir();
  std::string path(const char* name) const { return scratch.path(name); }
  static std::string slurp(const std::string& p) { return testing::ScratchDir::slurp(p); }
  static void spit(const std::string& p, const std::string& bytes) { testing::ScratchDir::spit(p, bytes); }
  static long size_of(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
  // Everything a non-blocking pipe's reader gets until the writer's end is closed.
  static void read_to_end(int reader, std::string& got) {
    for (;;) {
      char buf[4096];
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n == 0) break;
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(FileStreamTest, EveryByteValueGoesThroughUnchanged) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += "\r\n\x1A" "after";
  FileStream* out = fileopen(path("all").c_str(), "w");
  ASSERT_NE(out, nullptr);
  for (unsigned char c : all) ASSERT_EQ(fileputc(c, out), c);
  ASSERT_EQ(fileclose(out), 0);
  ASSERT_EQ(slurp(path("all")), all);

  FileStream* in = fileopen(path("all").c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::string back;
  for (int c; (c = filegetc(in)) != FILE_END;) back.push_back(static_cast<char>(c));
  EXPECT_EQ(back, all);
  EXPECT_EQ(fileerror(in), 0);
  EXPECT_EQ(fileclose(in), 0);
}

TEST_F(FileStreamTest, OutputGoesOutInWholeBlocksWhenTheNextByteArrives) {
  const std::string p = path("blocks");
  FileStream* out = fileopen(p.c_str(), "w");
  ASSERT_NE(out, nullptr);
  for (std::size_t i = 0; i < FILE_BLOCK; ++i) ASSERT_EQ(fileputc('a', out), 'a');
  EXPECT_EQ(size_of(p), 0);  // a full block waits for the byte after it
  ASSERT_EQ(fileputc('b', out), 'b');
  EXPECT_EQ(size_of(p), 1024);
  for (std::size_t i = 0; i < FILE_BLOCK - 1; ++i) fileputc('c', out);
  EXPECT_EQ(size_of(p), 1024);
  ASSERT_EQ(fileclose(out), 0);
  EXPECT_EQ(size_of(p), 2048);
}

// The block calls against the byte calls: the same bytes, the same writes to the file
// at the same points, the same failures.
TEST_F(FileStreamTest, BlockCallsGoAsTheByteCallsGo) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>((i * 7) & 0xFF));
  spit(path("src"), data);
  FileStream* in = fileopen(path("src").c_str(), "r");
  ASSERT_NE(in, nullptr);
  unsigned char block[700];
  std::string back;
  ASSERT_EQ(fileread(in, block, 10), 10u);  // a part of the first block
  back.append(reinterpret_cast<char*>(block), 10);
  ASSERT_EQ(filegetc(in), static_cast<unsigned char>(data[10]));
  back.push_back(data[10]);
  // Never past the buffered block: 1024 - 11 bytes, then the next block.
  ASSERT_EQ(fileread(in, block, sizeof block), sizeof block);
  back.append(reinterpret_cast<char*>(block), sizeof block);
  ASSERT_EQ(fileread(in, block, sizeof block), FILE_BLOCK - 11 - sizeof block);
  back.append(reinterpret_cast<char*>(block), FILE_BLOCK - 11 - sizeof block);
  for (std::size_t n; (n = fileread(in, block, sizeof block)) > 0;) back.append(reinterpret_cast<char*>(block), n);
  EXPECT_EQ(back, data);
  EXPECT_EQ(fileread(in, block, sizeof block), 0u);
  EXPECT_EQ(fileerror(in), 0);
  fileclose(in);

  // A caller's block of a whole stream block or more: a block at a time, and after a
  // byte taken alone the rest of that block first.
  in = fileopen(path("src").c_str(), "r");
  ASSERT_NE(in, nullptr);
  unsigned char large[FILE_BLOCK + 100];
  back.clear();
  ASSERT_EQ(fileread(in, large, sizeof large), FILE_BLOCK);
  back.append(reinterpret_cast<char*>(large), FILE_BLOCK);
  ASSERT_EQ(filegetc(in), static_cast<unsigned char>(data[FILE_BLOCK]));
  back.push_back(data[FILE_BLOCK]);
  ASSERT_EQ(fileread(in, large, sizeof large), FILE_BLOCK - 1);
  back.append(reinterpret_cast<char*>(large), FILE_BLOCK - 1);
  for (std::size_t n; (n = fileread(in, large, FILE_BLOCK)) > 0;) back.append(reinterpret_cast<char*>(large), n);
  EXPECT_EQ(back, data);
  EXPECT_EQ(fileread(in, large, sizeof large), 0u);
  EXPECT_EQ(filegetc(in), FILE_END);
  EXPECT_EQ(fileerror(in), 0);
  fileclose(in);

  const std::string p = path("dst");
  FileStream* out = fileopen(p.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(fileroom(out), FILE_BLOCK);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  EXPECT_EQ(filewrite(out, bytes, 1000), 1000u);
  EXPECT_EQ(filewrite(out, bytes + 1000, 100), 24u);  // no more than fits: nothing goes out
  EXPECT_EQ(fileroom(out), 0u);
  EXPECT_EQ(filewrite(out, bytes + 1024, 100), 0u);
  EXPECT_EQ(size_of(p), 0);
  ASSERT_EQ(fileputc(bytes[1024], out), bytes[1024]);  // the byte after a full block
  EXPECT_EQ(size_of(p), 1024);
  EXPECT_EQ(fileroom(out), FILE_BLOCK - 1);
  ASSERT_EQ(fileclose(out), 0);
  EXPECT_EQ(slurp(p), data.substr(0, 1025));

  // A failed stream, a reading stream and none take nothing.
  FileStream* full = fileopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(filewrite(full, bytes, 2000), FILE_BLOCK);
  EXPECT_EQ(fileputc('x', full), FILE_END);
  EXPECT_EQ(fileroom(full), 0u);
  EXPECT_EQ(filewrite(full, bytes, 10), 0u);
  fileclose(full);
  FileStream* reading = fileopen(path("src").c_str(), "r");
  EXPECT_EQ(fileroom(reading), 0u);
  EXPECT_EQ(filewrite(reading, bytes, 10), 0u);
  fileclose(reading);
  EXPECT_EQ(fileroom(nullptr), 0u);
  EXPECT_EQ(fileread(nullptr, block, 1), 0u);
  // A read error ends the input as the end does, and is told apart by fileerror.
  FileStream* bad = fileopen("/proc/self/mem", "r");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(fileread(bad, block, sizeof block), 0u);
  EXPECT_EQ(fileerror(bad), 1);
  fileclose(bad);
}

TEST_F(FileStreamTest, OpenIgnoresTrailingBlanksAndRefusesWhatItCannotOpen) {
  spit(path("in"), "xyz");
  std::string padded = path("in") + "      ";
  FileStream* in = fileopen(padded.c_str(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(filegetc(in), 'x');
  fileclose(in);

  std::string out_padded = path("out") + "  ";
  FileStream* out = fileopen(out_padded.c_str(), "w");
  ASSERT_NE(out, nullptr);
  fileclose(out);
  EXPECT_TRUE(fs::exists(path("out")));
  EXPECT_FALSE(fs::exists(out_padded));

  EXPECT_EQ(fileopen(path("missing").c_str(), "r"), nullptr);
  EXPECT_EQ(fileopen("                                         ", "r"), nullptr);
  EXPECT_EQ(fileopen("", "w"), nullptr);
  // A name of one blank is no name either, though a file of that name is there.
  spit(path(" "), "blank");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  FileStream* blank = fileopen(" ", "r");
  fs::current_path(before);
  EXPECT_EQ(blank, nullptr) << "a name of one blank opened a file";
  if (blank != nullptr) fileclose(blank);
  EXPECT_EQ(fileopen(path("in").c_str(), "a"), nullptr);
  EXPECT_EQ(fileopen((dir / "no" / "such").string().c_str(), "w"), nullptr);
}

TEST_F(FileStreamTest, WritingExistingFileTruncatesIt) {
  spit(path("old"), "old contents");
  FileStream* out = fileopen(path("old").c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(size_of(path("old")), 0);
  EXPECT_EQ(fileclose(out), 0);
}

TEST_F(FileStreamTest, FullDeviceFailsOnTheByteAfterTheFirstBlockAndAtClose) {
  FileStream* out = fileopen("/dev/full", "w");
  ASSERT_NE(out, nullptr);
  for (std::size_t i = 0; i < FILE_BLOCK; ++i) ASSERT_EQ(fileputc('a', out), 'a');
  EXPECT_EQ(fileputc('a', out), FILE_END);
  EXPECT_EQ(fileerror(out), 1);
  EXPECT_EQ(fileclose(out), -1);

  for (std::size_t n : {std::size_t{1}, FILE_BLOCK}) {
    FileStream* partial = fileopen("/dev/full", "w");
    ASSERT_NE(partial, nullptr);
    for (std::size_t i = 0; i < n; ++i) fileputc('a', partial);
    EXPECT_EQ(fileclose(partial), -1) << n << " bytes buffered";
  }
}

// A call made on a stream opened the other way gives nothing and leaves the stream as
// it was: an output stream asked for input goes on writing, an input stream asked to
// write goes on reading. No stream at all gives nothing either.
TEST_F(FileStreamTest, AStreamUsedTheOtherWayGivesNothingAndGoesOn) {
  spit(path("src"), "ab");
  const std::string p = path("dst");
  FileStream* out = fileopen(p.c_str(), "w");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(fileputc('x', out), 'x');
  unsigned char block[4] = {};
  EXPECT_EQ(filegetc(out), FILE_END) << "a byte read from an output stream";
  EXPECT_EQ(fileread(out, block, sizeof block), 0u) << "bytes read from an output stream";
  EXPECT_EQ(fileerror(out), 0) << "asking an output stream for input failed it";
  EXPECT_EQ(fileputc('y', out), 'y');
  EXPECT_EQ(fileclose(out), 0);
  EXPECT_EQ(slurp(p), "xy");

  FileStream* in = fileopen(path("src").c_str(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(filegetc(in), 'a');
  EXPECT_EQ(fileputc('z', in), FILE_END) << "a byte written to an input stream";
  EXPECT_EQ(fileerror(in), 0) << "asking an input stream to write failed it";
  EXPECT_EQ(filegetc(in), 'b');
  EXPECT_EQ(filegetc(in), FILE_END);
  EXPECT_EQ(fileclose(in), 0);
  EXPECT_EQ(slurp(path("src")), "ab");

  EXPECT_EQ(filegetc(nullptr), FILE_END);
  EXPECT_EQ(fileputc('x', nullptr), FILE_END);
  EXPECT_EQ(fileerror(nullptr), 0);
  EXPECT_EQ(fileclose(nullptr), -1);
  EXPECT_EQ(filesame(nullptr, p.c_str()), 0);
  EXPECT_EQ(filewritten(nullptr), 0u);
}

TEST_F(FileStreamTest, ADirectoryDoesNotOpenForReading) {
  EXPECT_EQ(fileopen(dir.c_str(), "r"), nullptr);
}

TEST_F(FileStreamTest, ReadErrorIsToldApartFromTheEnd) {
  // Reading at address 0 of the process's own memory fails with an I/O error.
  FileStream* in = fileopen("/proc/self/mem", "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(filegetc(in), FILE_END);
  EXPECT_EQ(fileerror(in), 1);
  fileclose(in);

  spit(path("empty"), "");
  FileStream* empty = fileopen(path("empty").c_str(), "r");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(filegetc(empty), FILE_END);
  EXPECT_EQ(fileerror(empty), 0);
  fileclose(empty);
}

// Input that can keep a read waiting: the platform's hook runs before the wait and
// again after each stretch it asked for, and not at all while there is something to
// read, at the end of the input, or for a file on a disk.
struct Wait {
  static int hook() {
    ++calls;
    if (calls == 3) {
      EXPECT_EQ(::write(writer, "xyz", 3), 3);  // input arrives during the third stretch
    }
    return 5;
  }
  static inline int calls = 0;
  static inline int writer = -1;
};

TEST_F(FileStreamTest, AReadThatWouldWaitCallsTheWaitHookFirst) {
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Wait::writer = ::open(fifo.c_str(), O_RDWR);  // a writer, so that the open for reading returns
  ASSERT_GE(Wait::writer, 0);
  spit(path("disk"), "on disk");
  FileStream* in = fileopen(fifo.c_str(), "r");
  FileStream* disk = fileopen(path("disk").c_str(), "r");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(disk, nullptr);
  filewait_hooks.waiting = Wait::hook;

  unsigned char got[16];
  EXPECT_EQ(fileread(in, got, sizeof got), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 3), "xyz");
  EXPECT_EQ(Wait::calls, 3);  // before the wait, then after two stretches with nothing
  ASSERT_EQ(::write(Wait::writer, "ab", 2), 2);
  EXPECT_EQ(filegetc(in), 'a');  // something to read: no wait, no call
  EXPECT_EQ(filegetc(in), 'b');
  EXPECT_EQ(fileread(disk, got, sizeof got), 7u);
  EXPECT_EQ(filegetc(disk), FILE_END);
  EXPECT_EQ(Wait::calls, 3);
  ::close(Wait::writer);
  EXPECT_EQ(filegetc(in), FILE_END);  // the writer gone: the end, without a wait
  EXPECT_EQ(fileerror(in), 0);
  EXPECT_EQ(Wait::calls, 3);

  filewait_hooks.waiting = nullptr;
  fileclose(in);
  fileclose(disk);
}

TEST_F(FileStreamTest, SameFileIsRecognisedThroughLinks) {
  spit(path("in"), "data");
  spit(path("other"), "data");
  fs::create_symlink(path("in"), path("soft"));
  fs::create_hard_link(path("in"), path("hard"));
  FileStream* in = fileopen(path("in").c_str(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(filesame(in, path("in").c_str()), 1);
  EXPECT_EQ(filesame(in, (path("in") + "   ").c_str()), 1);
  EXPECT_EQ(filesame(in, path("soft").c_str()), 1);
  EXPECT_EQ(filesame(in, path("hard").c_str()), 1);
  EXPECT_EQ(filesame(in, (dir / "." / "in").string().c_str()), 1);
  EXPECT_EQ(filesame(in, path("other").c_str()), 0);
  EXPECT_EQ(filesame(in, path("missing").c_str()), 0);
  fileclose(in);
}

TEST_F(FileStreamTest, ProcessExitWritesOutStreamsLeftOpen) {
  const std::string p = path("left-open");
  auto child = testing::run_child([&] {
    FileStream* out = fileopen(p.c_str(), "w");
    if (out == nullptr) std::_Exit(3);
    for (char c : std::string("kept")) fileputc(c, out);
    std::exit(1);  // as a terminal error ends the process
  });
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(slurp(p), "kept");
}

TEST_F(FileStreamTest, WrittenCountsWhatReachedTheFile) {
  const std::string p = path("counted");
  FileStream* out = fileopen(p.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(filewritten(out), 0u);
  for (std::size_t i = 0; i < 1500; ++i) fileputc('w', out);
  EXPECT_EQ(filewritten(out), 1024u);  // the second block is still buffered
  EXPECT_EQ(static_cast<long>(filewritten(out)), size_of(p));
  EXPECT_EQ(filewritten(nullptr), 0u);
  fileclose(out);
}

TEST_F(FileStreamTest, AFlushForASignalMidBlockWritesEachByteOnce) {
  // What a signal handler does before the process ends, done here on the main path
  // (outside any stream operation it acts at once): buffered bytes go out, and a run
  // that goes on afterwards continues from there without writing anything twice.
  const std::string p = path("rescued");
  FileStream* out = fileopen(p.c_str(), "w");
  FileStream* in_stream = fileopen(p.c_str(), "r");  // input streams are left alone
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in_stream, nullptr);
  std::string expected;
  auto put = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = static_cast<char>('a' + expected.size() % 26);
      expected.push_back(c);
      ASSERT_EQ(fileputc(c, out), c);
    }
  };
  put(1500);
  EXPECT_EQ(filesignalflush(SIGTERM), 1);
  EXPECT_EQ(slurp(p), expected);
  EXPECT_EQ(filewritten(out), 1500u);
  put(1024 - 476);  // fills the block the flush had begun
  EXPECT_EQ(filesignalflush(SIGTERM), 1);
  EXPECT_EQ(slurp(p), expected);
  put(700);
  EXPECT_EQ(fileclose(out), 0);
  EXPECT_EQ(slurp(p), expected);
  EXPECT_EQ(fileerror(in_stream), 0);  // never written to
  fileclose(in_stream);
}


TEST_F(FileStreamTest, AWriteErrorInASignalFlushMarksTheStreamFailed) {
  FileStream* out = fileopen("/dev/full", "w");
  ASSERT_NE(out, nullptr);
  for (char c : std::string("lost")) ASSERT_EQ(fileputc(c, out), c);
  EXPECT_EQ(fileerror(out), 0);
  EXPECT_EQ(filesignalflush(SIGTERM), 1);
  EXPECT_EQ(fileerror(out), 1) << "the handler's failed write went unreported";
  EXPECT_EQ(fileputc('x', out), FILE_END);
  EXPECT_EQ(fileclose(out), -1);
}

// A signal flush whose pipe is full waits for room up to a second: a reader that makes
// room in that time gets every byte at once; one that does not read in time does not
// hold the handler (and the process) past its second, and the bytes left go out once,
// later, on the main path.
TEST_F(FileStreamTest, ASignalFlushWaitsForAFullPipeUpToASecond) {
  for (const int reader_delay_ms : {200, 2000}) {
    SCOPED_TRACE(reader_delay_ms);
    const std::string fifo = path(reader_delay_ms == 200 ? "quick" : "late");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    std::string expected;
    for (;;) {  // the pipe full before the stream's bytes come
      const char c = static_cast<char>('A' + expected.size() % 26);
      if (::write(filler, &c, 1) != 1) break;
      expected.push_back(c);
    }
    ::close(filler);
    FileStream* out = fileopen(fifo.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (std::size_t i = 0; i < 600; ++i) {
      const char c = static_cast<char>('a' + i % 26);
      expected.push_back(c);
      ASSERT_EQ(fileputc(c, out), c);
    }

    std::atomic<bool> flushed{false}, flushed_before_reading{false};
    std::string got;
    std::thread drain([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(reader_delay_ms));
      flushed_before_reading = flushed.load();
      read_to_end(reader, got);
    });
    EXPECT_EQ(filesignalflush(SIGTERM), 1);
    flushed = true;
    const unsigned long long by_the_handler = filewritten(out);
    EXPECT_EQ(fileclose(out), 0);
    drain.join();
    ::close(reader);
    if (reader_delay_ms == 200) {
      EXPECT_EQ(by_the_handler, 600u) << "the flush gave up on a full pipe without waiting for the reader";
    } else {
      EXPECT_TRUE(flushed_before_reading) << "the flush waited for the reader past its second";
      EXPECT_EQ(by_the_handler, 0u);
    }
    EXPECT_TRUE(got == expected) << "bytes lost or written twice";
  }
}

// A signal whose handler (the program's own, which returns) asks the streams to be
// written out, sent to the main thread from a helper thread at a chosen moment.
struct Interrupt {
  static void handler(int sig) {
    entered = entered + 1;
    if (count < 8) {
      while_draining[count] = draining.load();
      results[count] = filesignalflush(sig);
    }
    count = count + 1;
  }
  static void ignore(int) {}
  static inline volatile std::sig_atomic_t count = 0, entered = 0;
  static inline int results[8] = {};
  static inline bool while_draining[8] = {};  // whether the pipe's reader had begun to read
  static inline std::atomic<bool> draining{false};
  struct sigaction before{};
  explicit Interrupt(void (*fn)(int)) {
    count = 0;
    entered = 0;
    struct sigaction sa{};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked call gives way with EINTR
    sigaction(SIGUSR1, &sa, &before);
  }
  ~Interrupt() { sigaction(SIGUSR1, &before, nullptr); }
};

TEST_F(FileStreamTest, ASignalInsideABlockedWriteIsHandledOnceTheStreamIsConsistent) {
  // The block write waits for a full pipe; the signal comes while it waits. Its
  // handler is told to come back later (the stream is being changed), the write gives
  // way, the handler runs again and writes out, returns, and the run goes on: every
  // byte arrives once, and afterwards a signal outside any stream operation is again
  // acted on at once.
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  FileStream* out = fileopen(fifo.c_str(), "w");
  ASSERT_NE(out, nullptr);
  Interrupt interrupt(Interrupt::handler);
  Interrupt::draining = false;
  std::string expected;
  for (std::size_t i = 0; i < 8 * FILE_BLOCK + 10; ++i) expected.push_back(static_cast<char>('a' + i % 23));

  std::string got;
  const pthread_t main_thread = pthread_self();
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the writer is blocked by now
    pthread_kill(main_thread, SIGUSR1);
    // The handler's second run comes when the write gives way, not once the reader
    // has made room for it: the pipe is only read after that run (or after 2 s).
    for (int i = 0; i < 400 && Interrupt::entered < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Interrupt::draining = true;
    read_to_end(reader, got);
  });
  for (char c : expected) ASSERT_EQ(fileputc(c, out), c);
  EXPECT_EQ(fileclose(out), 0);
  drain.join();
  ::close(reader);

  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "bytes lost or written twice";
  ASSERT_EQ(Interrupt::count, 2) << "the handler should run inside the write and again when it gave way";
  EXPECT_EQ(Interrupt::results[0], 0) << "inside the write the handler must be put off";
  EXPECT_EQ(Interrupt::results[1], 1) << "after the write gave way the handler must write out";
  EXPECT_FALSE(Interrupt::while_draining[1]) << "the signal waited for the blocked write to end instead of acting "
                                                "when it gave way (a reader that never reads would hold it for ever)";

  const std::string later = path("later");
  FileStream* after = fileopen(later.c_str(), "w");
  ASSERT_NE(after, nullptr);
  for (char c : std::string("after")) fileputc(c, after);
  EXPECT_EQ(filesignalflush(SIGTERM), 1) << "the streams still count as being changed";
  EXPECT_EQ(slurp(later), "after");
  fileclose(after);
}

struct Hook {
  static int waiting() {
    calls = calls + 1;
    if (calls == 2) {
      EXPECT_EQ(::write(writer, "x", 1), 1);
    }
    return 3000;
  }
  static inline int calls = 0;
  static inline int writer = -1;
};

TEST_F(FileStreamTest, AWaitInterruptedByASignalCallsTheWaitHookAgain) {
  // The hook asks for a long stretch; a signal cuts it short. The wait goes on with
  // the hook's next answer (the hook, here, makes the input arrive) rather than
  // blocking in the read where no hook runs.
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Hook::writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(Hook::writer, 0);
  FileStream* in = fileopen(fifo.c_str(), "r");
  ASSERT_NE(in, nullptr);
  Interrupt interrupt(Interrupt::ignore);
  filewait_hooks.waiting = Hook::waiting;
  const pthread_t main_thread = pthread_self();
  std::thread poke([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pthread_kill(main_thread, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(::write(Hook::writer, "y", 1), 1);  // ends a read that waits without the hook
  });
  const int first = filegetc(in);
  poke.join();
  filewait_hooks.waiting = nullptr;
  EXPECT_EQ(Hook::calls, 2) << "the hook was not asked again after the signal";
  EXPECT_EQ(first, 'x');
  fileclose(in);
  ::close(Hook::writer);
}
}  // namespace
}  // namespace casement
