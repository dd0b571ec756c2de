// Where the command's output goes, checked to the end: a file named on the
// command line, written whole, and standard output. A failed write is one
// line, "vorn: cannot write WHAT: REASON", and exit kExitWriteFailed.
#ifndef VORN_TOOLS_VORN_OUTPUT_H
#define VORN_TOOLS_VORN_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace vorn_tool {

// Hands its bytes on in blocks and keeps the first failure with its reason;
// after one it takes nothing more, so the stream shows the failure.
class OutputBuffer : public std::streambuf {
 public:
  OutputBuffer();
  // Hands on what is held; false once anything failed.
  bool Flush();
  bool Failed() const { return failed_; }
  const std::string& Reason() const { return reason_; }
  void SetFailed(const std::string& reason);

 protected:
  // Writes all of data; false, with reason set, when it cannot.
  virtual bool Write(const char* data, size_t size, std::string& reason) = 0;
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  std::vector<char> block_;
  bool failed_ = false;
  std::string reason_;
};

// A file the command writes, by the name it was given. A regular file (or a
// name with nothing there yet; through symbolic links, the file they name)
// is written to a temporary beside it, which replaces it on Commit, keeping
// its permissions. Anything else (a device, a pipe, a terminal, /dev/stdout)
// is written in place and never removed. Whatever fails leaves the old file
// as it was and removes the temporary.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False after printing the error line.
  bool Open();
  std::ostream& Stream() { return stream_; }
  // Flushes, syncs and closes, then renames the temporary into place; false
  // after printing the error line when any step fails.
  bool Commit();

 private:
  class HandleBuffer : public OutputBuffer {
   public:
    intptr_t handle = -1;

   protected:
    bool Write(const char* data, size_t size, std::string& reason) override;
  };
  bool Fail(const std::string& reason);
  void Discard();

  std::string path_;    // as given, for messages
  std::string target_;  // the file the temporary replaces
  std::string temp_;    // empty when writing in place, or once renamed
  HandleBuffer buffer_;
  std::ostream stream_;
};

// Writes text to path whole through an OutputFile; false after printing why.
bool WriteOutputFile(const std::string& path, const std::string& text);

// Standard output for the life of the command: std::cout goes through an
// OutputBuffer over C stdout, which is checked at the end as coreutils'
// close_stdout does (flushed, then closed; any error is a failure).
class StandardOutput {
 public:
  StandardOutput();
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Ends standard output. When anything written to it failed: prints
  // "vorn: cannot write standard output: REASON" and gives kExitWriteFailed;
  // else code.
  int Close(int code);

 private:
  class StdioBuffer : public OutputBuffer {
   public:
    size_t written = 0;

   protected:
    bool Write(const char* data, size_t size, std::string& reason) override;
  };
  StdioBuffer buffer_;
  std::streambuf* original_ = nullptr;
};

}  // namespace vorn_tool

#endif
