#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/app_error.h"
#include "common/os_file.h"

// Writes a file so that it replaces any file of its name in one step, or
// takes that name only where no file has it: the bytes go to a draft beside
// the target, which takes the target's place only when it has been written
// whole, keeping the owner, group and permission bits (but setuid, setgid
// and sticky) of the file it replaces. Until Commit, or when anything
// fails, the target is left as it was. It never removes, renames or writes
// a file that it did not create. A process killed while it saves leaves
// nothing where the system removes drafts by itself, elsewhere its draft,
// hidden and named after the target (".run1.log.anemconv-Xa81Qz.tmp"). The
// file can be read back while it is written and after it is in place.
class FileReplacer {
 public:
  // How the draft is made: as the system allows, or always with a hidden
  // name beside the target (DraftPath), by which a library that writes a
  // file only by its name can write it.
  enum class Naming { kAny, kNamed };

  // Raises "Cannot create file %s (reason)", naming the target, when the
  // draft cannot be made.
  explicit FileReplacer(std::string target, Naming naming = Naming::kAny);
  // Unless placed, the draft is removed.
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  const std::string& Target() const { return target_; }
  // The draft's name, while it has one (see Naming).
  const std::string& DraftPath() const { return draft_.stand_in; }
  // The draft, and after Commit the placed file, for reading at offsets;
  // kInvalidHandle after Commit where the placed file is read by its name.
  os_file::Handle Handle() const { return draft_.file.Get(); }

  // Appends bytes. Raises "Cannot write file %s (reason)" when they cannot
  // all be written.
  void Write(const void* data, std::size_t size);
  // Writes bytes at `offset`; false on failure, whose reason stays for
  // RaiseWriteFailure. May run on another thread than the rest.
  bool WriteAt(std::int64_t offset, const void* data, std::size_t size);
  // Raises "Cannot write file %s (reason)".
  [[noreturn]] void RaiseWriteFailure(const std::string& reason) const;

  // Puts the written file in place of the target; true when it is there.
  // With kKeepExisting it takes the target's name only where nothing has
  // it, even a file made while this one was written: false when something
  // had it, which stays as it was, and the written file is given up as by
  // Abandon. Raises "Cannot write file %s (reason)" when the file could not
  // be completed, "Cannot create file %s (reason)" when it cannot take the
  // target's place.
  bool Commit(os_file::Placement placement = os_file::Placement::kReplace);

  // Gives up the place of the target for good, but keeps the file open
  // for reading until the object goes; nothing of it remains then.
  void Abandon();

 private:
  [[noreturn]] void Fail(FileOperation operation);

  std::string target_;
  os_file::Draft draft_;
  std::int64_t size_ = 0;  // bytes appended by Write
  bool placed_ = false;
};
