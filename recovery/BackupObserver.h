// The backup's side of a run: it watches the operations, saves each target just before its
// removal (keeping it where it cannot), and lists each item in the manifest once it is done.
#pragma once

#include "ItemObserver.h"
#include "RunBackup.h"

class CBackupObserver : public IItemObserver {
public:
    explicit CBackupObserver(CRunBackup &backup) : backup_(backup) {}

    bool AllowRemoval(const RemovalTarget &target, std::string &reason) override;
    void OnItem(const ItemReport &report) override;

private:
    CRunBackup &backup_;
};

// How the manifest words the outcome's reason: why a target waits, was refused or failed, with
// the part of a tree that decided it.
std::string ManifestReason(const ItemReport &report);
