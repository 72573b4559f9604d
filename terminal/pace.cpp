// The terminal's pace, learnt from the writes (see pace.h).
#include "terminal/pace.h"

#include <algorithm>

namespace casement::term {

void PaceModel::note_taken(std::int64_t now, std::size_t taken, bool full) {
  if (full_at_ >= 0) taken_since_full_ += taken;
  if (!full) return;
  // Full, it holds something for sure: a system that says it holds nothing cannot tell.
  if (queue_told_ < 0) queue_told_ = output_queued_ && output_queued_() > 0 ? 1 : 0;
  // Full then and full now, with writes tried all along: it showed what it took. A
  // longer gap may hide a moment when it had nothing left to show.
  if (full_at_ >= 0 && now - full_at_ <= GAP_MS) {
    paced_bytes_ += static_cast<double>(taken_since_full_);
    paced_ms_ += static_cast<double>(now - full_at_);
    if (paced_ms_ > WINDOW_MS) {  // the recent pace counts most
      paced_bytes_ /= 2;
      paced_ms_ /= 2;
    }
  }
  full_at_ = now;
  taken_since_full_ = 0;
}

void PaceModel::frame_made(std::size_t size) {
  if (size != 0) largest_frame_ = std::max(size, largest_frame_ - largest_frame_ / 8);
}

bool PaceModel::held_back(std::int64_t now, std::int64_t last_frame) {
  if (queue_told_ != 0 && output_queued_) {
    if (now != queue_looked_at_) {  // asked at most once per tick of the clock
      queue_looked_at_ = now;
      queued_ = output_queued_();
      if (queued_ > 0) queue_told_ = 1;
    }
    // The system tells what the terminal holds: a new frame once at most a quarter of
    // one is left, so that about one frame is ever on its way.
    if (queue_told_ == 1) return queued_ > static_cast<long>(largest_frame_ / 4) && now - last_frame < max_hold_ms_;
  }
  // A terminal takes its bytes in spurts: its pace counts once it has been watched
  // taking two frames' worth.
  if (full_at_ < 0 || paced_ms_ < MIN_MS || paced_bytes_ < 2.0 * static_cast<double>(largest_frame_)) return false;
  if (now - last_frame >= max_hold_ms_) return false;  // a terminal that seems to take nothing: try
  // Room for the next frame and for one more, the frame a flush may have to send at
  // once: a key wait, a beep or the end never waits behind frames not yet shown.
  double room = paced_bytes_ / paced_ms_ * static_cast<double>(now - full_at_) - static_cast<double>(taken_since_full_);
  return room < 2.0 * static_cast<double>(largest_frame_);
}

void PaceModel::forget() {
  full_at_ = -1;
  taken_since_full_ = 0;
  paced_bytes_ = paced_ms_ = 0;
}

}  // namespace casement::term
