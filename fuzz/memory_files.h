#pragma once

#include <string>

// An in-memory stand-in for the file system behind the file layer, linked
// into the fuzz targets in place of the operating system's, so that every
// run goes through the same code as a real file without touching a disk.
namespace memory_files {

void Put(const std::string& path, const std::string& bytes);

// The bytes of a file, or nullptr when there is none of that name.
const std::string* Find(const std::string& path);

// Every path that holds a file.
std::size_t Count();

void Clear();

}  // namespace memory_files
