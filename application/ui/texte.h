#pragma once
// The explanatory hints of the windows, assigned by code: one routine per window, each translating
// the German hint of every control of its window and storing it. A routine whose window does not
// exist (yet) assigns nothing.

void HauptfensterHinweiseZuweisen();
void FortschrittHinweiseZuweisen();
void MonitorHinweiseZuweisen();
void KennzahlHinweiseZuweisen();
void SchaltinfoHinweiseZuweisen();
