// The trend's data: the session's samples with their counts, the curves drawn from them (gaps
// for failed reads and stops, never values; at most two points a column), and the stretch
// shown (follow, zoom, pan).
#include "core/trend/TrendCurves.h"
#include "core/trend/TrendExport.h"
#include "core/trend/TrendScale.h"
#include "core/trend/TrendViewport.h"
#include "readings/ReadingCsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono;
using Time = TrendStore::Time;

namespace {
// A fixed start well after the clock's epoch; every reading in these tests is placed at an offset
// from it.
const Time T0 = Time{} + hours(24 * 365 * 50);

// Only the voltage varies; the fixed fields let one test check each unit: current 1500 → 1.5,
// power 3456 → 345.6, energy 12345 stays 12345, frequency 500 → 50, power factor 99 → 0.99.
MeasurementValues Volts(uint16_t tenths)
{
    MeasurementValues v;
    v.voltage = tenths;
    v.current = 1500;
    v.power = 3456;
    v.energy = 12345;
    v.frequency = 500;
    v.powerFactor = 99;
    return v;
}

// Milliseconds since the epoch as a double, the unit CurvePoint::timeMs is compared in.
double Ms(Time t)
{
    return duration<double, std::milli>(t.time_since_epoch()).count();
}

Reading Good(milliseconds at, uint16_t tenths) { return Reading::Answered(T0 + at, Volts(tenths)); }
Reading Bad(milliseconds at) { return Reading::Failed(T0 + at, ExchangeResult::Failed(ExchangeError::NoReply)); }

// The voltage curve as text: values, and "|" where the line lifts.
std::string Shape(const Curve& curve)
{
    std::string text;
    for (const CurvePoint& p : curve) {
        if (!text.empty())
            text += ' ';
        // Gives 230.0 as "2300" and 231.0 as "2310", so shapes read in the same tenths the
        // readings were made with.
        text += IsGap(p) ? std::string("|") : std::to_string(static_cast<int>(std::lround(p.value * 10)));
    }
    return text;
}

std::string VoltageShape(const TrendStore& store, Time from, Time to, std::size_t columns)
{
    // MakeTrendCurves returns one curve per quantity, indexed by the Quantity's enum value.
    return Shape(MakeTrendCurves(store, from, to, columns)[static_cast<std::size_t>(Quantity::Voltage)]);
}
} // namespace

TEST(TrendStore, CountsTheSessionAndKeepsTheNewestSamples)
{
    // Room for three: of four readings and a break, the oldest two are dropped, yet Answered (3)
    // and Failed (1) still count the whole session. FirstAtOrAfter indexes the kept samples: 1000
    // ms → 1, 1001 ms → 2, past the end → Size, here 3.
    TrendStore store(3);
    store.Add(Good(milliseconds(0), 2300));
    store.Add(Bad(milliseconds(500)));
    store.AddBreak(T0 + milliseconds(700));
    store.Add(Good(milliseconds(1000), 2310));
    store.Add(Good(milliseconds(1500), 2320));
    EXPECT_EQ(store.Size(), 3u);
    EXPECT_EQ(store.At(0).kind, TrendSample::Kind::Break) << "the oldest two made room";
    EXPECT_EQ(store.At(2).values.voltage, 2320);
    EXPECT_EQ(store.Answered(), 3u);
    EXPECT_EQ(store.Failed(), 1u);
    EXPECT_EQ(store.LastAnswered(), T0 + milliseconds(1500));
    EXPECT_EQ(store.FirstAtOrAfter(T0 + milliseconds(1000)), 1u);
    EXPECT_EQ(store.FirstAtOrAfter(T0 + milliseconds(1001)), 2u);
    EXPECT_EQ(store.FirstAtOrAfter(T0 + hours(1)), 3u);
}

TEST(TrendCurves, EachQuantityInItsFixedUnit)
{
    TrendStore store;
    store.Add(Good(milliseconds(0), 2301));
    // One answered reading inside the minute gives exactly one point on every curve, at T0.
    const TrendCurveSet curves = MakeTrendCurves(store, T0, T0 + minutes(1), 100);
    const std::array<double, QuantityCount> expected{230.1, 1.5, 345.6, 12345, 50.0, 0.99};
    for (std::size_t q = 0; q < QuantityCount; ++q) {
        ASSERT_EQ(curves[q].size(), 1u) << q;
        EXPECT_DOUBLE_EQ(curves[q][0].value, expected[q]) << q;
        EXPECT_DOUBLE_EQ(curves[q][0].timeMs, Ms(T0));
    }
}

