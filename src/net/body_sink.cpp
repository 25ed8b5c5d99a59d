/*
 * Collects response bodies under a byte limit: one sink cuts off and counts the excess, the other
 * refuses a chunk that does not fit whole.
 */
#include "net/body_sink.h"

#include <algorithm>

namespace korvalen::net {

bool TextSink::Append(std::string_view chunk) {
  const std::size_t room = keep_limit_ - std::min(keep_limit_, kept_.size());
  const std::size_t taken = std::min(room, chunk.size());
  kept_.append(chunk.substr(0, taken));
  not_kept_ += chunk.size() - taken;
  return true;
}

bool ByteSink::Append(std::string_view chunk) {
  // bytes_ never outgrows max_bytes_, so this subtraction cannot wrap.
  if (chunk.size() > max_bytes_ - bytes_.size()) return false;
  bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
  return true;
}

std::string ByteSink::RefusalReason() const {
  return "The response is larger than " + std::to_string(max_bytes_) + " bytes";
}

}  // namespace korvalen::net
