// A scratch directory for the database library's tests, removed with the
// object. Paths come out in generic form ('/'), as the database names them.
#ifndef VORN_TESTS_UNIT_HALVEX_TEMP_DIR_H
#define VORN_TESTS_UNIT_HALVEX_TEMP_DIR_H

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace halvex_test {

class TempDir {
 public:
  // prefix names the folder; it may hold a space.
  explicit TempDir(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (prefix + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).generic_string(); }
  std::string str() const { return path_.generic_string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace halvex_test

#endif
