// The image: the flat model's bytes in a file written beside design.db, with
// a header that ties it to that database. Opening it is mapping it and
// checking the header; nothing is read from the database itself but its id
// and the first 100 bytes of the file.
#ifndef HALVEX_SRC_IMAGE_H
#define HALVEX_SRC_IMAGE_H

#include <cstdint>
#include <string>

#include "flat.h"
#include "halvex/version.h"
#include "model.h"

namespace Halvex {
namespace detail {

constexpr uint32_t kImageVersion = kImageFormatVersion;

// What ties an image to its database: an id stored in both, the database
// file's size and modification time, and the two numbers of its header that
// SQLite changes with every committed write (an edit that keeps the size and
// puts the time back still moves them). In WAL mode a write changes neither,
// so no image answers for such a database: refusal says so.
struct Stamp {
  std::string id;  // 32 hex digits; empty for a database written without one
  uint64_t size = 0;
  int64_t mtime = 0;           // nanoseconds of the file clock
  uint32_t changeCounter = 0;  // the header's file change counter (offset 24)
  uint32_t schemaCookie = 0;   // the header's schema cookie (offset 40)
  std::string refusal;         // why no image may answer for the database; empty when one may

  // The same database file in the same state; refusal aside.
  bool operator==(const Stamp& o) const {
    return id == o.id && size == o.size && mtime == o.mtime && changeCounter == o.changeCounter &&
           schemaCookie == o.schemaCookie;
  }
  bool operator!=(const Stamp& o) const { return !(*this == o); }
};

// The image beside a database file: NAME.db gives NAME.vimg, any other name
// gets ".vimg" appended.
std::string ImagePathFor(const std::string& databaseFile);
// A new random id for a database and its image.
std::string NewDatabaseId();
// The stamp of the database file as it is now: its meta image_id, size,
// modification time and header numbers, with a refusal when it is in WAL
// mode (its header says so, or a -wal file is beside it). False with error
// when it cannot be read.
bool StampOf(const std::string& databaseFile, Stamp& stamp, std::string& error);

// Writes model as an image at path for the database stamp describes,
// through a temporary file renamed over path; refused for a stamp with a
// refusal.
bool WriteImage(const Model& model, const Stamp& stamp, const std::string& path, std::string& error);
// Maps the image at path into flat when it is sound and belongs to the
// database as stamp describes it (a stamp with a refusal has none);
// otherwise false with reason.
bool MapImage(const std::string& path, const Stamp& stamp, Flat& flat, std::string& reason);
// The same check on bytes in memory; the bytes must outlive flat.
bool AttachImage(const unsigned char* data, size_t size, const Stamp& stamp, Flat& flat, std::string& reason);
// Makes the header of the image bytes claim their size and stamp, with a
// sum to match, as the writer would: the fuzz target's way past the header
// checks to the arrays. False when data is shorter than a header.
bool SealImage(unsigned char* data, size_t size, const Stamp& stamp);

}  // namespace detail
}  // namespace Halvex

#endif
