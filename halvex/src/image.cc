#include "image.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>


#include "loader.h"
#include "os.h"

namespace Halvex {
namespace detail {
namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'H', 'V', 'X', 'I', 'M', 'A', 'G', 'E'};

struct Header {
  char magic[8];
  uint32_t version;
  uint32_t arrays;     // kArrayCount
  uint64_t fileSize;   // the whole image
  char id[32];         // the database's id
  uint64_t dbSize;
  int64_t dbMtime;
  uint64_t topFail;
  uint64_t sum;        // FNV-1a of the header with sum zero
  uint64_t elementSize[kArrayCount];
  uint64_t offset[kArrayCount];  // from the end of the header
  uint64_t count[kArrayCount];
};
static_assert(sizeof(Header) % 8 == 0, "the arrays after the header stay aligned");

uint64_t SumOf(Header h) {
  h.sum = 0;
  uint64_t s = 14695981039346656037ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(&h);
  for (size_t i = 0; i < sizeof h; ++i) s = (s ^ p[i]) * 1099511628211ULL;
  return s;
}

void CopyId(char (&out)[32], const std::string& id) {
  std::memset(out, 0, sizeof out);
  std::memcpy(out, id.data(), std::min(id.size(), sizeof out));
}

}  // namespace

std::string ImagePathFor(const std::string& databaseFile) {
  const std::string ext = ".db";
  if (databaseFile.size() > ext.size() && databaseFile.compare(databaseFile.size() - ext.size(), ext.size(), ext) == 0)
    return databaseFile.substr(0, databaseFile.size() - ext.size()) + ".vimg";
  return databaseFile + ".vimg";
}

std::string NewDatabaseId() {
  std::random_device device;
  std::mt19937_64 mix(device() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(mix() ^ device()),
                static_cast<unsigned long long>(mix()));
  return out;
}

bool StampOf(const std::string& databaseFile, Stamp& stamp, std::string& error) {
  std::error_code ec;
  const uint64_t size = fs::file_size(databaseFile, ec);
  if (ec) {
    error = databaseFile + ": " + ec.message();
    return false;
  }
  const auto mtime = fs::last_write_time(databaseFile, ec);
  if (ec) {
    error = databaseFile + ": " + ec.message();
    return false;
  }
  std::string id;
  if (!ReadDatabaseId(databaseFile, id, error)) return false;
  stamp.id = id.size() == 32 ? id : std::string();
  stamp.size = size;
  stamp.mtime = static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count());
  return true;
}

bool WriteImage(const Model& model, const Stamp& stamp, const std::string& path, std::string& error) {
  std::vector<uint64_t> bytes;
  Layout layout;
  if (!Flatten(model, bytes, layout, error)) {
    error = path + ": " + error;
    return false;
  }
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kImageVersion;
  h.arrays = kArrayCount;
  h.fileSize = sizeof h + bytes.size() * 8;
  CopyId(h.id, stamp.id);
  h.dbSize = stamp.size;
  h.dbMtime = stamp.mtime;
  h.topFail = model.fail;
  for (uint32_t i = 0; i < kArrayCount; ++i) {
    h.elementSize[i] = ElementSize(static_cast<Arr>(i));
    h.offset[i] = layout.offset[i];
    h.count[i] = layout.count[i];
  }
  h.sum = SumOf(h);

  // .NAME.PID.N.tmp beside it: a killed writer's leftovers are known by it.
  static std::atomic<unsigned> counter{0};
  const fs::path target(path);
  const std::string temp = (target.parent_path() / ("." + target.filename().string() + "." +
                                                    std::to_string(CurrentProcessId()) + "." + std::to_string(++counter) + ".tmp"))
                               .string();
  bool ok = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() * 8));
    out.flush();
    ok = static_cast<bool>(out);
  }
  std::error_code ec;
  if (!ok) {
    error = path + ": cannot write the image";
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, path, ec);
  if (ec) {
    error = path + ": cannot replace: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool AttachImage(const unsigned char* data, size_t size, const Stamp& stamp, Flat& flat, std::string& reason) {
  Header h;
  if (size < sizeof h) {
    reason = "shorter than its header";
    return false;
  }
  std::memcpy(&h, data, sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    reason = "not an image";
    return false;
  }
  if (h.version != kImageVersion || h.arrays != kArrayCount) {
    reason = "format version " + std::to_string(h.version) + ", this library reads " + std::to_string(kImageVersion);
    return false;
  }
  if (h.sum != SumOf(h)) {
    reason = "damaged header";
    return false;
  }
  if (h.fileSize != size) {
    reason = "truncated or extended: " + std::to_string(size) + " bytes, the header says " + std::to_string(h.fileSize);
    return false;
  }
  char id[32];
  CopyId(id, stamp.id);
  if (std::memcmp(id, h.id, sizeof id) != 0 || h.dbSize != stamp.size || h.dbMtime != stamp.mtime) {
    reason = "written for another database (id, size or modification time differ)";
    return false;
  }
  Layout layout;
  for (uint32_t i = 0; i < kArrayCount; ++i) {
    if (h.elementSize[i] != ElementSize(static_cast<Arr>(i))) {
      reason = "array " + std::to_string(i) + " has elements of another size";
      return false;
    }
    layout.offset[i] = h.offset[i];
    layout.count[i] = h.count[i];
  }
  if (!Attach(data + sizeof h, size - sizeof h, layout, flat, reason)) return false;
  flat.fail = h.topFail;
  return true;
}

bool SealImage(unsigned char* data, size_t size, const Stamp& stamp) {
  Header h;
  if (size < sizeof h) return false;
  std::memcpy(&h, data, sizeof h);
  h.fileSize = size;
  CopyId(h.id, stamp.id);
  h.dbSize = stamp.size;
  h.dbMtime = stamp.mtime;
  h.sum = SumOf(h);
  std::memcpy(data, &h, sizeof h);
  return true;
}

bool MapImage(const std::string& path, const Stamp& stamp, Flat& flat, std::string& reason) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    reason = "no image";
    return false;
  }
  std::unique_ptr<Mapped> map = MapFile(path, reason);
  if (!map) return false;
  if (!AttachImage(map->Data(), map->Size(), stamp, flat, reason)) return false;
  flat.mapped = std::move(map);
  return true;
}

}  // namespace detail
}  // namespace Halvex
