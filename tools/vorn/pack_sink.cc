#include "pack_sink.h"

#include <cstring>
#include <limits>

namespace vorn_tool {

void PackSink::Start(std::vector<uint8_t>& out, std::initializer_list<const char*> leaveOut) {
  out.clear();
  out_ = &out;
  open_.clear();
  leaveOut_.assign(leaveOut.begin(), leaveOut.end());
  leaving_ = false;
  leftDepth_ = 0;
  firstKey_ = nullptr;
}

void PackSink::Big(uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) Byte(static_cast<uint8_t>(value >> shift));
}

bool PackSink::Take() {
  if (leftDepth_ > 0) return false;
  if (leaving_) {
    leaving_ = false;
    return false;
  }
  if (!open_.empty() && !open_.back().object) ++open_.back().count;
  return true;
}

void PackSink::Str(std::string_view text) {
  const size_t n = text.size();
  if (n <= 31) {
    Byte(static_cast<uint8_t>(0xa0 | n));
  } else if (n <= 0xff) {
    Byte(0xd9);
    Big(n, 1);
  } else if (n <= 0xffff) {
    Byte(0xda);
    Big(n, 2);
  } else {
    Byte(0xdb);
    Big(n, 4);
  }
  Raw(text.data(), n);
}

void PackSink::Open(bool object) {
  if (leftDepth_ > 0 || leaving_) {
    leaving_ = false;
    ++leftDepth_;
    return;
  }
  Take();
  // The header's size waits on the count: room for the largest, closed up
  // when the container ends.
  open_.push_back(Level{out_->size(), 0, object});
  out_->resize(out_->size() + 5);
  if (object && open_.size() == 1 && firstKey_ != nullptr) {
    Key(firstKey_);
    Int(firstValue_);
  }
}

void PackSink::Close() {
  if (leftDepth_ > 0) {
    --leftDepth_;
    return;
  }
  if (open_.empty()) return;
  const Level level = open_.back();
  open_.pop_back();
  uint8_t header[5];
  size_t size = 1;
  const uint32_t n = level.count;
  if (n <= 15) {
    header[0] = static_cast<uint8_t>((level.object ? 0x80 : 0x90) | n);
  } else if (n <= 0xffff) {
    header[0] = level.object ? 0xde : 0xdc;
    header[1] = static_cast<uint8_t>(n >> 8);
    header[2] = static_cast<uint8_t>(n);
    size = 3;
  } else {
    header[0] = level.object ? 0xdf : 0xdd;
    for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
    size = 5;
  }
  uint8_t* base = out_->data() + level.at;
  const size_t body = out_->size() - level.at - 5;
  if (size < 5) std::memmove(base + size, base + 5, body);
  std::memcpy(base, header, size);
  out_->resize(level.at + size + body);
}

void PackSink::Key(std::string_view key) {
  if (leftDepth_ > 0 || open_.empty()) return;
  if (open_.size() == 1) {
    for (const std::string_view name : leaveOut_) {
      if (name == key) {
        leaving_ = true;
        return;
      }
    }
  }
  ++open_.back().count;
  Str(key);
}

void PackSink::Null() {
  if (Take()) Byte(0xc0);
}

void PackSink::Bool(bool value) {
  if (Take()) Byte(value ? 0xc3 : 0xc2);
}

void PackSink::Int(long long value) {
  if (!Take()) return;
  // The smallest form that holds the value, as the library picks it.
  if (value >= 0) {
    const auto u = static_cast<uint64_t>(value);
    if (u < 128) {
      Byte(static_cast<uint8_t>(u));
    } else if (u <= 0xff) {
      Byte(0xcc);
      Big(u, 1);
    } else if (u <= 0xffff) {
      Byte(0xcd);
      Big(u, 2);
    } else if (u <= 0xffffffffu) {
      Byte(0xce);
      Big(u, 4);
    } else {
      Byte(0xcf);
      Big(u, 8);
    }
    return;
  }
  const auto bits = static_cast<uint64_t>(value);
  if (value >= -32) {
    Byte(static_cast<uint8_t>(bits));
  } else if (value >= std::numeric_limits<int8_t>::min()) {
    Byte(0xd0);
    Big(bits, 1);
  } else if (value >= std::numeric_limits<int16_t>::min()) {
    Byte(0xd1);
    Big(bits, 2);
  } else if (value >= std::numeric_limits<int32_t>::min()) {
    Byte(0xd2);
    Big(bits, 4);
  } else {
    Byte(0xd3);
    Big(bits, 8);
  }
}

void PackSink::Double(double value) {
  if (!Take()) return;
  // Single precision where that holds the value exactly, as the library
  // writes it; NaN never compares equal, so it goes in full.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
  const bool single = value >= static_cast<double>(std::numeric_limits<float>::lowest()) &&
                      value <= static_cast<double>(std::numeric_limits<float>::max()) &&
                      static_cast<double>(static_cast<float>(value)) == value;
#pragma GCC diagnostic pop
  if (single) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Byte(0xca);
    Big(bits, 4);
  } else {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Byte(0xcb);
    Big(bits, 8);
  }
}

void PackSink::String(std::string_view value) {
  if (Take()) Str(value);
}

void PackSink::Constraint(const std::string& key, iVORN_Constraint& constraint) {
  // The four members in one go: the map's size is known.
  if (leftDepth_ > 0 || open_.empty()) return;
  Key(key);
  if (leaving_) {
    leaving_ = false;
    return;
  }
  Byte(0x84);
  Str("text");
  Str(constraint.GetValueText());
  Str("double");
  open_.push_back(Level{0, 0, true});  // the numbers below are members' values
  Double(constraint.GetValueDouble());
  Str("int");
  Int(constraint.GetValueInt());
  open_.pop_back();
  Str("values");
  values_.clear();
  constraint.AppendValues(values_);
  BeginArray();
  for (const double value : values_) Double(value);
  EndArray();
}

}  // namespace vorn_tool
