#include "display/CIanalogdisplayx.h"

#include <QMetaObject>
#include <QString>
#include <QThread>

void CIanalogdisplayx::Bind(ValueDisplay* display)
{
    display_ = display;
}

void CIanalogdisplayx::SetValue(double value)
{
    Deliver([value](ValueDisplay& display) { display.setValue(value); });
}

void CIanalogdisplayx::SetPrecision(int decimals)
{
    Deliver([decimals](ValueDisplay& display) { display.setPrecision(decimals); });
}

void CIanalogdisplayx::SetUnitsText(const std::string& units)
{
    Deliver([text = QString::fromStdString(units)](ValueDisplay& display) {
        display.setUnitsText(text);
    });
}

void CIanalogdisplayx::SetFontColor(uint32_t color)
{
    Deliver([color](ValueDisplay& display) { display.setDigitColor(color); });
}

void CIanalogdisplayx::Deliver(std::function<void(ValueDisplay&)> apply)
{
    // A copy of the guard is safe on any thread; only the GUI thread follows it to the widget,
    // which may be gone by the time a queued call runs.
    const QPointer<ValueDisplay> target = display_;
    if (target.isNull())
        return;
    if (QThread::currentThread() == relay_.thread()) {
        apply(*target);
        return;
    }
    // One queue per gauge keeps the calls of one worker in their order.
    QMetaObject::invokeMethod(
        &relay_,
        [target, apply = std::move(apply)] {
            if (target)
                apply(*target);
        },
        Qt::QueuedConnection);
}
