/*
 * Neutral defaults for the checker's hooks: both text hooks hand back their input, the other two
 * do nothing.
 */
#include "esgcheck.h"

namespace components {

std::string TExtStringGridCheck::MarkTextErrors(int, int, const std::string& text) { return text; }
std::string TExtStringGridCheck::CorrectText(int, int, const std::string& text) { return text; }
void TExtStringGridCheck::BeginCheck() {}
void TExtStringGridCheck::EndCheck() {}

}  // namespace components
