#pragma once
// The gauge the main window drives: carries the four settings to a ValueDisplay. Any thread may
// call the four operations; they reach the widget on its own thread, in the order they were
// made, and the calling thread never touches the widget. Unbound, or once the widget is gone,
// the operations do nothing.
#include "display/IGauge.h"
#include "display/ValueDisplay.h"

#include <QObject>
#include <QPointer>

#include <functional>

// The name the program has always given the gauges of its main window.
class CIanalogdisplayx final : public IGauge {
public:
    CIanalogdisplayx() = default;

    // Call on the thread that made this gauge and the widget (the GUI thread), before any
    // other thread calls the operations. nullptr unbinds.
    void Bind(ValueDisplay* display);

    void SetValue(double value) override;
    void SetPrecision(int decimals) override;
    void SetUnitsText(const std::string& units) override;
    void SetFontColor(uint32_t color) override;

private:
    void Deliver(std::function<void(ValueDisplay&)> apply);

    QPointer<ValueDisplay> display_;
    // Receives the queued calls on the thread that made the gauge; calls still queued when the
    // gauge is destroyed are dropped with it.
    QObject relay_;
};
