/*
 * Checks that DialogFont maps two requested family names to installed Liberation families, with a
 * fixed-pitch font for the first. It also checks that both can draw Chinese captions without any
 * missing-glyph box.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>

#include "dialogs/DialogFonts.h"
#include "tests/support/QtGtestPrinters.h"

namespace {

// Glyph 0 is the "missing character" box.
bool DrawsEveryCharacter(const QString& text, const QFont& font)
{
    // Lays the whole text out as one line so glyphRuns covers every character, including runs in
    // fallback fonts.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

TEST(DialogFonts, FixedsysBecomesAFixedWidthFont)
{
    // QFontInfo reports the font actually matched, not the family that was asked for.
    const QFontInfo info(DialogFont("Fixedsys", 12));
    EXPECT_EQ(info.family(), "Liberation Mono");
    EXPECT_TRUE(info.fixedPitch());
}

TEST(DialogFonts, TimesNewRomanBecomesLiberationSerif)
{
    EXPECT_EQ(QFontInfo(DialogFont("Times New Roman", 12)).family(), "Liberation Serif");
}

TEST(DialogFonts, ChineseCaptionsAreDrawnInBothFonts)
{
    const QString caption = QString::fromUtf8("内部参数设置 电能起动门限: 确定 取消");
    EXPECT_TRUE(DrawsEveryCharacter(caption, DialogFont("Fixedsys", 12)));
    EXPECT_TRUE(DrawsEveryCharacter(caption, DialogFont("Times New Roman", 12)));
}

}  // namespace
