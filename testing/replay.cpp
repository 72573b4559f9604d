// Replaying a recorded session on the emulated machine (see terminal/replay.h).
#include "testing/replay.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "casement/core.h"
#include "casement/filestream.h"
#include "casement/testing.h"
#include "terminal/screen_model.h"

namespace casement::term {

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The words of a "casement ..." marker after its first word.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool is_casement(const RecordedEvent& e) { return e.code == 'm' && starts_with(e.data, "casement "); }

std::uint64_t parse_hex64(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 16); }

// The signal of a "casement signal NAME ..." marker's words to on_signal; a name this
// build does not know gives none.
void give_signal(const std::function<void(int)>& on_signal, const std::vector<std::string>& w) {
  const int sig = w.size() >= 3 ? signal_number(w[2]) : 0;
  if (on_signal && sig != 0) on_signal(sig);
}

}  // namespace

std::string describe_event(const RecordedEvent& e) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%10.6f  %c  ", e.time, e.code);
  std::string out = stamp;
  if (e.code == 'm' && starts_with(e.data, "casement screen ")) {
    std::vector<std::string> w = words(e.data);
    // Its size as every size is written: columns x rows (the marker gives rows first).
    out += "casement screen " + (w.size() > 3 ? w[3] + "x" + w[2] : std::string("?")) + " (the last screen)";
    return out;
  }
  if (e.code == 'm' || e.code == 'r') return out + e.data;
  // The bytes readably: controls as ^X, Esc as \\e, text as it is; a long run cut.
  std::string shown;
  bool cut = false;
  for (unsigned char c : e.data) {
    if (shown.size() >= 160 && (c & 0xC0) != 0x80) {  // not inside a character
      cut = true;
      break;
    }
    if (c == 0x1B) {
      shown += "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      shown += '^';
      shown += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
    } else {
      shown += static_cast<char>(c);
    }
  }
  out += shown;
  if (cut) out += " ... (" + std::to_string(e.data.size()) + " bytes)";
  return out;
}

