// Following an IPC-2581 file with expat, piece by piece: only what the
// design keeps is stored (ipc_model.h); geometry passes by unread. The file
// is bounded in nesting depth, attribute and text lengths and element count,
// and a DOCTYPE is refused before anything it declares could be used.
#ifndef VORN_IPC2581_IPC_READ_H
#define VORN_IPC2581_IPC_READ_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ipc_model.h"
#include "ipc_warnings.h"

namespace vorn_ipc {

struct Limits {
  size_t depth = 256;
  size_t attributeBytes = 1 << 20;  // one attribute's value
  size_t attributes = 256;          // on one element
  size_t textBytes = 1 << 20;       // one run of character data
  uint64_t elements = uint64_t{1} << 31;
};

class Reader {
 public:
  Reader(Document& doc, Warnings& warnings, const Limits& limits = Limits());
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // The next piece of the file; last marks the end. Throws Refused with
  // "FILE:LINE:COLUMN: reason" for a file that cannot be read.
  void Feed(const char* data, size_t size, bool last);
  // The same without a copy: the parser's own buffer of size bytes (at most
  // 1 GiB), then the n bytes read into it parsed.
  char* Buffer(size_t size);
  void Parse(size_t n, bool last);
  uint64_t Elements() const;

  struct State;  // the handlers' state (ipc_read.cc)

 private:
  void Check(int status);
  std::unique_ptr<State> s_;
};

}  // namespace vorn_ipc

#endif
