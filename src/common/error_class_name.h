#pragma once

#include <exception>
#include <string>

namespace korvalen {

// The type name of an error without its namespaces ("EPdfException", "EConvertError"), as the document
// paths' error boxes show it.
std::string ErrorClassName(const std::exception& error);

}  // namespace korvalen
