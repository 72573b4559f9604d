// The pace of a terminal that takes its output more slowly than the program makes
// frames, learnt from the writes alone, and the rule that keeps a new frame back
// until the terminal has room for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace casement::term {

class PaceModel {
 public:
  // The moments full at most GAP_MS apart measure the pace; it counts once MIN_MS
  // have been measured, the last WINDOW_MS count most, and it is forgotten when the
  // terminal has not been full for FORGET_MS.
  static constexpr std::int64_t GAP_MS = 50;
  static constexpr double MIN_MS = 100, WINDOW_MS = 250;
  static constexpr std::int64_t FORGET_MS = 5000;

  // output_queued tells the bytes written that the terminal has not taken yet, -1
  // when the system cannot tell; it may be empty. A frame is held back at most
  // max_hold_ms after the last one.
  PaceModel(std::function<long()> output_queued, int max_hold_ms)
      : output_queued_(std::move(output_queued)), max_hold_ms_(max_hold_ms) {}

  // A write at now: taken bytes went in, and full tells that the terminal took no more.
  void note_taken(std::int64_t now, std::size_t taken, bool full);
  // A new frame of size bytes was made.
  void frame_made(std::size_t size);
  // True while a new frame should wait for the terminal to show more of the older
  // ones; last_frame is when the last frame was made.
  bool held_back(std::int64_t now, std::int64_t last_frame);
  // The pace is learnt afresh from the next moment full (the program waits for a key,
  // or the terminal has not been full for long).
  void forget();
  void forget_if_stale(std::int64_t now) {
    if (full_at_ >= 0 && now - full_at_ > FORGET_MS) forget();
  }

  // Whether output_queued tells what the terminal holds: -1 not yet known, 1 yes, 0 no.
  int queue_told() const { return queue_told_; }
  std::size_t largest_frame() const { return largest_frame_; }

 private:
  std::function<long()> output_queued_;
  int max_hold_ms_;
  // A terminal that is full has as much of the program's output queued as it holds;
  // what it takes between two such moments is what it showed meanwhile. From that
  // rate and what went in since it was last full, the room it has now follows without
  // asking it (a pseudo-terminal cannot say what it holds).
  std::int64_t full_at_ = -1;         // when a write last found it full; -1: never, or forgotten
  std::size_t taken_since_full_ = 0;  // bytes it took since then
  double paced_bytes_ = 0, paced_ms_ = 0;  // taken between moments full, and how long that took
  std::size_t largest_frame_ = 0;     // the size of the largest frame of late
  // Yes once output_queued has said anything but 0, no when it says 0 while the
  // terminal is full.
  int queue_told_ = -1;
  std::int64_t queue_looked_at_ = -1;  // when output_queued was last asked, and what it said
  long queued_ = 0;
};

}  // namespace casement::term
