// The image reader on damaged image bytes: the header is sealed to match a
// scratch database, so the input reaches the arrays, then everything the
// access layer reads from the mapped image.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flat.h"
#include "fuzz_support.h"
#include "image.h"
#include "loader.h"

namespace {

// A scratch database directory of this process, and its stamp.
struct Scratch {
  std::string dir;
  Halvex::detail::Stamp stamp;
};

const Scratch& TheScratch() {
  static const Scratch scratch = [] {
    Scratch s;
    s.dir = fuzz::ScratchFile(".imgdir", nullptr, 0);  // a name of this process
    std::remove(s.dir.c_str());
    if (::mkdir(s.dir.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
    Halvex::DesignModel model;
    std::string error;
    const std::string db = s.dir + "/design.db";
    std::remove(db.c_str());
    if (!Halvex::detail::LoadDescription(R"({"halvex": 1, "snapshots": [{"name": "S", "configs": [{"name": "C"}]}]})",
                                         "scratch.json", model, error) ||
        !Halvex::detail::WriteDatabase(*model.Flat(), db, error, Halvex::detail::NewDatabaseId()) ||
        !Halvex::detail::StampOf(db, s.stamp, error))
      std::abort();
    return s;
  }();
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& scratch = TheScratch();
  std::vector<uint64_t> words(size / 8 + 1);
  auto* bytes = reinterpret_cast<unsigned char*>(words.data());
  if (size > 0) std::memcpy(bytes, data, size);
  Halvex::detail::SealImage(bytes, size, scratch.stamp);

  // The configurations the image names, as far as its header lets them be read.
  std::vector<std::pair<std::string, std::string>> configs;
  Halvex::detail::Flat flat;
  std::string reason;
  if (Halvex::detail::AttachImage(bytes, size, scratch.stamp, flat, reason)) {
    for (uint32_t s = 0; s < flat.snapshots.n && configs.size() < 16; ++s) {
      const auto& snap = flat.snapshots.p[s];
      std::string_view sname, cname;
      flat.Text(snap.h.name, sname);
      for (uint32_t c = snap.configs.begin; c < snap.configs.begin + snap.configs.count && c < flat.configs.n; ++c)
        if (flat.Text(flat.configs.p[c].h.name, cname)) configs.emplace_back(std::string(sname), std::string(cname));
    }
  }
  const std::string image = scratch.dir + "/design.vimg";
  FILE* f = std::fopen(image.c_str(), "wb");
  if (f == nullptr || (size > 0 && std::fwrite(bytes, 1, size, f) != size)) std::abort();
  std::fclose(f);
  fuzz::WalkThroughApi(scratch.dir, configs);
  return 0;
}
