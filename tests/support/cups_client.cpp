/*
 * Sets the variables first and then clears any server name libcups holds, so that CUPS_SERVER
 * applies.
 */
#include "support/cups_client.h"

#include <cups/cups.h>

namespace korvalen::test {

CupsClient::CupsClient() : env_(TestEnv::Load()) {
  variables_.Set("CUPS_SERVER", env_.CupsServer()).Set("HOME", home_.path());
  cupsSetServer(nullptr);
}

}  // namespace korvalen::test
