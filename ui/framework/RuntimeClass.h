// Classes that can be created by name: each registers a name and a factory that
// default-constructs it.
#pragma once

class CWnd;

struct CRuntimeClass {
    const char* className;
    CWnd* (*createObject)();

    CWnd* CreateObject() const { return createObject ? createObject() : nullptr; }
    // The class registered under that name, or null.
    static const CRuntimeClass* FromName(const char* name);
};

// Registers a class for the life of the program; define one per class at namespace scope.
class CRuntimeClassRegistration {
public:
    explicit CRuntimeClassRegistration(const CRuntimeClass& runtimeClass);
};
