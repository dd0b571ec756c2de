#include "diff_compare.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace vorn_tool {

namespace {

const Json kNoConstraints = Json::object();

const Json& ConstraintsOf(const Json& values) {
  auto it = values.find("constraints");
  return it != values.end() && it->is_object() ? *it : kNoConstraints;
}

void CompareConstraints(const Json& left, const Json& right, const std::set<std::string>& keys,
                        std::vector<ValueChange>& out) {
  // Both are sorted by key (the walk lists them so), so one merge.
  auto l = left.begin();
  auto r = right.begin();
  const auto wanted = [&keys](const std::string& key) { return keys.empty() || keys.count(key) != 0; };
  while (l != left.end() || r != right.end()) {
    if (r == right.end() || (l != left.end() && l.key() < r.key())) {
      if (wanted(l.key())) out.push_back({l.key(), true, *l, nullptr});
      ++l;
    } else if (l == left.end() || r.key() < l.key()) {
      if (wanted(r.key())) out.push_back({r.key(), true, nullptr, *r});
      ++r;
    } else {
      if (wanted(l.key()) && *l != *r) out.push_back({l.key(), true, *l, *r});
      ++l;
      ++r;
    }
  }
}

// Batches from one reader to the matching: at most kDepth wait, so that a
// reader ahead of the other stops rather than fill memory.
class Channel {
 public:
  static constexpr size_t kDepth = 2;
  // False once the matching has stopped listening.
  bool Push(std::vector<PackedRecord>&& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kDepth || cancelled_; });
    if (cancelled_) return false;
    queue_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
  }
  // False at the end; rethrows what the reader threw.
  bool Pop(std::vector<PackedRecord>& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
    if (queue_.empty()) {
      if (error_) std::rethrow_exception(error_);
      return false;
    }
    batch = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return true;
  }
  void Close(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    error_ = std::move(error);
    changed_.notify_all();
  }
  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    queue_.clear();
    changed_.notify_all();
  }
  std::exception_ptr Error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<PackedRecord>> queue_;
  bool closed_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
};

struct Cancelled {};

void Produce(const RecordSource& source, Channel& channel) {
  try {
    source([&channel](std::vector<PackedRecord>&& batch) {
      if (!channel.Push(std::move(batch))) throw Cancelled{};
    });
    channel.Close(nullptr);
  } catch (const Cancelled&) {
    channel.Close(nullptr);
  } catch (...) {
    channel.Close(std::current_exception());
  }
}

class Cursor {
 public:
  explicit Cursor(Channel& channel) : channel_(channel) {}
  // The next record, or null at the end.
  PackedRecord* Head() {
    while (at_ >= batch_.size()) {
      batch_.clear();
      at_ = 0;
      if (!channel_.Pop(batch_)) return nullptr;
    }
    return &batch_[at_];
  }
  void Next() { ++at_; }

 private:
  Channel& channel_;
  std::vector<PackedRecord> batch_;
  size_t at_ = 0;
};

bool Before(const PackedRecord& a, const PackedRecord& b) { return a.kind != b.kind ? a.kind < b.kind : a.name < b.name; }

}  // namespace

std::vector<ValueChange> Compare(const Json& left, const Json& right, const std::set<std::string>& keys) {
  std::vector<ValueChange> out;
  if (keys.empty()) {
    for (auto it = left.begin(); it != left.end(); ++it) {
      if (it.key() == "constraints") continue;
      auto other = right.find(it.key());
      const Json& theirs = other != right.end() ? *other : Json();
      if (*it != theirs) out.push_back({it.key(), false, *it, theirs});
    }
    for (auto it = right.begin(); it != right.end(); ++it) {
      if (it.key() != "constraints" && !left.contains(it.key())) out.push_back({it.key(), false, nullptr, *it});
    }
  }
  CompareConstraints(ConstraintsOf(left), ConstraintsOf(right), keys, out);
  return out;
}

void MatchSorted(const RecordSource& left, const RecordSource& right, const std::set<std::string>& keys,
                 const std::function<void(ObjectDiff&&)>& out) {
  Channel leftChannel, rightChannel;
  std::thread leftThread(Produce, std::cref(left), std::ref(leftChannel));
  std::thread rightThread(Produce, std::cref(right), std::ref(rightChannel));
  // Whatever ends the matching, both readers are stopped and waited for.
  struct Stop {
    Channel& l;
    Channel& r;
    std::thread& lt;
    std::thread& rt;
    ~Stop() {
      l.Cancel();
      r.Cancel();
      lt.join();
      rt.join();
    }
  } stop{leftChannel, rightChannel, leftThread, rightThread};

  Cursor l(leftChannel), r(rightChannel);
  for (;;) {
    PackedRecord* a = l.Head();
    PackedRecord* b = r.Head();
    if (a == nullptr && b == nullptr) break;
    if (b == nullptr || (a != nullptr && Before(*a, *b))) {
      out({a->kind, std::move(a->name), Side::kLeftOnly, {}});
      l.Next();
    } else if (a == nullptr || Before(*b, *a)) {
      out({b->kind, std::move(b->name), Side::kRightOnly, {}});
      r.Next();
    } else {
      // Values that pack to the same bytes are the same (NaN included).
      if (a->values != b->values) {
        std::vector<ValueChange> changes = Compare(Json::from_msgpack(a->values), Json::from_msgpack(b->values), keys);
        if (!changes.empty()) out({a->kind, std::move(a->name), Side::kBoth, std::move(changes)});
      }
      l.Next();
      r.Next();
    }
  }
}

}  // namespace vorn_tool
