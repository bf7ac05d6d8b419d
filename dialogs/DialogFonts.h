#pragma once
// The fonts the layouts name, mapped onto fonts a Linux desktop has.
#include <QFont>

// "Times New Roman" -> a metric-compatible serif, "Fixedsys" -> a fixed-width font, each
// followed by a CJK font so that Chinese captions never show as boxes. Safe to call again.
void InstallFontSubstitutions();

// The layout font `family` at `points`, with the substitutions installed.
QFont DialogFont(const char* family, int points);
