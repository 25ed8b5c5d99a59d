// The arithmetic that shows whether the members of an RSA key fit together, for a crypto library that
// builds its key from some of them and computes the rest itself.
#include "security/bcrypt/bcrypt_rsa_member_checks.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace korvalen::security {
namespace {

// Unsigned whole numbers with just the arithmetic that shows whether the members of a key fit together.
// Most of them are private, so their digits are wiped when they end and never reallocated before that.
class Natural {
 public:
  explicit Natural(std::string_view big_endian);
  ~Natural() { WipeBytes(digits_.data(), digits_.size() * sizeof(std::uint32_t)); }
  Natural(Natural&&) = default;
  Natural(const Natural&) = delete;
  Natural& operator=(const Natural&) = delete;

  bool IsOdd() const { return !digits_.empty() && (digits_[0] & 1) != 0; }
  bool IsOne() const { return digits_.size() == 1 && digits_[0] == 1; }
  bool IsAboveOne() const { return digits_.size() > 1 || (digits_.size() == 1 && digits_[0] > 1); }
  // this - 1; this must be above 0.
  Natural MinusOne() const;

  friend int Compare(const Natural& a, const Natural& b);
  friend bool operator==(const Natural& a, const Natural& b) { return Compare(a, b) == 0; }
  friend bool operator<(const Natural& a, const Natural& b) { return Compare(a, b) < 0; }
  friend Natural operator*(const Natural& a, const Natural& b);
  // The remainder of a divided by m; m must be above 0.
  friend Natural operator%(const Natural& a, const Natural& m);

 private:
  explicit Natural(std::size_t capacity) { digits_.reserve(capacity); }
  void Trim() {
    while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
  }
  std::size_t BitCount() const;
  bool Bit(std::size_t index) const { return ((digits_[index / 32] >> (index % 32)) & 1) != 0; }
  // this = 2 * this + bit.
  void Double(bool bit);
  // this -= b; b must not be above this.
  void Subtract(const Natural& b);

  std::vector<std::uint32_t> digits_;  // least significant first, no zero digits at the top
};

Natural::Natural(std::string_view big_endian) {
  digits_.assign((big_endian.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < big_endian.size(); ++i) {
    const auto byte = static_cast<unsigned char>(big_endian[big_endian.size() - 1 - i]);
    digits_[i / 4] |= static_cast<std::uint32_t>(byte) << (8 * (i % 4));
  }
  Trim();
}

std::size_t Natural::BitCount() const {
  if (digits_.empty()) return 0;
  std::size_t bits = 32 * digits_.size();
  for (std::uint32_t top = digits_.back(); (top & 0x80000000u) == 0; top <<= 1) --bits;
  return bits;
}

void Natural::Double(bool bit) {
  std::uint32_t carry = bit ? 1 : 0;
  for (std::uint32_t& digit : digits_) {
    const std::uint32_t next = digit >> 31;
    digit = (digit << 1) | carry;
    carry = next;
  }
  if (carry != 0) digits_.push_back(carry);
}

void Natural::Subtract(const Natural& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < digits_.size(); ++i) {
    const std::uint64_t take = (i < b.digits_.size() ? b.digits_[i] : 0) + borrow;
    borrow = take > digits_[i] ? 1 : 0;
    digits_[i] = static_cast<std::uint32_t>((std::uint64_t{digits_[i]} + (borrow << 32)) - take);
  }
  Trim();
}

Natural Natural::MinusOne() const {
  Natural result(digits_.size());
  result.digits_ = digits_;
  result.Subtract(Natural(std::string_view("\1", 1)));
  return result;
}

int Compare(const Natural& a, const Natural& b) {
  if (a.digits_.size() != b.digits_.size()) return a.digits_.size() < b.digits_.size() ? -1 : 1;
  for (std::size_t i = a.digits_.size(); i-- > 0;)
    if (a.digits_[i] != b.digits_[i]) return a.digits_[i] < b.digits_[i] ? -1 : 1;
  return 0;
}

Natural operator*(const Natural& a, const Natural& b) {
  Natural product(a.digits_.size() + b.digits_.size());
  product.digits_.assign(a.digits_.size() + b.digits_.size(), 0);
  for (std::size_t i = 0; i < a.digits_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.digits_.size(); ++j) {
      const std::uint64_t sum = std::uint64_t{a.digits_[i]} * b.digits_[j] + product.digits_[i + j] + carry;
      product.digits_[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    product.digits_[i + b.digits_.size()] = static_cast<std::uint32_t>(carry);
  }
  product.Trim();
  return product;
}

// Bit by bit: slow for numbers of this size only in theory, and no table of partial quotients to wipe.
Natural operator%(const Natural& a, const Natural& m) {
  Natural rest(m.digits_.size() + 1);
  for (std::size_t i = a.BitCount(); i-- > 0;) {
    rest.Double(a.Bit(i));
    if (!(rest < m)) rest.Subtract(m);
  }
  return rest;
}

// BCrypt builds its key from the modulus, exponent and primes and may compute the other members itself,
// so a file whose D or CRT members are wrong would still load there. The checks below refuse what the
// Linux build's library refuses; only the primality of P and Q is left to the signing round trip.
}  // namespace

std::optional<std::string> RsaMembersInconsistency(const RsaMembers& members) {
  const Natural n(members.modulus), e(members.exponent), d(members.d), p(members.p), q(members.q),
      dp(members.dp), dq(members.dq), inverse_q(members.inverse_q);
  if (!e.IsOdd() || e.IsOne()) return "the exponent is not an odd number above 1";
  if (!p.IsAboveOne() || !q.IsAboveOne()) return "P and Q are not both above 1";
  if (!(p * q == n)) return "the modulus is not the product of P and Q";
  const Natural p1 = p.MinusOne(), q1 = q.MinusOne();
  if (!(d % p1 == dp)) return "DP is not D modulo P-1";
  if (!(d % q1 == dq)) return "DQ is not D modulo Q-1";
  if (!(e * dp % p1).IsOne() || !(e * dq % q1).IsOne()) return "D is not the inverse of the exponent";
  if (!(inverse_q < p) || !(inverse_q * q % p).IsOne()) return "InverseQ is not the inverse of Q modulo P";
  return std::nullopt;
}

}  // namespace korvalen::security
