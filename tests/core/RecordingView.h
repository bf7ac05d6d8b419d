/*
 * Implements IMainView by keeping, under one mutex, each message with its details, each reading
 * taken and each end of measuring, and by applying readout updates onto an array of
 * RecordingGauge, one per quantity, each logging its settings as text. The dialog methods copy
 * what they were shown, count the calls and return what the test's function returns, or false with
 * none set. Tests read back through getters that return copies taken under the lock, so a worker
 * thread can keep writing while a test compares.
 */
#pragma once
// A window stand-in for the workers: records what they show, answers dialogs as told.
#include "core/IMainView.h"

#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// A readout that records each setting the window's display would get, in order.
class RecordingGauge {
public:
    // Each setter logs its text and stores the value inside one locked step, so a reader never
    // sees the log and the field disagree.
    void SetValue(double v) { Log("value " + Num(v), [&] { value_ = v; }); }
    void SetPrecision(int p) { Log("precision " + std::to_string(p), [&] { precision_ = p; }); }
    void SetUnitsText(const std::string& u) { Log("units " + u, [&] { units_ = u; }); }
    void SetFontColor(uint32_t c) { Log("color " + std::to_string(c), [&] { color_ = c; }); }

    // The worker writes while the test reads: every access takes the lock.
    double Value() { return Locked(value_); }
    int Precision() { return Locked(precision_); }
    std::string Units() { return Locked(units_); }
    uint32_t Color() { return Locked(color_); }

    // A copy taken under the lock, safe to compare while a worker keeps logging.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Lets a test look only at the calls that come after a chosen point.
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    // Returns by value, so the copy is made before the lock is released.
    template <typename T>
    T Locked(const T& field)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return field;
    }
    // Default stream formatting, six significant digits: 230.1 logs as "value 230.1" and 1000.0 as
    // "value 1000".
    static std::string Num(double v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    // The store callback runs while the lock is held, in the same step as the log entry.
    void Log(const std::string& call, const std::function<void()>& store)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        store();
    }
    double value_ = 0;
    // Stays -1 until SetPrecision is called.
    int precision_ = -1;
    std::string units_;
    uint32_t color_ = 0;
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class RecordingView : public IMainView {
public:
    // Entry i belongs to the quantity with enum value i, the same index Gauge uses; an empty entry
    // leaves that gauge and its log untouched.
    void ShowReadouts(const ReadoutUpdates& updates) override
    {
        for (std::size_t i = 0; i < QuantityCount; ++i)
            if (updates[i])
                ApplyReadout(*updates[i], recorders[i]);
    }
    // Goes through ShowFailure with empty details, so messages_ and details_ stay the same length
    // and index i of each belongs to the same message.
    void ShowMessage(const std::string& text) override { ShowFailure(text, {}); }
    // The texts go with every other message; the details are kept beside them.
    void ShowFailure(const std::string& text, const std::string& details) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(text);
        details_.push_back(details);
    }
    void ReadingTaken(const Reading& reading) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readings_.push_back(reading);
    }
    void MeasuringEnded(MeasuringEnd end) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Storing how many messages came first lets a test tell whether a message was shown before
        // or after measuring ended.
        ends_.push_back({end, messages_.size()});
    }
    bool EditParameters(ParameterValues& values) override
    {
        // Keeps a copy of what the dialog was given before the test's function may change values
        // in place.
        shownParameters = values;
        ++parameterDialogs;
        return editParameters ? editParameters(values) : false;
    }
    bool EditInternalParameters(InternalTexts& texts) override
    {
        shownTexts = texts;
        ++internalDialogs;
        return editTexts ? editTexts(texts) : false;
    }

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    std::vector<Reading> Readings()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return readings_;
    }
    // Each message's details, empty for a plain message.
    std::vector<std::string> Details()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return details_;
    }
    // How measuring ended, each time with the number of messages shown before.
    struct Ending {
        MeasuringEnd end;
        std::size_t messagesBefore;
    };
    std::vector<Ending> Endings()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_;
    }
    // Indexes recorders by the Quantity's enum value, matching the order ShowReadouts applies
    // updates in.
    RecordingGauge& Gauge(Quantity id) { return recorders[static_cast<std::size_t>(id)]; }

    std::function<bool(ParameterValues&)> editParameters;
    std::function<bool(InternalTexts&)> editTexts;
    ParameterValues shownParameters;
    InternalTexts shownTexts;
    int parameterDialogs = 0;
    int internalDialogs = 0;
    // Public so that a test can walk every gauge in turn.
    RecordingGauge recorders[QuantityCount];

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<std::string> details_;
    std::vector<Reading> readings_;
    std::vector<Ending> ends_;
};
