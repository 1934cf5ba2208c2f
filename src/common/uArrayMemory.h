#pragma once
// Memory for the large arrays a frame is made from (bitmaps, region maps):
// an allocator that leaves new elements uninitialised, and a hook through
// which a front end tells its system how such memory will be used before
// it is first written. On Linux that hook asks for huge pages: a frame's
// rows lie thousands of bytes apart, and with small pages nearly every row
// read or written needs a page-table walk of its own.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace qx {

// Arrays of at least this many bytes are large.
constexpr size_t kLargeArrayBytes = size_t{2} * 1024 * 1024;

// Told of each large array when it is allocated, before anything is
// written to it. It must not throw and must leave the memory usable.
using TLargeArrayAdvice = void (*)(void* data, size_t bytes);

// Installs the advice (nullptr for none); meant to be called once at
// start-up, before the scene is loaded.
void SetLargeArrayAdvice(TLargeArrayAdvice advice);

// Passes data to the installed advice when bytes is large.
void AdviseLargeArray(void* data, size_t bytes) noexcept;

// Large arrays read and written side by side (a picture and the frame
// made from it) are placed apart within the 4 KiB page: a load whose
// address matches a pending store in its low 12 bits waits for that store,
// and two arrays at the same page offset keep meeting so, row after row.
// An array given kPlacementSlack spare bytes starts at PlacedStart: on a
// 64-byte line, at one of seven offsets from a page boundary (64 to 448
// bytes), taken in turn, so that no two of seven arrays allocated one after
// the other share an offset modulo 512 bytes, nor share one with memory
// that starts on a page boundary (a window's pixels). Modulo 512 because
// the rows of a 1920-pixel frame lie 512 bytes apart on the page (of a
// 3840-pixel one 1024): an offset different there stays different for any
// number of rows between the two arrays.
constexpr size_t kPlacementSlack = 4096 + 512;
void* PlacedStart(void* data) noexcept;

// Default-initialises instead of zeroing, so memory that is about to be
// overwritten in full is not filled first; large arrays are reported to
// the installed advice.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <class U>
  TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    T* data = std::allocator<T>::allocate(count);
    AdviseLargeArray(data, count * sizeof(T));
    return data;
  }

  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... TArgs>
  void construct(U* place, TArgs&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<TArgs>(args)...);
  }
};

}  // namespace qx
