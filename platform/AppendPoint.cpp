/*
 * Chooses the text written before a writer's first line, from what the descriptor's next write
 * follows.
 */
#include "platform/AppendPoint.h"

std::string LeadIn(AppendPoint point, const std::string& header)
{
    switch (point) {
    case AppendPoint::Start:
        return header;
    case AppendPoint::MidLine:
        return "\n";
    case AppendPoint::AfterWholeLines:
        break;
    }
    return {};
}
