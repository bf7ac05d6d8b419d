/*
 * Builds the port's fixed texts from their parts; only the step name, system message and byte
 * counts vary.
 */
#include "transport/PortText.h"

std::string StepFailureText(const char* step, const std::string& systemMessage)
{
    return std::string("'") + step + "' failed with the following error: " + systemMessage;
}

std::string ShortTransferText(const char* verb, unsigned done, unsigned requested)
{
    return "Only " + std::to_string(done) + " byte<s> " + verb + ", but " + std::to_string(requested) + " requested.";
}
