// Closing a user's hive: the root first, since a hive cannot be unloaded while a key of it is
// open.
#include "ProfileHive.h"

#include <utility>

#include "DebugTrace.h"

// Owns one user's hive, with a non-empty loaded name marking that an unload is still owed; moves
// hand that duty on, and destruction or assignment settles it through Close.
CProfileHive::CProfileHive(COwnedKey root, const std::string &loadedName, const std::string &sid)
    : root_(std::move(root)), loadedName_(loadedName), sid_(sid)
{
}

CProfileHive::~CProfileHive()
{
    Close();
}

CProfileHive::CProfileHive(CProfileHive &&other) noexcept
    : root_(std::move(other.root_)),
      loadedName_(std::move(other.loadedName_)),
      sid_(std::move(other.sid_))
{
    // A moved-from string may keep its text, and then both objects would unload the same hive.
    other.loadedName_.clear();
}

CProfileHive &CProfileHive::operator=(CProfileHive &&other) noexcept
{
    if (this != &other) {
        // Overwriting the name first would leave the old hive loaded.
        Close();
        root_ = std::move(other.root_);
        loadedName_ = std::move(other.loadedName_);
        sid_ = std::move(other.sid_);
        other.loadedName_.clear();
    }
    return *this;
}

void CProfileHive::Close()
{
    root_.Close();
    if (loadedName_.empty())
        return;
    LONG unloaded = RegUnLoadKeyA(HKEY_USERS, loadedName_.c_str());
    DebugTrace("Unloaded the hive of %s from HKU\\%s: %d", sid_.c_str(), loadedName_.c_str(),
               static_cast<int>(unloaded));
    // Cleared even after a failed unload, which is logged and not retried.
    loadedName_.clear();
}
