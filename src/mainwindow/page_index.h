// A page's index (where its display lines start, their UTF-16 offsets, its line-break marks): a
// vector while the page is in memory, a view into the spill file once the page was moved there.
#pragma once

#include <span>
#include <vector>

template <typename T> class PageIndex {
public:
  using const_iterator = T const *;

  const_iterator begin() const { return items().data(); }
  const_iterator end() const { return items().data() + items().size(); }
  std::size_t size() const { return items().size(); }
  bool empty() const { return items().empty(); }
  T const &operator[](std::size_t i) const { return items()[i]; }
  T const &back() const { return items().back(); }
  std::span<T const> items() const { return moved_ ? view_ : std::span<T const>(owned_); }

  // Only while the page is in memory.
  void push_back(T value) { owned_.push_back(value); }
  void pop_back() { owned_.pop_back(); }
  template <typename It> void assign(It first, It last) { owned_.assign(first, last); }

  // From now on the items are read from `view`, which holds the same items.
  void moveTo(std::span<T const> view) {
    owned_ = std::vector<T>();
    view_ = view;
    moved_ = true;
  }

private:
  std::vector<T> owned_;
  std::span<T const> view_;
  bool moved_ = false;
};