ReplayHost::ReplayHost(Recording recording) : recording_(std::move(recording)) {
  answer_frame_.assign(recording_.events.size(), -1);
  for (std::size_t k = 0; k < recording_.events.size(); ++k) {
    const RecordedEvent& e = recording_.events[k];
    if (!is_casement(e)) continue;
    std::vector<std::string> w = words(e.data);
    if (starts_with(e.data, "casement frame ") && w.size() >= 4) {
      frames_.push_back({std::strtoull(w[2].c_str(), nullptr, 10), parse_hex64(w[3]), k});
    } else if ((starts_with(e.data, "casement ready ") && w.size() >= 3) ||
               (starts_with(e.data, "casement key ") && w.size() >= 4)) {
      // Given with as many video changes as the last frame: that frame was on the screen.
      const std::uint64_t changes = std::strtoull(w.back().c_str(), nullptr, 10);
      if (!frames_.empty() && frames_.back().changes == changes) answer_frame_[k] = static_cast<long>(frames_.size() - 1);
    }
  }
  const std::string build = std::string("\"build\": \"") + build_id() + "\"";
  strict_ = recording_.header.find(build) != std::string::npos;
  on_departure = [](const std::string& why, std::size_t) {
    std::fprintf(stderr, "casement replay: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  };
  on_exhausted = [] { std::exit(0); };
  // The terminal told the machine of its new size, as the terminal host does.
  on_resize = [](int rows, int columns) {
    if (pc::machine_installed()) pc::machine().input(pc::InputEvent::of_resize(rows, columns));
  };
}

void ReplayHost::compare(const Checkpoint& f, const char* when) {
  const std::uint64_t now = screen_hash(pc::machine());
  ++frames_checked_;
  if (now == f.hash) return;
  char why[240];
  std::snprintf(why, sizeof why,
                "the screen %s differs from the frame recorded at event %zu (line %zu, %.6f s): hash %016llx, "
                "recorded %016llx",
                when, f.event + 1, recording_.events[f.event].line, recording_.events[f.event].time,
                static_cast<unsigned long long>(now), static_cast<unsigned long long>(f.hash));
  // The frame's bytes follow its marker: the terminal showed them.
  depart(why, f.event + 2);
}

void ReplayHost::check_answer(std::size_t k) {
  if (k >= answer_frame_.size() || answer_frame_[k] < 0) return;
  char when[80];
  std::snprintf(when, sizeof when, "when the answer of event %zu is given", k + 1);
  compare(frames_[static_cast<std::size_t>(answer_frame_[k])], when);
}

void ReplayHost::depart(const std::string& why, std::size_t event) {
  if (departed_) return;
  departed_ = true;
  if (on_departure) on_departure(why, event);
}

std::string ReplayHost::recorded_screen(std::size_t event) const {
  TerminalModel model(recording_.rows, recording_.columns, true);
  for (std::size_t k = 0; k < event && k < recording_.events.size(); ++k) {
    const RecordedEvent& e = recording_.events[k];
    if (e.code == 'o') model.feed(e.data);
  }
  std::string out;
  for (int r = 0; r < recording_.rows; ++r) {
    if (r < 10) out += ' ';
    out += std::to_string(r) + "|";
    for (int c = 0; c < recording_.columns; ++c) out += model.at(r, c).glyph;
    out += "|\n";
  }
  return out;
}

ReplayHost::Answer ReplayHost::next_answer() {
  if (idle_left_ > 0) return Answer::IDLE;
  for (; at_ < recording_.events.size(); ++at_) {
    const RecordedEvent& e = recording_.events[at_];
    now_ = e.time;
    if (e.code == 'r') {
      int columns = 0, rows = 0;
      if (std::sscanf(e.data.c_str(), "%dx%d", &columns, &rows) == 2 && on_resize) on_resize(rows, columns);
      continue;
    }
    if (!is_casement(e)) continue;
    if (starts_with(e.data, "casement input ")) {
      // What the terminal handed the machine before its answer: the keyboard flags, a
      // paste, the mouse.
      pc::InputEvent event;
      if (parse_input_label(e.data.substr(std::strlen("casement input ")), &event) && pc::machine_installed())
        pc::machine().input(event);
      continue;
    }
    if (starts_with(e.data, "casement ready")) return Answer::READY;
    if (starts_with(e.data, "casement key ")) return Answer::KEY;
    if (starts_with(e.data, "casement idle ")) {
      idle_left_ = std::atol(e.data.c_str() + std::strlen("casement idle "));
      if (idle_left_ > 0) return Answer::IDLE;
      continue;
    }
    if (starts_with(e.data, "casement signal ")) return Answer::SIGNAL;
  }
  return Answer::END;
}

void ReplayHost::check_frames() {
  if (!strict_) return;
  // Every frame recorded after this many changes shows the screen as it is now.
  while (next_frame_ < frames_.size() && frames_[next_frame_].changes < changes_) ++next_frame_;
  for (; next_frame_ < frames_.size() && frames_[next_frame_].changes == changes_ && !departed_; ++next_frame_) {
    char when[80];
    std::snprintf(when, sizeof when, "after %llu video changes", static_cast<unsigned long long>(changes_));
    compare(frames_[next_frame_], when);
  }
}

bool ReplayHost::key_waiting() {
  check_frames();
  switch (next_answer()) {
    case Answer::READY:
      check_answer(at_++);
      return true;
    case Answer::IDLE:
      if (--idle_left_ == 0) ++at_;
      return false;
    case Answer::KEY:
      // The recorded program read the key without asking first: a key is waiting.
      return true;
    case Answer::SIGNAL: {
      const RecordedEvent& e = recording_.events[at_++];
      std::vector<std::string> w = words(e.data);
      give_signal(on_signal, w);
      return key_waiting();
    }
    case Answer::END:
      break;
  }
  if (on_exhausted) on_exhausted();
  return false;
}

KeyCode ReplayHost::key_read() {
  check_frames();
  for (;;) {
    Answer a = next_answer();
    if (a == Answer::KEY) break;
    if (a == Answer::SIGNAL) {
      const RecordedEvent& e = recording_.events[at_++];
      std::vector<std::string> w = words(e.data);
      give_signal(on_signal, w);
      continue;
    }
    if (a == Answer::END) {
      if (on_exhausted) on_exhausted();
      return 0x1B;
    }
    // Answers to "is a key waiting" that the program does not ask for now: the recorded
    // program asked for them here.
    char why[160];
    std::snprintf(why, sizeof why, "the program reads a key where the recorded one asked whether a key was "
                  "waiting (event %zu, line %zu)", at_ + 1, recording_.events[at_].line);
    depart(why, at_);
    return 0x1B;
  }
  check_answer(at_);
  const RecordedEvent& e = recording_.events[at_++];
  return static_cast<KeyCode>(std::strtoul(e.data.c_str() + std::strlen("casement key "), nullptr, 16));
}

void ReplayHost::beep() {}

void ReplayHost::video_changed() {
  ++changes_;
  check_frames();
  // A signal the recorded program took in the middle of its work, after as many
  // changes, with no answer between: it comes now.
  for (std::size_t k = at_; k < recording_.events.size(); ++k) {
    const RecordedEvent& e = recording_.events[k];
    if (!is_casement(e)) continue;
    if (starts_with(e.data, "casement signal ")) {
      std::vector<std::string> w = words(e.data);
      if (w.size() >= 4 && std::strtoull(w[3].c_str(), nullptr, 10) == changes_) {
        at_ = k + 1;
        give_signal(on_signal, w);
      }
      break;
    }
    if (starts_with(e.data, "casement ready") || starts_with(e.data, "casement key ") ||
        starts_with(e.data, "casement idle "))
      break;
  }
}

bool ReplayHost::recorded_last_screen(std::vector<Cell>* cells, int* rows, int* columns,
                                      pc::CursorState* cursor) const {
  for (auto it = recording_.events.rbegin(); it != recording_.events.rend(); ++it) {
    if (!is_casement(*it) || !starts_with(it->data, "casement screen ")) continue;
    std::vector<std::string> w = words(it->data);
    if (w.size() < 9) return false;
    *rows = std::atoi(w[2].c_str());
    *columns = std::atoi(w[3].c_str());
    cursor->row = std::atoi(w[4].c_str());
    cursor->col = std::atoi(w[5].c_str());
    cursor->start = static_cast<std::uint8_t>(std::atoi(w[6].c_str()));
    cursor->end = static_cast<std::uint8_t>(std::atoi(w[7].c_str()));
    const std::string& hex = w[8];
    const std::size_t n = static_cast<std::size_t>(*rows) * static_cast<std::size_t>(*columns);
    if (hex.size() != n * 4) return false;
    cells->resize(n);
    for (std::size_t i = 0; i < n; ++i)
      (*cells)[i] = static_cast<Cell>(std::strtoul(hex.substr(i * 4, 4).c_str(), nullptr, 16));
    return true;
  }
  return false;
}

}  // namespace casement::term

namespace casement::term {

namespace {

ReplayHost* replay_host = nullptr;
std::string replay_out;  // where the last screen goes, without the extension
bool screens_written = false;

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// The last screen as text and SVG, and against the recording's own last screen.
void write_screens() {
  if (screens_written || replay_host == nullptr || !pc::machine_installed()) return;
  screens_written = true;
  const testing::ScreenShot shot = testing::screenshot(pc::machine());
  const std::string text = testing::screenshot_text(shot);
  if (!write_file(replay_out + ".txt", text) || !write_file(replay_out + ".svg", testing::screenshot_svg(shot)))
    std::fprintf(stderr, "casement replay: cannot write %s.txt and .svg\n", replay_out.c_str());
  if (replay_host->departed()) return;
  testing::ScreenShot recorded;
  pc::CursorState cursor;
  if (!replay_host->recorded_last_screen(&recorded.cells, &recorded.rows, &recorded.columns, &cursor)) return;
  recorded.cursor_row = cursor.row;
  recorded.cursor_col = cursor.col;
  recorded.cursor_start = cursor.start & 0x1F;
  recorded.cursor_end = cursor.end;
  recorded.cursor_shown = !cursor.hidden() && cursor.row < recorded.rows && cursor.col < recorded.columns;
  recorded.char_height = shot.char_height;
  const std::string want = testing::screenshot_text(recorded);
  if (want != text) {
    std::fprintf(stderr, "casement replay: the last screen differs from the recorded one\nreplayed:\n%s\nrecorded:\n%s",
                 text.c_str(), want.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  }
}

}  // namespace

int replay_start(const char* path) {
  Recording recording;
  std::string error;
  if (!read_recording(path, &recording, &error)) {
    std::fprintf(stderr, "casement replay: %s\n", error.c_str());
    return -1;
  }
  const char* out = std::getenv("CASEMENT_REPLAY_OUT");
  replay_out = out != nullptr && *out != 0 ? std::string(out) : std::string(path) + ".last";
  pc::MachineConfig config;
  config.rows = std::clamp(recording.rows, 1, pc::MAX_DIMENSION);
  config.columns = std::clamp(recording.columns, 1, pc::MAX_DIMENSION);
  if (recording.header.find("\"caps\": \"mono") != std::string::npos) {
    // As the terminal session: a monochrome VGA in mode 7.
    config.display_combination = 7;
    config.equipment = 0x0030;
    config.mode = 7;
    config.char_height = 14;
  }
  replay_host = new ReplayHost(std::move(recording));
  replay_host->on_departure = [](const std::string& why, std::size_t event) {
    std::string screen;
    if (pc::machine_installed()) screen = testing::screenshot_text(testing::screenshot(pc::machine()));
    std::fprintf(stderr,
                 "casement replay: the program departs from the recording: %s\nreplayed screen:\n%s"
                 "recorded screen (what the terminal was sent):\n%s",
                 why.c_str(), screen.c_str(), replay_host->recorded_screen(event).c_str());
    std::fflush(stderr);
    std::_Exit(3);
  };
  replay_host->on_exhausted = [] {
    // The recording ends here (the program was killed, or its recording cut): what it
    // showed last is the result.
    write_screens();
    std::exit(0);
  };
  replay_host->on_signal = [](int sig) {
    if (sig == SIGTSTP || sig == SIGCONT || sig == SIGWINCH) return;
    // An ending signal, as the session takes it: the streams written out, the
    // program's ending hook, then the end by that signal.
    filesignalflush(sig);
    if (signal_hooks.ending != nullptr) signal_hooks.ending(sig);
    write_screens();
    std::fflush(nullptr);
    std::_Exit(128 + sig);
  };
  pc::install_machine(config, replay_host);
  std::atexit(write_screens);
  return 0;
}

}  // namespace casement::term

namespace casement::testing {

int replay_start(const char* path) { return term::replay_start(path); }

std::uint64_t screen_hash(const pc::Machine& m) {
  const std::uint64_t h = term::screen_hash(m);
  // As screenshot checks: the machine's reads have settled what the layer owed.
  if (pc::owed_state.owed) throw std::logic_error("the screen was hashed while changes were owed to it");
  return h;
}

}  // namespace casement::testing
