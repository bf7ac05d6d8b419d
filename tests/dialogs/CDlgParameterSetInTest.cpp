#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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
    field.clear();
    QTest::keyClicks(&field, keys);
    return field.text();
}

TEST(CDlgParameterSetIn, TypingStopsAtTheLimit)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());

    EXPECT_EQ(TypedIntoEmpty(*Field(dialog, "模块编号:"), "1234567890123"), "123456789012");
    EXPECT_EQ(TypedIntoEmpty(*Field(dialog, "脉冲速率:"), "12345"), "1234");
}

TEST(CDlgParameterSetIn, OnlyDigitsCanBeTypedIntoTheDigitFields)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());

    for (const char* caption : {"模块编号:", "脉冲速率:", "角差校正:"})
        EXPECT_EQ(TypedIntoEmpty(*Field(dialog, caption), "1A2b"), "12") << caption;
    for (const char* caption : {"功率补偿:", "电流补偿:"})
        EXPECT_EQ(TypedIntoEmpty(*Field(dialog, caption), "1A2b"), "1A2b") << caption;
}

TEST(CDlgParameterSetIn, HexadecimalTextHandedInStaysEditable)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());
    QLineEdit& angle = *Field(dialog, "角差校正:");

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
    int columnLeft = -1;
    for (const Column& column : columns) {
        int rowTop = -1;
        for (const char* caption : column.captions) {
            SCOPED_TRACE(caption);
            const QLineEdit* field = Field(dialog, caption);
            const QLabel* label = nullptr;
            for (const QLabel* l : dialog.findChildren<QLabel*>())
                label = l->text() == QString::fromUtf8(caption) ? l : label;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(field->isReadOnly(), column.readOnly);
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
        Field(dialog, "脉冲速率:")->clear();
        TypedIntoEmpty(*Field(dialog, "电流补偿:"), "0000ABCD");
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
    TextOf(texts, InternalField::ModuleNumber) = "0102030405060";
    CDlgParameterSetIn dialog;
    dialog.SetTexts(texts);
    MessageBoxWatcher boxes;
    QLineEdit& moduleNumber = *Field(dialog, "模块编号:");

    const int result = ExecDriven(dialog, [&] {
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

TEST(CDlgParameterSetIn, CancelAfterEditingHandsNothingBack)
{
    CDlgParameterSetIn dialog;
    dialog.SetTexts(HexTexts());

    const int result = ExecDriven(dialog, [&] {
        TypedIntoEmpty(*Field(dialog, "模块编号:"), "999");
        Button(dialog, "取消")->click();
    });

    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialog.Texts(), HexTexts());
}

}  // namespace
