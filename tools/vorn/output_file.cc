#include <utility>

#include "commands.h"
#include "output.h"
#include "shared/platform.h"

namespace vorn_tool {

namespace {

constexpr size_t kBlock = 64 * 1024;

vorn::Platform& Os() { return *vorn::Platform::Current(); }

}  // namespace

OutputBuffer::OutputBuffer() : block_(kBlock) { setp(block_.data(), block_.data() + block_.size()); }

void OutputBuffer::SetFailed(const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  reason_ = reason;
}

bool OutputBuffer::Flush() {
  const size_t held = static_cast<size_t>(pptr() - pbase());
  setp(block_.data(), block_.data() + block_.size());
  if (failed_) return false;
  std::string reason;
  if (held > 0 && !Write(block_.data(), held, reason)) SetFailed(reason);
  return !failed_;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize OutputBuffer::xsputn(const char* data, std::streamsize size) {
  if (size < static_cast<std::streamsize>(block_.size())) return std::streambuf::xsputn(data, size);
  // A block at least as large as ours goes on as it is, after what is held.
  if (!Flush()) return 0;
  std::string reason;
  if (!Write(data, static_cast<size_t>(size), reason)) {
    SetFailed(reason);
    return 0;
  }
  return size;
}

int OutputBuffer::sync() { return Flush() ? 0 : -1; }

bool OutputFile::HandleBuffer::Write(const char* data, size_t size, std::string& reason) {
  if (Os().WriteToFile(handle, data, size)) return true;
  reason = Os().LastErrorLine();
  return false;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), stream_(&buffer_) {}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open() {
  vorn::Platform::WriteTarget target;
  if (!Os().ExamineWriteTarget(path_, target)) return Fail(Os().LastErrorLine());
  target_ = target.path;
  if (target.replace) {
    std::string temp;
    buffer_.handle = Os().CreateFileBeside(target_, target.exists ? target.permissions : 0, temp);
    if (buffer_.handle != -1) temp_ = temp;
  } else {
    buffer_.handle = Os().OpenForWriting(target_);
  }
  if (buffer_.handle == -1) return Fail(Os().LastErrorLine());
  return true;
}

bool OutputFile::Commit() {
  if (buffer_.handle == -1) return Fail("not open");
  stream_.flush();
  if (!buffer_.Flush()) return Fail(buffer_.Reason());
  // A pipe or device has nothing to sync; a renamed file must be whole on disk first.
  if (!temp_.empty() && !Os().SyncFile(buffer_.handle)) return Fail(Os().LastErrorLine());
  const intptr_t handle = buffer_.handle;
  buffer_.handle = -1;
  if (!Os().CloseFile(handle)) return Fail(Os().LastErrorLine());
  if (!temp_.empty()) {
    if (!Os().RenameOver(temp_, target_)) return Fail(Os().LastErrorLine());
    temp_.clear();
  }
  return true;
}

bool OutputFile::Fail(const std::string& reason) {
  PrintError("cannot write " + path_ + ": " + reason);
  Discard();
  return false;
}

void OutputFile::Discard() {
  if (buffer_.handle != -1) Os().CloseFile(buffer_.handle);
  buffer_.handle = -1;
  buffer_.SetFailed("closed");
  if (!temp_.empty()) Os().RemoveFile(temp_);
  temp_.clear();
}

bool WriteOutputFile(const std::string& path, const std::string& text) {
  OutputFile file(path);
  if (!file.Open()) return false;
  file.Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
  return file.Commit();
}

}  // namespace vorn_tool