TEST(TrendCurves, FailedReadsAndStopsLiftTheLineAndNeverDrawAValue)
{
    struct Row {
        const char* name;
        std::vector<Reading> readings;
        bool breakAt1250;
        std::size_t columns;
        const char* shape;
    };
    const std::vector<Row> rows = {
        {"a failed read between two good ones", {Good(0ms, 2300), Bad(500ms), Good(1000ms, 2310)}, false, 100,
         "2300 | 2310"},
        {"failed reads in a row lift the line once", {Good(0ms, 2300), Bad(500ms), Bad(1000ms), Good(1500ms, 2310)},
         false, 100, "2300 | 2310"},
        {"a stop lifts it too", {Good(0ms, 2300), Good(1000ms, 2310), Good(1500ms, 2320)}, true, 100,
         "2300 2310 | 2320"},
        {"a session that begins and ends failing", {Bad(0ms), Good(500ms, 2300), Bad(1000ms)}, false, 100, "2300"},
        {"a column keeps its lowest and highest, in time order",
         {Good(0ms, 2300), Good(100ms, 2350), Good(200ms, 2280), Good(300ms, 2310), Good(59000ms, 2290)}, false, 2,
         "2350 2280 2290"},
        {"a failure inside a column does not lift a coarse line",
         {Good(0ms, 2300), Bad(100ms), Good(200ms, 2310), Good(300ms, 2305), Good(59000ms, 2290)}, false, 2,
         "2300 2310 2290"},
        {"a column that ends failing lifts the line after it",
         {Good(0ms, 2300), Good(100ms, 2310), Good(200ms, 2305), Bad(300ms), Good(59000ms, 2290)}, false, 2,
         "2300 2310 | 2290"},
    };
    // With 100 columns a minute spans 0.6 s each, so readings 0.5 s apart mostly fall into
    // separate columns; with 2 columns each spans 30 s, so the first four readings share one and
    // only its lowest and highest stay. A break at 1250 ms is added before each reading after that
    // time; in the one row that asks, only the 1500 ms reading is later, so it gets one break.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TrendStore store;
        for (const Reading& r : row.readings) {
            if (row.breakAt1250 && r.time > T0 + 1250ms)
                store.AddBreak(T0 + 1250ms);
            store.Add(r);
        }
        EXPECT_EQ(VoltageShape(store, T0, T0 + minutes(1), row.columns), row.shape);
    }
}

TEST(TrendCurves, ADayOfReadingsDrawsAtMostTwoPointsAColumnAndTakesTheEdgesAlong)
{
    // A day of readings 500 ms apart over 1000 columns: at most two points a column plus one
    // beyond each edge gives the 2 * columns + 2 bound, and every column holds readings, so at
    // least one point each.
    TrendStore store;
    for (int i = 0; i < static_cast<int>(TrendStore::DayAtTwoReadsASecond); ++i)
        store.Add(Good(milliseconds(500 * i), static_cast<uint16_t>(2200 + i % 200)));
    const std::size_t columns = 1000;
    const Curve day = MakeTrendCurves(store, T0, T0 + hours(24), columns)[0];
    EXPECT_LE(day.size(), 2 * columns + 2);
    EXPECT_GE(day.size(), columns);

    // Ten minutes at two reads a second is 1200 reads, fewer than two a column over 1000 columns,
    // so none is dropped; the point beyond each edge makes 1202, the first one before 60 min.
    const Curve stretch = MakeTrendCurves(store, T0 + minutes(60), T0 + minutes(70), columns)[0];
    ASSERT_EQ(stretch.size(), 1202u) << "1200 reads, and one beyond each edge";
    EXPECT_LT(stretch.front().timeMs, Ms(T0 + minutes(60)));
}

