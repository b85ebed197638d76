// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "common/AtomicFileWriter.h"
#include "common/ProgramDir.h"
#include "profile/DownloadJournal.h"
#include "profile/MarkupDoc.h"
#include "profile/ProfileLock.h"

namespace sorvane {
namespace {

constexpr const char* kKeyringAttribute = "keyring";

// Lossy: some character of the file had no GBK form, so saving the document would destroy
// it; such a file is read but never written.
enum class Loaded { Ok, NotWellFormed, Lossy, Unreadable };

// Why a change may not be saved to a file loaded so, or Ok. Account changes need a whole
// file; item writes also take what a broken one parsed to.
StoreResult Refusal(Loaded loaded, bool needsWholeFile) {
    switch (loaded) {
        case Loaded::Ok:
            return StoreResult::Ok;
        case Loaded::NotWellFormed:
            return needsWholeFile ? StoreResult::LoadFailed : StoreResult::Ok;
        case Loaded::Lossy:
            return StoreResult::Unsavable;
        case Loaded::Unreadable:
            break;
    }
    return StoreResult::LoadFailed;
}

// The start every operation shares: load the file and step inside the `data` root. A file
// that could not be read leaves an empty document, so every later search finds nothing.
Loaded LoadProfile(MarkupDoc& doc, const std::string& path, bool* inData = nullptr) {
    Loaded loaded = Loaded::Ok;
    if (!doc.Load(path)) loaded = doc.GetDoc().empty() ? Loaded::Unreadable : Loaded::NotWellFormed;
    if (doc.GetResult().find("<conversion_loss") != std::string::npos) loaded = Loaded::Lossy;
    const bool found = doc.FindElement("data");
    doc.IntoElement();
    if (inData != nullptr) *inData = found;
    return loaded;
}

// Moves to the next `zhanggui` named `name`, byte for byte.
bool FindShopkeeper(MarkupDoc& doc, const std::string& name) {
    while (doc.FindElement("zhanggui")) {
        if (doc.GetAttribute("name") == name) return true;
    }
    return false;
}

// The profile lock for one change. No lock file is made beside a profile that is not there:
// such a change fails on loading anyway.
class ChangeLock {
public:
    explicit ChangeLock(const std::string& profilePath) {
        struct stat st {};
        if (::stat(profilePath.c_str(), &st) == 0) m_lock.emplace(profilePath);
    }
    bool Failed() const { return m_lock && !m_lock->Held(); }

private:
    std::optional<ProfileLock> m_lock;
};

// One change of an account's items: the profile locked and loaded, the cursor inside the
// account's element. Open() says why that could not be had; a file whose reading went
// wrong takes item changes only as Refusal allows.
class ItemsChange {
public:
    explicit ItemsChange(const std::string& profilePath) : m_lock(profilePath) {}

    StoreResult Open(const std::string& profilePath, const std::string& name) {
        if (m_lock.Failed()) return StoreResult::SaveFailed;
        const StoreResult refusal = Refusal(LoadProfile(doc, profilePath), false);
        if (refusal != StoreResult::Ok) return refusal;
        if (!FindShopkeeper(doc, name)) return StoreResult::NotFound;
        doc.IntoElement();
        return StoreResult::Ok;
    }

