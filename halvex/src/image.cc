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
#include "shared/platform.h"
#include "untrusted_db.h"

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
  uint32_t dbChangeCounter;
  uint32_t dbSchemaCookie;
  uint64_t topFail;
  uint64_t sum;        // FNV-1a of the header with sum zero
  uint64_t elementSize[kArrayCount];
  uint64_t offset[kArrayCount];  // from the end of the header
  uint64_t count[kArrayCount];
};
static_assert(sizeof(Header) % 8 == 0, "the arrays after the header stay aligned");
// Magic and version come first in every format, so an image of another
// version is known as such whatever its header holds after them.
constexpr size_t kVersionPrefix = sizeof(kMagic) + sizeof(uint32_t);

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

void PutStamp(Header& h, const Stamp& stamp) {
  CopyId(h.id, stamp.id);
  h.dbSize = stamp.size;
  h.dbMtime = stamp.mtime;
  h.dbChangeCounter = stamp.changeCounter;
  h.dbSchemaCookie = stamp.schemaCookie;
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
  // The first 100 bytes only: the stamp costs no reading of the file.
  DatabaseHeader header;
  std::string reason;
  if (!ReadDatabaseHeader(databaseFile, header, reason)) {
    error = databaseFile + ": " + reason;
    return false;
  }
  const std::string log = databaseFile + "-wal";
  const bool logBeside = fs::exists(log, ec);
  std::string id;
  if (!ReadDatabaseId(databaseFile, id, error)) return false;
  stamp.id = id.size() == 32 ? id : std::string();
  stamp.size = size;
  stamp.mtime = static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count());
  stamp.changeCounter = header.changeCounter;
  stamp.schemaCookie = header.schemaCookie;
  // A write in WAL mode may leave size, time and header as they were.
  stamp.refusal.clear();
  if (header.wal)
    stamp.refusal = "the database is in WAL mode, where a write need not change the header an image is checked against";
  else if (logBeside)
    stamp.refusal = "a write-ahead log " + fs::path(log).filename().string() +
                    " is beside the database (WAL mode), where a write need not change the header an image is "
                    "checked against";
  return true;
}

bool WriteImage(const Flat& model, const Stamp& stamp, const std::string& path, std::string& error) {
  if (!stamp.refusal.empty()) {
    error = path + ": no image is written: " + stamp.refusal;
    return false;
  }
  // The arrays go out as they lie in memory, each padded to 8 bytes.
  Layout layout;
  const unsigned char* data[kArrayCount] = {};
  uint64_t at = 0;
#define HALVEX_ARR_PLACE(type, name)                                                  \
  {                                                                                   \
    const uint32_t i = static_cast<uint32_t>(Arr::name);                              \
    layout.offset[i] = at;                                                            \
    layout.count[i] = model.name.n;                                                   \
    data[i] = reinterpret_cast<const unsigned char*>(model.name.p);                   \
    at += (uint64_t{model.name.n} * sizeof(type) + 7) / 8 * 8;                        \
  }
  HALVEX_FLAT_ARRAYS(HALVEX_ARR_PLACE)
#undef HALVEX_ARR_PLACE
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kImageVersion;
  h.arrays = kArrayCount;
  h.fileSize = sizeof h + at;
  PutStamp(h, stamp);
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
                                                    std::to_string(vorn::Platform::Current()->ProcessId()) + "." + std::to_string(++counter) + ".tmp"))
                               .string();
  bool ok = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    static const char kZeros[8] = {};
    for (uint32_t i = 0; i < kArrayCount; ++i) {
      const uint64_t size = layout.count[i] * ElementSize(static_cast<Arr>(i));
      if (size != 0) out.write(reinterpret_cast<const char*>(data[i]), static_cast<std::streamsize>(size));
      out.write(kZeros, static_cast<std::streamsize>((8 - size % 8) % 8));
    }
    out.flush();
    ok = static_cast<bool>(out);
  }
  std::error_code ec;
  // Synced before the rename, so the name never stands for a part-written image.
  if (ok && !vorn::Platform::Current()->SyncClosedFile(temp)) ok = false;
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
  if (size < kVersionPrefix) {
    reason = "shorter than its header";
    return false;
  }
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    reason = "not an image";
    return false;
  }
  // Another version's header may be laid out otherwise: nothing past the
  // version is read from it.
  uint32_t version = 0;
  std::memcpy(&version, data + sizeof kMagic, sizeof version);
  if (version != kImageVersion) {
    reason = "format version " + std::to_string(version) + ", this library reads " + std::to_string(kImageVersion);
    return false;
  }
  if (size < sizeof h) {
    reason = "shorter than its header";
    return false;
  }
  std::memcpy(&h, data, sizeof h);
  if (h.arrays != kArrayCount) {
    reason = "format version " + std::to_string(h.version) + " with " + std::to_string(h.arrays) +
             " arrays, this library reads " + std::to_string(kArrayCount);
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
  Header now{};
  PutStamp(now, stamp);
  if (std::memcmp(now.id, h.id, sizeof now.id) != 0) {
    reason = "written for another database (its id differs)";
    return false;
  }
  if (h.dbSize != now.dbSize || h.dbMtime != now.dbMtime || h.dbChangeCounter != now.dbChangeCounter ||
      h.dbSchemaCookie != now.dbSchemaCookie) {
    reason = "stale stamp: the database changed since the image was written (its size, modification time, change "
             "counter or schema cookie differ)";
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
  PutStamp(h, stamp);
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
  if (!stamp.refusal.empty()) {
    reason = stamp.refusal + ": read from the database";
    return false;
  }
  std::unique_ptr<Mapped> map = vorn::Platform::Current()->MapFile(path, reason);
  if (!map) return false;
  if (!AttachImage(map->Data(), map->Size(), stamp, flat, reason)) return false;
  flat.mapped = std::move(map);
  return true;
}

}  // namespace detail
}  // namespace Halvex
