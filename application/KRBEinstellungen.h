#pragma once
// What the controller page needs beside its window: the station name's characters and the
// controller's bus address moved into the range of a master.

#include <cstdint>
#include <string>

// The characters a station name may hold (it becomes part of file names): A-Z, a-z, 0-9, the blank,
// the German letters Ä Ö Ü ä ö ü ß and ! # $ % & ' ( ) + , - . ; = [ ] _ { } ~ @ (Windows-1252).
bool StationsnameZeichenErlaubt(char zeichen);
// True when every character is allowed and the name has at most StationsnameMaxLaenge characters.
bool StationsnameGueltig(const std::string& name);
inline constexpr std::size_t StationsnameMaxLaenge = 25;

// The bus addresses of a master on the bus.
inline constexpr uint8_t MasterBusadresseMin = 1;
inline constexpr uint8_t MasterBusadresseMax = 8;
// 0 becomes 1, above 8 becomes 8.
uint8_t MasterBusadresseBegrenzen(uint8_t adresse);
