// Gathering the rows and items of a preview or a run, and writing them as one JSON document in
// the words the text output uses.
#include "JsonReport.h"

#include <cstdio>

#include "ItemWording.h"
#include "JsonWriter.h"
#include "RunTexts.h"

// Appends a row and remembers its version, which OnItem then stamps on each item until the next
// call. The row keeps the same key, so a reader of the document can match items to rows by it. The
// returned index stays valid because rows are only appended.
size_t CJsonReport::Row(const char *text, int ok, const std::string &versionKey)
{
    version_ = versionKey;
    // A std::string must not be built from a null pointer, so a null text is stored as an empty
    // one. Any nonzero ok counts as true.
    rows_.push_back({versionKey, ok != 0, text != nullptr ? text : "", ""});
    return rows_.size() - 1;
}

void CJsonReport::RowNote(size_t row, const std::string &note)
{
    // An index that names no row is ignored, and a second note for a row replaces the first.
    if (row < rows_.size())
        rows_[row].note = note;
}

void CJsonReport::OnItem(const ItemReport &report)
{
    // The outcome and reason are worded now, so the record holds finished text and Document needs
    // nothing more from the report.
    ItemRecord item;
    item.version = version_;
    item.section = report.section;
    item.opCode = report.opCode;
    item.kind = report.kind;
    item.target = report.target;
    item.name = report.name;
    item.outcome = OutcomeWord(report.outcome, report.kind);
    item.reason = ItemReason(report, preview_);
    item.error = report.decisive.error;
    item.protectedTarget = report.decisive.protectedTarget;
    item.restartNeeded = report.restartNeeded;
    // Other kinds leave the view empty, and Document then omits the member.
    if (report.kind == kTargetKey || report.kind == kTargetValue)
        item.view = report.view == kRegistryView64 ? "64" : "32";
    item.user = report.user;
    items_.push_back(item);
}

std::string CJsonReport::Document(const Ending &ending, const CRunSummary *summary) const
{
    CJsonWriter json;
    json.BeginObject();
    json.String("command", preview_ ? "preview" : "run");
    json.String("script", ending.script);
    json.Bool("loaded", ending.loaded);
    if (!error_.empty())
        json.String("error", error_);
    json.BeginArray("rows");
    for (const RowRecord &row : rows_) {
        json.BeginObject();
        json.String("version", row.version);
        json.String("status", RowStatusText(row.ok ? 1 : 0));
        json.String("text", row.text);
        if (!row.note.empty())
            json.String("note", row.note);
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("items");
    for (const ItemRecord &item : items_) {
        json.BeginObject();
        json.String("version", item.version);
        json.String("section", item.section);
        json.String("opCode", item.opCode);
        json.String("kind", WordsOf(item.kind).display);
        json.String("target", item.target);
        json.String("name", item.name);
        json.String("outcome", item.outcome);
        json.String("reason", item.reason);
        // DWORD is unsigned, and long long holds its whole range: 0x80070005 is written as
        // 2147942405, not as a negative number.
        json.Number("error", static_cast<long long>(item.error));
        if (!item.protectedTarget.empty())
            json.String("protected", item.protectedTarget);
        json.Bool("restartNeeded", item.restartNeeded);
        if (!item.view.empty())
            json.String("view", item.view);
        if (!item.user.empty())
            json.String("user", item.user);
        json.EndObject();
    }
    json.EndArray();
    // Without a summary the object is absent, so a reader can tell a command that ended early from
    // a run whose counts are all zero.
    if (summary != nullptr) {
        RunCounts counts = summary->Counts();
        json.BeginObject("summary");
        json.Number("removed", counts.removed);
        json.Number("atRestart", counts.atRestart);
        json.Number("notFound", counts.notFound);
        json.Number("refused", counts.refused);
        json.Number("failed", counts.failed);
        json.Number("kept", counts.kept);
        json.Number("processesStopped", counts.stopped);
        json.Number("toolsStarted", counts.started);
        json.Bool("restartNeeded", counts.restartNeeded);
        json.EndObject();
    }
    json.BeginArray("notes");
    for (const std::string &note : notes_)
        json.String(nullptr, note);
    json.EndArray();
    json.Number("exitCode", ending.exitCode);
    // Zero is an exit code like others here, so only a negative value leaves the member out.
    if (ending.runExitCode >= 0)
        json.Number("runExitCode", ending.runExitCode);
    json.EndObject();
    return json.Text();
}

int EndEarly(bool json, CJsonReport &report, CJsonReport::Ending ending, int exitCode,
             const std::string &text)
{
    if (!json) {
        fputs(text.c_str(), stderr);
        return exitCode;
    }
    std::string error = text;
    // Strips every trailing break: "text\r\n" loses the '\n' first, then the '\r'. Breaks inside
    // the text stay and are escaped by the writer.
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
        error.pop_back();
    report.Error(error);
    // ending was passed by value, so this changes only the local copy, and the document states the
    // same code the function returns.
    ending.exitCode = exitCode;
    fputs(report.Document(ending, nullptr).c_str(), stdout);
    return exitCode;
}
