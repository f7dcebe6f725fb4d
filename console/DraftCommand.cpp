// draft BEFORE AFTER [--noise NOISE] [--out FILE] [--json]: a script for what appeared between
// two snapshots, written only once all of them have been read whole.
#include <cstdio>

#include "ConsoleCommands.h"
#include "Draft.h"
#include "JsonWriter.h"

namespace {

// Drafts a script from two snapshots and delivers it to a file, to standard output or inside a
// JSON document. RunDraftCommand collects the file names, DraftScript fills one DraftResult from
// them, and the script text is made from that result once, so the file and the JSON carry the same
// script. A failure to draft or to write the file ends with kCaptureFailed and a message on
// standard error.
std::string DraftJson(const DraftResult &result, const std::string &script)
{
    CJsonWriter json;
    json.BeginObject();
    json.String("product", result.productName);
    json.String("branch", result.branch);
    json.BeginArray("items");
    for (const DraftItem &item : result.items) {
        json.BeginObject();
        json.String("section", item.section);
        json.String("op_code", item.opCode);
        json.BeginObject("attributes");
        for (const auto &attribute : item.attributes)
            json.String(attribute.first.c_str(), attribute.second);
        json.EndObject();
        json.String("origin", item.origin);
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("changes");
    for (const DraftNote &note : result.changes) {
        json.BeginObject();
        json.String("what", note.what);
        // Both lists are made of DraftNote; its why is written as "change" here and as "why" under
        // left_out.
        json.String("change", note.why);
        json.EndObject();
    }
    json.EndArray();
    json.BeginObject("left_out");
    json.Number("noise", static_cast<long long>(result.noiseLeftOut));
    json.Number("churn", static_cast<long long>(result.churnLeftOut));
    json.BeginArray("listed");
    for (const DraftNote &note : result.leftOut) {
        json.BeginObject();
        json.String("what", note.what);
        json.String("why", note.why);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.String("script", script);
    json.EndObject();
    return json.Text();
}

}  // namespace

int RunDraftCommand(const ConsoleArguments &arguments)
{
    DraftInput input;
    // Both entries exist because ParseConsoleArguments refuses a draft without exactly two
    // snapshot paths.
    input.before = arguments.snapshotPaths[0];
    input.after = arguments.snapshotPaths[1];
    input.noise = arguments.noisePath;
    // Names each file given to this command; the optional ones are added only when given, so no
    // empty name gets in.
    input.ownFiles = arguments.snapshotPaths;
    if (!arguments.noisePath.empty())
        input.ownFiles.push_back(arguments.noisePath);
    if (!arguments.outPath.empty())
        input.ownFiles.push_back(arguments.outPath);
    DraftResult result;
    std::string error;
    // The output file is not opened until this has succeeded, so an unreadable snapshot leaves an
    // existing file there untouched.
    if (!DraftScript(input, result, error)) {
        fprintf(stderr, "UninstallConsole: draft: %s; nothing was written\n", error.c_str());
        return kCaptureFailed;
    }
    std::string script = DraftScriptText(result);
    if (!arguments.outPath.empty()) {
        // Binary mode keeps the line ends as they are in the script; an existing file is emptied.
        FILE *out = fopen(arguments.outPath.c_str(), "wb");
        if (out == nullptr) {
            fprintf(stderr, "UninstallConsole: draft: cannot write %s; nothing was written\n",
                    arguments.outPath.c_str());
            return kCaptureFailed;
        }
        bool written = fwrite(script.data(), 1, script.size(), out) == script.size();
        // fclose stands first so that it runs even after a short write. Buffered data may fail to
        // reach the disk only at this point, so its result counts too.
        written = fclose(out) == 0 && written;
        if (!written) {
            // Done after the close, since Windows does not normally delete a file that is still
            // open.
            remove(arguments.outPath.c_str());
            fprintf(stderr, "UninstallConsole: draft: writing %s failed; nothing is kept\n",
                    arguments.outPath.c_str());
            return kCaptureFailed;
        }
    }
    // With both --json and --out the file holds the script and standard output the document.
    if (arguments.json)
        fputs(DraftJson(result, script).c_str(), stdout);
    else if (arguments.outPath.empty())
        fputs(script.c_str(), stdout);
    else
        printf("draft: %u items written to %s, %u changes listed at its end\n",
               static_cast<unsigned>(result.items.size()), arguments.outPath.c_str(),
               static_cast<unsigned>(result.changes.size()));
    return kCaptureDone;
}
