// A file read a chunk at a time, handed to a JSON reader a chunk at a time or
// to nlohmann's parser as a pair of input iterators: that parser asks for one
// character at a time, and a stream's per-character calls cost more than the
// parsing itself. Only one chunk is
// held, so memory follows the design, not the size of the file.
#ifndef HALVEX_SRC_CHUNK_INPUT_H
#define HALVEX_SRC_CHUNK_INPUT_H

#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace Halvex {
namespace detail {

class ChunkedFile {
 public:
  static constexpr size_t kChunk = size_t{256} << 10;

  // Throws std::runtime_error("cannot be read") when the file cannot be
  // opened, or a read fails part way.
  explicit ChunkedFile(const std::string& path) : buf_(new char[kChunk]) {
    in_.open(path, std::ios::binary);
    if (!in_) throw std::runtime_error("cannot be read");
    Refill();
  }
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    Iterator() = default;
    explicit Iterator(ChunkedFile* f) : f_(f) {}
    char operator*() const { return *f_->at_; }
    Iterator& operator++() {
      if (++f_->at_ == f_->end_) f_->Refill();
      return *this;
    }
    // Iterators compare equal when both are at the end of the file: the
    // default one stands for the end.
    bool operator==(const Iterator& o) const { return AtEnd() == o.AtEnd(); }
    bool operator!=(const Iterator& o) const { return AtEnd() != o.AtEnd(); }

   private:
    bool AtEnd() const { return f_ == nullptr || f_->at_ == f_->end_; }
    ChunkedFile* f_ = nullptr;
  };

  Iterator begin() { return Iterator(this); }
  // For a reader that takes a chunk at a time: the rest of the current
  // chunk into [p, e), or the next; false at the end of the file.
  bool Next(const char*& p, const char*& e) {
    if (at_ == end_) Refill();
    p = at_;
    e = end_;
    at_ = end_;
    return p != e;
  }
  static Iterator end() { return Iterator(); }

 private:
  // Leaves at_ == end_ at the end of the file.
  void Refill() {
    in_.read(buf_.get(), static_cast<std::streamsize>(kChunk));
    if (in_.bad()) throw std::runtime_error("cannot be read");
    at_ = buf_.get();
    end_ = at_ + in_.gcount();
  }

  std::ifstream in_;
  std::unique_ptr<char[]> buf_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace detail
}  // namespace Halvex

#endif
