/*
 * Decodes a job's trailer fields into a copy of the options and moves the copy over the caller's
 * only as the last step. A field that throws halfway therefore changes nothing for the caller.
 */
#include "render/pdf/pdf_options.h"

#include <exception>
#include <vector>

#include "common/error_class_name.h"
#include "render/options_trailer.h"
#include "security/rsa_decrypt.h"

namespace korvalen::render {

void ReadPdfOptions(std::string_view content, const security::RsaKeyPair* key, TWPDFOptions& options,
                    platform::UserInterface& ui) {
  const std::vector<std::string> fields = ReadTrailerFields(content, kPdfTrailerFields);
  TWPDFOptions read = options;
  read.Grayscale = TrailerFlag(fields[0]);
  read.PrintAnnotations = TrailerFlag(fields[1]);
  read.PageRange = fields[2];
  read.ReverseOrder = TrailerFlag(fields[3]);
  read.Rotation = TrailerInteger(fields[4]);
  read.ManualDuplex = TrailerFlag(fields[6]);
  // "D" keeps the message already in `options`, which is the default one unless the caller changed
  // it.
  if (fields[7] != "D") read.DuplexMessage = TrailerBase64(fields[7]);
  read.AutoRotate = TrailerFlag(fields[8]);
  read.AutoCenter = TrailerFlag(fields[9]);
  read.PageScaling = TrailerInteger(fields[10]);

  // The password comes after the other fields, so a malformed one among them throws before any
  // error box is shown. "N" stands for no password and clears an earlier one.
  if (fields[5] == "N") {
    read.Password.clear();
  } else if (key == nullptr) {
    read.Password = TrailerBase64(fields[5]);
  } else {
    try {
      read.Password = security::RsaDecrypt(TrailerBase64(fields[5]), *key);
    } catch (const std::exception& error) {
      ui.ShowErrorBox("Error while decrypting password: " + ErrorClassName(error) + "\r\n" + error.what());
      return;
    }
  }
  options = std::move(read);
}

}  // namespace korvalen::render
