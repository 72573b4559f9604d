// casement-replay: reads, replays, cuts and turns into tests the sessions that programs
// on casement record when CASEMENT_RECORD names a file.
//
//   casement-replay events FILE              the events, one a line, readably
//   casement-replay run FILE [-o PREFIX] -- PROGRAM [ARG...]
//                                            replays FILE into PROGRAM on the emulated
//                                            machine; the last screen goes to PREFIX.txt
//                                            and PREFIX.svg (default FILE.last)
//   casement-replay check FILE               decodes the bytes read from the terminal
//                                            again, on the recording's clock and with
//                                            the recorded terminal's description, and
//                                            compares with the input events recorded
//   casement-replay cut FILE N [OUT]         the recording up to and with event N
//   casement-replay gtest FILE --call EXPR [--include HEADER]... [--name NAME]
//                                            a GoogleTest source: the recorded keys as
//                                            the scripted host's script, EXPR (the
//                                            program's screens) run on it, the recorded
//                                            last screen as the expected snapshot
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "casement/testing.h"
#include "terminal/keys.h"
#include "terminal/record.h"
#include "terminal/terminfo.h"
#include "testing/replay.h"

using casement::term::Recording;

namespace {

// Returns the exit status for a wrong command line, so that a command can end with it directly.
int usage() {
  std::fputs(
      "usage: casement-replay events FILE\n"
      "       casement-replay run FILE [-o PREFIX] -- PROGRAM [ARG...]\n"
      "       casement-replay check FILE\n"
      "       casement-replay cut FILE N [OUT]\n"
      "       casement-replay gtest FILE --call EXPR [--include HEADER]... [--name NAME]\n",
      stderr);
  return 2;
}

// Reports a failed read itself; the commands only have to return 1.
bool load(const char* path, Recording* r) {
  std::string error;
  if (casement::term::read_recording(path, r, &error)) return true;
  std::fprintf(stderr, "casement-replay: %s\n", error.c_str());
  return false;
}

int events(const char* path) {
  Recording r;
  if (!load(path, &r)) return 1;
  std::printf("%dx%d, %zu events\n", r.columns, r.rows, r.events.size());
  // Numbered from 1, as cut counts them, so a number listed here can be given to cut as it stands.
  for (std::size_t k = 0; k < r.events.size(); ++k)
    std::printf("%6zu %s\n", k + 1, casement::term::describe_event(r.events[k]).c_str());
  return 0;
}

// The exit status is 2 for a wrong command line, 1 when the recording cannot be read or the fork
// fails, 3 when the program departs from the recording, and otherwise the program's own, or 128
// plus the signal that ended it.
int run(int argc, char** argv) {
  // run FILE [-o PREFIX] -- PROGRAM [ARG...]
  if (argc < 5) return usage();
  const char* file = argv[2];
  const char* prefix = nullptr;
  int i = 3;
  // With "run F -o P -- prog" the option stands at 3 and its value at 4, so i moves on to 5, the
  // "--", and the program's own arguments start at 6.
  if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
    prefix = argv[i + 1];
    i += 2;
  }
  if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc) return usage();
  // Read here although the program gets only the file's name: an unreadable recording is reported
  // before anything is started, and the closing message needs the event count.
  Recording r;
  if (!load(file, &r)) return 1;
  // The environment is set before the fork because the child inherits it; that is how the program
  // learns which recording to replay.
  setenv("CASEMENT_REPLAY", file, 1);
  // A CASEMENT_RECORD set in the caller's shell would otherwise pass to the replayed program as
  // well.
  unsetenv("CASEMENT_RECORD");
  if (prefix != nullptr) setenv("CASEMENT_REPLAY_OUT", prefix, 1);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("casement-replay: fork");
    return 1;
  }
  if (child == 0) {
    // Returns only on failure. The child then leaves by _exit, so that it does not run the exit
    // handlers or flush the stdio buffers it shares by copy with the parent; 127 is the shell's
    // status for a command not found.
    execvp(argv[i + 1], argv + i + 1);
    std::fprintf(stderr, "casement-replay: cannot run %s: %s\n", argv[i + 1], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  // A signal that interrupts the wait does not end it; without the loop status could be read
  // before the child has finished.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string out = prefix != nullptr ? prefix : std::string(file) + ".last";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    std::fprintf(stderr, "casement-replay: %s departs from the recording (see above)\n", argv[i + 1]);
    return 3;
  }
  std::printf("replayed %zu events; the last screen is in %s.txt and %s.svg\n", r.events.size(), out.c_str(),
              out.c_str());
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention: a program ended by signal 9 gives 137.
  return 128 + WTERMSIG(status);
}

