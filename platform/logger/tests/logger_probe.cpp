// A second binary that logs, loaded like a plug-in module: its lines must reach the host's gLogFile.
#include "logger.h"

extern "C" __attribute__((visibility("default"))) void LoggerProbeWrite(const char* text)
{
    KV_ENTRY("Korvel::LoggerProbe::Write");
    KV_LOG(Korvel::LOG_WARNING) << "probe: " << text;
}
