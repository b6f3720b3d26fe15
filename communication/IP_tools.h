#pragma once
// Checking and rewriting an IP address typed into an edit field, and the key filter of such
// fields. The dialogs call these with their edits' texts.

#include <cstdint>
#include <string>

class TTxtSprache;

// "%d.%d.%d.%d".
std::string IPAdresseText(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

// Checks the text: exactly four decimal fields separated by ".", each 0..255, not all 0 (0.0.0.0
// names no device). Valid: the text is rewritten without leading zeros and blanks, true. Invalid
// (an empty text too): the translated error box "Die eingegeben IP-Adresse ist ungültig! ..." is
// shown, false; the caller gives its edit the focus.
bool IPAdressePruefen(std::string& text, TTxtSprache& sprache);

// The key filter of the address fields: the key typed into text as it is to be taken, or 0 when it
// is dropped. "," becomes "."; backspace, "." and digits pass; "." is dropped when text holds three
// "." already or ends with ".".
char IPAdresseTaste(const std::string& text, char taste);
