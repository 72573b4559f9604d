// Session recordings: every event at the emulated PC's host boundary, in order and with
// its time, in the asciicast v2 format (a JSON header line, then one [time, code, data]
// array a line). The terminal's own bytes go as `o` (sent to it) and `i` (read from it),
// a new size as `r`; the layer's side of the boundary (the key codes the machine was
// given, the answers to "is a key waiting", a hash of the screen at each frame, beeps,
// signals, the last screen) goes as `m` markers whose label starts with "casement ", so
// that a player shows the session and a replay can serve the program the same answers.
// docs/recording.md describes the format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "casement/pc.h"

namespace casement::term {

// A hash of what the screen shows: every Cell, the size, the cursor's place and shape.
std::uint64_t screen_hash(const pc::Machine& m);

// Appends s to out as the inside of a JSON string. Valid UTF-8 goes as it is; a byte
// that is not part of valid UTF-8 goes as \u00XX, so that the bytes come back exactly
// (json_unescape) and players still read the line as text.
void json_escape(std::string& out, std::string_view s);
// The bytes of a JSON string's inside written by json_escape (or any JSON writer that
// uses \u escapes below U+0100 only for bytes it could not write as UTF-8).
std::string json_unescape(std::string_view s);

// Writes a recording as the session goes. Each event is one write(2) to a file opened
// for appending, so a program that is killed leaves every event before the kill, and a
// signal handler's event never cuts another in two.
class Recorder {
 public:
  // Opens path for the recording (created with mode 0600, since it holds everything
  // typed; an existing file is replaced) and writes the header. False when it cannot.
  bool open(const char* path, int rows, int columns, const char* term_name, const char* caps);
  bool active() const { return fd_ >= 0; }
  void close();

  void output(std::string_view bytes);  // `o`
  void input(std::string_view bytes);   // `i`
  void resize(int rows, int columns);   // `r`
  // The host's answers to the layer, in order.
  void waiting(bool ready);
  void key(KeyCode key);
  // An event handed to the machine (a key with its modifiers, a paste, a mouse report).
  void input_event(const pc::InputEvent& event);
  void beep();
  // A frame was made from the screen as it is now.
  void frame(const pc::Machine& m);
  // The program's last screen: its size, the cursor and every Cell.
  void last_screen(const pc::Machine& m);
  // A signal the session acted on, after the video changes counted so far.
  // Async-signal-safe.
  void signal(int sig) noexcept;
  // The host was told of a change of video memory or the cursor: the count places
  // frames and signals in the program's work, the same on every replay.
  void video_changed() { changes_ = changes_ + 1; }
  std::uint64_t changes() const { return changes_; }
  // An event of the layer's side (the label's words after "casement ").
  void marker(std::string_view label);

 private:
  double now() const noexcept;
  void event(char code, std::string_view data);
  void flush_idle();

  int fd_ = -1;
  std::int64_t start_ns_ = 0;
  volatile std::uint64_t changes_ = 0;
  long idle_ = 0;        // "no key waiting" answers not written yet
  double idle_at_ = 0;   // when the first of them was given
  std::string line_;
};

// The recording of this process, when CASEMENT_RECORD names a file.
extern Recorder recorder;

// What tells this build of the library from others, in a recording's header.
const char* build_id();

// The signal's name as a recording writes it ("SIGINT"), and back; 0 for an unknown name.
const char* signal_name(int sig) noexcept;
int signal_number(const std::string& name);

// The marker words of an input event ("key 0x0148 0x04", "paste 4142", "mouse ..."),
// and back; false when the words are no input event.
std::string input_label(const pc::InputEvent& event);
bool parse_input_label(const std::string& words, pc::InputEvent* event);

// ---- Reading a recording ----

struct RecordedEvent {
  double time = 0;
  char code = 0;      // 'o', 'i', 'r', 'm' (or another code a newer writer used)
  std::string data;   // the bytes, unescaped
  std::size_t line = 0;  // 1-based line of the file
};

struct Recording {
  int rows = 25, columns = 80;
  std::string header;  // the header line as it stands
  std::vector<RecordedEvent> events;
};

// Reads a recording. False, with a reason in *error, when the file cannot be read or its
// header is not that of an asciicast v2 file; a last line cut short by a kill is left out.
bool read_recording(const std::string& path, Recording* out, std::string* error);
// A recording's events, as the file has them (header first), up to and with event `last`.
std::string write_recording(const Recording& r, std::size_t count);

}  // namespace casement::term
