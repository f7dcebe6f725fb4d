// The table of classes that can be created by name.
#include "RuntimeClass.h"

#include <cstring>
#include <vector>

namespace {
// Filled during static initialisation, read afterwards; a function-local table avoids
// depending on the order in which the registrations' files are initialised.
std::vector<const CRuntimeClass*>& Registered()
{
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name)
{
    if (!name)
        return nullptr;
    for (const CRuntimeClass* runtimeClass : Registered())
        if (std::strcmp(runtimeClass->className, name) == 0)
            return runtimeClass;
    return nullptr;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass& runtimeClass)
{
    Registered().push_back(&runtimeClass);
}
