#pragma once

#include <filesystem>
#include <string>

#include "jobs/print_target.h"
#include "render/office/office_automation.h"
#include "security/rsa_key_pair.h"

namespace korvalen::render {

// The document paths of ".wdoc" and ".wxls" job files: the office suite opens the document (with its
// password), and the pages the trailer asks for come out on `printer_name`, which is the user's default
// printer meanwhile. `key` is the client key when the job's passwords are encrypted, else null. Both report
// every failure in an error box and return normally.
void PrintWordDocument(const jobs::PrintTarget& target, OfficeSuite& suite, const std::filesystem::path& path,
                       int copies, const std::string& printer_name, const security::RsaKeyPair* key);
void PrintExcelWorkbook(const jobs::PrintTarget& target, OfficeSuite& suite,
                        const std::filesystem::path& path, int copies, const std::string& printer_name,
                        const security::RsaKeyPair* key);

}  // namespace korvalen::render
