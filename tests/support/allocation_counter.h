#pragma once
// Counts the bytes a test program holds through malloc and its relatives, and so through
// operator new and through the C libraries the readers call, to see what one call costs.
#include <cstddef>

namespace limnara::testing {

// The largest number of bytes held at once, above what was held when it was made.
class AllocationPeak {
 public:
  AllocationPeak();
  std::size_t Bytes() const;

 private:
  std::size_t start_;
};

// The number of bytes held now, above (or below) what was held when it was made.
class AllocationHeld {
 public:
  AllocationHeld();
  std::ptrdiff_t Bytes() const;

 private:
  std::size_t start_;
};

// False when this build cannot count (the counting then reads 0).
bool CountingAllocations();

}  // namespace limnara::testing
