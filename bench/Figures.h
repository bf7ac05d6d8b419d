#pragma once
// A measured figure against its target, printed as one line, so that both processes of a
// benchmark report alike. Each returns whether the figure met its target.
#include <cmath>
#include <cstdio>

inline bool ReportFigure(const char* what, double value, const char* unit, const char* target, bool pass)
{
    std::printf("%-34s %9.2f %-3s (target %s)  %s\n", what, value, unit, target, pass ? "PASS" : "FAIL");
    std::fflush(stdout);   // the two processes share the terminal
    return pass;
}

struct TargetText {
    char text[64];
};

inline TargetText FormatTarget(const char* relation, double limit, const char* unit)
{
    TargetText target{};
    std::snprintf(target.text, sizeof target.text, "%s%g%s%s", relation, limit, *unit ? " " : "", unit);
    return target;
}

inline bool ReportBelow(const char* what, double value, double limit, const char* unit)
{
    return ReportFigure(what, value, unit, FormatTarget("< ", limit, unit).text, value < limit);
}

inline bool ReportAtMost(const char* what, double value, double limit, const char* unit)
{
    return ReportFigure(what, value, unit, FormatTarget("<= ", limit, unit).text, value <= limit);
}

inline bool ReportWithin(const char* what, double value, double centre, double tolerance, const char* unit)
{
    char relation[32];
    std::snprintf(relation, sizeof relation, "%.1f +- ", centre);
    return ReportFigure(what, value, unit, FormatTarget(relation, tolerance, unit).text,
                        std::fabs(value - centre) <= tolerance);
}