// The value of a string field of the header ("TERM": "xterm"), empty when absent.
std::string header_string(const std::string& header, const char* key) {
  // The key is matched with its quotes, the colon and exactly one space. In {"TERM": "xterm"} the
  // match starts at 1 and is 9 long, so the value starts at 10, its closing quote is at 15, and 15
  // - 1 - 9 gives the 5 characters of xterm.
  const std::string k = std::string("\"") + key + "\": \"";
  const std::size_t i = header.find(k);
  if (i == std::string::npos) return {};
  const std::size_t end = header.find('"', i + k.size());
  return end == std::string::npos ? std::string() : header.substr(i + k.size(), end - i - k.size());
}

// Builds two lists of labels, one from decoding the recorded input bytes afresh and one from the
// markers the recording holds, and compares them in order. Returns 0 only when they are the same.
int check(const char* path) {
  Recording r;
  if (!load(path, &r)) return 1;
  const std::string term = header_string(r.header, "TERM");
  casement::term::KeyMap keys;
  if (!term.empty() && casement::term::terminfo_load(term.c_str(), -1) == casement::term::TerminfoStatus::OK)
    keys = casement::term::terminal_keys();
  else
    std::fprintf(stderr, "casement-replay: no terminfo entry for TERM=%s: the built-in key forms only\n", term.c_str());
  // The first argument is true unless the recorded caps mention 8bit, so a header without caps
  // gives true as well.
  casement::term::KeyDecoder decoder(header_string(r.header, "caps").find("8bit") == std::string::npos, keys);
  std::vector<std::string> decoded, recorded;
  // Takes out every event the decoder has ready at the given time; what still waits for more bytes
  // or a time-out stays in it.
  auto drain = [&](std::int64_t now) {
    while (auto e = decoder.next(now)) decoded.push_back(casement::term::input_label(*e));
  };
  std::int64_t last = 0;
  for (const auto& e : r.events) {
    // The decoder's clock comes from the recording, not from this run, so its time-outs fall the
    // same way each time. The fraction is cut off: a time of 1.2345 becomes 1234.
    const auto now = static_cast<std::int64_t>(e.time * 1000);
    if (e.code == 'i') {
      // Drained at the new time before the new bytes go in, so that an event whose time-out has
      // passed comes out by itself instead of being joined with them.
      drain(now);
      decoder.feed(e.data, now);
      last = now;
    } else if (e.code == 'm' && e.data.rfind("casement input ", 0) == 0) {
      // 15 is the length of "casement input " with its closing space; the rest is the label.
      recorded.push_back(e.data.substr(15));
    }
  }
  drain(last + 60000);  // the escape delay and a paste's time-out long past
  // Counts the equal labels at the start. With A, B decoded and A, B, C recorded it stops at 2,
  // and since one list goes on, the report names event 3 with nothing decoded.
  std::size_t same = 0;
  while (same < decoded.size() && same < recorded.size() && decoded[same] == recorded[same]) ++same;
  if (same == decoded.size() && same == recorded.size()) {
    std::printf("%zu input events: the bytes read decode to the events recorded\n", same);
    return 0;
  }
  std::printf("the bytes read decode otherwise from input event %zu on: decoded %s, recorded %s\n", same + 1,
              same < decoded.size() ? decoded[same].c_str() : "(nothing)",
              same < recorded.size() ? recorded[same].c_str() : "(nothing)");
  return 1;
}

