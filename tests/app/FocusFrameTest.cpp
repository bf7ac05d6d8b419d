// A focused button shows a frame from the start, in the default style too: without the
// window's style, Fusion draws none until a key has been pressed in the window.
#include "app/FocusFrameStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// The first of two buttons as drawn with and without the focus, in `style`.
std::pair<QImage, QImage> FocusedAndNot(QStyle& style)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("Cancel"));
    auto* second = new QPushButton(QStringLiteral("Set COM Port"));
    for (QPushButton* button : {first, second}) {
        button->setStyle(&style);
        layout->addWidget(button);
    }
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    const QImage focused = first->grab().toImage();
    second->setFocus();
    return {focused, first->grab().toImage()};
}
} // namespace

TEST(FocusFrame, AFocusedButtonShowsItsFrameBeforeAnyKeyWasPressed)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    const auto [plainFocused, plainNot] = FocusedAndNot(*fusion);
    EXPECT_EQ(plainFocused, plainNot) << "Fusion alone: no sign of the focus";

    FocusFrameStyle framed(QStringLiteral("fusion"));
    const auto [focused, notFocused] = FocusedAndNot(framed);
    ASSERT_EQ(focused.size(), notFocused.size());
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            changed += focused.pixel(x, y) != notFocused.pixel(x, y) ? 1 : 0;
    // A frame all round the button, not a pixel here and there.
    EXPECT_GT(changed, focused.width() + focused.height()) << changed << " pixels differ";
    EXPECT_EQ(notFocused, plainNot) << "a button without the focus looks as it always did";
}
