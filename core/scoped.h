// Scoped settings of the layer's globals: a value set for a stretch of code and taken
// back when the stretch ends, however it is left.
#pragma once

namespace casement::coreimpl {

// Gives a global a value for the life of the guard; the value it had before comes
// back at the end.
template <typename T>
class ScopedValue {
 public:
  ScopedValue(T& place, T value) : place_(place), saved_(place) { place_ = value; }
  ~ScopedValue() { place_ = saved_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& place_;
  T saved_;
};

// A busy flag: 1 for the life of the guard and 0 after it, whatever it held before
// (a flag that is tested for 0 before it is raised).
template <typename T>
class BusyFlag {
 public:
  explicit BusyFlag(T& flag) : flag_(flag) { flag_ = 1; }
  ~BusyFlag() { flag_ = 0; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  T& flag_;
};

}  // namespace casement::coreimpl
