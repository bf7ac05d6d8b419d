/*
 * Holds the reading's value, precision and units and derives the shown text from them through
 * FormatGaugeText. It paints the digits and units right-aligned on a grey face. The setters that
 * can change the text go through showCurrentText, which repaints, updates the accessible
 * description and emits shownTextChanged only when the text really differs. An alarm note is
 * appended to that description and takes over tooltip events.
 */
#include "display/ValueDisplay.h"

#include "display/GaugeFormat.h"
#include "display/IGauge.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Readings come in tenths, so one decimal until told otherwise.
constexpr int StartPrecision = 1;
constexpr int DigitPixelSize = 35;
constexpr int UnitsPixelSize = 20;
constexpr int MarginPixels = 4;
constexpr int UnitsGapPixels = 4;
// All three bytes are equal, so the channel order of ColorFromBgr does not matter for this grey.
constexpr uint32_t BackgroundBgr = 0x696969;  // grey (105, 105, 105)
// The widest reading the window expects, to size the readout before it shows one.
constexpr double WidestSampleValue = 88888.88;
constexpr int WidestSamplePrecision = 2;
constexpr char WidestSampleUnits[] = "kWh";

QFont SerifFont(int pixelSize)
{
    QFont font;
    // Liberation Serif has the metrics of Times New Roman, for systems without the latter.
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

int UnitsWidth(const QFontMetrics& metrics, const QString& units)
{
    // The gap is counted only when there are units, so a readout without units puts its digits
    // against the margin.
    return units.isEmpty() ? 0 : UnitsGapPixels + metrics.horizontalAdvance(units);
}
} // namespace

ValueDisplay::ValueDisplay(QWidget* parent)
    : QWidget(parent),
      precision_(StartPrecision),
      digitColor_(ColorFromBgr(GaugeColorAqua)),
      digitFont_(SerifFont(DigitPixelSize)),
      unitsFont_(SerifFont(UnitsPixelSize))
{
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets the first shown text, "0.0" for the start value and precision, so that shownText and
    // the accessible description are never empty.
    showCurrentText();
}

void ValueDisplay::setValue(double value)
{
    value_ = value;
    showCurrentText();
}

void ValueDisplay::setPrecision(int decimals)
{
    precision_ = decimals;
    showCurrentText();
}

void ValueDisplay::setUnitsText(const QString& units)
{
    units_ = units;
    showCurrentText();
}

// The colour does not change the text, so it only repaints, with no signal and no description
// update.
void ValueDisplay::setDigitColor(uint32_t bgr)
{
    digitColor_ = ColorFromBgr(bgr);
    update();
}

// The caption is never drawn; it only names the widget for accessibility.
void ValueDisplay::setCaption(const QString& caption)
{
    setAccessibleName(caption);
}

void ValueDisplay::setAlarmNote(const QString& note)
{
    // An unchanged note returns early, so no needless description change is announced.
    if (note == alarmNote_)
        return;
    alarmNote_ = note;
    describeShownText();
}

QString ValueDisplay::shownToolTip() const
{
    if (alarmNote_.isEmpty())
        return toolTip();
    // With the note "power alarm on" and the tooltip "Power", the tooltip shows two lines, the
    // alarm first.
    return toolTip().isEmpty() ? alarmNote_ : alarmNote_ + QLatin1Char('\n') + toolTip();
}

bool ValueDisplay::event(QEvent* event)
{
    // Without a note the base class shows the ordinary tooltip unchanged.
    if (event->type() == QEvent::ToolTip && !alarmNote_.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shownToolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

// Example description: "12.3 kW, power alarm on".
void ValueDisplay::describeShownText()
{
    // QWidget sends the accessibility DescriptionChanged event, so screen readers hear the change.
    setAccessibleDescription(alarmNote_.isEmpty() ? shownText_ : shownText_ + QStringLiteral(", ") + alarmNote_);
}

QString ValueDisplay::shownText() const
{
    return shownText_;
}

QColor ValueDisplay::digitColor() const
{
    return digitColor_;
}

QSize ValueDisplay::sizeHint() const
{
    const QFontMetrics digits(digitFont_);
    const QFontMetrics units(unitsFont_);
    // Sizes the widget for "88888.88" plus the gap, "kWh" and a margin on each side.
    const QString widestDigits = FormatGaugeDigits(WidestSampleValue, WidestSamplePrecision);
    const int width = digits.horizontalAdvance(widestDigits)
        + UnitsWidth(units, QString::fromLatin1(WidestSampleUnits)) + 2 * MarginPixels;
    return {width, digits.height() + 2 * MarginPixels};
}

QSize ValueDisplay::minimumSizeHint() const
{
    // A zero minimum width lets layouts shrink the readout; because the digits are placed from the
    // right, a narrow readout cuts them off on the left.
    return {0, sizeHint().height()};
}

void ValueDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromBgr(BackgroundBgr));
    painter.setPen(digitColor_);

    const QFontMetrics digitMetrics(digitFont_);
    const QFontMetrics unitsMetrics(unitsFont_);
    const int unitsWidth = UnitsWidth(unitsMetrics, units_);
    const QString digits = FormatGaugeDigits(value_, precision_);
    // Right edge of the digits: the right margin and the units' width, gap included, lie beyond
    // it.
    const int digitsRight = width() - MarginPixels - unitsWidth;
    // Digits and units share one baseline, the digits centred in height.
    const int baseline = (height() + digitMetrics.ascent() - digitMetrics.descent()) / 2;

    painter.setFont(digitFont_);
    // Subtracting the advance right-aligns the digits against that edge.
    painter.drawText(digitsRight - digitMetrics.horizontalAdvance(digits), baseline, digits);
    if (!units_.isEmpty()) {
        painter.setFont(unitsFont_);
        painter.drawText(digitsRight + UnitsGapPixels, baseline, units_);
    }
}

void ValueDisplay::showCurrentText()
{
    const QString text = FormatGaugeText(value_, precision_, units_);
    // setValue(1.23) followed by setValue(1.21) at one decimal both show "1.2", so the second call
    // repaints nothing and emits nothing.
    if (text == shownText_)
        return;
    shownText_ = text;
    describeShownText();
    update();
    // Emitted after the text and description are stored, so listeners that read shownText() see
    // the new text.
    emit shownTextChanged(text);
}
