// The image: the flat model's bytes in a file written beside design.db, with
// a header that ties it to that database. Opening it is mapping it and
// checking the header; nothing is read from the database itself but its id.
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

// What ties an image to its database: an id stored in both, and the
// database file's size and modification time.
struct Stamp {
  std::string id;  // 32 hex digits; empty for a database written without one
  uint64_t size = 0;
  int64_t mtime = 0;  // nanoseconds of the file clock
};

// The image beside a database file: NAME.db gives NAME.vimg, any other name
// gets ".vimg" appended.
std::string ImagePathFor(const std::string& databaseFile);
// A new random id for a database and its image.
std::string NewDatabaseId();
// The stamp of the database file as it is now: its meta image_id, size and
// modification time. False with error when it cannot be read.
bool StampOf(const std::string& databaseFile, Stamp& stamp, std::string& error);

// Writes model as an image at path for the database stamp describes,
// through a temporary file renamed over path.
bool WriteImage(const Model& model, const Stamp& stamp, const std::string& path, std::string& error);
// Maps the image at path into flat when it is sound and belongs to the
// database as stamp describes it; otherwise false with reason.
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
