#pragma once
// A list that is cut at its front and grown at its back, in storage kept for it: a cut only
// moves the list's start, and the live part goes back to the start of the storage only when
// the back runs out of room, once in many cuts. So the treadmill's lists neither allocate
// nor move their whole content per segment.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vm {

template <typename T>
class ShiftList {
  public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return store_.data() + head_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T& operator[](size_t i) const { return store_[head_ + i]; }
    T& operator[](size_t i) { return store_[head_ + i]; }
    const T& front() const { return store_[head_]; }
    const T& back() const { return store_[head_ + size_ - 1]; }

    void clear() { head_ = size_ = 0; }
    void swap(ShiftList& other) noexcept {
        store_.swap(other.store_);
        std::swap(head_, other.head_);
        std::swap(size_, other.size_);
    }
    void assign(const T* first, const T* last) {
        clear();
        reserve(static_cast<size_t>(last - first));
        std::copy(first, last, store_.begin());
        size_ = static_cast<size_t>(last - first);
    }
    // Room for `n` items, and as many again, so that a list of about n items moves back
    // to the start only once per n cut items.
    void reserve(size_t n) {
        if (store_.size() < 2 * n) {
            Compact();
            store_.resize(2 * n);
        }
    }
    void push_back(const T& v) {
        if (head_ + size_ == store_.size()) {
            if (head_ > 0)
                Compact();
            else
                store_.resize(std::max<size_t>(8, 2 * store_.size()));
        }
        store_[head_ + size_++] = v;
    }
    void pop_back() {
        if (size_ > 0 && --size_ == 0) head_ = 0;
    }
    // Drops the first `count` items (all of them when there are fewer).
    void DropFront(size_t count) {
        count = std::min(count, size_);
        head_ += count;
        size_ -= count;
        if (size_ == 0) head_ = 0;
    }

  private:
    void Compact() {
        if (head_ == 0) return;
        std::copy(store_.begin() + static_cast<std::ptrdiff_t>(head_),
                  store_.begin() + static_cast<std::ptrdiff_t>(head_ + size_), store_.begin());
        head_ = 0;
    }
    std::vector<T> store_;
    size_t head_ = 0, size_ = 0;
};

}  // namespace vm
