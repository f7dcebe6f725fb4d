// The findings about key_if_empty, worded as those about if_empty are.
#include "KeyIfEmptyCheck.h"

#include "AsciiCase.h"
#include "DebugTrace.h"
#include "ItemValueCheck.h"
#include "KeyRules.h"
#include "OperationTable.h"
#include "UninstallEngine.h"

namespace scriptcheck {

namespace {

// Why the run keeps the item's key even once it holds nothing; empty when it would let it go,
// or when the path is one the registry path rule reports.
std::string KeptWhatever(CheckContext &context, const OperationRequest &request)
{
    CUninstallOperations &operations = context.engine.operations;
    HKEY root = nullptr;
    std::string subKey;
    if (operations.ParseRegistryPath((request.*kKeyPath).c_str(), root, subKey) != kResultDone ||
        subKey.find_first_not_of('\\') == std::string::npos)
        return std::string();
    CTraceSilence quiet;
    return EmptyKeyRefusal(operations, root, subKey, RuleView(RegistryViewOf(request.*kView)))
        .Text();
}

}  // namespace

void CheckKeyIfEmpty(CheckContext &context, const CXmlElement *item, const char *attribute,
                     const OperationRequest &request, const std::string &opCode)
{
    const std::string &value = request.*kKeyIfEmpty;
    // A section without a usable op code carries out none of its items, and says so.
    const OperationKind *kind = FindOperation(opCode.c_str());
    if (kind == nullptr || value.empty())
        return;
    std::string flag = AsciiLowered(value);
    if (!kind->readsKeyIfEmpty) {
        if (flag != "no")
            context.Report(item, std::string(attribute) + " is ignored under op_code " + opCode +
                                     ": only " + FlagReaders(&OperationKind::readsKeyIfEmpty) +
                                     " reads it");
        return;
    }
    if (flag != "yes" && flag != "no") {
        context.Report(item, std::string(attribute) + " " + Quoted(value) +
                                 " is neither yes nor no: the key stays, whatever it holds");
        return;
    }
    std::string kept = flag == "yes" ? KeptWhatever(context, request) : std::string();
    if (!kept.empty())
        context.Note(item, std::string(attribute) + "=\"yes\" removes the value only: a run keeps "
                                                    "the key " +
                               Quoted(request.*kKeyPath) + " even once it is empty: " + kept);
}

}  // namespace scriptcheck
