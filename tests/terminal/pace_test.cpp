// The pace model on its own: what the writes teach it of a slow terminal, and when it
// keeps a new frame back.
#include "terminal/pace.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace casement::term {
namespace {

constexpr int MAX_HOLD_MS = 1000;

// A terminal watched while full every 10 ms, taking `per_step` bytes in each step: a
// pace of per_step / 10 bytes a millisecond once `steps` steps have been measured.
// Returns the moment it was last found full.
std::int64_t learn(PaceModel& pace, std::int64_t start, int steps, std::size_t per_step) {
  pace.note_taken(start, 0, true);
  std::int64_t now = start;
  for (int i = 0; i < steps; ++i) {
    now += 10;
    pace.note_taken(now, per_step, true);
  }
  return now;
}

TEST(PaceModel, NothingIsHeldBackBeforeThePaceIsKnown) {
  PaceModel pace(nullptr, MAX_HOLD_MS);
  pace.frame_made(1000);
  EXPECT_FALSE(pace.held_back(0, 0));
  pace.note_taken(0, 500, true);  // one moment full measures nothing
  EXPECT_FALSE(pace.held_back(1, 0));
  // Measured, but for less than the least time that counts.
  std::int64_t full = learn(pace, 100, 9, 1000);
  EXPECT_FALSE(pace.held_back(full, full));
  // Long enough, but fewer bytes than two frames.
  PaceModel slow(nullptr, MAX_HOLD_MS);
  slow.frame_made(1000);
  full = learn(slow, 0, 15, 100);
  EXPECT_FALSE(slow.held_back(full, full));
}

// 10 bytes a millisecond, frames of 1000 bytes: room for two frames comes 200 ms after
// the terminal was found full, less what it took since.
TEST(PaceModel, AFrameWaitsForRoomForItAndOneMore) {
  PaceModel pace(nullptr, MAX_HOLD_MS);
  pace.frame_made(1000);
  const std::int64_t full = learn(pace, 0, 20, 100);
  struct Case {
    std::int64_t after_ms;
    std::size_t taken_since;
    bool held;
  };
  const Case cases[] = {
      {0, 0, true}, {100, 0, true}, {199, 0, true}, {200, 0, false}, {500, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_ms);
    EXPECT_EQ(pace.held_back(full + c.after_ms, full), c.held);
  }
  // Bytes taken since it was last full fill the room it has made since.
  pace.note_taken(full + 150, 500, false);
  EXPECT_TRUE(pace.held_back(full + 200, full));
  EXPECT_TRUE(pace.held_back(full + 249, full));
  EXPECT_FALSE(pace.held_back(full + 250, full));
}

TEST(PaceModel, AFrameIsHeldAtMostTheLongestHoldAfterTheLastOne) {
  PaceModel pace(nullptr, 100);
  pace.frame_made(1000);
  const std::int64_t full = learn(pace, 0, 20, 100);  // room for two frames after 200 ms
  EXPECT_TRUE(pace.held_back(full + 50, full));
  EXPECT_TRUE(pace.held_back(full + 99, full));
  EXPECT_FALSE(pace.held_back(full + 100, full));
}

// Moments full further apart may hide a moment the terminal had nothing to show:
// they teach no pace.
TEST(PaceModel, MomentsFullFarApartTeachNothing) {
  PaceModel pace(nullptr, MAX_HOLD_MS);
  pace.frame_made(1000);
  std::int64_t now = 0;
  for (int i = 0; i < 40; ++i, now += PaceModel::GAP_MS + 1) pace.note_taken(now, 5000, true);
  EXPECT_FALSE(pace.held_back(now, now));
}

TEST(PaceModel, ForgottenPaceHoldsNothingBackUntilLearntAgain) {
  PaceModel pace(nullptr, MAX_HOLD_MS);
  pace.frame_made(1000);
  std::int64_t full = learn(pace, 0, 20, 100);
  ASSERT_TRUE(pace.held_back(full, full));
  pace.forget();
  EXPECT_FALSE(pace.held_back(full, full));
  // Learnt afresh: the moment full before the forget measures nothing, so 90 ms watched
  // after it are still too few to count.
  const std::int64_t again = learn(pace, full + 10, 9, 250);
  EXPECT_FALSE(pace.held_back(again, again)) << "the pace was measured from a moment full before the forget";
  full = learn(pace, again + 10, 20, 100);
  ASSERT_TRUE(pace.held_back(full, full));
  // Not full for a long while: stale, and forgotten.
  pace.forget_if_stale(full + PaceModel::FORGET_MS);
  EXPECT_TRUE(pace.held_back(full + 1, full + 1));
  pace.forget_if_stale(full + PaceModel::FORGET_MS + 1);
  EXPECT_FALSE(pace.held_back(full + 1, full + 1));
}

// The recent pace counts most: a terminal that gets ten times faster lets frames go
// sooner within a few hundred milliseconds.
TEST(PaceModel, TheRecentPaceCountsMost) {
  PaceModel pace(nullptr, MAX_HOLD_MS);
  pace.frame_made(1000);
  std::int64_t full = learn(pace, 0, 100, 100);  // 10 bytes a millisecond
  EXPECT_TRUE(pace.held_back(full + 100, full));
  full = learn(pace, full + 10, 100, 1000);  // 100 bytes a millisecond
  EXPECT_FALSE(pace.held_back(full + 100, full));
  EXPECT_TRUE(pace.held_back(full + 5, full));
  // The two frames' room comes after some 20 ms at the new pace; at the mean pace of
  // the whole time watched (55 bytes a millisecond) it would take 37 ms.
  EXPECT_FALSE(pace.held_back(full + 25, full));
}

TEST(PaceModel, LargestFrameFollowsTheFramesOfLate) {
  PaceModel pace(nullptr, MAX_HOLD_MS);
  pace.frame_made(800);
  EXPECT_EQ(pace.largest_frame(), 800u);
  pace.frame_made(0);  // an empty frame says nothing
  EXPECT_EQ(pace.largest_frame(), 800u);
  pace.frame_made(100);  // smaller frames: it shrinks by an eighth a frame
  EXPECT_EQ(pace.largest_frame(), 700u);
  pace.frame_made(2000);
  EXPECT_EQ(pace.largest_frame(), 2000u);
}

// Where the system tells what the terminal holds, a new frame waits until at most a
// quarter of one is left; the count is asked at most once per tick of the clock.
TEST(PaceModel, AToldQueueHoldsAFrameUntilAQuarterOfOneIsLeft) {
  long queued = 0;
  int asked = 0;
  PaceModel pace(
      [&] {
        ++asked;
        return queued;
      },
      MAX_HOLD_MS);
  pace.frame_made(1000);
  EXPECT_EQ(pace.queue_told(), -1);
  queued = 3000;
  pace.note_taken(0, 100, true);
  EXPECT_EQ(pace.queue_told(), 1);
  struct Case {
    long queued;
    bool held;
  };
  const Case cases[] = {{3000, true}, {251, true}, {250, false}, {0, false}};
  std::int64_t now = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    queued = c.queued;
    EXPECT_EQ(pace.held_back(++now, 0), c.held);
  }
  queued = 5000;
  asked = 0;
  EXPECT_TRUE(pace.held_back(++now, 0));
  queued = 0;
  EXPECT_TRUE(pace.held_back(now, 0));  // the same tick: the count of before
  EXPECT_EQ(asked, 1);
  queued = 5000;
  EXPECT_FALSE(pace.held_back(now + MAX_HOLD_MS, now));  // the longest hold
  EXPECT_TRUE(pace.held_back(now + MAX_HOLD_MS - 1, now));
}

// A system that says it holds nothing while the terminal is full cannot tell: it is not
// asked again, and the pace learnt from the writes rules.
TEST(PaceModel, AQueueThatSaysNothingWhileFullIsNotBelieved) {
  int asked = 0;
  PaceModel pace(
      [&] {
        ++asked;
        return 0L;
      },
      MAX_HOLD_MS);
  pace.frame_made(1000);
  const std::int64_t full = learn(pace, 0, 20, 100);
  EXPECT_EQ(pace.queue_told(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(pace.held_back(full + 100, full));
  EXPECT_FALSE(pace.held_back(full + 200, full));
  EXPECT_EQ(asked, 1);
  // A single byte said to be held is believed.
  PaceModel one([] { return 1L; }, MAX_HOLD_MS);
  one.note_taken(0, 100, true);
  EXPECT_EQ(one.queue_told(), 1);
}

}  // namespace
}  // namespace casement::term
