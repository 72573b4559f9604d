// Replaying a recorded session (terminal/record.h) on the emulated machine alone: the
// host serves the program the answers the terminal gave it, in order (the key codes,
// "a key is waiting" or not), acts on the recorded signals and new sizes at the same
// point of the program's work, and checks at each recorded frame that the screen is
// the one the terminal was sent. The layer above the host is deterministic, so the same
// recording gives the same screens on every run and machine.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "casement/pc.h"
#include "terminal/record.h"

namespace casement::term {

class ReplayHost : public pc::Host {
 public:
  explicit ReplayHost(Recording recording);

  bool key_waiting() override;
  KeyCode key_read() override;
  void beep() override;
  void video_changed() override;

  // The recording's time of the event served last, in seconds: the replay's clock.
  double now() const { return now_; }
  std::uint64_t changes() const { return changes_; }
  std::size_t frames_checked() const { return frames_checked_; }
  // Called once when the program departs from the recording (what it asked for or what
  // its screen shows differs) and when the recording has nothing more to serve; the
  // default for a program replayed by CASEMENT_REPLAY ends the process.
  std::function<void(const std::string& why, std::size_t event)> on_departure;
  std::function<void()> on_exhausted;
  // Called for a recorded signal that ended or stopped the program, at the same point.
  std::function<void(int sig)> on_signal;
  // Called for a recorded new size of the terminal; by default the machine is told, as
  // the terminal host tells it.
  std::function<void(int rows, int columns)> on_resize;
  bool departed() const { return departed_; }
  // What the terminal showed after the recorded events before `event`: the bytes sent
  // to it, replayed into a terminal model, one line a row between bars.
  std::string recorded_screen(std::size_t event) const;
  // The last screen the recording holds ("casement screen"), if any.
  bool recorded_last_screen(std::vector<Cell>* cells, int* rows, int* columns, pc::CursorState* cursor) const;

 private:
  struct Checkpoint {
    std::uint64_t changes;
    std::uint64_t hash;
    std::size_t event;
  };
  enum class Answer { READY, IDLE, KEY, SIGNAL, END };
  // Moves to the next answer, acting on resizes on the way; the kind found.
  Answer next_answer();
  void depart(const std::string& why, std::size_t event);
  // Under the build that recorded: every frame, after as many video changes.
  void check_frames();
  // Under any build: the frame the terminal showed when the answer at event k was given.
  void check_answer(std::size_t k);
  void compare(const Checkpoint& f, const char* when);

  Recording recording_;
  std::size_t at_ = 0;        // the next event to serve
  long idle_left_ = 0;        // "no key waiting" answers left of the current run
  std::vector<Checkpoint> frames_;
  // For each answer event, the frame shown when it was given (an index into frames_),
  // or -1 when the screen changed after the last frame.
  std::vector<long> answer_frame_;
  bool strict_ = false;
  std::size_t next_frame_ = 0;
  std::uint64_t changes_ = 0;
  std::size_t frames_checked_ = 0;
  double now_ = 0;
  bool departed_ = false;
};

// Replays the recording at path into this process: installs a machine of the recorded
// size with a ReplayHost, and at exit writes the last screen as text and SVG (to
// CASEMENT_REPLAY_OUT with .txt and .svg added, or beside the recording with .last.txt
// and .last.svg). Returns 0, or -1 when the recording cannot be read.
int replay_start(const char* path);  // also casement::testing::replay_start

// A one-line description of an event, for listings and departure messages.
std::string describe_event(const RecordedEvent& e);

}  // namespace casement::term
