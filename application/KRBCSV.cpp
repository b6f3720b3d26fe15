/*
 * Either of two channel kinds marks a parameter channel.
 */
#include "KRBCSV.h"

bool IstParameterkanal(uint8_t art) { return art == KanalartParameter253 || art == KanalartParameter; }
