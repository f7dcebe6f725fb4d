// The words of restore's lines.
#include "RestoreReport.h"

const char *VerdictText(RestoreVerdict verdict)
{
    switch (verdict) {
    case kRestored:
        return "Restored";
    case kInPlace:
        return "In place";
    case kKept:
        return "Kept";
    case kRestoreFailed:
        return "Failed";
    case kNotUndone:
        return "Not undone";
    }
    // Reached only by a number outside the enumeration.
    return "";
}

RestoreVerdict VerdictOf(const PartCounts &parts)
{
    // The order decides mixed results: five parts restored and one failed is a failure.
    if (parts.failed > 0)
        return kRestoreFailed;
    if (parts.restored > 0 || parts.alreadyBack > 0)
        return kRestored;
    if (parts.inPlace > 0)
        return kInPlace;
    // Also the answer when nothing was counted, as for an existing key whose section has no
    // values.
    return kKept;
}

std::string RestoreLineText(const RestoreLine &line)
{
    std::string text = std::string(VerdictText(line.verdict)) + "\t" + line.what;
    return line.why.empty() ? text : text + ": " + line.why;
}
