// What a preview finds still there of the product, version by version: the answer a
// deployment system's detection rule asks for.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ItemObserver.h"

class CUninstallEngine;

struct VersionFindings {
    std::string key;
    std::string name;
    // What a run would remove or could not remove, as the console's lines name it.
    std::vector<std::string> present;
    // What waits for the restart: gone as far as detection goes.
    unsigned waiting = 0;
};

class CDetectFindings : public IItemObserver {
public:
    // queued: the restart-time deletions already pending, comparable forms; what a run
    // queued there is gone once Windows restarts, even when nothing holds it now.
    CDetectFindings(CUninstallEngine &engine, std::set<std::string> queued)
        : engine_(engine), queued_(std::move(queued))
    {
    }

    void OnItem(const ItemReport &report) override;

    const std::vector<VersionFindings> &Versions() const { return versions_; }
    bool AnyPresent() const;

private:
    bool Queued(const ItemReport &report) const;
    VersionFindings &Current();

    CUninstallEngine &engine_;
    std::set<std::string> queued_;
    std::vector<VersionFindings> versions_;
};
