/*
 * Maps the two font families that the layouts name onto fonts a Linux desktop has, using Qt's
 * global substitution table. Each substitute list ends in the same CJK font. DialogFont builds a
 * layout font only after installing that table.
 */
#include "dialogs/DialogFonts.h"

#include <QString>
#include <QStringList>

namespace {

// Last in each substitute list, so it is consulted only for characters that the Latin fonts before
// it lack.
constexpr const char* CjkFallback = "WenQuanYi Micro Hei";

}  // namespace

void InstallFontSubstitutions()
{
    // Qt keeps each substitute once, so repeating this changes nothing.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QString::fromLatin1(CjkFallback)});
    QFont::insertSubstitutions(QStringLiteral("Fixedsys"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                                QString::fromLatin1(CjkFallback)});
}

QFont DialogFont(const char* family, int points)
{
    // Installed on every call, so a caller never has to run a setup step before asking for a font.
    InstallFontSubstitutions();
    return QFont(QString::fromLatin1(family), points);
}
