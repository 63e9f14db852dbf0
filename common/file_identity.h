#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// What file a path names, so that two spellings of one file meet whatever
// links, "..", letter case or hard links lie between them. Identities are
// ordered and compared as values (keys of std::set and std::map). Paths are
// UTF-8 on every platform.
//
// A file that exists is known by its device and number on that device
// (Windows: the volume's serial number and the file's index). A file yet to
// be made is known by the identity of the folder it would go into, with
// every link on the way followed, and its name; where that folder's file
// system ignores letter case, the name's ASCII letters are taken in one
// case (other letters as they are). Where not even the folder can be
// reached, the path itself stands for the file: made absolute and plain,
// and on Windows in one case of its ASCII letters.
//
// An identity holds for the moment it was taken: making a file, or
// replacing one by another of its name, gives its path a new identity.
class FileIdentity {
 public:
  // The identity of the file that `path` names, or would name once made.
  static FileIdentity Of(const std::string& path);

  // The identity of a file yet to be made, named `name` in the folder of
  // identity `folder`: with `ignores_case`, names differing only in the
  // case of ASCII letters are one file.
  static FileIdentity InFolder(const FileIdentity& folder, std::string_view name,
                               bool ignores_case);

  // Whether a file had the path when the identity was taken.
  bool Exists() const { return kind_ == Kind::kFile; }

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend std::strong_ordering operator<=>(const FileIdentity&, const FileIdentity&) = default;

 private:
  enum class Kind { kFile, kInFolder, kPath };

  FileIdentity(Kind kind, std::uint64_t device, std::uint64_t index, std::string name)
      : kind_(kind), device_(device), index_(index), name_(std::move(name)) {}

  Kind kind_;
  std::uint64_t device_;
  std::uint64_t index_;
  std::string name_;  // the folded name (kInFolder) or the plain path (kPath)
};

// Whether `path` and `other`, naming no file yet or different ones now, may
// name one file once either is made: where they go into one folder, and
// their names differ at most in the case of ASCII letters, or in anything
// but their digits where either name holds a character beyond ASCII (which
// a file system may fold or normalise), or either name holds a "~" (a short
// name that may be given to the other file).
bool MayBecomeOneFile(const std::string& path, const std::string& other);

// What a file was at one moment: the file itself, its size and the time of
// its last change, to tell later whether a path still names that file with
// those bytes. A stamp that could not be taken (no file, no access) is not
// `known`.
struct FileStamp {
  // The stamp of the file that `path` names now, every link followed.
  static FileStamp Of(const std::string& path);

  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