    MarkupDoc doc;

private:
    const ChangeLock m_lock;
};

// Whether the cursor's element is a `baobei`. The cursor tells no tag names, so the name is
// read from the text at the element's start.
bool AtItem(const MarkupDoc& doc) {
    static constexpr std::string_view kItem = "baobei";
    const std::string_view text(doc.GetDoc());
    const auto start = static_cast<std::size_t>(doc.Index()[doc.MainPosition()].start) + 1;
    if (text.substr(start, kItem.size()) != kItem) return false;
    const std::size_t after = start + kItem.size();
    if (after >= text.size()) return false;
    const char c = text[after];
    return c == '/' || c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool SameItem(const MarkupDoc& doc, const ItemRecord& item) {
    return doc.GetAttribute("id") == item.id && doc.GetAttribute("name") == item.name &&
           doc.GetAttribute("link") == item.link;
}

// Adds the items after the cursor's element (as the first child when there is none); an
// item the file cannot hold is taken out again. Returns how many went in.
int AddItems(MarkupDoc& doc, const std::vector<ItemRecord>& items, std::size_t from) {
    int added = 0;
    for (std::size_t i = from; i < items.size(); ++i) {
        const ItemRecord& item = items[i];
        if (doc.AddEmptyElement("baobei",
                                {{"name", item.name}, {"link", item.link}, {"id", item.id}}))
            ++added;
    }
    return added;
}

// The cursor's account keeps its password in the desktop keyring.
bool InKeyring(const MarkupDoc& doc) { return doc.GetAttribute(kKeyringAttribute) == "1"; }

void Tell(StoreResult* outcome, StoreResult result) {
    if (outcome != nullptr) *outcome = result;
}

}  // namespace

ProfileStore::ProfileStore(std::string programDir) : m_programDir(std::move(programDir)) {}

std::string ProfileStore::ProfilePath() const {
    std::string path = m_programDir;
    path += "profile";
    path += kPathSeparator;
    path += "baobei.data";
    return path;
}

std::vector<std::string> ProfileStore::ListShopkeepers() const {
    MarkupDoc doc;
    LoadProfile(doc, ProfilePath());
    std::vector<std::string> names;
    while (doc.FindElement("zhanggui")) names.push_back(doc.GetAttribute("name"));
    return names;
}

bool ProfileStore::LoadShopkeeper(const std::string& name, std::string& password,
                                  std::vector<ItemRecord>& items, bool* inKeyring) const {
    MarkupDoc doc;
    LoadProfile(doc, ProfilePath());
    if (!FindShopkeeper(doc, name)) return false;
    password = doc.GetAttribute("pass");
    if (inKeyring != nullptr) *inKeyring = InKeyring(doc);
    items.clear();
    doc.IntoElement();
    while (doc.FindElement("baobei")) {
        ItemRecord item;
        item.name = doc.GetAttribute("name");
        item.id = doc.GetAttribute("id");
        item.link = doc.GetAttribute("link");
        items.push_back(std::move(item));
    }
    return true;
}

bool ProfileStore::AddShopkeeper(const std::string& name, const std::string& password,
                                 StoreResult* outcome) {
    const ChangeLock lock(ProfilePath());
    if (lock.Failed()) {
        Tell(outcome, StoreResult::SaveFailed);
        return false;
    }
    MarkupDoc doc;
    bool inData = false;
    // Only a whole file with a `data` root takes a new account: anything else would be
    // rewritten from a partial parse, or gain a second top-level element.
    StoreResult refusal = Refusal(LoadProfile(doc, ProfilePath(), &inData), true);
    if (refusal == StoreResult::Ok && !inData) refusal = StoreResult::LoadFailed;
    if (refusal != StoreResult::Ok) {
        Tell(outcome, refusal);
        return false;
    }
    // A half-written account (say, without its password) must not reach the file.
    if (!(doc.AddElement("zhanggui") && doc.SetAttribute("name", name) &&
          doc.SetAttribute("pass", password))) {
        Tell(outcome, StoreResult::Rejected);
        return false;
    }
    if (!doc.Save(ProfilePath())) {
        Tell(outcome, StoreResult::SaveFailed);
        return false;
    }
    Tell(outcome, StoreResult::Ok);
    return true;
}

int ProfileStore::RemoveShopkeeper(const std::string& name, StoreResult* outcome) {
    const ChangeLock lock(ProfilePath());
    if (lock.Failed()) {
        Tell(outcome, StoreResult::SaveFailed);
        return 0;
    }
    MarkupDoc doc;
    const StoreResult refusal = Refusal(LoadProfile(doc, ProfilePath()), true);
    if (refusal != StoreResult::Ok) {
        Tell(outcome, refusal);
        return 0;
    }
    // Saved after each removal; the file holds what the last successful save wrote.
    int removed = 0;
    int saved = 0;
    bool lastSaveOk = true;
    while (FindShopkeeper(doc, name)) {
        doc.RemoveElement();
        ++removed;
        lastSaveOk = doc.Save(ProfilePath());
        if (lastSaveOk) saved = removed;
    }
    if (removed == 0) {
        Tell(outcome, StoreResult::NotFound);
    } else {
        Tell(outcome, lastSaveOk ? StoreResult::Ok : StoreResult::SaveFailed);
    }
    return saved;
}

StoreResult ProfileStore::ClearItems(const std::string& name) {
    ItemsChange change(ProfilePath());
    const StoreResult opened = change.Open(ProfilePath(), name);
    if (opened != StoreResult::Ok) return opened;
    MarkupDoc& doc = change.doc;
    while (doc.FindElement("baobei")) doc.RemoveElement();
    return doc.Save(ProfilePath()) ? StoreResult::Ok : StoreResult::SaveFailed;
}

StoreResult ProfileStore::AppendItem(const std::string& name, const ItemRecord& item) {
    ItemsChange change(ProfilePath());
    const StoreResult opened = change.Open(ProfilePath(), name);
    if (opened != StoreResult::Ok) return opened;
    MarkupDoc& doc = change.doc;
    if (!doc.AddEmptyElement("baobei", {{"name", item.name}, {"link", item.link}, {"id", item.id}}))
        return StoreResult::Rejected;
    return doc.Save(ProfilePath()) ? StoreResult::Ok : StoreResult::SaveFailed;
}

namespace {

// Makes `items` the account's items in the opened change (the cursor inside the account).
StoreResult ReplaceOpened(ItemsChange& change, const std::string& path, const std::string& name,
                          const std::vector<ItemRecord>& items,
                          ProfileStore::ItemsWritten* written) {
    MarkupDoc& doc = change.doc;
    // Usually the file holds what the last write of the same list put there, a prefix of
    // `items`: then only the rest is added. Removing and adding every item would cost
    // several times as much on a long list.
    std::size_t stored = 0;
    bool prefix = true;
    bool foreign = false;  // a child that is no item: kept, in its place
    while (doc.FindElement()) {
        if (!AtItem(doc)) {
            foreign = true;
            continue;
        }
        prefix = prefix && stored < items.size() && SameItem(doc, items[stored]);
        ++stored;
    }
    int onFile = 0;
    if (prefix && !foreign) {
        onFile = static_cast<int>(stored) + AddItems(doc, items, stored);
    } else if (!foreign) {
        // From the last item back: each removal then moves only the tail of the file.
        for (std::size_t i = 0; i < stored; ++i) doc.RemoveElement();
        onFile = AddItems(doc, items, 0);
    } else {
        // Other children among the items (a file edited by hand): removed one by one as
        // ClearItems does, and the items added after the last child.
        LoadProfile(doc, path);
        FindShopkeeper(doc, name);
        doc.IntoElement();
        while (doc.FindElement("baobei")) doc.RemoveElement();
        while (doc.FindElement()) {
        }
        onFile = AddItems(doc, items, 0);
    }
    if (!doc.Save(path)) return StoreResult::SaveFailed;
    if (written != nullptr) {
        written->items = onFile;
        struct stat st {};
        written->bytes = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size)
                                                        : std::uintmax_t{0};
    }
    return StoreResult::Ok;
}

}  // namespace

StoreResult ProfileStore::ReplaceItems(const std::string& name,
                                       const std::vector<ItemRecord>& items,
                                       ItemsWritten* written) {
    ItemsChange change(ProfilePath());
    const StoreResult opened = change.Open(ProfilePath(), name);
    if (opened != StoreResult::Ok) return opened;
    return ReplaceOpened(change, ProfilePath(), name, items, written);
}

StoreResult ProfileStore::MergeItems(const std::string& name, const std::vector<ItemRecord>& read,
                                     bool whole, ItemsWritten* written) {
    if (whole) return ReplaceItems(name, read, written);
    ItemsChange change(ProfilePath());
    const StoreResult opened = change.Open(ProfilePath(), name);
    if (opened != StoreResult::Ok) return opened;
    MarkupDoc& doc = change.doc;
    // A list read in part says nothing of the items it did not reach: they stay, after the
    // items read, in their order. Read in the same locked change as the write, so no other
    // program's change falls between.
    std::vector<ItemRecord> merged = read;
    std::unordered_set<std::string> ids;
    for (const ItemRecord& item : read) ids.insert(item.id);
    while (doc.FindElement("baobei")) {
        ItemRecord old{doc.GetAttribute("name"), doc.GetAttribute("link"), doc.GetAttribute("id")};
        if (ids.insert(old.id).second) merged.push_back(std::move(old));
    }
    doc.ResetPos();
    doc.FindElement("data");
    doc.IntoElement();
    FindShopkeeper(doc, name);
    doc.IntoElement();
    const StoreResult result = ReplaceOpened(change, ProfilePath(), name, merged, written);
    if (written != nullptr) written->kept = static_cast<int>(merged.size() - read.size());
    return result;
}

int ProfileStore::MergeLeftJournals() {
    int merged = 0;
    for (const std::string& path : DownloadJournal::Find(ProfilePath())) {
        int fd = -1;
        if (!DownloadJournal::Claim(path, fd)) continue;  // a download under way
        DownloadJournal::Contents contents;
        StoreResult result = StoreResult::Ok;
        if (DownloadJournal::Read(path, contents)) {
            result = MergeItems(contents.name, contents.items, contents.ended && contents.whole);
            if (result == StoreResult::Ok) ++merged;
        }
        // Kept only for a save that may work next time; an account gone, a file that cannot
        // take it, or a journal that holds nothing readable has nothing more to give.
        if (result != StoreResult::SaveFailed) ::unlink(path.c_str());
        ::close(fd);
    }
    return merged;
}

StoreResult ProfileStore::SetPassword(const std::string& name, const std::string& password) {
    const ChangeLock lock(ProfilePath());
    if (lock.Failed()) return StoreResult::SaveFailed;
    MarkupDoc doc;
    const StoreResult refusal = Refusal(LoadProfile(doc, ProfilePath()), true);
    if (refusal != StoreResult::Ok) return refusal;
    // A file that already holds the name twice keeps both records in step.
    int found = 0;
    while (FindShopkeeper(doc, name)) {
        if (!doc.SetAttribute("pass", password)) return StoreResult::Rejected;
        if (InKeyring(doc) && !doc.SetAttribute(kKeyringAttribute, "0"))
            return StoreResult::Rejected;
        ++found;
    }
    if (found == 0) return StoreResult::NotFound;
    return doc.Save(ProfilePath()) ? StoreResult::Ok : StoreResult::SaveFailed;
}

std::vector<ShopkeeperRecord> ProfileStore::ListPasswords() const {
    MarkupDoc doc;
    LoadProfile(doc, ProfilePath());
    std::vector<ShopkeeperRecord> records;
    while (doc.FindElement("zhanggui"))
        records.push_back({doc.GetAttribute("name"), doc.GetAttribute("pass"), InKeyring(doc)});
    return records;
}

StoreResult ProfileStore::MovePasswords(const std::vector<ShopkeeperRecord>& moved,
                                        bool intoKeyring, int* changed) {
    if (changed != nullptr) *changed = 0;
    const ChangeLock lock(ProfilePath());
    if (lock.Failed()) return StoreResult::SaveFailed;
    MarkupDoc doc;
    const StoreResult refusal = Refusal(LoadProfile(doc, ProfilePath()), true);
    if (refusal != StoreResult::Ok) return refusal;
    int written = 0;
    while (doc.FindElement("zhanggui")) {
        const std::string name = doc.GetAttribute("name");
        for (const ShopkeeperRecord& m : moved) {
            if (m.name != name || InKeyring(doc) != !intoKeyring) continue;
            if (intoKeyring && doc.GetAttribute("pass") != m.password) continue;
            if (!doc.SetAttribute("pass", intoKeyring ? std::string() : m.password) ||
                !doc.SetAttribute(kKeyringAttribute, intoKeyring ? "1" : "0"))
                return StoreResult::Rejected;
            ++written;
            break;
        }
    }
    if (written == 0) return StoreResult::Ok;
    if (!doc.Save(ProfilePath())) return StoreResult::SaveFailed;
    if (changed != nullptr) *changed = written;
    return StoreResult::Ok;
}

ProfileStore::WriteCheck ProfileStore::CheckWritable(int& error) const {
    const std::string path = ProfilePath();
    error = 0;
    // No file, nothing to save to: a download then shows its items without storing them.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return WriteCheck::Ok;
    {
        const ProfileLock lock(path);
        if (!lock.Held()) {
            error = lock.Error();
            return error == EWOULDBLOCK ? WriteCheck::LockBusy : WriteCheck::LockUnusable;
        }
    }
    std::string probe = path + ".probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = errno;
        return WriteCheck::FolderReadOnly;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    error = 0;
    return WriteCheck::Ok;
}

StoreResult ProfileStore::CheckSavable() const {
    MarkupDoc doc;
    return Refusal(LoadProfile(doc, ProfilePath()), false);
}

int ProfileStore::RemoveStaleTemps() {
    const std::string path = ProfilePath();
    MergeLeftJournals();
    int removed = AtomicFileWriter::RemoveStaleTemps(path);
    // Saves through a link leave their temporary files beside the file it leads to.
    std::string target;
    if (AtomicFileWriter::ResolveLinks(path, target) && target != path) {
        removed += AtomicFileWriter::RemoveStaleTemps(target);
    }
    return removed;
}

}  // namespace sorvane
