#include "constraint_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace Halvex {
namespace detail {

const std::string* InternKey(std::string_view key) {
  // Lives until the library is unloaded, after every design is closed;
  // records only read it, so none is destroyed through it.
  static std::mutex lock;
  static std::unordered_set<std::string> keys;
  std::lock_guard<std::mutex> hold(lock);
  return &*keys.emplace(key).first;
}

ConstraintRec& ConstraintRec::operator=(const ConstraintRec& other) {
  if (this == &other) return *this;
  const std::string payload(other.Payload());
  const std::string rendering(other.Rendering());
  code = other.code;
  index = other.index;
  fail = other.fail;
  key_ = other.key_;
  value_ = other.value_;
  Store(payload, rendering);
  flags_ = static_cast<uint8_t>((flags_ & ~kRendered) | (other.flags_ & kRendered));
  return *this;
}

void ConstraintRec::Release() {
  if ((flags_ & kOnHeap) != 0) delete[] heap_;
  flags_ = static_cast<uint8_t>(flags_ & ~kOnHeap);
  heap_ = nullptr;
}

void ConstraintRec::Steal(ConstraintRec& other) noexcept {
  code = other.code;
  flags_ = other.flags_;
  index = other.index;
  fail = other.fail;
  payloadSize_ = other.payloadSize_;
  renderingSize_ = other.renderingSize_;
  key_ = other.key_;
  value_ = other.value_;
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.flags_ = 0;
  other.heap_ = nullptr;
  other.payloadSize_ = other.renderingSize_ = 0;
}

void ConstraintRec::Store(std::string_view payload, std::string_view rendering) {
  Release();
  const size_t size = payload.size() + rendering.size();
  char* out = bytes_;
  if (size > sizeof bytes_) {
    heap_ = new char[size];
    flags_ = static_cast<uint8_t>(flags_ | kOnHeap);
    out = heap_;
  }
  if (!payload.empty()) std::memcpy(out, payload.data(), payload.size());
  if (!rendering.empty()) std::memcpy(out + payload.size(), rendering.data(), rendering.size());
  payloadSize_ = static_cast<uint32_t>(payload.size());
  renderingSize_ = static_cast<uint32_t>(rendering.size());
}

int32_t ConstraintRec::IntAt(size_t i) const {
  int32_t v;
  std::memcpy(&v, Bytes() + i * sizeof v, sizeof v);
  return v;
}

double ConstraintRec::DoubleAt(size_t i) const {
  double v;
  std::memcpy(&v, Bytes() + i * sizeof v, sizeof v);
  return v;
}

std::string_view ConstraintRec::Rendering() const {
  if (!HasRendering()) return std::string_view();
  return std::string_view(Bytes() + payloadSize_, renderingSize_);
}

void ConstraintRec::SetInt(int32_t v) {
  const std::string rendering(Rendering());
  code = 1;
  value_.d = 0;
  value_.i = v;
  Store(std::string_view(), rendering);
}

void ConstraintRec::SetDouble(double v) {
  const std::string rendering(Rendering());
  code = 2;
  value_.d = v;
  Store(std::string_view(), rendering);
}

void ConstraintRec::SetText(std::string_view text) {
  const std::string rendering(Rendering());
  code = 3;
  value_.d = 0;
  Store(text, rendering);
}

void ConstraintRec::SetInts(const std::vector<int32_t>& values) {
  const std::string rendering(Rendering());
  code = 4;
  value_.d = 0;
  Store(std::string_view(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(int32_t)), rendering);
}

void ConstraintRec::SetDoubles(const std::vector<double>& values) {
  const std::string rendering(Rendering());
  code = 5;
  value_.d = 0;
  Store(std::string_view(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double)), rendering);
}

void ConstraintRec::SetRendering(std::string_view text) {
  const std::string payload(Payload());
  Store(payload, text);
  flags_ = static_cast<uint8_t>(flags_ | kRendered);
}

std::vector<int32_t> ConstraintRec::Ints() const {
  std::vector<int32_t> out(IntCount());
  for (size_t i = 0; i < out.size(); ++i) out[i] = IntAt(i);
  return out;
}

std::vector<double> ConstraintRec::Doubles() const {
  std::vector<double> out(DoubleCount());
  for (size_t i = 0; i < out.size(); ++i) out[i] = DoubleAt(i);
  return out;
}

std::string FormatDouble(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

bool IsDecimalNumber(std::string_view t) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - start;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

void FillValue(const ConstraintRec& rec, ConstraintData& data) {
  data.Type = rec.code;
  switch (rec.code) {
    case CT_INTEGER:
      data.IntValue = rec.IntValue();
      data.DoubleValue = rec.IntValue();
      break;
    case CT_DOUBLE:
      data.DoubleValue = rec.DoubleValue();
      break;
    case CT_TEXT: {
      const std::string text(rec.Text());
      data.StringValue = text.c_str();
      if (IsDecimalNumber(text)) {
        const double d = std::strtod(text.c_str(), nullptr);
        data.DoubleValue = d;
        if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int32_t>::min() &&
            d <= std::numeric_limits<int32_t>::max())
          data.IntValue = static_cast<int32_t>(d);
      }
      break;
    }
    case CT_INTEGER_LIST:
      data.IntList.Clear();
      for (size_t i = 0; i < rec.IntCount(); ++i) data.IntList.Add(rec.IntAt(i));
      break;
    case CT_DOUBLE_LIST:
      data.DoubleList.Clear();
      for (size_t i = 0; i < rec.DoubleCount(); ++i) data.DoubleList.Add(rec.DoubleAt(i));
      break;
    default:
      break;
  }
}

std::string RenderValue(const ConstraintRec& rec) {
  if (rec.HasRendering()) return std::string(rec.Rendering());
  std::string out;
  switch (rec.code) {
    case CT_INTEGER:
      return std::to_string(rec.IntValue());
    case CT_DOUBLE:
      return FormatDouble(rec.DoubleValue());
    case CT_TEXT:
      return std::string(rec.Text());
    case CT_INTEGER_LIST:
      for (size_t i = 0; i < rec.IntCount(); ++i) {
        if (i) out += ',';
        out += std::to_string(rec.IntAt(i));
      }
      return out;
    case CT_DOUBLE_LIST:
      for (size_t i = 0; i < rec.DoubleCount(); ++i) {
        if (i) out += ',';
        out += FormatDouble(rec.DoubleAt(i));
      }
      return out;
    default:
      return out;
  }
}

}  // namespace detail
}  // namespace Halvex
