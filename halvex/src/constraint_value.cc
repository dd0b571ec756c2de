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
  const Parts parts = other.Take();
  code = other.code;
  index = other.index;
  key_ = other.key_;
  Put(parts);
  return *this;
}

void ConstraintRec::Release() {
  if ((flags_ & kOnHeap) != 0) delete[] heap_;
  flags_ = 0;
  heap_ = nullptr;
  payloadSize_ = renderingSize_ = 0;
}

void ConstraintRec::Steal(ConstraintRec& other) noexcept {
  code = other.code;
  flags_ = other.flags_;
  index = other.index;
  payloadSize_ = other.payloadSize_;
  renderingSize_ = other.renderingSize_;
  key_ = other.key_;
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.flags_ = 0;
  other.heap_ = nullptr;
  other.payloadSize_ = other.renderingSize_ = 0;
}

ConstraintRec::Parts ConstraintRec::Take() const {
  Parts parts;
  const char* at = Bytes();
  if ((flags_ & kFail) != 0) {
    std::memcpy(&parts.fail, at, 8);
    at += 8;
  }
  if ((flags_ & kNumber) != 0) {
    parts.hasNumber = true;
    std::memcpy(parts.number, at, 8);
    at += 8;
  }
  parts.payload.assign(at, payloadSize_);
  at += payloadSize_;
  parts.rendered = HasRendering();
  parts.rendering.assign(at, renderingSize_);
  return parts;
}

void ConstraintRec::Put(const Parts& parts) {
  Release();
  const size_t size = (parts.fail != 0 ? 8 : 0) + (parts.hasNumber ? 8 : 0) + parts.payload.size() +
                      parts.rendering.size();
  char* out = bytes_;
  if (size > sizeof bytes_) {
    heap_ = new char[size];
    flags_ = kOnHeap;
    out = heap_;
  }
  if (parts.fail != 0) {
    std::memcpy(out, &parts.fail, 8);
    out += 8;
    flags_ |= kFail;
  }
  if (parts.hasNumber) {
    std::memcpy(out, parts.number, 8);
    out += 8;
    flags_ |= kNumber;
  }
  if (!parts.payload.empty()) std::memcpy(out, parts.payload.data(), parts.payload.size());
  out += parts.payload.size();
  if (!parts.rendering.empty()) std::memcpy(out, parts.rendering.data(), parts.rendering.size());
  if (parts.rendered) flags_ |= kRendered;
  payloadSize_ = static_cast<uint32_t>(parts.payload.size());
  renderingSize_ = static_cast<uint32_t>(parts.rendering.size());
}

uint64_t ConstraintRec::Fail() const {
  uint64_t mask = 0;
  if ((flags_ & kFail) != 0) std::memcpy(&mask, Bytes(), 8);
  return mask;
}

void ConstraintRec::SetFail(uint64_t mask) {
  Parts parts = Take();
  parts.fail = mask;
  Put(parts);
}

int32_t ConstraintRec::IntValue() const {
  if (code != 1 || (flags_ & kNumber) == 0) return 0;
  int32_t v;
  std::memcpy(&v, Bytes() + ((flags_ & kFail) != 0 ? 8 : 0), sizeof v);
  return v;
}

double ConstraintRec::DoubleValue() const {
  if (code != 2 || (flags_ & kNumber) == 0) return 0.0;
  double v;
  std::memcpy(&v, Bytes() + ((flags_ & kFail) != 0 ? 8 : 0), sizeof v);
  return v;
}

int32_t ConstraintRec::IntAt(size_t i) const {
  int32_t v;
  std::memcpy(&v, Bytes() + PayloadOffset() + i * sizeof v, sizeof v);
  return v;
}

double ConstraintRec::DoubleAt(size_t i) const {
  double v;
  std::memcpy(&v, Bytes() + PayloadOffset() + i * sizeof v, sizeof v);
  return v;
}

std::string_view ConstraintRec::Rendering() const {
  if (!HasRendering()) return std::string_view();
  return std::string_view(Bytes() + PayloadOffset() + payloadSize_, renderingSize_);
}

void ConstraintRec::SetInt(int32_t v) {
  Parts parts = Take();
  code = 1;
  parts.hasNumber = true;
  std::memset(parts.number, 0, 8);
  std::memcpy(parts.number, &v, sizeof v);
  parts.payload.clear();
  Put(parts);
}

void ConstraintRec::SetDouble(double v) {
  Parts parts = Take();
  code = 2;
  parts.hasNumber = true;
  std::memcpy(parts.number, &v, sizeof v);
  parts.payload.clear();
  Put(parts);
}

void ConstraintRec::SetText(std::string_view text) {
  Parts parts = Take();
  code = 3;
  parts.hasNumber = false;
  parts.payload.assign(text.data(), text.size());
  Put(parts);
}

void ConstraintRec::SetInts(const std::vector<int32_t>& values) {
  Parts parts = Take();
  code = 4;
  parts.hasNumber = false;
  parts.payload.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(int32_t));
  Put(parts);
}

void ConstraintRec::SetDoubles(const std::vector<double>& values) {
  Parts parts = Take();
  code = 5;
  parts.hasNumber = false;
  parts.payload.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
  Put(parts);
}

void ConstraintRec::SetRendering(std::string_view text) {
  Parts parts = Take();
  parts.rendered = true;
  parts.rendering.assign(text.data(), text.size());
  Put(parts);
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
  std::string out;
  AppendDouble(out, value);
  return out;
}

void AppendDouble(std::string& out, double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void AppendInt(std::string& out, int32_t value) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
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

// The decimal number text (IsDecimalNumber) as a double with '.' for its
// point whatever the locale; beyond the range of a double, +-HUGE_VAL or a
// signed zero, as strtod gives them.
double DecimalToDouble(std::string_view t) {
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  double d = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: which, from the place of the first nonzero digit.
    long long place = 0;
    size_t i = 0;
    while (i < t.size() && t[i] == '0') ++i;
    size_t whole = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++whole;
    if (whole > 0) {
      place = static_cast<long long>(whole);
    } else if (i < t.size() && t[i] == '.') {
      for (++i; i < t.size() && t[i] == '0'; ++i) --place;
    }
    const size_t e = t.find_first_of("eE");
    if (e != std::string_view::npos) {
      long long exp = 0;
      size_t k = e + 1;
      const bool minus = k < t.size() && t[k] == '-';
      if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
      for (; k < t.size() && exp < 100000; ++k) exp = exp * 10 + (t[k] - '0');
      place += minus ? -exp : exp;
    }
    d = place > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -d : d;
}

bool TextNumber(std::string_view text, double& d, bool& whole, int32_t& i) {
  if (!IsDecimalNumber(text)) return false;  // then without a zero byte
  d = DecimalToDouble(text);
  whole = std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int32_t>::min() &&
          d <= std::numeric_limits<int32_t>::max();
  if (whole) i = static_cast<int32_t>(d);
  return true;
}

void FillText(std::string_view text, ConstraintData& data) {
  // The answer is the text up to a zero byte, as a C string would be.
  data.StringValue.str().assign(text.substr(0, text.find('\0')));
  double d = 0;
  bool whole = false;
  int32_t i = 0;
  if (TextNumber(text, d, whole, i)) {
    data.DoubleValue = d;
    if (whole) data.IntValue = i;
  }
}

void FillValue(const ConstraintRec& rec, ConstraintData& data) { FillValueOf(rec, data); }

std::string RenderValue(const ConstraintRec& rec) { return RenderValueOf(rec); }

}  // namespace detail
}  // namespace Halvex
