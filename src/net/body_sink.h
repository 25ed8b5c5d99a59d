#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::net {

// Where a response body goes while it arrives. The sink lives for one exchange and is not emptied between
// the attempts of that exchange.
class BodySink {
 public:
  virtual ~BodySink() = default;

  // Takes the next piece of the body. False refuses it, which ends the attempt with RefusalReason().
  virtual bool Append(std::string_view chunk) = 0;
  virtual std::string RefusalReason() const { return {}; }

  // The body received so far as the failure reports show it, and how many received bytes it leaves out.
  virtual std::string Text() const = 0;
  virtual std::uint64_t BytesNotKept() const { return 0; }
};

// A body that is only shown in reports: it keeps the first `keep_limit` bytes and counts the rest, so that an
// endless or huge answer costs no memory.
class TextSink final : public BodySink {
 public:
  static constexpr std::size_t kDefaultKeepLimit = 64 * 1024;

  explicit TextSink(std::size_t keep_limit = kDefaultKeepLimit) : keep_limit_(keep_limit) {}

  bool Append(std::string_view chunk) override;
  std::string Text() const override { return kept_; }
  std::uint64_t BytesNotKept() const override { return not_kept_; }

 private:
  std::size_t keep_limit_;
  std::string kept_;
  std::uint64_t not_kept_ = 0;
};

// A body that is used whole (a print job). Refuses to grow past `max_bytes` rather than keep part of it.
class ByteSink final : public BodySink {
 public:
  explicit ByteSink(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  bool Append(std::string_view chunk) override;
  std::string RefusalReason() const override;
  std::string Text() const override { return std::string(bytes_.begin(), bytes_.end()); }

  const std::vector<unsigned char>& Bytes() const { return bytes_; }
  std::vector<unsigned char> TakeBytes() { return std::move(bytes_); }

 private:
  std::size_t max_bytes_;
  std::vector<unsigned char> bytes_;
};

}  // namespace korvalen::net
