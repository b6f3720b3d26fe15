#pragma once
// Upper and lower case of Windows-1252 texts (ASCII letters and the accented letters of the code
// page), independent of the machine's locale.

#include <string>

namespace components {

unsigned char UpperChar1252(unsigned char c);
std::string UpperCase1252(std::string text);
std::string LowerCase1252(std::string text);

}  // namespace components