TEST(TrendViewport, FollowsTheNewestThenZoomsAndPansWithinTheSession)
{
    // A 3 minute session is shorter than the 10 minute span, so the view starts at the session's
    // start and ends 10 minutes later.
    TrendViewport view;
    view.SetSession(T0, T0 + minutes(3));
    EXPECT_EQ(view.From(), T0) << "a short session fills from the left";
    EXPECT_EQ(view.To(), T0 + minutes(10));

    view.SetSession(T0, T0 + hours(2));
    EXPECT_TRUE(view.Following());
    EXPECT_EQ(view.To(), T0 + hours(2));
    EXPECT_EQ(view.CurrentSpan(), minutes(10));

    // Panning 30 minutes back from 2 h ends following; the end then stays at 90 minutes while the
    // session grows.
    view.PanBy(-minutes(30));
    EXPECT_FALSE(view.Following());
    EXPECT_EQ(view.To(), T0 + minutes(90));
    view.SetSession(T0, T0 + hours(3));
    EXPECT_EQ(view.To(), T0 + minutes(90)) << "stays where it was put while readings come";

    // The old view was 80 to 90 min, so 85 min sat halfway; halving the span to 5 min keeps it
    // halfway: 85 − 2.5 = 82.5 min, that is 80 min 150 s.
    view.ZoomAround(T0 + minutes(85), 0.5);
    EXPECT_EQ(view.CurrentSpan(), minutes(5));
    EXPECT_EQ(view.From(), T0 + minutes(80) + seconds(150)) << "the anchor stays at its place";

    // Panning is held at the session's start and, going forward, stops at the newest reading,
    // where following starts again.
    view.PanBy(-hours(10));
    EXPECT_EQ(view.From(), T0) << "never before the session";
    view.PanBy(hours(10));
    EXPECT_TRUE(view.Following()) << "reaching the newest follows again";

    // Spans outside the limits are clamped to MaxSpan or MinSpan.
    view.SetSpan(hours(100));
    EXPECT_EQ(view.CurrentSpan(), TrendViewport::MaxSpan);
    view.SetSpan(milliseconds(1));
    EXPECT_EQ(view.CurrentSpan(), TrendViewport::MinSpan);
}

