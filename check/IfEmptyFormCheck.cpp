// The findings about the two ways of writing an if_empty item.
#include "IfEmptyFormCheck.h"

#include "IfEmptyNames.h"
#include "ItemValueCheck.h"

namespace scriptcheck {

void CheckIfEmptyForm(CheckContext &context, const CXmlElement *item, const ItemAttribute &flag,
                      const OperationRequest &request, const std::string &opCode)
{
    std::string name;
    if (!context.Attribute(item, kNameIfEmpty, name)) {
        if (!request.ifEmpty.empty())
            CheckIfEmpty(context, item, flag.name, request.ifEmpty, opCode);
        return;
    }
    std::string written;
    if (context.Attribute(item, flag.name, written))
        context.Note(item, std::string(flag.name) + " beside " + kNameIfEmpty +
                               " changes nothing: the item removes its target only once it is "
                               "empty");
    // A section without a usable op code carries out none of its items, and says so.
    const OperationKind *kind = FindOperation(opCode.c_str());
    if (kind != nullptr && !kind->readsIfEmpty)
        context.Report(item, std::string("the \"only if empty\" of ") + kNameIfEmpty +
                                 " is ignored under op_code " + opCode + ": only " +
                                 IfEmptyReaders() + " read it");
}

}  // namespace scriptcheck
