// SPDX-License-Identifier: GPL-3.0-or-later
// Replaces a file as a whole or not at all: the new content goes to a temporary file beside
// the target (mkstemp, so owner-only 0600), is flushed and fsync'ed, and is renamed over the
// target only when all of that succeeded. Whatever fails or is interrupted, the old file is
// left whole. A target that is a symbolic link stays one: the file it leads to is replaced,
// with the temporary file beside that file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace sorvane {

class AtomicFileWriter {
public:
    enum class Stage { Create, Write, Flush, Sync, Close, Rename };
    // Tests install a hook to make a stage fail as if the system had refused it (errno EIO);
    // it returns true to fail that stage. Null (the default) fails nothing.
    using FaultHook = bool (*)(Stage stage);
    static void SetFaultHook(FaultHook hook);

    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();  // removes the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open();
    bool Write(const void* data, std::size_t size);
    // Flush, fsync, close and rename over the target.
    bool Commit();

    // errno of the first failure, 0 when none.
    int Error() const { return m_nError; }

    // The file that replacing `path` replaces: `path` followed through symbolic links
    // (relative ones from the link's folder), whether or not that file exists. False, with
    // errno set, when a link cannot be read or links go round (more than kMaxLinks).
    static constexpr int kMaxLinks = 40;
    static bool ResolveLinks(const std::string& path, std::string& target);

    // Removes what killed saves of `target` left: in the folder of `target` as written (not
    // resolved), regular files of ours named `<target's name>.tmp-` plus six characters of
    // mkstemp's alphabet, last modified more than `olderThan` ago; a link so named is neither
    // followed nor removed. The default is far longer than any save runs. Returns how many
    // were removed.
    static constexpr std::chrono::seconds kStaleTempAge{10 * 60};
    static int RemoveStaleTemps(const std::string& target,
                                std::chrono::seconds olderThan = kStaleTempAge);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    bool Fail(int error);
    void SyncFolder() const;

    std::string m_path;
    std::string m_tempPath;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    bool m_bCommitted = false;
    int m_nError = 0;
};

}  // namespace sorvane
