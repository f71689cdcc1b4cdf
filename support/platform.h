#pragma once

// Services of the operating system the program needs. One header, one
// implementation per platform folder (posix/, win32/); CMake compiles one.

#include <memory>
#include <string>
#include <vector>

#include "support/version_text.h"

namespace zephrant {

// Opens a program, document, folder or URL with its default action. True only
// when something really started; never runs a shell over the text. The
// variables named in ownVariables, which the program set for its own use,
// are left out of the target's environment.
bool OpenTarget(const std::string& path, const std::vector<std::string>& ownVariables = {});

// Plays one tone and returns when it has ended. Throws std::out_of_range for a
// negative argument. Without sound hardware or server it returns silently.
void BeepTone(int frequency, int durationMs);

// Tones played one after another over one connection to the sound server,
// opened by the first tone and kept until Finish: a connection of its own
// for each tone would cost more than the tone. Each wait on the server is
// bounded (a little longer than the tone); a server that is missing, stalls
// or goes away makes the rest of the tones until Finish silent, and the
// first tone after Finish tries a new connection.
class TonePlayer {
  public:
    TonePlayer();
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // As BeepTone.
    void Play(int frequency, int durationMs);
    // Closes the connection.
    void Finish();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    bool failed_ = false;
};

// Full path of the running executable.
std::string ProgramPath();

// Folder of the running executable, always ending in the separator.
std::string ProgramFolder();

// Makes folder the process's current folder; false on failure.
bool SetCurrentFolder(const std::string& folder);

// True only for an existing regular file; a relative name is looked up in the
// current folder, never on the search path.
bool FileExists(const std::string& path);

// True when a new file can be created in folder and the program may keep its
// files there. On POSIX a system program folder such as /usr/bin never
// qualifies, even for root.
bool FolderIsWritable(const std::string& folder);

// The per-user configuration folder for this program (ending in the
// separator); used when the program's own folder is not writable.
std::string UserConfigFolder();

// Makes the folder that holds the file at path, with any missing parents;
// false when it cannot.
bool MakeFolderOf(const std::string& path);

// Registers (enable) or removes the executable at path to start when the user
// logs on. A key or folder that cannot be opened is a silent no-op; a failed
// write raises std::runtime_error.
void SetAutoStart(const std::string& path, bool enable);
void AutoStartSelf(bool enable);

// Reads the fixed version block that the build embeds in an executable.
bool ReadFixedFileVersion(const std::string& path, FixedFileInfo& info);

}  // namespace zephrant