int cut(int argc, char** argv) {
  if (argc < 4) return usage();
  Recording r;
  if (!load(argv[2], &r)) return 1;
  char* end = nullptr;
  // The whole argument must be a number: "12x" leaves end at the x and is refused, as is an
  // argument without digits. A number too large for the type comes back as its maximum, which the
  // upper bound then refuses.
  const unsigned long n = std::strtoul(argv[3], &end, 10);
  if (end == argv[3] || *end != 0 || n == 0 || n > r.events.size()) {
    std::fprintf(stderr, "casement-replay: the event number must be 1 to %zu\n", r.events.size());
    return 2;
  }
  const std::string text = casement::term::write_recording(r, n);
  if (argc >= 5) {
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out << text;
    // Catches a failed open too, since writing to a stream that did not open leaves it in a failed
    // state.
    if (!out) {
      std::fprintf(stderr, "casement-replay: cannot write %s\n", argv[4]);
      return 1;
    }
    return 0;
  }
  // Written by length, so a zero byte does not cut the text short and no line end is added.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

// A C++ raw string literal that holds s, with a delimiter s does not contain.
std::string raw_literal(const std::string& s) {
  // The literal would end early at the first )screen" inside s, so the delimiter grows by an
  // underscore until its closing form is not found: such a text gets screen_ instead.
  std::string delimiter = "screen";
  while (s.find(")" + delimiter + "\"") != std::string::npos) delimiter += "_";
  return "R\"" + delimiter + "(" + s + ")" + delimiter + "\"";
}

// Turns any text into a C++ identifier: menu-1 becomes menu_1, 2nd becomes Recorded2nd, and an
// empty text becomes Recorded.
std::string identifier(const std::string& s) {
  std::string out;
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
  for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])) != 0) out = "Recorded" + out;
  return out;
}