TEST(TrendViewport, FollowingMovesTheEndInStepsOnRoundTimes)
{
    struct Row {
        const char* name;
        milliseconds newest;   // after T0, a whole minute
        milliseconds end;
    };
    // With a 10 minute span the step is 10 s and the end is the newest reading rounded up to a
    // whole step: 60:00.5 and 60:09.999 both end at 60:10, and a reading on 60:10 ends there; the
    // start is always the end minus the span.
    const std::vector<Row> rows = {
        {"the step after the newest", minutes(60) + milliseconds(500), minutes(60) + seconds(10)},
        {"the axes stay until the newest passes the step", minutes(60) + milliseconds(9999),
         minutes(60) + seconds(10)},
        {"a reading on a step ends there", minutes(60) + seconds(10), minutes(60) + seconds(10)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TrendViewport view;
        view.SetSession(T0, T0 + row.newest);
        EXPECT_EQ(view.Step(), seconds(10));
        EXPECT_EQ(view.To(), T0 + row.end);
        EXPECT_EQ(view.From(), T0 + row.end - minutes(10));
    }
    // A 24 hour span steps in 24 minutes: 30 h is 75 steps exactly, so 30 h 1 min rounds up to 30
    // h 24 min.
    TrendViewport day;
    day.SetSpan(hours(24));
    day.SetSession(T0, T0 + hours(30) + minutes(1));
    EXPECT_EQ(day.To(), T0 + hours(30) + minutes(24)) << "steps of 24 minutes";
}

TEST(TrendCurves, FirstDifferenceFindsWhereARedrawMustPaintFrom)
{
    // NaN, so the rows check that a gap matches a gap even though NaN never equals NaN by ==.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    const Curve drawn{{0, 1}, {500, 2}, {1000, gap}, {1500, 3}};
    struct Row {
        const char* name;
        Curve next;
        std::size_t first;
    };
    // The result is the first index where the curves differ in time or value: an unchanged or only
    // lengthened curve gives the old size, 4, and a shorter one the index where it ends, 1.
    const std::vector<Row> rows = {
        {"the same curve", drawn, 4},
        {"a point more", {{0, 1}, {500, 2}, {1000, gap}, {1500, 3}, {2000, 4}}, 4},
        {"the last column's value moved", {{0, 1}, {500, 2}, {1000, gap}, {1500, 5}}, 3},
        {"a gap is not a value", {{0, 1}, {500, 2}, {1000, 7}, {1500, 3}}, 2},
        {"the same value at another time", {{0, 1}, {600, 2}, {1000, gap}, {1500, 3}}, 1},
        {"shorter", {{0, 1}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FirstDifference(drawn, row.next), row.first);
    }
}

TEST(TrendScale, TheFinestRoundScaleWithAtMostTheTicksAsked)
{
    struct Row {
        const char* name;
        double low, high;
        int maxTicks;
        AxisScale scale;
    };
    // Each row's step is 1, 2 or 5 times a power of ten. For 228.3 to 231.9, step 1 makes five
    // ticks, 228 to 232; with three allowed, step 2 makes 228, 230, 232. For 230.0 to 230.1, step
    // 0.02 would need six ticks, so 0.05 gives three.
    const std::vector<Row> rows = {
        {"volts, steps of 1", 228.3, 231.9, 5, {228, 232, 1}},
        {"volts, three ticks: steps of 2", 228.3, 231.9, 3, {228, 232, 2}},
        {"a tenth of a volt apart, steps of 0.05 (0.02 would be six ticks)", 230.0, 230.1, 5, {230, 230.1, 0.05}},
        {"amperes, steps of 0.5", 3.55, 5.21, 5, {3.5, 5.5, 0.5}},
        {"watts across a thousand, steps of 200", 642.2, 1255.8, 5, {600, 1400, 200}},
        {"a flat curve with its margin", 49.0, 51.0, 5, {49, 51, 0.5}},
        {"energy in the ten thousands, steps of 500", 10012, 10987, 5, {10000, 11000, 500}},
        {"power factor, two ticks only", 0.92, 0.98, 2, {0.9, 1, 0.1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisScale scale = NiceScale(row.low, row.high, row.maxTicks);
        EXPECT_NEAR(scale.low, row.scale.low, 1e-9);
        EXPECT_NEAR(scale.high, row.scale.high, 1e-9);
        EXPECT_NEAR(scale.step, row.scale.step, 1e-12);
        // Whatever the step, the scale must enclose the data and stay within the ticks asked.
        EXPECT_LE(scale.Steps() + 1, row.maxTicks);
        EXPECT_LE(scale.low, row.low);
        EXPECT_GE(scale.high, row.high);
    }
}

TEST(TrendScale, AShortPlotLabelsEverySecondOrFourthTickAndBothEnds)
{
    struct Row {
        const char* name;
        AxisScale scale;
        int maxLabels;
        int every;
    };
    // Labelling every n-th tick must land on both ends: 4 steps with room for 3 gives every 2
    // (228, 230, 232) and room for 2 every 4; 3 steps with room for 3 cannot use 2, which would
    // miss the end at 3, so 3, the ends only.
    const std::vector<Row> rows = {
        {"room for all five", {228, 232, 1}, 5, 1},
        {"room for three of five", {228, 232, 1}, 3, 2},
        {"room for two of five: the ends", {228, 232, 1}, 2, 4},
        {"four ticks, room for three: the ends only, never a middle one without an end", {0, 3, 1}, 3, 3},
        {"one step", {0, 1, 1}, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StepsPerLabel(row.scale, row.maxLabels), row.every);
    }
    // Decimals a label needs for its step: 200 and 1 need none, 0.5 and 0.1 one, 0.06 and 0.05
    // two.
    EXPECT_EQ(LabelDecimals(200), 0);
    EXPECT_EQ(LabelDecimals(1), 0);
    EXPECT_EQ(LabelDecimals(0.5), 1);
    EXPECT_EQ(LabelDecimals(0.1), 1);
    EXPECT_EQ(LabelDecimals(0.06), 2);
    EXPECT_EQ(LabelDecimals(0.05), 2);
}

TEST(TrendScale, TimeTicksFallOnRoundTimesOfTheLocalClock)
{
    struct Row {
        const char* name;
        double fromMs;
        double toMs;
        int maxTicks;
        double offsetMs;
        double step;
        std::vector<double> ticks;
    };
    constexpr double S = 1000;
    constexpr double Min = 60 * S;
    constexpr double H = 60 * Min;
    const double day = 20000 * 24 * H;   // a midnight, UTC
    // Minute ticks inside 10:33:47.3 to 10:40:11.3 run 10:34 to 10:40, seven ticks; with four
    // allowed the step doubles to 2 min. For 40 s starting 1 ms after 5 s the ticks are 10 s to 40
    // s. With a local clock 5.5 h ahead, local midnight and noon fall at 18.5 h and 6.5 h UTC, so
    // the UTC midnight at the start gets no tick.
    const std::vector<Row> rows = {
        {"6 min 24 s from 10:33:47.3", day + 10 * H + 33 * Min + 47300, day + 10 * H + 40 * Min + 11300, 8, 0, Min,
         {day + 10 * H + 34 * Min, day + 10 * H + 35 * Min, day + 10 * H + 36 * Min, day + 10 * H + 37 * Min,
          day + 10 * H + 38 * Min, day + 10 * H + 39 * Min, day + 10 * H + 40 * Min}},
        {"the same with fewer ticks", day + 10 * H + 33 * Min + 47300, day + 10 * H + 40 * Min + 11300, 4, 0, 2 * Min,
         {day + 10 * H + 34 * Min, day + 10 * H + 36 * Min, day + 10 * H + 38 * Min, day + 10 * H + 40 * Min}},
        {"40 s", day + 5 * S + 1, day + 45 * S, 5, 0, 10 * S, {day + 10 * S, day + 20 * S, day + 30 * S, day + 40 * S}},
        {"a day, local clock 5:30 ahead: on local midnight and noon", day, day + 24 * H, 3, 5.5 * H, 12 * H,
         {day + 12 * H - 5.5 * H, day + 24 * H - 5.5 * H}},
    };
    for (const Row& row : rows) {
        double step = 0;
        // TimeTicks also hands back the step it chose through its last argument.
        EXPECT_EQ(TimeTicks(row.fromMs, row.toMs, row.maxTicks, row.offsetMs, step), row.ticks) << row.name;
        EXPECT_EQ(step, row.step) << row.name;
    }
}

TEST(TrendViewport, SpanTextNamesTheTwoLargestUnits)
{
    // 384000 ms is 6 min 24 s; 2 h 12 s gives "2 h" since its minutes are zero, and 25 h stays in
    // hours.
    EXPECT_EQ(SpanText(milliseconds(384000)), "6 min 24 s");
    EXPECT_EQ(SpanText(minutes(10)), "10 min");
    EXPECT_EQ(SpanText(seconds(45)), "45 s");
    EXPECT_EQ(SpanText(hours(6) + minutes(3) + seconds(12)), "6 h 3 min");
    EXPECT_EQ(SpanText(hours(2) + seconds(12)), "2 h");
    EXPECT_EQ(SpanText(hours(25)), "25 h");
}

TEST(TrendStore, TheNearestReadAndTheFailuresInTheirWords)
{
    TrendStore store;
    // An empty store has no nearest read.
    EXPECT_FALSE(store.NearestRead(T0));
    store.Add(Good(milliseconds(0), 2300));
    store.Add(Bad(milliseconds(500)));
    store.AddBreak(T0 + milliseconds(600));
    store.Add(Reading::Failed(T0 + milliseconds(5000), ExchangeResult::Failed(ExchangeError::CrcMismatch)));
    store.Add(Good(milliseconds(5500), 2310));
    // Indices: 0 good at 0 ms, 1 failed at 500, 2 break at 600, 3 CRC failure at 5000, 4 good at
    // 5500. 240 ms is nearer 0 than 500; 620 ms skips the break for index 1; 4000 ms is nearer
    // 5000 than 500; times before or after all reads give the first or the last.
    EXPECT_EQ(store.NearestRead(T0 - hours(1)), 0u);
    EXPECT_EQ(store.NearestRead(T0 + milliseconds(240)), 0u);
    EXPECT_EQ(store.NearestRead(T0 + milliseconds(620)), 1u) << "never the break";
    EXPECT_EQ(store.NearestRead(T0 + milliseconds(4000)), 3u);
    EXPECT_EQ(store.NearestRead(T0 + hours(1)), 4u);
    EXPECT_EQ(store.ErrorText(store.At(1)), "no reply or reply too short");
    EXPECT_EQ(store.ErrorText(store.At(3)), "CRC mismatch");
    // A stored failure turned back into a Reading must give the same CSV row as the reading that
    // was added.
    EXPECT_EQ(FormatReadingCsv(store.AsReading(store.At(3))), FormatReadingCsv(Reading::Failed(T0 + milliseconds(5000), ExchangeResult::Failed(ExchangeError::CrcMismatch))));
}

TEST(TrendExport, TheReadsOfTheStretchAsTheRecordingsRows)
{
    TrendStore store;
    store.Add(Good(milliseconds(0), 2300));
    store.Add(Good(milliseconds(500), 2301));
    store.Add(Bad(milliseconds(1000)));
    store.AddBreak(T0 + milliseconds(1200));
    store.Add(Good(milliseconds(1500), 2302));
    store.Add(Good(milliseconds(2000), 2303));
    // The stretch 500 to 1500 ms takes both edge reads and the failed read between them; the break
    // gives no row, and the reads at 0 and 2000 ms fall outside.
    EXPECT_EQ(TrendCsv(store, T0 + milliseconds(500), T0 + milliseconds(1500)),
              ReadingCsvHeader() + FormatReadingCsv(Good(milliseconds(500), 2301)) +
                  FormatReadingCsv(Bad(milliseconds(1000))) + FormatReadingCsv(Good(milliseconds(1500), 2302)));
}
