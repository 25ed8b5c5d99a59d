#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include "common/unique_handle.h"

namespace korvalen::security {

// Owners for the OpenSSL objects this subsystem creates; each frees its object on every way out.
using PkeyPtr = UniqueHandle<EVP_PKEY, EVP_PKEY_free>;
using PkeyCtxPtr = UniqueHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtxPtr = UniqueHandle<EVP_MD_CTX, EVP_MD_CTX_free>;
using CipherPtr = UniqueHandle<EVP_CIPHER, EVP_CIPHER_free>;
using CipherCtxPtr = UniqueHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using ParamBuildPtr = UniqueHandle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using ParamsPtr = UniqueHandle<OSSL_PARAM, OSSL_PARAM_free>;
// Private key members are wiped when released.
using BignumPtr = UniqueHandle<BIGNUM, BN_clear_free>;

}  // namespace korvalen::security
