// SPDX-License-Identifier: GPL-3.0-or-later
// The items of a download on their way to the profile: a small file beside it
// (`baobei.data.journal-*`) that takes each page's items as they are read, so that a kill
// loses none of them, whatever size the profile has. The download merges the items into the
// profile once at its end and removes the journal; a journal that a killed download left is
// merged when the profile is next opened for start-up (ProfileStore::RemoveStaleTemps). The
// writer holds an advisory lock on its journal, so a program starting meanwhile leaves a
// live download's journal alone.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

namespace sorvane {

class DownloadJournal {
public:
    // Items written are synced to the disk at least this often (a kill loses nothing written;
    // the sync is for a machine that goes down).
    static constexpr std::chrono::milliseconds kSyncEvery{1000};

    // What a journal holds.
    struct Contents {
        std::string name;  // the account
        std::vector<ItemRecord> items;
        bool ended = false;  // the download reached its end
        bool whole = false;  // ... and read every page of the list
    };

    // `profilePath` is the profile file the journal sits beside.
    DownloadJournal(std::string profilePath, std::string name);
    // Closes the file (and so its lock); the file stays until Remove.
    ~DownloadJournal();
    DownloadJournal(const DownloadJournal&) = delete;
    DownloadJournal& operator=(const DownloadJournal&) = delete;

    // Creates and locks the file and writes its head; false (errno kept) when it cannot.
    bool Begin();
    // Keeps the item for the next Write.
    void Add(const ItemRecord& item);
    // Writes the items added since the last write (a page's), synced when the last sync is
    // kSyncEvery old. False once any write failed.
    bool Write();
    // Writes the rest and the end, and syncs.
    bool End(bool whole);
    // Removes the file (the items are in the profile).
    void Remove();
    const std::string& Path() const { return m_path; }

    // Reads a journal; false when it is none. A last line cut short is not taken.
    static bool Read(const std::string& path, Contents& contents);
    // The journals beside `profilePath`.
    static std::vector<std::string> Find(const std::string& profilePath);
    // Opens the journal and takes its lock for merging it (the caller closes `fd`); false
    // when a live download holds the lock, or it cannot be opened.
    static bool Claim(const std::string& path, int& fd);

private:
    std::string m_profilePath;
    std::string m_name;
    std::string m_path;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_pending;  // lines not yet written
    std::chrono::steady_clock::time_point m_synced;
};

}  // namespace sorvane
