#pragma once

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include "common/unique_handle.h"

namespace korvalen::security {

inline void CloseAlgorithmProvider(BCRYPT_ALG_HANDLE provider) {
  BCryptCloseAlgorithmProvider(provider, 0);
}

// Owners for the BCrypt objects this subsystem creates; each frees its object on every way out. A key or a
// hash must end before the provider it was made with, so owners holding both declare the provider first.
using AlgorithmHandle = UniqueHandle<void, CloseAlgorithmProvider>;
using KeyHandle = UniqueHandle<void, BCryptDestroyKey>;
using HashHandle = UniqueHandle<void, BCryptDestroyHash>;

// Opens the provider of `algorithm` (BCRYPT_AES_ALGORITHM...) into `provider` and returns the status.
inline NTSTATUS OpenAlgorithm(AlgorithmHandle& provider, LPCWSTR algorithm, ULONG flags = 0) {
  BCRYPT_ALG_HANDLE raw = nullptr;
  const NTSTATUS status = BCryptOpenAlgorithmProvider(&raw, algorithm, nullptr, flags);
  provider.reset(BCRYPT_SUCCESS(status) ? raw : nullptr);
  return status;
}

}  // namespace korvalen::security
