// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file: accounts and their items. Every operation loads the whole file into a
// document of its own, works, and saves the whole file (atomically) if it changed anything.
// Every load-change-save holds the profile lock (ProfileLock), so that programs changing
// the same profile at once lose nothing; a lock not had within its wait is a SaveFailed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

namespace sorvane {

class ProfileStore {
public:
    // `programDir` ends with a separator; the application passes GetProgramDir().
    explicit ProfileStore(std::string programDir);

    std::string ProfilePath() const;
    std::vector<std::string> ListShopkeepers() const;
    // Reads the first shopkeeper of that name; `inKeyring`, when given, says whether the
    // desktop keyring keeps its password (the password read is then empty).
    bool LoadShopkeeper(const std::string& name, std::string& password,
                        std::vector<ItemRecord>& items, bool* inKeyring = nullptr) const;
    // Every account's name, password and where the password is kept, in file order.
    std::vector<ShopkeeperRecord> ListPasswords() const;
    // One load-change-save for passwords that moved: into the keyring (each record of a name
    // whose password is still the one given is blanked and marked keyring="1"), or back out
    // of it (each marked record of a name gets the password given and keyring="0"). Records
    // that changed meanwhile are left alone. `changed` counts the records written.
    StoreResult MovePasswords(const std::vector<ShopkeeperRecord>& moved, bool intoKeyring,
                              int* changed = nullptr);
    // True when the file was loaded and the account added and saved.
    bool AddShopkeeper(const std::string& name, const std::string& password,
                       StoreResult* outcome = nullptr);
    // Number of accounts removed.
    int RemoveShopkeeper(const std::string& name, StoreResult* outcome = nullptr);
    // Replaces the password of the account (of every record of that name); the new one is in
    // the file, so a keyring mark goes.
    StoreResult SetPassword(const std::string& name, const std::string& password);
    StoreResult ClearItems(const std::string& name);
    StoreResult AppendItem(const std::string& name, const ItemRecord& item);

    // What one ReplaceItems put on file.
    struct ItemsWritten {
        int items = 0;             // items in the saved file (those it could hold)
        std::uintmax_t bytes = 0;  // size of the file saved
        int kept = 0;              // of the items, those MergeItems kept from before
    };
    // One load-change-save that makes `items` the account's stored items, in order: the
    // items it holds are dropped, other children are kept. Items the file cannot hold (a NUL,
    // a cut character) are left out and the rest saved. Results as ClearItems; with no
    // items it is ClearItems. Cost grows with the file, not with the file times the items.
    StoreResult ReplaceItems(const std::string& name, const std::vector<ItemRecord>& items,
                             ItemsWritten* written = nullptr);

    // Stores what a download read, in one load-change-save: with `whole` (every page was
    // read) `items` become the account's items, as ReplaceItems does; otherwise the items
    // read come first and every stored item of another ID stays after them, in its order.
    StoreResult MergeItems(const std::string& name, const std::vector<ItemRecord>& items,
                           bool whole, ItemsWritten* written = nullptr);
    // Merges the items of downloads that were killed (their journals, DownloadJournal) and
    // removes the journals; a live download's is left alone. Returns how many were merged.
    int MergeLeftJournals();

    // Whether a change could be saved now, asked before a long piece of work: the lock can
    // be had within its wait, and the folder takes the new file every save writes. Ok when
    // there is no profile file at all.
    enum class WriteCheck { Ok, LockBusy, LockUnusable, FolderReadOnly };
    // `error` is errno's code of a failure.
    WriteCheck CheckWritable(int& error) const;

    // Whether item writes would reach the file, asked once before a download so the user
    // hears why up front: Ok, Unsavable (reading it lost characters) or LoadFailed (it
    // cannot be read). Writes nothing.
    StoreResult CheckSavable() const;
    // Clears up after killed programs, at start-up: merges what killed downloads read
    // (MergeLeftJournals) and removes the temporary files that killed saves left beside the
    // profile (and beside the file it links to). Returns how many temporary files went.
    int RemoveStaleTemps();

private:
    std::string m_programDir;
};

}  // namespace sorvane