// Works in three steps: the options, then the keys and the last screen out of the recording, then
// the source text put together in one string. It is written only at the end, so a failure on the
// way leaves nothing on the standard output.
int gtest(int argc, char** argv) {
  if (argc < 3) return usage();
  const char* file = argv[2];
  std::string call, name;
  std::vector<std::string> includes;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--call" && i + 1 < argc) {
      call = argv[++i];
    } else if (a == "--include" && i + 1 < argc) {
      includes.emplace_back(argv[++i]);
    } else if (a == "--name" && i + 1 < argc) {
      name = argv[++i];
    } else {
      // An option given last, without its value, ends up here too.
      return usage();
    }
  }
  if (call.empty()) return usage();
  Recording r;
  if (!load(file, &r)) return 1;
  if (name.empty()) {
    std::string base = file;
    // Without --name the file's base name serves, up to its first dot: /tmp/menu.old.rec gives
    // menu. A name that starts with a dot leaves nothing, which identifier turns into Recorded.
    if (std::size_t slash = base.rfind('/'); slash != std::string::npos) base.erase(0, slash + 1);
    if (std::size_t dot = base.find('.'); dot != std::string::npos) base.erase(dot);
    name = base;
  }
  // Applied to a name from --name as well, since it is spliced into type and variable names and
  // the TEST macro.
  name = identifier(name);

  // The keys the program was given, in order, each with the hash of the frame the
  // terminal showed when it was read (0 when the screen had changed since), and the
  // program's last screen.
  struct Step {
    casement::KeyCode key;
    std::uint64_t screen;
  };
  std::vector<Step> steps;
  // No frame seen yet: the starting count is one that no real marker should carry, so a key read
  // before the first frame gets the hash 0.
  std::uint64_t frame_changes = ~0ULL, frame_hash = 0;
  for (const auto& e : r.events) {
    if (e.code != 'm') continue;
    // A frame marker carries its change count in decimal and its hash in hexadecimal; a key marker
    // carries the key code in hexadecimal and the change count in decimal. Missing words stay
    // empty.
    std::istringstream words(e.data);
    std::string casement, kind, a, b;
    words >> casement >> kind >> a >> b;
    if (casement != "casement") continue;
    if (kind == "frame") {
      frame_changes = std::strtoull(a.c_str(), nullptr, 10);
      frame_hash = std::strtoull(b.c_str(), nullptr, 16);
    } else if (kind == "key") {
      // After "casement frame 7 1a2b", the marker "casement key 1b 7" gives the step 0x1B with
      // hash 0x1a2b, while "casement key 1b 8" gets 0, because the screen had changed after that
      // frame.
      const bool shown = !b.empty() && std::strtoull(b.c_str(), nullptr, 10) == frame_changes;
      steps.push_back({static_cast<casement::KeyCode>(std::strtoul(a.c_str(), nullptr, 16)), shown ? frame_hash : 0});
    }
  }
  casement::term::ReplayHost host(r);
  casement::testing::ScreenShot last;
  casement::pc::CursorState cursor;
  // False when the recording has no last screen; the generated test then checks the keys' screens
  // only.
  const bool has_screen = host.recorded_last_screen(&last.cells, &last.rows, &last.columns, &cursor);
  if (has_screen) {
    last.cursor_row = cursor.row;
    last.cursor_col = cursor.col;
    // Only the low five bits are the start line, so 0x2D gives 0x0D; whether the cursor is hidden
    // is asked of cursor itself below.
    last.cursor_start = cursor.start & 0x1F;
    last.cursor_end = cursor.end;
    last.cursor_shown = !cursor.hidden() && cursor.row < last.rows && cursor.col < last.columns;
  }

  std::string out = "// Generated by casement-replay from " + std::string(file) +
                    ": the recorded session's keys replayed on\n// the emulated machine, the screen checked "
                    "against the recorded one at every key and at the end.\n#include <gtest/gtest.h>\n\n"
                    "#include <cstdint>\n#include <iterator>\n#include <string>\n\n"
                    "#include \"casement/casement.h\"\n#include \"casement/testing.h\"\n";
  for (const auto& h : includes) out += "#include \"" + h + "\"\n";
  // The struct, the array and the host class all carry the test's name as their prefix.
  out += "\nnamespace {\n\n// Each key as the recorded program read it, and the hash of the screen it was then\n"
         "// shown (0: not recorded).\nstruct " + name + "_step {\n  casement::KeyCode key;\n  std::uint64_t screen;\n};\n"
         "const " + name + "_step " + name + "_steps[] = {\n";
  for (const Step& st : steps) {
    char line[64];
    // With a four-digit key the line takes 37 characters, well within the buffer.
    std::snprintf(line, sizeof line, "    {0x%04X, 0x%016llxULL},\n", st.key, static_cast<unsigned long long>(st.screen));
    out += line;
  }
  // The generated key_read compares the screen before it hands out a key, skips steps whose hash
  // is 0 and keeps only the first departure. As next has already moved on, the message counts keys
  // from 1. Past the last key it returns 0x1B and counts the read, which the test later reports as
  // a failure.
  out += "};\n\n// Gives the recorded keys and notes the first key at which the screen differs.\n"
         "class " + name + "_host : public casement::pc::Host {\n public:\n  std::size_t next = 0;\n"
         "  int exhausted_reads = 0;\n  std::string departure;\n"
         "  bool key_waiting() override { return next < std::size(" + name + "_steps); }\n"
         "  casement::KeyCode key_read() override {\n    if (next >= std::size(" + name + "_steps)) {\n"
         "      ++exhausted_reads;\n      return 0x1B;\n    }\n    const auto& step = " + name + "_steps[next++];\n"
         "    if (departure.empty() && step.screen != 0 &&\n"
         "        casement::testing::screen_hash(casement::pc::machine()) != step.screen)\n"
         "      departure = \"the screen differs from the recorded one before key \" + std::to_string(next) + "
         "\":\\n\" +\n"
         "                  casement::testing::screenshot_text(casement::testing::screenshot(casement::pc::machine()));\n"
         "    return step.key;\n  }\n  void beep() override {}\n};\n\n}  // namespace\n\n";
  // The machine gets the recorded rows and columns, as hashes and screen text could not match at
  // another size. EXPR is spliced in as one statement and runs after the host is installed, so its
  // key reads reach the recorded steps.
  out += "TEST(RecordedSession, " + name + ") {\n  " + name + "_host host;\n  casement::layer_reset();\n"
         "  casement::pc::MachineConfig config;\n  config.rows = " + std::to_string(r.rows) +
         ";\n  config.columns = " + std::to_string(r.columns) +
         ";\n  auto& machine = casement::pc::install_machine(config, &host);\n  " + call + ";\n"
         "  EXPECT_EQ(host.departure, \"\");\n"
         "  EXPECT_EQ(host.exhausted_reads, 0) << \"the program asked for more keys than were recorded\";\n";
  if (has_screen) {
    // Both sides go through screenshot_text, so they share one format. A raw literal holds the
    // expected text as it is, line ends, quotes and backslashes included.
    out += "  const std::string expected = " + raw_literal(casement::testing::screenshot_text(last)) +
           ";\n  EXPECT_EQ(casement::testing::screenshot_text(casement::testing::screenshot(machine)), expected);\n";
  } else {
    // The generated cast to void keeps machine from being reported as an unused variable when no
    // last screen is compared.
    out += "  // The recording ends without a last screen (the program was killed).\n  (void)machine;\n";
  }
  out += "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every command needs at least a FILE, so argv[2] exists for events and check, which do not look
  // at argc themselves.
  if (argc < 3) return usage();
  const std::string command = argv[1];
  if (command == "events") return events(argv[2]);
  if (command == "run") return run(argc, argv);
  if (command == "check") return check(argv[2]);
  if (command == "cut") return cut(argc, argv);
  if (command == "gtest") return gtest(argc, argv);
  return usage();
}
