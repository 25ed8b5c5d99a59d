#pragma once

#include <optional>
#include <string>

#include "security/crypto_provider.h"

namespace korvalen::security {

// What is wrong with the members of a private key, or nothing when they form one: an odd exponent above 1,
// n = P·Q, DP and DQ the reductions of D, D the inverse of the exponent modulo P-1 and Q-1, InverseQ the
// inverse of Q modulo P. The primality of P and Q is not checked. Private numbers are wiped after use.
std::optional<std::string> RsaMembersInconsistency(const RsaMembers& members);

}  // namespace korvalen::security
