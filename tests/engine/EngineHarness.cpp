// The shared pieces of the engine tests.
#include "EngineHarness.h"

namespace enginetest {

// The status callback receives this object's address as its context, so the object must stay in
// place for as long as its engine may report a row.
CRecordingEngine::CRecordingEngine() : scripts_("scripts"), loads_(0)
{
    engine.SetStatusCallback(&CRecordingEngine::Record, this);
    // As the dialog does: the program's own folder, with its trailing backslash.
    engine.SetToolsFolder((testsupport::TestBinFolder() + "\\").c_str());
}

int CRecordingEngine::Record(const char *text, int ok, void *context)
{
    static_cast<CRecordingEngine *>(context)->rows.push_back({text, ok});
    return 0;
}

int CRecordingEngine::Load(const std::string &xml)
{
    // The counter goes up before it is used: the first script is config1.xml, the next
    // config2.xml, so a second Load does not overwrite the file of the first.
    std::string path = scripts_ / ("config" + std::to_string(++loads_) + ".xml");
    testsupport::WriteFile(path, xml);
    return engine.LoadScript(path.c_str());
}

int CRecordingEngine::RunAndUnload()
{
    // The result is kept first so that the script is unloaded after a failed run as well.
    int result = engine.Run();
    engine.UnloadScript();
    return result;
}

std::vector<StatusRow> VersionRows(const std::string &displayName, int pathOk,
                                   const std::vector<int> &phases)
{
    static const char *const kPhaseTexts[] = {
        "Executing additional tools",    "Terminating processes",
        "Delete the application files",  "Delete the application folders",
        "Deleting shortcuts",            "Delete main registry keys",
        "Delete remaining registry values",
    };
    std::vector<StatusRow> rows;
    rows.push_back({"Look for the instalation path", pathOk});
    rows.push_back({"Checking the system type", 1});
    // A phase missing from the list becomes -1, which equals neither 0 nor 1, so a list that is
    // too short cannot match by accident. With {1, 0} the last five phases are -1; entries past
    // the seventh are ignored.
    for (size_t i = 0; i < 7; ++i)
        rows.push_back({kPhaseTexts[i], i < phases.size() ? phases[i] : -1});
    rows.push_back({"Uninstalled " + displayName, 1});
    return rows;
}

std::vector<int> AllPhases(int ok)
{
    return std::vector<int>(7, ok);
}

std::vector<StatusRow> Concatenate(const std::vector<StatusRow> &first,
                                   const std::vector<StatusRow> &second)
{
    std::vector<StatusRow> rows = first;
    rows.insert(rows.end(), second.begin(), second.end());
    return rows;
}

}  // namespace enginetest
