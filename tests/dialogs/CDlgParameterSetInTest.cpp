/*
 * These tests check the parameter input dialog, whose fields are found by their Chinese captions.
 * There are seven read-only result fields and five editable ones. Three editable fields accept
 * only typed digits, and two also accept letters. HexTexts supplies the texts that SetTexts loads.
 * The tests then type keys, send raw key or input-method events, paste from the clipboard, or
 * query input-method support. They check each field's text, the tab order, the layout geometry,
 * and what Texts() returns after OK or Cancel. MessageBoxWatcher records any warning the dialog
 * raises, and StillOpen marks a run in which OK was refused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "dialogs/CDlgParameterSetIn.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/FindWidget.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/QtGtestPrinters.h"

namespace {

// As the caller writes them: upper-case hexadecimal, each field filled to its limit.
InternalTexts HexTexts()
{
    InternalTexts texts;
    // Every field starts as "56781234", eight characters. The named fields are then overwritten at
    // their own lengths: "010203040506" is 12 characters for ModuleNumber and "0012" is 4 for
    // PulseRate, matching the limits TypingStopsAtTheLimit checks.
    texts.fill("56781234");
    TextOf(texts, InternalField::EnergyCalibration) = "ABCD";
    TextOf(texts, InternalField::ModuleNumber) = "010203040506";
    TextOf(texts, InternalField::PulseRate) = "0012";
    TextOf(texts, InternalField::AngleCorrection) = "00FF";
    TextOf(texts, InternalField::PowerCompensation) = "0001FFFE";
    return texts;
}

QLineEdit* Field(const CDlgParameterSetIn& dialog, const char* caption)
{
    return FindWidget<QLineEdit>(dialog, QString::fromUtf8(caption));
}

QPushButton* Button(const CDlgParameterSetIn& dialog, const char* caption)
{
    return FindWidget<QPushButton>(dialog, QString::fromUtf8(caption));
}

QString TypedIntoEmpty(QLineEdit& field, const QString& keys)
{
    // The field is cleared first so that the old text does not use up the field's limit. keyClicks
    // then sends one key per character, so the dialog filters each key on its own.
    field.clear();
    QTest::keyClicks(&field, keys);
    return field.text();
}

TEST(CDlgParameterSetIn, TypingStopsAtTheLimit)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());

    // Of the 13 digits typed, only the first 12 stay. The pulse rate field keeps 4 of 5.
    EXPECT_EQ(TypedIntoEmpty(*Field(dialog, "模块编号:"), "1234567890123"), "123456789012");
    EXPECT_EQ(TypedIntoEmpty(*Field(dialog, "脉冲速率:"), "12345"), "1234");
}

TEST(CDlgParameterSetIn, OnlyDigitsCanBeTypedIntoTheDigitFields)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());

    // The three digit fields drop "A" and "b" and keep "12". The two compensation fields keep the
    // letters as typed.
    for (const char* caption : {"模块编号:", "脉冲速率:", "角差校正:"})
        EXPECT_EQ(TypedIntoEmpty(*Field(dialog, caption), "1A2b"), "12") << caption;
    for (const char* caption : {"功率补偿:", "电流补偿:"})
        EXPECT_EQ(TypedIntoEmpty(*Field(dialog, caption), "1A2b"), "1A2b") << caption;
}

// One way of putting text into a field, as a keyboard or an input method delivers it.
struct Entry {
    const char* name;
    // Acts on a field that already holds "12" and has focus.
    std::function<void(QLineEdit&)> enter;
    const char* expected;  // the field's text afterwards, starting from "12"
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << entry.name;
}

std::function<void(QLineEdit&)> Key(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return [=](QLineEdit& field) {
        // Builds a single KeyPress with explicit modifiers and text and sends it straight to the
        // field. This can deliver combinations such as Alt with the text "a" exactly as given.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&field, &press);
    };
}

std::function<void(QLineEdit&)> Committed(const QString& text)
{
    return [=](QLineEdit& field) {
        // Carries only a commit string, as an input method delivers text when it finishes
        // composing.
        QInputMethodEvent composed;
        composed.setCommitString(text);
        QApplication::sendEvent(&field, &composed);
    };
}

class DigitFieldEntry : public testing::TestWithParam<Entry> {};

TEST_P(DigitFieldEntry, PutsInDigitsOnly)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    // Each row is applied in turn to all three digit fields, and every field is reset to "12"
    // first.
    ExecDriven(dialog, [&] {
        for (const char* caption : {"模块编号:", "脉冲速率:", "角差校正:"}) {
            SCOPED_TRACE(caption);
            QLineEdit& field = *Field(dialog, caption);
            field.setFocus();
            field.setText("12");
            GetParam().enter(field);
            EXPECT_EQ(field.text(), QString::fromUtf8(GetParam().expected));
        }
    });
}

// Letters that come with any modifier leave "12" unchanged, and so do keypad plus and a zero-width
// joiner. A keypad digit is appended. Ctrl+A selects all, so the 7 replaces the text. Ctrl+V
// appends the clipboard's "34". Committed Chinese text and full-width digits are dropped entirely,
// but "3a4" keeps only its ASCII digits and gives "1234".
INSTANTIATE_TEST_SUITE_P(
    CDlgParameterSetIn, DigitFieldEntry,
    testing::Values(
        Entry{"AltA", Key(Qt::Key_A, Qt::AltModifier, "a"), "12"},
        Entry{"CtrlAltA", Key(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, "a"), "12"},
        Entry{"MetaA", Key(Qt::Key_A, Qt::MetaModifier, "a"), "12"},
        Entry{"ShiftAltB", Key(Qt::Key_B, Qt::ShiftModifier | Qt::AltModifier, "B"), "12"},
        Entry{"KeypadPlus", Key(Qt::Key_Plus, Qt::KeypadModifier, "+"), "12"},
        Entry{"CtrlShiftZeroWidthJoiner",
              Key(Qt::Key_unknown, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x200D))), "12"},
        Entry{"KeypadDigit", Key(Qt::Key_3, Qt::KeypadModifier, "3"), "123"},
        Entry{"CtrlAThenDigit",
              [](QLineEdit& field) {
                  Key(Qt::Key_A, Qt::ControlModifier, "a")(field);
                  Key(Qt::Key_7, Qt::NoModifier, "7")(field);
              },
              "7"},
        Entry{"CtrlVPastes",
              [](QLineEdit& field) {
                  QApplication::clipboard()->setText("34");
                  Key(Qt::Key_V, Qt::ControlModifier, "v")(field);
              },
              "1234"},
        Entry{"InputMethodChinese", Committed(QString::fromUtf8("你好")), "12"},
        Entry{"InputMethodFullWidthDigits", Committed(QString::fromUtf8("３４")), "12"},
        Entry{"InputMethodDigitsAmongLetters", Committed("3a4"), "1234"}),
    [](const testing::TestParamInfo<Entry>& row) { return std::string(row.param.name); });

TEST(CDlgParameterSetIn, InputMethodsAreOffInTheDigitFieldsOnly)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    // The three digit fields must report input methods as off, and the two letter-accepting fields
    // as on.
    const std::vector<std::pair<const char*, bool>> inputMethodOn = {
        {"模块编号:", false}, {"脉冲速率:", false}, {"角差校正:", false}, {"功率补偿:", true}, {"电流补偿:", true}};
    for (const auto& [caption, on] : inputMethodOn) {
        SCOPED_TRACE(caption);
        // Asks for ImEnabled and ImHints together, as an input method does. ImHints must still
        // come back valid, so switching input methods off does not void the rest of the query.
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);  // as an input method asks
        QApplication::sendEvent(Field(dialog, caption), &query);
        EXPECT_EQ(query.value(Qt::ImEnabled).toBool(), on);
        EXPECT_TRUE(query.value(Qt::ImHints).isValid()) << "the field still answers the rest";
    }
}

// Pasting is not typing: what fits is kept, at the cursor, letters included.
TEST(CDlgParameterSetIn, PasteKeepsWhatFits)
{
    struct Paste {
        const char* name;
        const char* caption;
        const char* before;
        int selectionStart;
        int selectionLength;  // 0: the cursor stands at selectionStart
        const char* clipboard;
        const char* after;
    };
    // In the worked rows, 19 digits pasted into the empty module number keep the first 12. With
    // "12" and the cursor at 2, only "34" of "345" fits, giving "1234". Selecting "23" in "1234"
    // frees two places, so "56" of "5678" goes in and the result is "1564". A full 8-character
    // field takes nothing. Hex letters pasted into the module number are kept, although
    // TypingStopsAtTheLimit's neighbour test shows typed letters are refused.
    const std::vector<Paste> pastes = {
        {"NineteenIntoEmptyModuleNumber", "模块编号:", "", 0, 0, "1234567890123456789", "123456789012"},
        {"AfterTwoDigits", "脉冲速率:", "12", 2, 0, "345", "1234"},
        {"BeforeTwoDigits", "脉冲速率:", "12", 0, 0, "345", "3412"},
        {"OverASelection", "脉冲速率:", "1234", 1, 2, "5678", "1564"},
        {"IntoAFullField", "功率补偿:", "0000ABCD", 4, 0, "99", "0000ABCD"},
        {"HexadecimalModuleNumber", "模块编号:", "", 0, 0, "0A0B0C0D0E0F", "0A0B0C0D0E0F"},
    };
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    ExecDriven(dialog, [&] {
        for (const Paste& p : pastes) {
            SCOPED_TRACE(p.name);
            QLineEdit& field = *Field(dialog, p.caption);
            field.setFocus();
            field.setText(p.before);
            // A length of 0 only places the cursor at selectionStart.
            field.setSelection(p.selectionStart, p.selectionLength);
            QApplication::clipboard()->setText(p.clipboard);
            field.paste();
            EXPECT_EQ(field.text(), p.after);
        }
    });
}

TEST(CDlgParameterSetIn, HexadecimalTextHandedInStaysEditable)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    QLineEdit& angle = *Field(dialog, "角差校正:");

    // Without selecting, the cursor moves past "00FF". Backspace leaves "00F", typing "F" is
    // refused in this digit field, and "7" is appended, giving "00F7". The letter already in the
    // text does not stop further digits.
    angle.end(false);
    QTest::keyClick(&angle, Qt::Key_Backspace);
    QTest::keyClick(&angle, Qt::Key_F);
    QTest::keyClick(&angle, Qt::Key_7);

    EXPECT_EQ(angle.text(), "00F7");
}

TEST(CDlgParameterSetIn, FocusStartsOnOkAndTabRunsThroughTheFields)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    QStringList visited;

    ExecDriven(dialog, [&] {
        visited << QApplication::focusWidget()->accessibleName();
        // Thirteen tabs from OK visit 14 stops. These are both buttons, then the seven read-only
        // fields, then the five editable ones, so the read-only fields are in the tab chain.
        for (int step = 0; step < 13; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->accessibleName();
        }
    });

    EXPECT_EQ(visited.join(' '), QString::fromUtf8("确定 取消 电压校准结果: 电流校准结果: 功率校准结果: "
                                                   "电能校准结果: 电能计算常数: 电能脉冲门限: 电能起动门限: "
                                                   "模块编号: 脉冲速率: 角差校正: 功率补偿: 电流补偿:"));
}

TEST(CDlgParameterSetIn, ReadOnlyResultsOnTheLeftEditableFieldsOnTheRightEachBesideItsCaption)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    struct Column {
        std::vector<const char*> captions;  // top to bottom
        bool readOnly;
    };
    const std::vector<Column> columns = {
        {{"电压校准结果:", "电流校准结果:", "功率校准结果:", "电能校准结果:", "电能计算常数:",
          "电能脉冲门限:", "电能起动门限:"},
         true},
        {{"模块编号:", "脉冲速率:", "角差校正:", "功率补偿:", "电流补偿:"}, false},
    };
    // Each column's labels must start right of the previous column's first field. rowTop makes
    // each field start below the bottom of the one above it.
    int columnLeft = -1;
    for (const Column& column : columns) {
        int rowTop = -1;
        for (const char* caption : column.captions) {
            SCOPED_TRACE(caption);
            const QLineEdit* field = Field(dialog, caption);
            const QLabel* label = nullptr;
            // The label is matched by its exact text. If several match, the last one found wins.
            for (const QLabel* l : dialog.findChildren<QLabel*>())
                label = l->text() == QString::fromUtf8(caption) ? l : label;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(field->isReadOnly(), column.readOnly);
            // The label must end left of its field, and its vertical centre must lie strictly
            // inside the field's top and bottom.
            EXPECT_LT(label->geometry().right(), field->geometry().left());
            EXPECT_GT(label->geometry().center().y(), field->geometry().top());
            EXPECT_LT(label->geometry().center().y(), field->geometry().bottom());
            EXPECT_GT(field->geometry().top(), rowTop);
            EXPECT_GT(label->geometry().left(), columnLeft);
            rowTop = field->geometry().bottom();
        }
        columnLeft = Field(dialog, column.captions.front())->geometry().right();
    }
}

TEST(CDlgParameterSetIn, OkHandsBackTheEditedTextsAnEmptyOneIncluded)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    MessageBoxWatcher boxes;

    const int result = ExecDriven(dialog, [&] {
        // An emptied pulse rate is accepted on OK without a warning and comes back as "".
        Field(dialog, "脉冲速率:")->clear();
        TypedIntoEmpty(*Field(dialog, "电流补偿:"), "0000ABCD");
        // Return in an editable field acts as OK.
        QTest::keyClick(Field(dialog, "电流补偿:"), Qt::Key_Return);
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(boxes.Seen().empty());
    InternalTexts expected = HexTexts();
    TextOf(expected, InternalField::PulseRate) = "";
    TextOf(expected, InternalField::CurrentCompensation) = "0000ABCD";
    EXPECT_EQ(dialog.Texts(), expected);
}

TEST(CDlgParameterSetIn, TextHandedInTooLongIsShownWholeAndRefused)
{
    InternalTexts texts = HexTexts();
    // This text is 13 characters, one over the module number's limit of 12.
    TextOf(texts, InternalField::ModuleNumber) = "0102030405060";
    CDlgParameterSetIn dialog;
    dialog.SetTexts(texts);
    MessageBoxWatcher boxes;
    QLineEdit& moduleNumber = *Field(dialog, "模块编号:");

    const int result = ExecDriven(dialog, [&] {
        // The over-long text is shown uncut. OK then refuses it with one warning naming the limit,
        // and leaves the whole text selected in the focused field for retyping.
        EXPECT_EQ(moduleNumber.text(), "0102030405060");
        Button(dialog, "确定")->click();
        EXPECT_EQ(dialog.focusWidget(), &moduleNumber);
        EXPECT_EQ(moduleNumber.selectedText(), "0102030405060");
    });

    EXPECT_EQ(result, StillOpen);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen().front().text, QString::fromUtf8("请输入不多于 12 个的字符。"));
    EXPECT_EQ(boxes.Seen().front().icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.Seen().front().title, QCoreApplication::applicationName());
}

TEST(CDlgParameterSetIn, LimitHoldsAgainOnceATextHandedInTooLongIsShortened)
{
    InternalTexts texts = HexTexts();
    // The pulse rate gets 5 characters against a limit of 4.
    TextOf(texts, InternalField::PulseRate) = "00120";
    CDlgParameterSetIn dialog;
    dialog.SetTexts(texts);
    QLineEdit& pulseRate = *Field(dialog, "脉冲速率:");

    ExecDriven(dialog, [&] {
        pulseRate.setFocus();
        pulseRate.setCursorPosition(1);
        // Delete at position 1 removes the second "0" of "00120", leaving "0120". The field is now
        // at its limit of 4, so the typed "9" is refused.
        QTest::keyClick(&pulseRate, Qt::Key_Delete);
        EXPECT_EQ(pulseRate.text(), "0120");
        EXPECT_EQ(pulseRate.cursorPosition(), 1) << "the cursor stays where the user left it";
        QTest::keyClicks(&pulseRate, "9");
        EXPECT_EQ(pulseRate.text(), "0120");
    });
}

TEST(CDlgParameterSetIn, CancelAfterEditingHandsNothingBack)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());

    const int result = ExecDriven(dialog, [&] {
        TypedIntoEmpty(*Field(dialog, "模块编号:"), "999");
        Button(dialog, "取消")->click();
    });

    EXPECT_EQ(result, QDialog::Rejected);
    // Edits made before Cancel are not handed back. Texts() still equals what SetTexts received.
    EXPECT_EQ(dialog.Texts(), HexTexts());
}

}  // namespace
